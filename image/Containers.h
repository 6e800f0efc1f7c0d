#pragma once
// The container formats: each emulator's header in front of the ISO9660 volume, its recognition,
// its type code and its list of images in the registry.

#include "image/Zintra.h"

namespace image {

// Logicraft / IMSI / Microtest Virtual CD-ROM: a 512-byte header.
class CZintraFCD : public CZintra {
public:
    explicit CZintraFCD(host::IHost& hostRef);
    bool WriteHeader() override;
    bool AddToEmulatorList() override;
};

// FarStone Virtual Drive: a 32768-byte header.
class CZintraVCD : public CZintra {
public:
    explicit CZintraVCD(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return 1; }
    bool WriteHeader() override;
    bool AddToEmulatorList() override;
};

// Paragon CD Emulator: a 33932-byte header.
class CZintraCDI : public CZintra {
public:
    explicit CZintraCDI(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return 2; }
    bool WriteHeader() override;
    bool AddToEmulatorList() override;
};

// Virtuo CD Manager: 16 zero sectors, an ordinary ISO9660 image under another name.
class CZintraVDI : public CZintra {
public:
    explicit CZintraVDI(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return 3; }
};

// NounName VaporCD: a 98304-byte header.
class CZintraVaporCD : public CZintra {
public:
    explicit CZintraVaporCD(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return 4; }
    bool WriteHeader() override;
    bool AddToEmulatorList() override;
};

// Plain ISO9660 images (16 zero sectors and the volume), and raw images of 2352-byte sectors,
// which are only read.
class CZintraISO : public CZintra {
public:
    static constexpr std::uint32_t kRawSectorBytes = 2352;
    static constexpr std::uint32_t kRawDataStart = 16 * kRawSectorBytes;
    static constexpr std::uint32_t kMode1DataOffset = 16;  // sync and header
    static constexpr std::uint32_t kMode2DataOffset = 24;  // sync, header and subheader (form 1)

    explicit CZintraISO(host::IHost& hostRef);
    std::uint32_t GetTypeCode() const override { return userDataOffset != 0 ? 65544 : 65536; }
    bool Recognize() override;
};

}  // namespace image
