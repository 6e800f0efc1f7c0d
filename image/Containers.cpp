/*
 * Gives each container format its header, its registry entry and, for plain and raw ISO images,
 * its recognition. A constructor sets dataStart to the header's length, which fixes where the
 * volume begins; WriteHeader later builds that many bytes in the shared transfer buffer and writes
 * them at offset 0. It therefore needs the buffer in place, dataSize and volumeLabel settled, and
 * no sectors still waiting in the buffer. AddToEmulatorList makes its registry changes inside a
 * single Update call and treats an image already listed, or a missing emulator where it checks for
 * one, as success.
 */
#include "image/Containers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Bytes.h"
#include "core/NameText.h"
#include "image/TransferBuffer.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

namespace image {

namespace {

using platform::CRegistry;
using platform::Hive;
namespace Header = ContainerHeader;

// Copies text into a zeroed header field of size bytes, keeping a terminating zero.
void PutText(std::uint8_t* at, std::size_t size, std::string_view text)
{
    // size must be at least 1, or size - 1 wraps around. A 10-byte field keeps at most 9 bytes of
    // the text.
    const std::size_t n = std::min(text.size(), size - 1);
    if (n != 0)
        std::memcpy(at, text.data(), n);
}

// The leading decimal digits of text as a number (0 when there are none), as the emulators name things.
long LeadingNumber(std::string_view text)
{
    // "0012" gives 12 and "12ab" also gives 12. Digits stop being taken once n exceeds 100000000,
    // so the largest result is 1000000009, which fits a 32-bit long.
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > 100000000)
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// ---- FCD --------------------------------------------------------------------------------

CZintraFCD::CZintraFCD(host::IHost& hostRef) : CZintra(hostRef)
{
    dataStart = Header::kFcdLength;
}

bool CZintraFCD::WriteHeader()
{
    std::uint8_t* h = transfer;
    std::memset(h, 0, dataStart);
    h[Header::kFcdFlag] = 0x80;
    // The volume with its 16 system-area sectors.
    core::PutLe32(core::At<4>(h + Header::kFcdVolumeLength), dataSize + Header::kPlainLength);
    PutText(h + Header::kFcdLabel, Header::kFcdLabelField, volumeLabel);
    std::memcpy(h + Header::kFcdSignatureAt, Header::kFcdSignature.data(), Header::kFcdSignature.size());
    return WriteImage(0, h, dataStart);
}

bool CZintraFCD::AddToEmulatorList()
{
    return CRegistry::Instance().Update(Hive::LocalMachine, [this](platform::IRegistryEdit& edit) {
        for (const char* key : {"Software\\Logicraft\\Virtual CD-ROM", "SOFTWARE\\Microtest\\Virtual CD-ROM",
                                "SOFTWARE\\IMSI\\CD Copier"}) {
            // The first of these keys that exists settles the matter; the later ones are then not
            // looked at.
            if (!edit.KeyExists(key))
                continue;
            const auto index = edit.GetString(key, "ContainerIndex");
            if (!index)
                return true;  // no list to append to: nothing is written
            // A list "a;b" becomes "a;b;c"; one that already contains the path, in whatever case,
            // is left as it is.
            return core::ContainsNoCase(*index, imagePath) ||
                   edit.SetString(key, "ContainerIndex", *index + ";" + imagePath);
        }
        return true;  // the emulator is not installed
    });
}

// ---- VCD --------------------------------------------------------------------------------

CZintraVCD::CZintraVCD(host::IHost& hostRef) : CZintra(hostRef)
{
    dataStart = Header::kVcdLength;
}

void CZintraVCD::PutHeader(core::Bytes<ContainerHeader::kVcdLength> h, std::string_view label)
{
    std::memset(h.data(), 0, h.size());
    std::memcpy(h.data() + Header::kVcdSignatureAt, Header::kVcdSignature.data(), Header::kVcdSignature.size());
    // The label's field runs from its offset to the end of the header.
    PutText(h.data() + Header::kVcdLabel, h.size() - Header::kVcdLabel, label);
}

bool CZintraVCD::WriteHeader()
{
    PutHeader(core::Bytes<Header::kVcdLength>(transfer, Header::kVcdLength), volumeLabel);
    return WriteImage(0, transfer, dataStart);
}

bool CZintraVCD::AddToEmulatorList()
{
    // Choosing the number and writing its key is one step under the store's lock: two builds
    // entering images at once would otherwise both take the same free number.
    return CRegistry::Instance().Update(Hive::LocalMachine, [this](platform::IRegistryEdit& edit) {
        const std::string list = "Software\\FarStone\\VirtualDrive\\0100\\Vcds";
        if (!edit.KeyExists(list))
            return true;  // the emulator is not installed
        // Starting at -1 makes the first entry of an empty list "0000".
        long highest = -1;
        bool listed = false;
        for (const auto& name : edit.SubKeys(list)) {
            const long number = LeadingNumber(name);
            // Numbers from 9999 up are passed over, so the next number is at most 9999 and keeps
            // to four digits. With "0000" and "0003" present, a new image gets "0004".
            if (number < 9999 && number > highest)
                highest = number;
            const auto file = edit.GetString(list + "\\" + name, "Fname");
            if (file && core::EqualsNoCase(*file, imagePath)) {
                listed = true;  // listed already: its key is refreshed, in the subkeys' order its own number
                break;
            }
        }
        char number[24];
        std::snprintf(number, sizeof number, "%04ld", listed ? highest : highest + 1);
        const std::string key = list + "\\" + number;
        if (!edit.CreateKey(key))
            return false;
        const auto now = platform::LocalNow();
        char date[64];
        std::snprintf(date, sizeof date, "%d/%d/%d %d:%d", now.year, now.month, now.day, now.hour, now.minute);
        // Rounded up to whole megabytes: 1048576 bytes give 1 and 1048577 give 2. The sum is made
        // in 64 bits because it could wrap for a volume close to 4 GiB.
        const auto megabytes = static_cast<std::uint32_t>((std::uint64_t(dataSize) + 1048575) / 1048576);
        // The chain stops at the first value that cannot be written, and the edit then returns
        // false.
        return edit.SetString(key, "Date", date) && edit.SetDWord(key, "Compressed", 0) &&
               edit.SetString(key, "DflDrive", "") && edit.SetDWord(key, "InUse", 0) &&
               edit.SetDWord(key, "Mbytes", megabytes) && edit.SetString(key, "Fname", imagePath) &&
               edit.SetString(key, "Title", volumeLabel);
    });
}

// ---- CDI --------------------------------------------------------------------------------

CZintraCDI::CZintraCDI(host::IHost& hostRef) : CZintra(hostRef)
{
    dataStart = Header::kCdiLength;
}

bool CZintraCDI::WriteHeader()
{
    std::uint8_t* h = transfer;
    std::memset(h, 0, dataStart);
    // A volume of 2048000 bytes gives 1000 + 16 = 1016. This count goes into the header twice,
    // big-endian at 104 and little-endian at 892, and once more as bytes at 964; the three must
    // agree.
    const std::uint32_t t = dataSize / kSectorBytes + kFirstVolumeSector;  // the volume's sectors, system area included
    std::memcpy(h, Header::kCdiSignature.data(), Header::kCdiSignature.size());
    h[4] = 1;
    h[9] = 1;
    h[72] = 0x58;
    core::PutLe16(core::At<2>(h + 80), 892);
    core::PutLe32(core::At<4>(h + 88), 0x01012403);
    core::PutLe32(core::At<4>(h + 92), 70656);
    h[102] = 0xAA;
    core::PutBe32(core::At<4>(h + 104), t);
    core::PutLe32(core::At<4>(h + 892), t);
    h[896] = 1;
    h[932] = 0x30;
    h[940] = 2;
    h[949] = 8;
    h[952] = 1;
    h[956] = 0xE0;
    // The product fits 32 bits whenever dataStart + dataSize does, because this header is longer
    // than the 16 system-area sectors counted in t.
    core::PutLe32(core::At<4>(h + 964), t * kSectorBytes);
    return WriteImage(0, h, dataStart);
}

bool CZintraCDI::AddToEmulatorList()
{
    return CRegistry::Instance().Update(Hive::CurrentUser, [this](platform::IRegistryEdit& edit) {
        const char* list = "Software\\Paragon Software\\Virtual CD Shell\\CDs";
        // The list is created when absent, so no check for an installed emulator happens here.
        if (!edit.CreateKey(list))
            return false;
        // The image path is the value's name; an existing value keeps its data, the old label
        // included.
        if (edit.ValueExists(list, imagePath))
            return true;
        // Its length, 69 zero bytes, then the label and a zero byte at offset 73.
        const std::uint32_t length = static_cast<std::uint32_t>(74 + volumeLabel.size());
        std::vector<std::uint8_t> data(length, 0);
        core::PutLe32(core::At<4>(data.data()), length);
        std::memcpy(data.data() + 73, volumeLabel.data(), volumeLabel.size());
        return edit.SetBinary(list, imagePath, data);
    });
}

// ---- VDI --------------------------------------------------------------------------------

CZintraVDI::CZintraVDI(host::IHost& hostRef) : CZintra(hostRef)
{
    // Only the start of the volume is set; writing the header and listing the image are left to
    // what CZintra provides.
    dataStart = Header::kPlainLength;
}

// ---- VaporCD ----------------------------------------------------------------------------

CZintraVaporCD::CZintraVaporCD(host::IHost& hostRef) : CZintra(hostRef)
{
    dataStart = Header::kVaporCdLength;
}

bool CZintraVaporCD::WriteHeader()
{
    std::uint8_t* h = transfer;
    // The whole 98304-byte header is built at once, so the transfer buffer must hold at least that
    // much.
    std::memset(h, 0, dataStart);
    std::memcpy(h, Header::kVaporCdSignature.data(), Header::kVaporCdSignature.size());
    h[Header::kVaporCdMarkAt] = Header::kVaporCdMark;
    return WriteImage(0, h, dataStart);
}

bool CZintraVaporCD::AddToEmulatorList()
{
    // The free slot is chosen and taken under one lock (see CZintraVCD).
    return CRegistry::Instance().Update(Hive::CurrentUser, [this](platform::IRegistryEdit& edit) {
        const char* list = "Software\\NounName\\VaporCD\\Mount";
        if (!edit.KeyExists(list))
            return true;  // the emulator is not installed
        long highest = 0;
        std::string freeSlot;
        for (const auto& value : edit.Values(list)) {
            // A value that is not a string is read as "?", which is neither empty nor a path, so
            // its slot is not mistaken for a free one.
            const std::string_view data = value.type == platform::RegType::String ? std::string_view(value.text) : "?";
            if (core::EqualsNoCase(data, imagePath))
                return true;  // listed already
            if (data.empty()) {
                // The first empty slot is remembered, but the search goes on because the image may
                // be listed further down.
                if (freeSlot.empty())
                    freeSlot = value.name;
                continue;
            }
            // The number follows a four-character prefix: "hist12" counts as 12. The length check
            // also keeps substr from throwing on a shorter name.
            if (value.name.size() > 4)
                highest = std::max(highest, LeadingNumber(std::string_view(value.name).substr(4)));
        }
        // Without an empty slot a new name follows the highest number: "hist1" and "hist3" lead to
        // "hist4".
        if (freeSlot.empty())
            freeSlot = "hist" + std::to_string(highest + 1);
        return edit.SetString(list, freeSlot, imagePath);
    });
}

// ---- ISO --------------------------------------------------------------------------------

CZintraISO::CZintraISO(host::IHost& hostRef) : CZintra(hostRef)
{
    dataStart = Header::kPlainLength;
}

// Tries sector 16 as a cooked image first, then as a raw one with user data at 16 and at 24. One
// read serves all three attempts, and a volume whose end would pass 32 bits is refused.
bool CZintraISO::Recognize()
{
    // Enough for sectors 16-19 of a cooked image at 0 and of a raw one at 4864 (+16 or +24).
    constexpr std::size_t kBytes = 16384;
    std::uint8_t* b = AcquireTransferBuffer();
    if (!b || !imageFile)
        return false;
    std::size_t n = 0;
    platform::CFileError error;
    if (!imageFile->ReadAt(Header::kPlainLength, {b, kBytes}, n, error))
        return false;
    // After a short read the rest is cleared, so that bytes left in the buffer from earlier use
    // cannot pass for a descriptor.
    std::memset(b + n, 0, kBytes - n);
    dataStart = Header::kPlainLength;
    sectorSize = kSectorBytes;
    userDataOffset = 0;
    // Clears the result of an earlier recognition, since a volume may have no Joliet tree.
    jolietRoot = 0;
    if (TakeVolumeDescriptor(b)) {
        FindJolietRoot(b, kSectorBytes, kBytes);
        return std::uint64_t(dataStart) + StoredVolumeBytes() <= UINT32_MAX;
    }
    for (std::uint32_t offset : {kMode1DataOffset, kMode2DataOffset}) {
        // Raw sector 16 begins at 37632 in the file and the buffer at 32768, so the descriptor
        // lies at 4864 + 16 = 4880 or 4864 + 24 = 4888.
        const std::size_t at = kRawDataStart - Header::kPlainLength + offset;
        if (TakeVolumeDescriptor(b + at)) {
            dataStart = kRawDataStart;
            sectorSize = kRawSectorBytes;
            userDataOffset = offset;
            if (std::uint64_t(dataStart) + StoredVolumeBytes() > UINT32_MAX)
                break;
            // The search gets only what remains behind the descriptor, 11504 bytes for the first
            // offset, and steps by raw sectors.
            FindJolietRoot(b + at, kRawSectorBytes, kBytes - at);
            return true;
        }
    }
    // A refused raw image may have left its geometry behind. The plain values are restored because
    // GetTypeCode reports a raw image whenever userDataOffset is not zero.
    dataStart = Header::kPlainLength;
    sectorSize = kSectorBytes;
    userDataOffset = 0;
    return false;
}

}  // namespace image
