/*
 * Builds the list of drive types from a fixed table, fetching label and filter texts by string
 * number, and searches it by label or code. Create finds the entry by code and calls its factory
 * function.
 */
#include "vdrive/DriveTypeList.h"

#include "core/NameText.h"
#include "res/Strings.h"
#include "vdrive/VdriverLoop.h"

namespace vdrive {

namespace {

// Gives the constructors one plain function type, so that the table can hold them as pointers.
template <class T>
std::unique_ptr<CVdriver> Make(const CDriveServices& services)
{
    return std::make_unique<T>(services);
}

struct CTypeRow {
    std::unique_ptr<CVdriver> (*create)(const CDriveServices&);
    std::uint32_t icon;
    std::uint8_t code;
    std::uint32_t label;
    std::uint32_t filter;
};

// Row order becomes list order; documents store the codes, so an existing code has to keep its
// meaning.
constexpr CTypeRow kRows[] = {
    {&Make<CVdriverLogicraft>, 156, 1, 61353, 61354},
    {&Make<CVdriverFantom>, 162, 2, 61355, 61356},
    {&Make<CVdriverParagon>, 158, 3, 61357, 61358},
    {&Make<CVdriverLoop>, 163, 4, 61990, 61991},
};


}  // namespace

CDriveTypeList::CDriveTypeList()
{
    for (const auto& row : kRows) {
        CDriveType entry;
        entry.create = row.create;
        entry.icon = row.icon;
        entry.code = row.code;
        entry.label = std::string(res::String(row.label));
        entry.filter = std::string(res::String(row.filter));
        // A skipped row moves later ones up, so a position cannot be computed from a code.
        if (entry.create != nullptr && !entry.label.empty())
            entries.push_back(std::move(entry));
    }
}

const CDriveType* CDriveTypeList::ByLabel(std::string_view label) const
{
    for (const auto& e : entries)
        if (core::EqualsNoCase(e.label, label))
            return &e;
    return nullptr;
}

// The pointer goes into this list's entries and must not outlive the list.
const CDriveType* CDriveTypeList::ByCode(std::uint8_t code) const
{
    const int i = IndexOfCode(code);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)];
}

int CDriveTypeList::IndexOfCode(std::uint8_t code) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<CVdriver> CDriveTypeList::Create(std::uint8_t code, const CDriveServices& services) const
{
    const CDriveType* type = ByCode(code);
    return type != nullptr ? type->create(services) : nullptr;
}

}  // namespace vdrive
