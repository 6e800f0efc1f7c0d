#include "image/JolietTree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "core/Bytes.h"
#include "image/Iso9660.h"
#include "image/RockRidge.h"
#include "platform/CodePage.h"

namespace image::joliet {

namespace {

constexpr std::size_t kExtensionUnits = 16;

// Decodes one UTF-8 character at s[i], advancing i. What is not valid UTF-8 becomes one U+FFFD:
// a sequence of the right shape (its lead byte and the continuation bytes that the lead announces)
// that encodes an overlong form, a surrogate or more than U+10FFFF as a whole, any other byte alone.
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    char32_t c = 0;
    if (platform::NextUtf8CodePoint(s, i, c))
        return c;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = b(i);
    const std::size_t n = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    std::size_t k = 1;
    while (k < n && i + k < s.size() && (b(i + k) & 0xC0) == 0x80)
        ++k;
    i += k == n ? n : 1;
    return 0xFFFD;
}

bool Forbidden(char32_t c)
{
    return c < 0x20 || c == '*' || c == '/' || c == ':' || c == ';' || c == '?' || c == '\\';
}

void Append(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

// The first units of s, not ending inside a surrogate pair.
std::u16string_view Prefix(std::u16string_view s, std::size_t units)
{
    if (units >= s.size())
        return s;
    if (units > 0 && IsHighSurrogate(s[units - 1]))
        --units;
    return s.substr(0, units);
}

// name cut to maxUnits keeping its extension, with tail (may be empty) before the extension.
std::u16string Shortened(std::u16string_view name, std::u16string_view tail, std::size_t maxUnits)
{
    std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || name.size() - dot > kExtensionUnits)
        dot = name.size();
    std::u16string_view extension = name.substr(dot);
    if (extension.size() + tail.size() >= maxUnits)
        extension = {};
    const std::u16string_view base = name.substr(0, dot == name.size() || extension.empty() ? name.size() : dot);
    std::u16string out(Prefix(base, maxUnits - tail.size() - extension.size()));
    out.append(tail).append(extension);
    return out;
}

std::u16string Utf16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// An identifier field of n bytes: text in UCS-2 big-endian, padded with UCS-2 spaces (and a zero
// byte in a field of odd length).
void PutIdentifier(std::uint8_t* at, std::size_t n, std::u16string_view text)
{
    std::memset(at, 0, n);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const char16_t u = i / 2 < text.size() ? text[i / 2] : u' ';
        at[i] = static_cast<std::uint8_t>(u >> 8);
        at[i + 1] = static_cast<std::uint8_t>(u);
    }
}

}  // namespace

std::u16string NameOf(std::string_view utf8, std::size_t maxUnits)
{
    std::u16string name;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        Append(name, Forbidden(c) ? U'_' : c);
    }
    if (name.empty())
        name.push_back(u'_');  // a record needs an identifier
    return name.size() <= maxUnits ? name : Shortened(name, {}, maxUnits);
}

void MakeUnique(std::vector<std::u16string>& names, std::size_t maxUnits)
{
    std::unordered_set<std::u16string> taken(names.begin(), names.end());
    std::unordered_set<std::u16string> seen;
    for (auto& name : names) {
        if (seen.insert(name).second)
            continue;
        for (unsigned n = 1;; ++n) {
            std::string suffix(1, '~');  // appended, not "~" + text: GCC 12 at -O3 warns falsely on that
            suffix += std::to_string(n);
            std::u16string numbered = Shortened(name, Utf16(suffix), maxUnits);
            if (taken.insert(numbered).second) {
                name = std::move(numbered);
                seen.insert(name);
                break;
            }
        }
    }
}

std::string BigEndian(std::u16string_view name)
{
    std::string out(name.size() * 2, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[2 * i] = static_cast<char>(name[i] >> 8);
        out[2 * i + 1] = static_cast<char>(name[i] & 0xFF);
    }
    return out;
}

std::u16string LabelOf(std::string_view systemLabel)
{
    std::u16string label;
    const std::string utf8 = platform::FromSystem(systemLabel);
    for (std::size_t i = 0; i < utf8.size();) {
        std::u16string one;
        Append(one, NextCodePoint(utf8, i));
        if (label.size() + one.size() > kLabelUnits)
            break;
        label += one;
    }
    return label;
}

void PutSupplementaryDescriptor(std::uint8_t* d, const CDescriptorFields& f)
{
    namespace Descriptor = VolumeDescriptor;
    namespace Record = DirectoryRecord;
    d[Descriptor::kType] = Descriptor::kSupplementary;
    std::memcpy(d + Descriptor::kStandardId, Descriptor::kStandardIdentifier.data(), Descriptor::kStandardIdentifier.size());
    d[Descriptor::kVersion] = Descriptor::kDescriptorVersion;
    PutIdentifier(d + Descriptor::kSystemId, Descriptor::kIdentifierField, u"ZintraX By QMQ47");
    PutIdentifier(d + Descriptor::kVolumeId, Descriptor::kIdentifierField, LabelOf(f.label));
    core::PutBoth32(core::At<8>(d + Descriptor::kVolumeSpaceSize), f.totalSectors);
    std::memcpy(d + Descriptor::kEscapes, "%/E", 3);  // UCS-2 level 3
    core::PutBoth16(core::At<4>(d + Descriptor::kVolumeSetSize), 1);
    core::PutBoth16(core::At<4>(d + Descriptor::kSequenceNumber), 1);
    core::PutBoth16(core::At<4>(d + Descriptor::kBlockSize), kSectorBytes);
    core::PutBoth32(core::At<8>(d + Descriptor::kPathTableSize), f.pathTableSize);
    core::PutLe32(core::At<4>(d + Descriptor::kPathTableL), f.pathTableL);
    core::PutBe32(core::At<4>(d + Descriptor::kPathTableM), f.pathTableM);
    std::uint8_t* root = d + Descriptor::kRootRecord;
    root[Record::kLength] = Descriptor::kRootRecordLength;
    core::PutBoth32(core::At<8>(root + Record::kExtent), f.rootExtent);
    core::PutBoth32(core::At<8>(root + Record::kDataLength), f.rootSize);
    rr::PutRecordingTime(root + Record::kDateTime, f.created);
    root[Record::kFlags] = Record::kDirectory;
    core::PutBoth16(core::At<4>(root + Record::kSequenceNumber), 1);
    root[Record::kNameLength] = 1;
    // Volume set, publisher, data preparer and application, copyright, abstract and bibliographic
    // files, each up to the next field.
    const std::size_t fields[] = {Descriptor::kVolumeSetId,   Descriptor::kPublisherId,   Descriptor::kPreparerId,
                                  Descriptor::kApplicationId, Descriptor::kCopyrightFile, Descriptor::kAbstractFile,
                                  Descriptor::kBibliographicFile, Descriptor::kCreationDate};
    for (std::size_t i = 0; i + 1 < std::size(fields); ++i)
        PutIdentifier(d + fields[i], fields[i + 1] - fields[i], {});
    rr::PutVolumeTime(d + Descriptor::kCreationDate, f.created);
    rr::PutVolumeTime(d + Descriptor::kModificationDate, f.created);
    for (std::size_t date : {Descriptor::kExpirationDate, Descriptor::kEffectiveDate}) {
        std::memset(d + date, '0', 16);
        d[date + 16] = 0;
    }
    d[Descriptor::kStructureVersion] = 1;
}

}  // namespace image::joliet
