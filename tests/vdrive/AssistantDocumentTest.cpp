/*
 * Checks the byte layout of an assistant record, its packing into a document, and the parser that
 * tells the two document forms apart. One sample record is encoded, packed or cut to the earlier
 * form, and the result is decoded or parsed again. Icon bytes come before the record, so the last
 * four bytes of the file carry what identifies its form: a packed length or a signature. The
 * invalid documents are mostly made from a valid one by breaking a single part.
 */
#include "vdrive/AssistantRecord.h"

#include <gtest/gtest.h>

#include "core/Bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace L = vdrive::AssistantLayout;

vdrive::AssistantRecord Sample()
{
    vdrive::AssistantRecord r;
    r.imagePath = "/discs/game one.fcd";
    r.command = "\"/opt/game/run game\" -fullscreen";
    r.workDir = "/opt/game/";
    r.iconSource = "/opt/game/game.exe";
    r.iconIndex = 2;
    r.allowAutorun = 0;
    r.version = 1;
    r.driveLetter = 'E';
    r.typeCode = 2;
    return r;
}

std::uint32_t Le32(const vdrive::AssistantBytes& b, std::size_t at)
{
    return core::GetLe32(core::At<4>(b.data() + at));
}

TEST(AssistantRecord, FieldsSitAtTheirOffsets)
{
    const auto b = vdrive::EncodeRecord(Sample());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x2E, 0x42, 0x43, 0x44}));
    // Building a string from the pointer reads up to the first zero byte, so these comparisons
    // also check that each text is terminated right after its last character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + L::imagePath)), "/discs/game one.fcd");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + L::command)), "\"/opt/game/run game\" -fullscreen");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + L::workDir)), "/opt/game/");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + L::iconSource)), "/opt/game/game.exe");
    EXPECT_EQ(Le32(b, L::iconIndex), 2u);
    EXPECT_EQ(Le32(b, L::allowAutorun), 0u);
    EXPECT_EQ(Le32(b, L::signature2), 0x19660930u);
    EXPECT_EQ(Le32(b, L::version), 1u);
    EXPECT_EQ(b[L::driveLetter], 'E');
    EXPECT_EQ(b[L::typeCode], 2);
    // The rest of the record must be zero up to its full size. The assertion stops the test at the
    // first other byte and prints its offset.
    for (std::size_t i = L::reserved; i < L::size; ++i)
        ASSERT_EQ(b[i], 0) << i;

    const auto back = vdrive::DecodeRecord(b);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.command, Sample().command);
    EXPECT_EQ(back.iconIndex, 2);
}

TEST(AssistantRecord, LongTextsAreCutToTheirFieldsAtACharacterBoundary)
{
    vdrive::AssistantRecord r = Sample();
    r.imagePath = std::string(400, 'i');
    r.workDir = std::string(254, 'w') + "\xB0\xA1";  // a double-byte character across the 255-byte limit
    const auto back = vdrive::DecodeRecord(vdrive::EncodeRecord(r));
    // Of 400 characters 259 remain. In workDir the double-byte character fills bytes 255 and 256,
    // so a plain cut at 255 would leave half of it; the whole character is dropped and 254 bytes
    // remain.
    EXPECT_EQ(back.imagePath, std::string(259, 'i'));
    EXPECT_EQ(back.workDir, std::string(254, 'w'));
    // The command was short enough and must come back whole, which shows that the cut texts did
    // not spill into it.
    EXPECT_EQ(back.command, r.command);
}

TEST(AssistantDocument, CurrentFormWithAndWithoutIcon)
{
    const Bytes tail = vdrive::PackRecord(Sample());
    // The last four bytes give the length of the packed record in little-endian order, without
    // counting themselves, hence packed + 4 for the whole file.
    const std::uint32_t packed = core::GetLe32(core::At<4>(tail.data() + tail.size() - 4));
    EXPECT_EQ(packed + 4, tail.size());

    vdrive::CAssistantDocument doc;
    ASSERT_TRUE(vdrive::ParseAssistantDocument(tail, doc));
    EXPECT_EQ(doc.form, vdrive::AssistantForm::Current);
    EXPECT_EQ(doc.iconFileSize, 0u);
    EXPECT_EQ(doc.record.imagePath, Sample().imagePath);
    EXPECT_EQ(doc.record.allowAutorun, 0);

    // Eight bytes put before the same tail must be reported as an icon size of 8, with the record
    // still found behind them.
    Bytes withIcon = {0, 0, 1, 0, 0, 0, 'x', 'y'};
    withIcon.insert(withIcon.end(), tail.begin(), tail.end());
    ASSERT_TRUE(vdrive::ParseAssistantDocument(withIcon, doc));
    EXPECT_EQ(doc.iconFileSize, 8u);
    EXPECT_EQ(doc.record.driveLetter, 'E');
}

// The earlier form: the first 1316 record bytes unpacked, the file's last four bytes 0x19660930.
Bytes EarlierDocument(std::size_t iconBytes)
{
    vdrive::AssistantRecord r = Sample();
    r.version = 0;
    const auto full = vdrive::EncodeRecord(r);
    Bytes doc(iconBytes, 0x55);
    doc.insert(doc.end(), full.begin(), full.begin() + L::earlierSize);
    // The signature replaces the last four of the copied record bytes and is not added after them,
    // so the document is iconBytes + L::earlierSize long.
    core::PutLe32(core::At<4>(doc.data() + doc.size() - 4), vdrive::kAssistantSignature2);
    return doc;
}

TEST(AssistantDocument, EarlierFormReadsWithAutorunAllowedAndVersionOne)
{
    vdrive::CAssistantDocument doc;
    ASSERT_TRUE(vdrive::ParseAssistantDocument(EarlierDocument(10), doc));
    EXPECT_EQ(doc.form, vdrive::AssistantForm::Earlier);
    EXPECT_EQ(doc.iconFileSize, 10u);
    // The document was built from a record with autorun 0 and version 0, so both ones must come
    // from the parser and not from the file.
    EXPECT_EQ(doc.record.allowAutorun, 1);
    EXPECT_EQ(doc.record.version, 1);
    EXPECT_EQ(doc.record.imagePath, Sample().imagePath);
}

TEST(AssistantDocument, InvalidDocuments)
{
    const Bytes tail = vdrive::PackRecord(Sample());
    auto withLength = [&](std::uint32_t n) {
        Bytes b = tail;
        core::PutLe32(core::At<4>(b.data() + b.size() - 4), n);
        return b;
    };
    // The byte is flipped before packing, so the record still unpacks and only the signature check
    // can refuse it. The case with signature2 + 1 changes a byte other than the first, so
    // comparing the first byte alone would not do.
    auto withoutSignature = [](std::size_t at) {
        auto bytes = vdrive::EncodeRecord(Sample());
        bytes[at] ^= 0xFF;
        return vdrive::PackRecordBytes(bytes);
    };
    Bytes damaged = tail;
    // The loop stops before the trailing length. With that still valid, the parser gets as far as
    // unpacking the damaged bytes.
    for (std::size_t i = 0; i + 4 < damaged.size(); ++i)
        damaged[i] = 0xFF;
    const Bytes earlier = EarlierDocument(0);
    struct CCase {
        const char* what;
        Bytes file;
    };
    // The longest length that fits is size - 4, so size - 3 is one too many. Adding 4 to
    // 0xFFFFFFFD wraps to 1 in 32 bits, which would seem to fit any file. The last case keeps the
    // closing signature but has only 1000 bytes before the end of the file.
    const CCase cases[] = {
        {"empty", {}},
        {"shorter than its length", {1, 2, 3}},
        {"trailing length beyond the file", withLength(static_cast<std::uint32_t>(tail.size() - 3))},
        {"trailing length near 4 GiB", withLength(0xFFFFFFFD)},
        {"zero-length record", withLength(0)},
        {"packed record damaged", damaged},
        {"first signature missing", withoutSignature(L::signature)},
        {"second signature missing", withoutSignature(L::signature2 + 1)},
        {"earlier form shorter than its record", Bytes(earlier.end() - 1000, earlier.end())},
    };
    for (const auto& c : cases) {
        vdrive::CAssistantDocument doc;
        EXPECT_FALSE(vdrive::ParseAssistantDocument(c.file, doc)) << c.what;
    }
}

}  // namespace
