/*
 * Moves the options between the settings structures and the registry, and converts disc dates to
 * and from text. Loading fills in defaults first, lets the values found in the registry replace
 * them, then repairs what must not stay empty or zero; the builder's load also passes its scan
 * exclusions to the tree. The builder keeps everything under one key, while the explorer has its
 * own key for layout and image type and shares four options through the builder's. FormatDate and
 * ParseDate must agree on the field order of each format code.
 */
#include "core/Settings.h"

#include <cstdio>

#include "platform/Clock.h"

namespace core {

namespace {

using platform::CRegistry;
using platform::Hive;

constexpr std::int32_t kDefaultTreeWidth = 250;
constexpr const char* kDefaultImageType = "FCD";

// Reads the value into field when it is there as a number; flags become 0 or 1.
template <class T>
void ReadNumber(const CRegistry& r, const char* key, const char* name, T& field)
{
    // The cast restores the sign of a value stored as a DWORD: 4294967295 read into EmptySize
    // becomes -1 again. No range is checked here, so users of a field must cope with unknown
    // codes.
    if (const auto v = r.GetDWord(Hive::CurrentUser, key, name))
        field = static_cast<T>(*v);
}

template <class T>
void ReadFlag(const CRegistry& r, const char* key, const char* name, T& field)
{
    if (const auto v = r.GetDWord(Hive::CurrentUser, key, name))
        field = *v != 0 ? 1 : 0;
}

// At most limit bytes of a text value, as a fixed-size read would give them.
void ReadText(const CRegistry& r, const char* key, const char* name, std::size_t limit, std::string& field)
{
    if (auto v = r.GetString(Hive::CurrentUser, key, name)) {
        // The limit counts a terminating zero, so a limit of 64 keeps at most 63 bytes.
        if (v->size() >= limit)
            v->resize(limit - 1);
        field = std::move(*v);
    }
}

// "%d|%d|%d|%d|%d": as many numbers as the text holds, up to five; the others stay.
void ReadColumns(const CRegistry& r, const char* key, const char* name, std::array<std::int32_t, 5>& field)
{
    std::string text;
    ReadText(r, key, name, 64, text);
    int v[5];
    // For a missing value the text is empty and sscanf returns EOF, which is negative, so the loop
    // below does not run and the field keeps its defaults. "120|80" gives 2 and replaces only the
    // first two columns.
    const int n = std::sscanf(text.c_str(), "%d|%d|%d|%d|%d", &v[0], &v[1], &v[2], &v[3], &v[4]);
    for (int i = 0; i < n; ++i)
        field[static_cast<std::size_t>(i)] = v[i];
}

std::string Columns(const std::array<std::int32_t, 5>& v)
{
    // Five numbers of up to 11 characters, four bars and the terminator take at most 60 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%d|%d|%d|%d|%d", v[0], v[1], v[2], v[3], v[4]);
    return text;
}

// Reads the placement, tree width and list style. The column arrays are left to the callers,
// although WriteLayout stores them together with the rest.
void ReadLayout(const CRegistry& r, const char* key, CSettings& s)
{
    ReadNumber(r, key, "WinX", s.WinX);
    ReadNumber(r, key, "WinY", s.WinY);
    ReadNumber(r, key, "WinW", s.WinW);
    ReadNumber(r, key, "WinH", s.WinH);
    ReadFlag(r, key, "WinMAX", s.WinMAX);
    ReadNumber(r, key, "TreeW", s.TreeW);
    ReadNumber(r, key, "LVStyle", s.LVStyle);
    ReadFlag(r, key, "WinXY", s.WinXY);
}

// WinXY is not written here: the callers store it themselves, because this function is skipped
// when WinXY is 0 and the switched-off state must still be remembered.
void WriteLayout(CRegistry& r, const char* key, const CSettings& s)
{
    // A failed write is ignored, so one value that cannot be stored does not keep the others from
    // being tried.
    auto number = [&](const char* name, std::uint32_t v) { (void)r.SetDWord(Hive::CurrentUser, key, name, v); };
    number("WinX", static_cast<std::uint32_t>(s.WinX));
    number("WinY", static_cast<std::uint32_t>(s.WinY));
    number("WinW", static_cast<std::uint32_t>(s.WinW));
    number("WinH", static_cast<std::uint32_t>(s.WinH));
    number("WinMAX", s.WinMAX);
    number("TreeW", static_cast<std::uint32_t>(s.TreeW));
    number("LVStyle", s.LVStyle);
    (void)r.SetString(Hive::CurrentUser, key, "LVCWidth", Columns(s.LVCWidth));
    (void)r.SetString(Hive::CurrentUser, key, "LVCOrder", Columns(s.LVCOrder));
}

// The registry's defaults, where they differ from the documents' initial values.
void StartFromDefaults(CSettings& s)
{
    // Through a CSettings reference this assignment resets the base fields only. A
    // CBuilderSettings passed in keeps its own additional fields, which is why the builder's
    // LoadSettings sets those one by one.
    s = CSettings{};
    s.DateFormat = kMonthDayYear;
    s.FlatToolBar = 1;
    s.WinXY = 1;
    s.LVStyle = 1;
}

}  // namespace

void LoadSettings(CBuilderSettings& s, CDiscTreeX& tree, CRegistry& r)
{
    StartFromDefaults(s);
    s.SendFCD = 1;
    s.Startup = 1;
    s.ScanSys = s.ScanHide = 0;
    s.KeepNormal = 1;
    s.JolietRR = 0;
    s.VerifyBuild = 0;
    s.ExtFilter.clear();
    s.CDType.clear();
    const char* key = kBuilderKey;
    if (r.KeyExists(Hive::CurrentUser, key)) {
        ReadLayout(r, key, s);
        ReadFlag(r, key, "FlatToolBar", s.FlatToolBar);
        ReadFlag(r, key, "NoConfirm", s.NoConfirm);
        ReadFlag(r, key, "NoTips", s.NoTips);
        ReadFlag(r, key, "Startup", s.Startup);
        ReadNumber(r, key, "DateFormat", s.DateFormat);
        ReadFlag(r, key, "SendFCD", s.SendFCD);
        ReadFlag(r, key, "ScanHide", s.ScanHide);
        ReadFlag(r, key, "ScanSys", s.ScanSys);
        ReadFlag(r, key, "KeepNormal", s.KeepNormal);
        ReadFlag(r, key, "JolietRR", s.JolietRR);
        ReadFlag(r, key, "VerifyBuild", s.VerifyBuild);
        ReadNumber(r, key, "EmptySize", s.EmptySize);
        ReadFlag(r, key, "EmptyPrompt", s.EmptyPrompt);
        ReadColumns(r, key, "LVCWidth", s.LVCWidth);
        ReadColumns(r, key, "LVCOrder", s.LVCOrder);
        ReadText(r, key, "ExtFilter", 1024, s.ExtFilter);
        ReadText(r, key, "CDType", 64, s.CDType);
    }
    // Covers a missing key, a missing value and a stored empty text alike, since CDType was
    // cleared before reading.
    if (s.CDType.empty())
        s.CDType = kDefaultImageType;
    // Must follow the registry reads, as it overrides a stored KeepNormal of 1.
    if (s.ScanHide && s.ScanSys)
        s.KeepNormal = 0;  // nothing hidden or system is left on the disc to clear
    // Done outside the key test, so the tree receives the defaults too when nothing is stored,
    // replacing filters from an earlier load.
    tree.SetExcludedExtensions(s.ExtFilter);
    tree.SetScanFilter(s.ScanHide != 0, s.ScanSys != 0);
    // A width of 0 counts as not stored, so the tree pane does not open with no width.
    if (s.TreeW == 0)
        s.TreeW = kDefaultTreeWidth;
}

// The explorer's load takes no tree because it has no scan options. EmptySize and EmptyPrompt are
// not read here and stay at -1 and 1.
void LoadSettings(CSettings& s, CRegistry& r)
{
    StartFromDefaults(s);
    s.CDType.clear();
    if (r.KeyExists(Hive::CurrentUser, kExplorerKey)) {
        ReadLayout(r, kExplorerKey, s);
        ReadText(r, kExplorerKey, "CDType", 64, s.CDType);
        ReadColumns(r, kExplorerKey, "LVCWidth", s.LVCWidth);
        ReadColumns(r, kExplorerKey, "LVCOrder", s.LVCOrder);
    }
    if (s.CDType.empty())
        s.CDType = kDefaultImageType;
    // The options both applications share live in the builder's key.
    if (r.KeyExists(Hive::CurrentUser, kBuilderKey)) {
        ReadFlag(r, kBuilderKey, "FlatToolBar", s.FlatToolBar);
        ReadFlag(r, kBuilderKey, "NoConfirm", s.NoConfirm);
        ReadFlag(r, kBuilderKey, "NoTips", s.NoTips);
        ReadNumber(r, kBuilderKey, "DateFormat", s.DateFormat);
    }
    if (s.TreeW == 0)
        s.TreeW = kDefaultTreeWidth;
}

void SaveSettings(const CBuilderSettings& s, CRegistry& r)
{
    const char* key = kBuilderKey;
    if (!r.CreateKey(Hive::CurrentUser, key))
        return;
    // With WinXY off, the layout stored earlier stays in the registry unchanged rather than being
    // erased.
    if (s.WinXY)
        WriteLayout(r, key, s);
    auto number = [&](const char* name, std::uint32_t v) { (void)r.SetDWord(Hive::CurrentUser, key, name, v); };
    (void)r.SetString(Hive::CurrentUser, key, "CDType", s.CDType);
    number("WinXY", s.WinXY);
    number("ScanHide", s.ScanHide);
    number("ScanSys", s.ScanSys);
    number("KeepNormal", s.KeepNormal);
    number("JolietRR", s.JolietRR);
    number("VerifyBuild", s.VerifyBuild);
    (void)r.SetString(Hive::CurrentUser, key, "ExtFilter", s.ExtFilter);
    number("SendFCD", s.SendFCD);
    number("FlatToolBar", s.FlatToolBar);
    number("NoTips", s.NoTips);
    number("NoConfirm", s.NoConfirm);
    number("Startup", s.Startup);
    number("DateFormat", static_cast<std::uint32_t>(s.DateFormat));
    // The default of -1 is stored as 4294967295, and ReadNumber turns it back.
    number("EmptySize", static_cast<std::uint32_t>(s.EmptySize));
    number("EmptyPrompt", s.EmptyPrompt);
}

// The two keys are handled independently, so failing to create the explorer's key does not prevent
// storing the shared options. These go into the builder's key, where both loads look for them;
// whichever application saves last decides their values.
void SaveSettings(const CSettings& s, CRegistry& r)
{
    if (r.CreateKey(Hive::CurrentUser, kExplorerKey)) {
        (void)r.SetString(Hive::CurrentUser, kExplorerKey, "CDType", s.CDType);
        (void)r.SetDWord(Hive::CurrentUser, kExplorerKey, "WinXY", s.WinXY);
        if (s.WinXY)
            WriteLayout(r, kExplorerKey, s);
    }
    if (r.CreateKey(Hive::CurrentUser, kBuilderKey)) {
        (void)r.SetDWord(Hive::CurrentUser, kBuilderKey, "FlatToolBar", s.FlatToolBar);
        (void)r.SetDWord(Hive::CurrentUser, kBuilderKey, "NoTips", s.NoTips);
        (void)r.SetDWord(Hive::CurrentUser, kBuilderKey, "NoConfirm", s.NoConfirm);
        (void)r.SetDWord(Hive::CurrentUser, kBuilderKey, "DateFormat", static_cast<std::uint32_t>(s.DateFormat));
    }
}

// The bytes 99, 12, 31, 23, 59, 58 give "1999-12-31 23:59:58" with the year first and "12-31-1999
// 23:59:58" with the month first.
std::string FormatDate(std::int32_t dateFormat, const std::uint8_t* date)
{
    int y, mo, d, h, mi, s;
    if (date) {
        y = date[0] + 1900, mo = date[1], d = date[2], h = date[3], mi = date[4], s = date[5];
    } else {
        const auto now = platform::LocalNow();
        y = now.year, mo = now.month, d = now.day, h = now.hour, mi = now.minute, s = now.second;
    }
    char text[64];
    switch (dateFormat) {
    case kYearMonthDay: std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s); break;
    case kDayMonthYear: std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, h, mi, s); break;
    // The default branch serves kMonthDayYear and also any unknown code, which the registry can
    // supply. ParseDate falls back the same way, so text written under such a code reads back
    // correctly.
    default: std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", mo, d, y, h, mi, s); break;
    }
    return text;
}

bool ParseDate(std::int32_t dateFormat, std::string_view text, std::uint8_t (&date)[6])
{
    int a, b, c, h, mi, s;
    // sscanf needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    // On failure date is left untouched. Text after the sixth number is ignored.
    if (std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d", &a, &b, &c, &h, &mi, &s) < 6)
        return false;
    int y, mo, d;
    // The same text means different days: "05-06-2024" is 5 June with the day first and 6 May
    // otherwise.
    switch (dateFormat) {
    case kYearMonthDay: y = a, mo = b, d = c; break;
    case kDayMonthYear: d = a, mo = b, y = c; break;
    default: mo = a, d = b, y = c; break;
    }
    // 2024 is stored as 124; one byte covers the years 1900 to 2155.
    date[0] = static_cast<std::uint8_t>(y - 1900);
    date[1] = static_cast<std::uint8_t>(mo);
    date[2] = static_cast<std::uint8_t>(d);
    date[3] = static_cast<std::uint8_t>(h);
    date[4] = static_cast<std::uint8_t>(mi);
    date[5] = static_cast<std::uint8_t>(s);
    return true;
}

}  // namespace core
