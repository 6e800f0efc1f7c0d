#pragma once
// The container formats: each emulator's header in front of the ISO9660 volume, its recognition,
// its type code and its list of images in the registry.

#include "image/Zintra.h"

namespace image {

// Logicraft / IMSI / Microtest Virtual CD-ROM: a 512-byte header.
class CZintraFCD : public CZintra {
public:
    explicit CZintraFCD(host::IHost& hostRef);
    [[nodiscard]] bool WriteHeader() override;
    [[nodiscard]] bool AddToEmulatorList() override;
};

// FarStone Virtual Drive: a 32768-byte header.
class CZintraVCD : public CZintra {
public:
    explicit CZintraVCD(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return TypeCode::Vcd; }
    // The whole header as the builder writes it: the signature and the label (at most its field
    // less one byte), every other byte zero.
    static void PutHeader(core::Bytes<ContainerHeader::kVcdLength> h, std::string_view label);
    [[nodiscard]] bool WriteHeader() override;
    [[nodiscard]] bool AddToEmulatorList() override;
};

// Paragon CD Emulator: a 33932-byte header.
class CZintraCDI : public CZintra {
public:
    explicit CZintraCDI(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return TypeCode::Cdi; }
    [[nodiscard]] bool WriteHeader() override;
    [[nodiscard]] bool AddToEmulatorList() override;
};

// Virtuo CD Manager: 16 zero sectors, an ordinary ISO9660 image under another name.
class CZintraVDI : public CZintra {
public:
    explicit CZintraVDI(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return TypeCode::Vdi; }
};

// NounName VaporCD: a 98304-byte header.
class CZintraVaporCD : public CZintra {
public:
    explicit CZintraVaporCD(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return TypeCode::VaporCd; }
    [[nodiscard]] bool WriteHeader() override;
    [[nodiscard]] bool AddToEmulatorList() override;
};

// Plain ISO9660 images (16 zero sectors and the volume), and raw images of 2352-byte sectors,
// which are only read.
class CZintraISO : public CZintra {
public:
    static constexpr std::uint32_t kRawSectorBytes = 2352;
    static constexpr std::uint32_t kRawDataStart = kFirstVolumeSector * kRawSectorBytes;
    static constexpr std::uint32_t kMode1DataOffset = 16;  // sync and header
    static constexpr std::uint32_t kMode2DataOffset = 24;  // sync, header and subheader (form 1)

    explicit CZintraISO(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return userDataOffset != 0 ? TypeCode::RawIso : TypeCode::Iso; }
    [[nodiscard]] bool Recognize() override;
};

}  // namespace image
