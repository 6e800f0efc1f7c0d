#pragma once
// The assistant document (".YCD"): an icon file (possibly empty), then the 1320-byte record packed
// by the LZW codec's memory form, then the packed length as u32 little-endian. Documents of the
// earlier form end with the first 1316 record bytes unpacked, whose last four bytes are
// 0x19660930 (which is how they are told apart).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vdrive {

// Byte offsets of the record; each field's size ties it to the next offset.
namespace AssistantLayout {
inline constexpr std::size_t signature = 0, imagePath = 4, command = 265, workDir = 526, iconSource = 783,
                             iconIndex = 1044, allowAutorun = 1048, signature2 = 1052, version = 1056,
                             driveLetter = 1060, typeCode = 1061, reserved = 1062, size = 1320;
static_assert(imagePath == signature + 4 && command == imagePath + 261 && workDir == command + 261);
static_assert(iconSource == workDir + 257 && iconIndex == iconSource + 261 && allowAutorun == iconIndex + 4);
static_assert(signature2 == allowAutorun + 4 && version == signature2 + 4 && driveLetter == version + 4);
static_assert(typeCode == driveLetter + 1 && reserved == typeCode + 1 && size == reserved + 258);
inline constexpr std::size_t earlierSize = 1316;  // what the earlier form keeps of the record
// Longest texts, in bytes of the system code page, that the fields take.
inline constexpr std::size_t maxImagePath = 259, maxCommand = 259, maxWorkDir = 255, maxIconSource = 259;
}  // namespace AssistantLayout

inline constexpr std::uint8_t kAssistantSignature[4] = {0x2E, 0x42, 0x43, 0x44};  // ".BCD"
inline constexpr std::uint32_t kAssistantSignature2 = 0x19660930;

struct AssistantRecord {
    bool valid = false;        // decoded: both signatures were there (encoding always writes them)
    std::string imagePath;     // texts in the system code page
    std::string command;       // a command line, split by the Windows rules when it is run
    std::string workDir;
    std::string iconSource;    // the file the document's icon was taken from
    std::int32_t iconIndex = 0;
    std::int32_t allowAutorun = 0;  // 1: the disc's own autorun runs instead of the command
    std::int32_t version = 0;
    char driveLetter = 0;
    std::uint8_t typeCode = 0;      // the drive type list's code
};

using AssistantBytes = std::array<std::uint8_t, AssistantLayout::size>;

// The record's bytes: both signatures, the texts cut to their fields' limits at a character
// boundary, everything not listed zero.
AssistantBytes EncodeRecord(const AssistantRecord& record);
AssistantRecord DecodeRecord(std::span<const std::uint8_t, AssistantLayout::size> bytes);

enum class AssistantForm { Current, Earlier };

struct CAssistantDocument {
    AssistantRecord record;
    AssistantForm form = AssistantForm::Current;
    std::size_t iconFileSize = 0;  // the icon file is the document's first iconFileSize bytes
};

// Reads a whole document. False when it is not a valid one: too short for its trailing length or
// its earlier-form record, a packed record that does not unpack, or a missing signature. The
// earlier form's record reads with version 1 and autorun allowed.
[[nodiscard]] bool ParseAssistantDocument(std::span<const std::uint8_t> file, CAssistantDocument& out);

// The document's end: the packed record and its length. The icon file goes before it.
std::vector<std::uint8_t> PackRecord(const AssistantRecord& record);
// The same end for record bytes as they stand, whether or not they are a valid record.
std::vector<std::uint8_t> PackRecordBytes(std::span<const std::uint8_t, AssistantLayout::size> bytes);

}  // namespace vdrive
