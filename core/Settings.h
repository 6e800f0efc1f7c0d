#pragma once
// The user's options and the main window's layout, as the documents hold them, and their place in
// the registry under the current user. Each field bears the name of its registry value.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DiscTree.h"
#include "platform/Registry.h"

namespace core {

inline constexpr const char* kBuilderKey = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Extension";
inline constexpr const char* kExplorerKey = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Explorer";
inline constexpr const char* kAssistantKey = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Assistant";

enum DateFormatCode : std::int32_t { kYearMonthDay = 0, kMonthDayYear = 1, kDayMonthYear = 2 };

// What both applications keep. The initial values are the documents' own; loading starts from the
// registry's defaults instead.
struct CSettings {
    std::int32_t DateFormat = kMonthDayYear;
    std::int32_t EmptySize = -1;     // KB cap for emptied files; negative keeps each file's size
    std::uint32_t EmptyPrompt = 1;
    std::uint8_t NoTips = 0;
    std::uint8_t FlatToolBar = 1;
    std::uint8_t NoConfirm = 0;
    std::uint32_t WinXY = 1;         // save and restore the window's placement
    std::uint32_t WinMAX = 0;
    std::int32_t WinX = 0, WinY = 0, WinW = 0, WinH = 0;  // WinW or WinH 0: no placement stored
    std::int32_t TreeW = 0;
    std::array<std::int32_t, 5> LVCWidth{};               // 0: the column's default width
    std::array<std::int32_t, 5> LVCOrder{0, 1, 2, 3, 4};
    std::uint32_t LVStyle = 1;       // 0 large icons, 1 details, 2 small icons, 3 list
    std::string CDType;              // system code page
};

// The builder's own options on top.
struct CBuilderSettings : CSettings {
    std::uint32_t SendFCD = 0;
    std::uint32_t Startup = 1;
    std::uint32_t ScanSys = 0;
    std::uint32_t KeepNormal = 1;    // clear hidden and system attributes on the built disc
    std::uint32_t ScanHide = 0;
    std::uint32_t JolietRR = 0;      // write a Joliet tree and Rock Ridge entries beside the primary tree
    std::uint32_t VerifyBuild = 0;   // read the finished image back and compare every file with its source
    std::string ExtFilter;           // "bak,tmp"
};

// Fill the fields from the registry (missing values keep the defaults) and hand the exclusions
// to the builder's tree.
void LoadSettings(CBuilderSettings& s, CDiscTreeX& tree, platform::CRegistry& registry);
void LoadSettings(CSettings& explorer, platform::CRegistry& registry);
// Store the fields; nothing is stored when the key cannot be created.
void SaveSettings(const CBuilderSettings& s, platform::CRegistry& registry);
void SaveSettings(const CSettings& explorer, platform::CRegistry& registry);

// A disc date (year - 1900, month, day, hour, minute, second) as text in the date format; the
// current local time when date is null.
std::string FormatDate(std::int32_t dateFormat, const std::uint8_t* date);
// The reverse; false when the text holds fewer than six numbers.
bool ParseDate(std::int32_t dateFormat, std::string_view text, std::uint8_t (&date)[6]);

}  // namespace core
