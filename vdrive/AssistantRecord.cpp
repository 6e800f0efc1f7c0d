/*
 * Converts an assistant record between its struct, its fixed 1320-byte image and the packed tail
 * that ends a document. Writing goes from EncodeRecord to PackRecordBytes, which compresses the
 * image and puts the length last. Reading works back from the file's end: the last four bytes
 * choose the form, the record bytes are copied or expanded into a zeroed image, and DecodeRecord
 * turns that into fields. The functions share no state.
 */
#include "vdrive/AssistantRecord.h"

#include <algorithm>
#include <cstring>

#include "core/Bytes.h"
#include "core/LzwCoder.h"
#include "platform/CodePage.h"

namespace vdrive {

namespace L = AssistantLayout;

namespace {

// Writes no terminator: the field must already be zero, and the limit of size minus one leaves a
// zero byte for GetText to stop at. An empty field would make that subtraction wrap.
void PutText(std::span<std::uint8_t> field, std::string_view text, std::size_t maxBytes)
{
    const std::size_t n = platform::CharBoundaryPrefix(text, std::min(maxBytes, field.size() - 1));
    std::memcpy(field.data(), text.data(), n);
}

std::string GetText(std::span<const std::uint8_t> field)
{
    // Without a zero byte the whole field is taken, because find then returns its end.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t(0));
    return std::string(field.begin(), end);
}

}  // namespace

AssistantBytes EncodeRecord(const AssistantRecord& r)
{
    AssistantBytes b{};
    const std::span<std::uint8_t> all(b);
    std::memcpy(b.data() + L::signature, kAssistantSignature, 4);
    // A field's width is the gap to the next offset, here 265 - 4 = 261 bytes; a 300-byte path is
    // cut to at most 259.
    PutText(all.subspan(L::imagePath, L::command - L::imagePath), r.imagePath, L::maxImagePath);
    PutText(all.subspan(L::command, L::workDir - L::command), r.command, L::maxCommand);
    PutText(all.subspan(L::workDir, L::iconSource - L::workDir), r.workDir, L::maxWorkDir);
    PutText(all.subspan(L::iconSource, L::iconIndex - L::iconSource), r.iconSource, L::maxIconSource);
    core::PutLe32(core::At<4>(b.data() + L::iconIndex), static_cast<std::uint32_t>(r.iconIndex));
    core::PutLe32(core::At<4>(b.data() + L::allowAutorun), static_cast<std::uint32_t>(r.allowAutorun));
    core::PutLe32(core::At<4>(b.data() + L::signature2), kAssistantSignature2);
    core::PutLe32(core::At<4>(b.data() + L::version), static_cast<std::uint32_t>(r.version));
    b[L::driveLetter] = static_cast<std::uint8_t>(r.driveLetter);
    b[L::typeCode] = r.typeCode;
    return b;
}

AssistantRecord DecodeRecord(std::span<const std::uint8_t, L::size> b)
{
    AssistantRecord r;
    const std::span<const std::uint8_t> all(b);
    // A missing signature only clears valid; the other fields are still decoded, so callers have
    // to check it.
    r.valid = std::memcmp(b.data() + L::signature, kAssistantSignature, 4) == 0 &&
              core::GetLe32(core::At<4>(b.data() + L::signature2)) == kAssistantSignature2;
    r.imagePath = GetText(all.subspan(L::imagePath, L::command - L::imagePath));
    r.command = GetText(all.subspan(L::command, L::workDir - L::command));
    r.workDir = GetText(all.subspan(L::workDir, L::iconSource - L::workDir));
    r.iconSource = GetText(all.subspan(L::iconSource, L::iconIndex - L::iconSource));
    r.iconIndex = static_cast<std::int32_t>(core::GetLe32(core::At<4>(b.data() + L::iconIndex)));
    r.allowAutorun = static_cast<std::int32_t>(core::GetLe32(core::At<4>(b.data() + L::allowAutorun)));
    r.version = static_cast<std::int32_t>(core::GetLe32(core::At<4>(b.data() + L::version)));
    r.driveLetter = static_cast<char>(b[L::driveLetter]);
    r.typeCode = b[L::typeCode];
    return r;
}

bool ParseAssistantDocument(std::span<const std::uint8_t> file, CAssistantDocument& out)
{
    out = {};
    if (file.size() < 4)
        return false;
    const std::uint32_t tail = core::GetLe32(core::At<4>(file.data() + file.size() - 4));
    AssistantBytes bytes{};
    if (tail == kAssistantSignature2) {
        if (file.size() < L::earlierSize)
            return false;
        out.form = AssistantForm::Earlier;
        out.iconFileSize = file.size() - L::earlierSize;
        // The image's last four bytes stay zero. In a 2000-byte file the record starts at 2000 -
        // 1316 = 684.
        std::copy_n(file.data() + out.iconFileSize, L::earlierSize, bytes.begin());
    } else {
        // 64-bit arithmetic: a length near 4 GiB must not wrap around the file's size.
        if (std::uint64_t(tail) + 4 > file.size())
            return false;
        out.form = AssistantForm::Current;
        // With 5000 bytes and a tail of 300, the packed record starts at 5000 - 4 - 300 = 4696.
        out.iconFileSize = file.size() - 4 - tail;
        core::CLzwCoder coder;
        std::size_t produced = 0;
        if (!coder.Expand(file.subspan(out.iconFileSize, tail), bytes, produced))
            return false;
    }
    out.record = DecodeRecord(bytes);
    // Has to follow DecodeRecord, whose result replaces the whole record.
    if (out.form == AssistantForm::Earlier)
        out.record.version = 1, out.record.allowAutorun = 1;
    return out.record.valid;
}

std::vector<std::uint8_t> PackRecord(const AssistantRecord& record)
{
    return PackRecordBytes(EncodeRecord(record));
}

std::vector<std::uint8_t> PackRecordBytes(std::span<const std::uint8_t, AssistantLayout::size> bytes)
{
    // Room for the codec's largest output plus the length, with Compress kept out of the last four
    // bytes. If it yields 500 bytes, the result shrinks to 504 and the length sits at offset 500.
    std::vector<std::uint8_t> out(core::CLzwCoder::MaxCompressedSize(bytes.size()) + 4);
    core::CLzwCoder coder;
    const std::size_t n = coder.Compress(bytes, std::span(out).first(out.size() - 4));
    out.resize(n + 4);
    core::PutLe32(core::At<4>(out.data() + n), static_cast<std::uint32_t>(n));
    return out;
}

}  // namespace vdrive
