#pragma once
// The emulator families the assistant offers, in their fixed order: type code (as stored in an
// assistant document), icon, label and file-dialog filter, and how to make the controller.
// The list is cheap; it is built where it is needed and dropped afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vdrive/Vdriver.h"

namespace vdrive {

struct CDriveType {
    std::unique_ptr<CVdriver> (*create)(const CDriveServices&) = nullptr;
    std::uint32_t icon = 0;  // icon resource number
    std::uint8_t code = 0;
    std::string label;       // UTF-8, from the string table
    std::string filter;      // "text|pattern|...||", UTF-8
};

class CDriveTypeList {
public:
    // The three emulator families and this platform's loop device; an entry whose class or label
    // is missing is left out.
    CDriveTypeList();

    const std::vector<CDriveType>& Entries() const { return entries; }
    // By label, ignoring the case of ASCII letters; none when no entry has it.
    const CDriveType* ByLabel(std::string_view label) const;
    const CDriveType* ByCode(std::uint8_t code) const;
    // Position of the entry in the list, -1 when there is none.
    int IndexOfCode(std::uint8_t code) const;
    // The controller for code; none when no entry has the code.
    std::unique_ptr<CVdriver> Create(std::uint8_t code, const CDriveServices& services) const;

private:
    std::vector<CDriveType> entries;
};

}  // namespace vdrive
