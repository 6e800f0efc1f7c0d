#include "image/ImageTypeList.h"

#include <algorithm>

#include "image/Containers.h"
#include "core/NameText.h"

namespace image {

namespace {

template <class Engine>
std::unique_ptr<CZintra> Make(host::IHost& host)
{
    return std::make_unique<Engine>(host);
}

}  // namespace

CImageTypeList::CImageTypeList()
{
    Add({156, TypeCode::Fcd, "FCD", "Logicraft/IMSI/Microtest ZINTRA (*.FCD)", &Make<CZintraFCD>});
    Add({157, TypeCode::Vcd, "VCD", "Farstone Virtual Drive (*.VCD)", &Make<CZintraVCD>});
    Add({158, TypeCode::Cdi, "CDI", "Paragon CD Emulator (*.CDI)", &Make<CZintraCDI>});
    Add({159, TypeCode::Vdi, "VDI", "Virtuo CD Manager (*.VDI)", &Make<CZintraVDI>});
    Add({160, TypeCode::VaporCd, "VaporCD", "NounName Vapor CDROM (*.VaporCD)", &Make<CZintraVaporCD>});
    Add({155, TypeCode::Iso, "ISO", "ISO9660 CDROM Image (*.ISO)", &Make<CZintraISO>});
    Add({155, TypeCode::Bin, "BIN", "RAW CDROM Image (*.BIN)", &Make<CZintraISO>});
    Add({155, TypeCode::Img, "IMG", "RAW CDROM Image (*.IMG)", &Make<CZintraISO>});
}

void CImageTypeList::Add(CImageType row)
{
    if (!row.extension.empty() && !FindByDescription(row.description))
        rows.push_back(std::move(row));
}

const CImageType* CImageTypeList::FindByDescription(std::string_view text) const
{
    for (const auto& row : rows)
        if (core::EqualsNoCase(row.description, text))
            return &row;
    return nullptr;
}

const CImageType* CImageTypeList::FindByFileName(std::string_view name) const
{
    const auto dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (const auto& row : rows)
        if (core::EqualsNoCase(row.extension, extension))
            return &row;
    return nullptr;
}

bool CImageTypeList::EndsWithExtension(const CImageType& row, std::string_view name)
{
    const std::size_t n = row.extension.size() + 1;
    return name.size() > n && name[name.size() - n] == '.' && core::EqualsNoCase(name.substr(name.size() - row.extension.size()), row.extension);
}

std::string CImageTypeList::StripImageExtensions(std::string_view name) const
{
    while (!name.empty() && core::IsBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && core::IsBlank(name.back()))
        name.remove_suffix(1);
    // Trailing dots go before each look at the extension, so that "Disc.fcd." loses ".fcd" too.
    for (;;) {
        while (!name.empty() && name.back() == '.')
            name.remove_suffix(1);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CImageType& r) { return EndsWithExtension(r, name); });
        if (row == rows.end())
            break;
        name.remove_suffix(row->extension.size() + 1);
    }
    return std::string(name);
}

std::unique_ptr<CZintra> CImageTypeList::CreateEngine(std::string_view path, host::IHost& host) const
{
    const auto slash = path.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    const std::string_view extension = last.substr(dot + 1);
    for (const auto& row : rows) {
        if (core::EqualsNoCase(row.extension, extension)) {
            auto engine = row.create(host);
            engine->imagePath = std::string(path);
            return engine;
        }
    }
    return nullptr;
}

}  // namespace image
