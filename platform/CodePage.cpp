#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

constexpr char kSystemCodePage[] = "GB18030";
constexpr char kNativeCodePage[] = "UTF-8";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// What to do with a byte the converter cannot decode.
enum class OnInvalid {
    Fail,         // stop, out holding what came before; the caller decides what to make of it
    Replace,      // write U+FFFD and go on with the next byte
    PassThrough,  // copy the byte unchanged and go on
};

// One converter per direction and thread: iconv_t is not safe to share, and opening one per call
// would cost more than most conversions (names are short).
class CConverter {
public:
    CConverter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~CConverter()
    {
        if (Valid())
            iconv_close(cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool Valid() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Converts in into out; false when some byte could not be decoded (out then follows onInvalid).
    // Replacement marks are UTF-8, so Replace is for conversions into UTF-8 only.
    bool Convert(std::string_view in, std::string& out, OnInvalid onInvalid)
    {
        out.clear();
        if (!Valid())
            return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);

        // The conversions here at most double a text, except replacement marks; grown on demand.
        out.resize(in.size() * 2 + 8);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        std::size_t used = 0;
        bool valid = true;
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (result != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ (a malformed sequence) or EINVAL (a sequence cut off by the end of the text).
            valid = false;
            if (onInvalid == OnInvalid::Fail || (errno != EILSEQ && errno != EINVAL)) {
                out.resize(used);
                return false;
            }
            const std::string_view substitute =
                onInvalid == OnInvalid::Replace ? kReplacement : std::string_view(inPtr, 1);
            if (out.size() - used < substitute.size())
                out.resize(out.size() * 2 + substitute.size());
            std::copy(substitute.begin(), substitute.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
            used += substitute.size();
            ++inPtr;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return valid;
    }

private:
    iconv_t cd;
};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

CConverter& ToSystemConverter()
{
    thread_local CConverter converter(kSystemCodePage, kNativeCodePage);
    return converter;
}

CConverter& FromSystemConverter()
{
    thread_local CConverter converter(kNativeCodePage, kSystemCodePage);
    return converter;
}

CConverter& FromUtf16LeConverter()
{
    thread_local CConverter converter(kNativeCodePage, "UTF-16LE");
    return converter;
}

CConverter& ToUtf16LeConverter()
{
    thread_local CConverter converter("UTF-16LE", kNativeCodePage);
    return converter;
}

CConverter& ToUtf16BeConverter()
{
    thread_local CConverter converter("UTF-16BE", kNativeCodePage);
    return converter;
}

}  // namespace

bool ToSystem(std::string_view utf8, std::string& out)
{
    if (IsAscii(utf8)) {
        out.assign(utf8);
        return true;
    }
    if (ToSystemConverter().Convert(utf8, out, OnInvalid::Fail))
        return true;
    out.assign(utf8);
    return false;
}

std::string ToSystem(std::string_view utf8)
{
    std::string out;
    ToSystem(utf8, out);
    return out;
}

bool FromSystem(std::string_view system, std::string& out)
{
    if (IsAscii(system)) {
        out.assign(system);
        return true;
    }
    if (FromSystemConverter().Convert(system, out, OnInvalid::Replace))
        return true;
    if (!FromSystemConverter().Valid()) {
        // Without a converter nothing can be decoded: every byte of a non-ASCII text is replaced.
        out.clear();
        for (const char c : system) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacement;
        }
    }
    return false;
}

std::string FromSystem(std::string_view system)
{
    std::string out;
    FromSystem(system, out);
    return out;
}

namespace {

// The native form of a path without raw components.
std::string ConvertedNativePath(std::string_view systemPath)
{
    // A name read from disk that was not valid UTF-8 was kept as raw bytes; passing undecodable
    // bytes through lets such a path reach the same file again.
    std::string out;
    if (!FromSystemConverter().Convert(systemPath, out, OnInvalid::PassThrough) && !FromSystemConverter().Valid())
        out.assign(systemPath);
    return out;
}

// Whether the bytes at text[pos] form one character of the code page; its length in length.
bool IsCodePageCharacter(std::string_view text, std::size_t pos, std::size_t& length)
{
    length = 1;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return true;
    if (lead == 0x80 || lead == 0xFF || pos + 1 >= text.size())
        return false;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    length = second >= '0' && second <= '9' ? 4 : 2;
    if (pos + length > text.size()) {
        length = 1;
        return false;
    }
    std::string decoded;
    if (FromSystemConverter().Convert(text.substr(pos, length), decoded, OnInvalid::Fail))
        return true;
    length = 1;
    return false;
}

}  // namespace

std::string SystemPathComponent(std::string_view nativeName, bool* raw)
{
    std::string out;
    const bool converted = ToSystem(nativeName, out);
    if (raw)
        *raw = !converted;
    if (!converted)
        out.insert(out.begin(), kRawNameMarker);
    return out;
}

std::string SystemPath(std::string_view nativePath)
{
    if (IsAscii(nativePath))
        return std::string(nativePath);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = nativePath.find('/', start);
        out += SystemPathComponent(nativePath.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}

std::string NameOfComponent(std::string_view component)
{
    if (component.empty() || component.front() != kRawNameMarker)
        return std::string(component);
    const std::string_view bytes = component.substr(1);
    std::string name;
    for (std::size_t pos = 0, length = 1; pos < bytes.size(); pos += length) {
        if (IsCodePageCharacter(bytes, pos, length))
            name.append(bytes.substr(pos, length));
        else
            name += '_';
    }
    return name;
}

std::string NativePath(std::string_view systemPath)
{
    if (IsAscii(systemPath))
        return std::string(systemPath);
    if (systemPath.find(kRawNameMarker) == std::string_view::npos)
        return ConvertedNativePath(systemPath);
    // Component by component: a raw one gives back its bytes, the others are converted.
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = systemPath.find('/', start);
        const std::string_view component = systemPath.substr(start, slash - start);
        if (!component.empty() && component.front() == kRawNameMarker)
            out.append(component.substr(1));
        else if (IsAscii(component))
            out.append(component);
        else
            out += ConvertedNativePath(component);
        if (slash == std::string_view::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}

std::size_t CharLengthAt(std::string_view text, std::size_t pos)
{
    auto byteAt = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    auto isLead = [](unsigned b) { return b >= 0x81 && b <= 0xFE; };
    auto isDigit = [](unsigned b) { return b >= 0x30 && b <= 0x39; };
    if (!isLead(byteAt(pos)))
        return 1;
    const unsigned second = byteAt(pos + 1);
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE))
        return 2;
    if (isDigit(second) && isLead(byteAt(pos + 2)) && isDigit(byteAt(pos + 3)))
        return 4;
    return 1;
}

std::size_t CharBoundaryPrefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)  // no character reaches past the text's end
        return text.size();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = CharLengthAt(text, pos);
        if (pos + length > maxBytes)
            break;
        pos += length;
    }
    return pos;
}

bool NextUtf8CodePoint(std::string_view text, std::size_t& pos, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - pos < length)
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0u) != 0x80u)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    pos += length;
    return true;
}

bool Utf16LeToUtf8(std::string_view utf16, std::string& out)
{
    return FromUtf16LeConverter().Convert(utf16, out, OnInvalid::Fail);
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    std::string out;
    ToUtf16LeConverter().Convert(utf8, out, OnInvalid::Fail);
    return out;
}

std::string Utf8ToUtf16Be(std::string_view utf8)
{
    std::string out;
    ToUtf16BeConverter().Convert(utf8, out, OnInvalid::Fail);
    return out;
}

}  // namespace platform
