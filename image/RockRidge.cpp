/*
 * Builds system use entries as complete byte strings and shares them out between a directory
 * record and 2048-byte continuation areas. PlaceSystemUse keeps the leading entries that fit and
 * passes the rest to CContinuations::Place, which returns the CE entry to put in the record.
 * Sector numbers in CE entries stay relative until the region's position is known: Relocated then
 * adjusts those inside the areas, while those in records need RelocateContinuationEntry at ceAt.
 */
#include "image/RockRidge.h"

#include <algorithm>
#include <cstring>

#include "core/Bytes.h"

namespace image {

namespace {

constexpr std::size_t kEntryMax = 255;      // an entry's length is one byte
constexpr std::size_t kHeaderBytes = 5;     // signature, length, version, flags
constexpr std::size_t kAreaBytes = 2048;    // a continuation area stays inside one sector
constexpr std::uint8_t kContinue = 1;       // NM, SL and component flag: more follows

// The length includes the four header bytes and must lie between 4 and 255, because it is stored
// in one byte: 256 would be recorded as 0.
std::string Entry(const char* signature, std::size_t length)
{
    std::string e(length, '\0');
    e[0] = signature[0];
    e[1] = signature[1];
    e[2] = static_cast<char>(length);
    e[3] = 1;  // version
    return e;
}

std::uint8_t* Bytes(std::string& s, std::size_t at)
{
    return reinterpret_cast<std::uint8_t*>(s.data() + at);
}

// The field takes eight bytes, the value in both byte orders, which is why neighbouring fields in
// PX and CE lie 8 apart.
void PutBoth32At(std::string& s, std::size_t at, std::uint32_t v)
{
    core::PutBoth32(core::At<8>(Bytes(s, at)), v);
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return core::GetLe32(core::At<4>(p));
}

// SL component records of one path part; a part longer than a record holds is continued.
void AddComponents(std::string_view part, std::uint8_t flags, std::vector<std::string>& components)
{
    // This gives 246: a full component is 248 bytes, and with the 5-byte header and the 2-byte
    // closing component it fills an entry to exactly 255.
    constexpr std::size_t kPartMax = kEntryMax - kHeaderBytes - 2 - 2;  // room for a closing component
    if (flags != 0 || part.empty()) {
        // The braces make the flag and the zero length the string's two characters; parentheses
        // would select the constructor taking a count and a fill character.
        components.push_back(std::string{static_cast<char>(flags), 0});
        return;
    }
    while (!part.empty()) {
        const std::size_t n = std::min(part.size(), kPartMax);
        // A part of 300 bytes becomes a continued component of 246 bytes and a final one of 54
        // with flag 0.
        std::string c{static_cast<char>(n < part.size() ? kContinue : 0), static_cast<char>(n)};
        c.append(part.substr(0, n));
        components.push_back(std::move(c));
        part.remove_prefix(n);
    }
}

}  // namespace

namespace rr {

std::string SharingProtocol()
{
    std::string e = Entry("SP", 7);
    e[4] = static_cast<char>(0xBE);
    e[5] = static_cast<char>(0xEF);
    e[6] = 0;  // no bytes skipped before the entries of a record
    return e;
}

std::string Extensions()
{
    static constexpr std::string_view kId = "IEEE_P1282";
    static constexpr std::string_view kDescriptor =
        "THE IEEE P1282 PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS.";
    static constexpr std::string_view kSource =
        "PLEASE CONTACT THE IEEE STANDARDS DEPARTMENT, PISCATAWAY, NJ, USA FOR THE P1282 SPECIFICATION.";
    // The texts make 8 + 10 + 73 + 94 = 185 bytes. Changed texts must keep the total within 255.
    std::string e = Entry("ER", 8 + kId.size() + kDescriptor.size() + kSource.size());
    e[4] = static_cast<char>(kId.size());
    e[5] = static_cast<char>(kDescriptor.size());
    e[6] = static_cast<char>(kSource.size());
    e[7] = 1;  // extension version
    e.replace(8, kId.size(), kId);
    e.replace(8 + kId.size(), kDescriptor.size(), kDescriptor);
    e.replace(8 + kId.size() + kDescriptor.size(), kSource.size(), kSource);
    return e;
}

std::string PosixAttributes(const CPosixAttributes& a)
{
    std::string e = Entry("PX", 44);
    PutBoth32At(e, 4, a.mode);
    PutBoth32At(e, 12, a.links);
    PutBoth32At(e, 20, a.uid);
    PutBoth32At(e, 28, a.gid);
    PutBoth32At(e, 36, a.serial);
    return e;
}

std::string Timestamps(const CPosixAttributes& a)
{
    constexpr std::uint8_t kModify = 2, kAccess = 4, kAttributes = 8;
    std::string e = Entry("TF", kHeaderBytes + 3 * 7);
    // Readers locate each time by the flag bits set below its own, so the times must follow in
    // ascending bit order, at 5, 12 and 19.
    e[4] = static_cast<char>(kModify | kAccess | kAttributes);
    PutRecordingTime(Bytes(e, 5), a.modified);
    PutRecordingTime(Bytes(e, 12), a.accessed);
    PutRecordingTime(Bytes(e, 19), a.changed);
    return e;
}

void AlternateName(std::string_view name, std::vector<std::string>& entries)
{
    constexpr std::size_t kPartMax = kEntryMax - kHeaderBytes;
    // The body runs at least once, so an empty name still yields one 5-byte entry. A name of 600
    // bytes yields parts of 250, 250 and 100, the first two flagged as continued.
    do {
        const std::size_t n = std::min(name.size(), kPartMax);
        std::string e = Entry("NM", kHeaderBytes + n);
        e[4] = static_cast<char>(n < name.size() ? kContinue : 0);
        e.replace(kHeaderBytes, n, name.substr(0, n));
        entries.push_back(std::move(e));
        name.remove_prefix(n);
    } while (!name.empty());
}

void SymbolicLink(std::string_view target, std::vector<std::string>& entries)
{
    constexpr std::uint8_t kCurrent = 2, kParent = 4, kRoot = 8;
    std::vector<std::string> components;
    if (!target.empty() && target.front() == '/') {
        AddComponents({}, kRoot, components);
        target.remove_prefix(1);
    }
    // Empty parts are skipped, so doubled and trailing slashes add nothing: "/usr//../lib/" gives
    // root, "usr", parent, "lib".
    while (!target.empty()) {
        const std::size_t slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        if (part == ".")
            AddComponents({}, kCurrent, components);
        else if (part == "..")
            AddComponents({}, kParent, components);
        else if (!part.empty())
            AddComponents(part, 0, components);
        // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // never end.
        if (slash == std::string_view::npos)
            break;
        target.remove_prefix(slash + 1);
    }
    // Components are packed into entries; an entry that is followed by another is continued, and
    // ends in an empty component that is continued too: readers join the last component of one
    // entry and the first of the next without a "/" between them, so the "/" goes before it.
    static const std::string kJoin{static_cast<char>(kContinue), 0};
    std::string e;
    auto flush = [&](bool more) {
        if (more)
            e += kJoin;
        std::string full = Entry("SL", kHeaderBytes + e.size());
        full[4] = static_cast<char>(more ? kContinue : 0);
        full.replace(kHeaderBytes, e.size(), e);
        entries.push_back(std::move(full));
        e.clear();
    };
    for (const auto& c : components) {
        // Room for the joining component is reserved even if this turns out to be the last one,
        // since flush adds it without checking.
        if (!e.empty() && kHeaderBytes + e.size() + c.size() + kJoin.size() > kEntryMax)
            flush(true);
        e += c;
    }
    // This also runs with no components, so an empty target still gives one SL entry.
    flush(false);
}

void PutRecordingTime(std::uint8_t* out, std::time_t t)
{
    std::tm u{};
    gmtime_r(&t, &u);
    // The byte counts years from 1900, so years outside 1900 to 2155 are pinned to the nearest end
    // while the other fields stay as they are.
    const int year = std::clamp(u.tm_year, 0, 255);
    out[0] = static_cast<std::uint8_t>(year);
    out[1] = static_cast<std::uint8_t>(u.tm_mon + 1);
    out[2] = static_cast<std::uint8_t>(u.tm_mday);
    out[3] = static_cast<std::uint8_t>(u.tm_hour);
    out[4] = static_cast<std::uint8_t>(u.tm_min);
    out[5] = static_cast<std::uint8_t>(u.tm_sec);
    out[6] = 0;  // UTC
}

void PutVolumeTime(std::uint8_t* out, std::time_t t)
{
    std::tm u{};
    gmtime_r(&t, &u);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00", std::clamp(u.tm_year + 1900, 1, 9999),
                  u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec);
    // The format yields 16 digits, the last two a fixed "00" for hundredths. The terminator is
    // left out because the zone takes the next byte.
    std::memcpy(out, text, 16);
    out[16] = 0;  // UTC
}

}  // namespace rr

// from must name an existing entry. Entries of at most 255 bytes fit a fresh sector even with a CE
// entry, so each recursive call places at least one and the recursion ends.
std::string CContinuations::Place(const std::vector<std::string>& entries, std::size_t from)
{
    std::size_t left = kAreaBytes - bytes.size() % kAreaBytes;
    // Every entry but the last must leave 28 bytes for a CE entry, so there is still room for one
    // wherever the loop stops.
    auto fits = [&](std::size_t used, std::size_t j) {
        return used + entries[j].size() + (j + 1 < entries.size() ? kContinuationEntryBytes : 0) <= left;
    };
    if (!fits(0, from)) {  // not even the first entry: a fresh sector
        // With 2000 bytes stored, left is 48; a 44-byte entry with others behind it needs 72, so
        // 48 zeros pad to 2048. On a sector boundary left is 2048 and the remainder adds nothing.
        bytes.resize(bytes.size() + left % kAreaBytes, 0);
        left = kAreaBytes;
    }
    const std::size_t start = bytes.size();
    std::size_t used = 0, j = from;
    for (; j < entries.size() && fits(used, j); ++j) {
        bytes.insert(bytes.end(), entries[j].begin(), entries[j].end());
        used += entries[j].size();
    }
    if (j < entries.size()) {  // the rest continues in another area
        // The slot is reserved before the recursive call so that the next area starts behind it,
        // and is kept as an index because that call may reallocate bytes.
        const std::size_t ce = bytes.size();
        bytes.resize(ce + kContinuationEntryBytes, 0);
        used += kContinuationEntryBytes;
        const std::string next = Place(entries, j);
        std::memcpy(bytes.data() + ce, next.data(), kContinuationEntryBytes);
        ceEntries.push_back(ce);
    }
    std::string e = Entry("CE", kContinuationEntryBytes);
    PutBoth32At(e, 4, static_cast<std::uint32_t>(start / kAreaBytes));
    PutBoth32At(e, 12, static_cast<std::uint32_t>(start % kAreaBytes));
    PutBoth32At(e, 20, static_cast<std::uint32_t>(used));
    return e;
}

std::vector<std::uint8_t> CContinuations::Relocated(std::uint32_t first) const
{
    // Working on a copy leaves the stored sectors relative, so another call with a different first
    // is still right.
    std::vector<std::uint8_t> out(bytes);
    out.resize(std::size_t(Sectors()) * kAreaBytes, 0);
    for (std::size_t ce : ceEntries)
        RelocateContinuationEntry(out.data() + ce, first);
    return out;
}

// The addition is made in place, so it must happen once per entry; a second call would shift the
// sector again.
void RelocateContinuationEntry(std::uint8_t* ce, std::uint32_t first)
{
    core::PutBoth32(core::At<8>(ce + 4), Le32(ce + 4) + first);
}

CSystemUseField PlaceSystemUse(const std::vector<std::string>& entries, std::size_t room,
                               CContinuations& continuations)
{
    CSystemUseField field;
    std::size_t total = 0;
    for (const auto& e : entries)
        total += e.size();
    std::size_t j = 0;
    // The CE entry's 28 bytes are charged only when something spills. With room 100 and entries of
    // 44, 26 and 60, the first two stay (70 + 28 = 98), ceAt is 70 and the third goes to the
    // continuations.
    if (total <= room) {
        j = entries.size();
    } else {
        // As many as fit with the CE entry that leads to the rest.
        for (std::size_t used = 0; j < entries.size(); used += entries[j++].size())
            if (used + entries[j].size() + kContinuationEntryBytes > room)
                break;
    }
    for (std::size_t i = 0; i < j; ++i)
        field.bytes += entries[i];
    if (j < entries.size()) {
        field.ceAt = static_cast<int>(field.bytes.size());
        field.bytes += continuations.Place(entries, j);
    }
    return field;
}

}  // namespace image
