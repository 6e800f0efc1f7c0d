/*
 * Looks up commands, key bindings, menus and toolbars in tables generated at build time, and hands
 * out spans and pointers into those tables. Lookups of commands and menus without a language ask
 * CurrentLanguage on each call, so a pointer kept across SetCurrentLanguage still shows the
 * earlier language's text.
 */
#include "res/CommandTable.h"

#include <algorithm>

namespace res {

namespace detail {
// CommandTableData.cpp, made from commands.txt.
std::span<const CCommandEntry> GeneratedCommands();
std::span<const CCommandEntry> GeneratedCommandsEn();
std::span<const CAcceleratorEntry> GeneratedAccelerators();
std::span<const CMenuEntry> GeneratedMenus();
std::span<const CMenuEntry> GeneratedMenusEn();
std::span<const CToolbarEntry> GeneratedToolbars();
}  // namespace detail

std::span<const CCommandEntry> Commands(Language language)
{
    return language == Language::English ? detail::GeneratedCommandsEn() : detail::GeneratedCommands();
}

std::span<const CCommandEntry> Commands()
{
    return Commands(CurrentLanguage());
}

const CCommandEntry* FindCommand(std::uint32_t id)
{
    const auto table = Commands();
    // The search needs the table sorted by id. It stops at the first id not below the wanted one,
    // which may be a larger number, hence the equality test.
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const CCommandEntry& e, std::uint32_t key) { return e.id < key; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

std::span<const CAcceleratorEntry> Accelerators(std::int32_t table)
{
    const auto all = detail::GeneratedAccelerators();
    // Only the table number is compared, so the probe's other fields stay empty. Bindings must lie
    // grouped in ascending table order; an unknown number gives an empty range.
    const auto [first, last] = std::equal_range(
        all.begin(), all.end(), CAcceleratorEntry{table, {}, 0, {}, 0},
        [](const CAcceleratorEntry& a, const CAcceleratorEntry& b) { return a.table < b.table; });
    return {first, last};
}

const CMenuEntry* FindMenu(std::int32_t id, Language language)
{
    for (const CMenuEntry& menu : language == Language::English ? detail::GeneratedMenusEn() : detail::GeneratedMenus())
        if (menu.id == id)
            return &menu;
    return nullptr;
}

const CMenuEntry* FindMenu(std::int32_t id)
{
    return FindMenu(id, CurrentLanguage());
}

std::span<const std::uint32_t> ToolbarButtons(std::int32_t id)
{
    for (const CToolbarEntry& toolbar : detail::GeneratedToolbars())
        if (toolbar.id == id)
            return toolbar.buttons;
    return {};
}

}  // namespace res
