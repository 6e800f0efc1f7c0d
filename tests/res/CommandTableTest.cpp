/*
 * Holds the command, menu, toolbar and accelerator lookups of res to literal ids and Chinese
 * texts, and checks that the tables agree with each other. Ids found in menus and toolbars are
 * collected and then looked up as strings and commands, while key bindings and button orders are
 * compared with lists written out here. The lookups are called without a language, so the expected
 * texts hold only while the current language is Chinese.
 */
#include "res/CommandTable.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSep = res::kSeparator;

TEST(CommandTable, EveryShownCommandHasAPrompt)
{
    std::set<std::uint32_t> shown;
    for (const std::int32_t menu : {128, 129, 146, 212}) {
        const res::CMenuEntry* entry = res::FindMenu(menu);
        ASSERT_NE(entry, nullptr) << menu;
        for (const res::CMenuPopup& popup : entry->popups)
            for (const res::CMenuItem& item : popup.items)
                shown.insert(item.command);
    }
    for (const std::int32_t toolbar : {128, 129, 170})
        for (const std::uint32_t button : res::ToolbarButtons(toolbar))
            shown.insert(button);
    // A separator sits in the same lists as the commands but is no command, so it must leave the
    // set before the ids are looked up.
    shown.erase(kSep);
    for (const std::uint32_t id : shown) {
        EXPECT_TRUE(res::HasString(id)) << id;
        ASSERT_NE(res::FindCommand(id), nullptr) << id;
    }
    for (std::uint32_t id = res::kFirstRecentFileCommand; id <= res::kLastRecentFileCommand; ++id)
        EXPECT_EQ(res::String(id), "打开这个文档") << id;
}

TEST(CommandTable, KeepsMenuTextsWithTheirKeyParts)
{
    ASSERT_TRUE(std::is_sorted(res::Commands().begin(), res::Commands().end(),
                               [](const auto& a, const auto& b) { return a.id < b.id; }));
    EXPECT_EQ(res::FindCommand(57600)->text, "新建(&N)\tCtrl+N");
    EXPECT_EQ(res::FindCommand(32835)->text, "添加空目录(&N)\tShift+Alt+Ins");
    EXPECT_EQ(res::FindCommand(57601)->text, "打开(&O)...\tCtrl+O");
    // This command exists without a menu text: 32834 is found, its text is empty, and F2 still
    // reaches it through accelerator table 128.
    EXPECT_TRUE(res::FindCommand(32834)->text.empty());
    EXPECT_EQ(res::FindCommand(32892)->check, res::CommandCheck::Check);
    EXPECT_EQ(res::FindCommand(59410)->check, res::CommandCheck::Radio);
    EXPECT_EQ(res::FindCommand(57616), nullptr);
    EXPECT_EQ(res::FindCommand(1), nullptr);
}

// Collects the key texts of one accelerator table and fails on a key bound twice, because the
// second insert of "F1", say, returns false. The set drops duplicates silently, so the callers'
// comparison alone would not notice them.
std::set<std::string> KeysOf(std::int32_t table)
{
    std::set<std::string> keys;
    for (const res::CAcceleratorEntry& a : res::Accelerators(table)) {
        EXPECT_EQ(a.table, table);
        EXPECT_TRUE(keys.insert(std::string(a.keys)).second) << a.keys;
    }
    return keys;
}

TEST(CommandTable, AcceleratorTablesBindExactlyTheirKeys)
{
    const std::set<std::string> builder = {"Ctrl+A", "Ctrl+B", "Ctrl+I", "Ctrl+M", "Ctrl+O", "Ctrl+P", "Ctrl+S",
                                           "Ctrl+T", "Ctrl+U", "Delete", "F1", "F2", "F5", "Insert",
                                           "Ctrl+Insert", "Alt+Insert", "Shift+Insert", "Alt+Shift+Insert",
                                           "Alt+X", "Ctrl+Q", "Ctrl+Y", "Ctrl+Z", "Ctrl+Shift+Z"};
    const std::set<std::string> explorer = {"Ctrl+A", "Ctrl+G", "Ctrl+I", "Ctrl+O", "Ctrl+R", "Ctrl+S",
                                            "F1", "F2", "F5", "Alt+X", "Ctrl+Q", "Ctrl+Y", "Ctrl+Z"};
    EXPECT_EQ(KeysOf(128), builder);
    EXPECT_EQ(KeysOf(129), explorer);
    EXPECT_TRUE(res::Accelerators(146).empty());

    // Hands out a pointer that is used after the loop has ended, so Accelerators must return a
    // view of lasting storage and not a container of its own.
    const auto find = [](std::int32_t table, std::string_view keys) -> const res::CAcceleratorEntry* {
        for (const res::CAcceleratorEntry& a : res::Accelerators(table))
            if (a.keys == keys)
                return &a;
        return nullptr;
    };
    // The accelerator spells its key "Alt+Shift+Insert" while the menu text of the same command
    // says "Shift+Alt+Ins", so the lookup needs the table's spelling.
    const res::CAcceleratorEntry* addEmptyDirectory = find(128, "Alt+Shift+Insert");
    ASSERT_NE(addEmptyDirectory, nullptr);
    EXPECT_EQ(addEmptyDirectory->command, 32835u);
    EXPECT_EQ(addEmptyDirectory->modifiers, res::kKeyAlt | res::kKeyShift);
    EXPECT_EQ(addEmptyDirectory->key, "Insert");
    EXPECT_EQ(find(128, "F2")->command, 32834u);
    EXPECT_EQ(find(129, "Ctrl+Z")->command, 57643u);
    // Command 57600 carries Ctrl+N in its menu text, but neither table may bind a key to it.
    for (const std::int32_t table : {128, 129})
        for (const res::CAcceleratorEntry& a : res::Accelerators(table))
            EXPECT_NE(a.command, 57600u) << "New has no key";
}

TEST(CommandTable, ToolbarsInTheirOrder)
{
    const auto buttons = [](std::int32_t id) {
        const auto span = res::ToolbarButtons(id);
        return std::vector<std::uint32_t>(span.begin(), span.end());
    };
    EXPECT_EQ(buttons(128), (std::vector<std::uint32_t>{57600, 57601, 57603, 32780, kSep, 32776, 32775, 32774, kSep,
                                                        32835, 32836, kSep, 32778, 32794, kSep, 32840, 32806, 32788,
                                                        kSep, 32771, 32772, 59410, 32782, kSep, 57664, 57665}));
    EXPECT_EQ(buttons(129), (std::vector<std::uint32_t>{57601, 57603, 57602, kSep, 32880, kSep, 57641, 32839, 57643,
                                                        kSep, 32840, 32837, 32788, kSep, 32771, 32772, 59410, 32782,
                                                        kSep, 57664, 57665}));
    // Toolbar 170 is compared as a set, so it matters which ids it holds but not their order.
    const std::vector<std::uint32_t> images = buttons(170);
    EXPECT_EQ(std::set<std::uint32_t>(images.begin(), images.end()),
              (std::set<std::uint32_t>{32843, 32842, 32864, 32777, 32839, 32859, 32837, 57670, 32865}));
    EXPECT_TRUE(buttons(146).empty());
}

TEST(CommandTable, ReadOnlyStartsCheckedInTheExplorerMenu)
{
    int checked = 0;
    for (const std::int32_t menu : {128, 129, 146, 212})
        for (const res::CMenuPopup& popup : res::FindMenu(menu)->popups)
            for (const res::CMenuItem& item : popup.items)
                if (item.checked) {
                    ++checked;
                    EXPECT_EQ(menu, 129);
                    EXPECT_EQ(item.command, 32892u);
                }
    // The count proves that the marked item exists at all; the checks inside the loop would also
    // pass if no item were checked.
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(res::FindMenu(130), nullptr);
}

}  // namespace
