#pragma once
// The fixed, ordered list of image types: every file filter, type choice and engine creation goes
// through it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "image/Zintra.h"

namespace image {

struct CImageType {
    std::uint32_t icon;      // resource number of the type's icon
    std::uint32_t typeCode;  // the engine's type code; kReadOnlyTypes and above are only opened
    std::string extension;   // without the dot
    std::string description;
    std::unique_ptr<CZintra> (*create)(host::IHost& host);

    // Types from this code up (raw BIN and IMG) are opened but never chosen for writing.
    static constexpr std::uint32_t kReadOnlyTypes = TypeCode::ReadOnly;
    bool Writable() const { return typeCode < kReadOnlyTypes; }
};

class CImageTypeList {
public:
    CImageTypeList();

    const std::vector<CImageType>& Rows() const { return rows; }
    // Exact comparison without regard to case; null when none.
    const CImageType* FindByDescription(std::string_view text) const;
    // By the text after the name's last dot (the whole name when it has none).
    const CImageType* FindByFileName(std::string_view name) const;
    // name is longer than "." + the row's extension and ends with it, without regard to case.
    static bool EndsWithExtension(const CImageType& row, std::string_view name);
    // The name without its image extensions: "Disc.iso.FCD" and "Disc.fcd." become "Disc".
    std::string StripImageExtensions(std::string_view name) const;
    // The engine for path by the extension of its last component, imagePath set, not opened;
    // null when no row has that extension.
    std::unique_ptr<CZintra> CreateEngine(std::string_view path, host::IHost& host) const;

private:
    void Add(CImageType row);
    std::vector<CImageType> rows;
};

}  // namespace image
