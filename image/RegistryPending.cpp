// Stand-in for the registry store while it is being written: every key is missing.
#include "platform/Registry.h"

namespace platform {
// The object is a function-local static, so the language builds it once, on the first call, even
// when several threads arrive together.
CRegistry& CRegistry::Instance() { static CRegistry r(""); return r; }
CRegistry::CRegistry(std::string f) : folder(std::move(f)) {}
bool CRegistry::KeyExists(Hive, std::string_view) const { return false; }
bool CRegistry::CreateKey(Hive, std::string_view) { return false; }
bool CRegistry::ValueExists(Hive, std::string_view, std::string_view) const { return false; }
// An empty optional means the value is absent, which a caller can tell apart from a stored value
// of no characters.
std::optional<std::string> CRegistry::GetString(Hive, std::string_view, std::string_view) const { return {}; }
// The setters drop their arguments and report failure, so a later read still finds nothing.
bool CRegistry::SetString(Hive, std::string_view, std::string_view, std::string_view) { return false; }
bool CRegistry::SetDWord(Hive, std::string_view, std::string_view, std::uint32_t) { return false; }
bool CRegistry::SetBinary(Hive, std::string_view, std::string_view, const std::vector<std::uint8_t>&) { return false; }
std::vector<std::string> CRegistry::SubKeys(Hive, std::string_view) const { return {}; }
std::vector<CRegValue> CRegistry::Values(Hive, std::string_view) const { return {}; }
}  // namespace platform
