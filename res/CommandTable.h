#pragma once
// The command table of both main windows (commands.txt): each command's menu text, the accelerator
// tables, the menus and the toolbars, compiled in at build time. Texts are UTF-8 and keep their "&"
// mnemonics and their "\t" key parts. The prompts and tooltips are in the string table under the
// command numbers. The menu texts exist in Chinese (commands.txt) and in English (commands_en.txt,
// any text it lacks staying Chinese); the lookups take the ones of CurrentLanguage.

#include <cstdint>
#include <span>
#include <string_view>

#include "res/Language.h"

namespace res {

// The recent-file entries of the File menu: made at run time, one number per entry.
inline constexpr std::uint32_t kFirstRecentFileCommand = 57616;
inline constexpr std::uint32_t kLastRecentFileCommand = 57631;
// The command whose update rebuilds the recent-file entries (Exit, the File menu's last item).
inline constexpr std::uint32_t kExitCommand = 57665;
// Stands for a separator among menu items and toolbar buttons; no command has this number.
inline constexpr std::uint32_t kSeparator = 0;

enum class CommandCheck : std::uint8_t {
    None,   // a plain command
    Check,  // shows a check mark while its update says so
    Radio,  // one of a group of which one shows the radio mark
};

struct CCommandEntry {
    std::uint32_t id;
    std::string_view text;  // empty: the command has no menu item (toolbar or key only)
    CommandCheck check;
};

// Modifier bits of an accelerator.
inline constexpr std::uint8_t kKeyCtrl = 1;
inline constexpr std::uint8_t kKeyShift = 2;
inline constexpr std::uint8_t kKeyAlt = 4;

struct CAcceleratorEntry {
    std::int32_t table;        // 128 builder, 129 explorer
    std::string_view keys;     // as written: "Ctrl+O", "Alt+Shift+Insert", "F2"
    std::uint8_t modifiers;    // kKeyCtrl | kKeyShift | kKeyAlt
    std::string_view key;      // the key without modifiers: "A".."Z", "0".."9", "F1".."F24",
                               // "Insert", "Delete", "Escape", "Home", "End", "PageUp", "PageDown",
                               // "Enter", "Tab", "Backspace", "Space"
    std::uint32_t command;
};

struct CMenuItem {
    std::uint32_t command;  // kSeparator for a separator
    bool checked;           // initially checked
};

struct CMenuPopup {
    std::string_view text;  // the top-level menu's title; empty for a context menu's sub-menu
    std::span<const CMenuItem> items;
};

struct CMenuEntry {
    std::int32_t id;  // 128, 129 the menu bars; 146, 212 the context menus
    std::span<const CMenuPopup> popups;
};

struct CToolbarEntry {
    std::int32_t id;  // 128, 129 the bars; 170 images for the menus only
    std::span<const std::uint32_t> buttons;  // kSeparator for a separator
};

// Every command, sorted by number, with the texts of the current language or of language.
std::span<const CCommandEntry> Commands();
std::span<const CCommandEntry> Commands(Language language);
// The command of that number, or nullptr.
const CCommandEntry* FindCommand(std::uint32_t id);

// The bindings of accelerator table 128 or 129 in file order; empty for any other number.
std::span<const CAcceleratorEntry> Accelerators(std::int32_t table);

// Menu 128, 129, 146 or 212 in the current language or in language; nullptr for any other number.
const CMenuEntry* FindMenu(std::int32_t id);
const CMenuEntry* FindMenu(std::int32_t id, Language language);
// The buttons of toolbar 128, 129 or 170 in order; empty for any other number.
std::span<const std::uint32_t> ToolbarButtons(std::int32_t id);

}  // namespace res
