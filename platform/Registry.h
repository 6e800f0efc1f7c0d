#pragma once
// The registry store: the settings, shell registration and emulator lists that the system keeps
// in the registry. Three hives of keys with case-insensitive names; values of string, double-word
// and binary type. Subkeys enumerate in ascending case-insensitive order, values in the order they
// were created.
//
// Each hive is one human-readable file in the registry export text format (HKEY_CURRENT_USER.reg,
// HKEY_LOCAL_MACHINE.reg, HKEY_CLASSES_ROOT.reg) under $ZINTRAX_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/zintrax (default ~/.config/zintrax). Every change is written at once: the file
// is re-read, changed and replaced atomically under a lock, so two running programs never lose
// each other's values. A damaged file is reported once (through the damage callback) and then
// treated as empty for reading; it is not overwritten until a change is made to that hive.
//
// Key paths use "\" between names, without the hive ("Software\Oskar Veldane\ZintraX"). Names,
// strings and paths are in the system code page, as the engines hold them; the files are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };
enum class RegType { String, DWord, Binary };

struct CRegValue {
    std::string name;                 // empty: the key's default value ("@")
    RegType type = RegType::String;
    std::string text;                 // String
    std::uint32_t number = 0;         // DWord
    std::vector<std::uint8_t> bytes;  // Binary
};

// One hive as it is on disk, for a read-modify-write under the store's lock (CRegistry::Update).
// The same operations as the store's own, on that hive only.
class IRegistryEdit {
public:
    virtual ~IRegistryEdit() = default;
    virtual bool KeyExists(std::string_view key) const = 0;
    virtual bool CreateKey(std::string_view key) = 0;
    virtual std::optional<std::string> GetString(std::string_view key, std::string_view name) const = 0;
    virtual bool ValueExists(std::string_view key, std::string_view name) const = 0;
    virtual std::vector<std::string> SubKeys(std::string_view key) const = 0;
    virtual std::vector<CRegValue> Values(std::string_view key) const = 0;
    virtual bool SetString(std::string_view key, std::string_view name, std::string_view text) = 0;
    virtual bool SetDWord(std::string_view key, std::string_view name, std::uint32_t number) = 0;
    virtual bool SetBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& bytes) = 0;
};

class CRegistry {
public:
    // The process's store, in the folder named by the environment.
    static CRegistry& Instance();
    // A store in folder (system code page; tests).
    explicit CRegistry(std::string folder);
    ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    bool KeyExists(Hive hive, std::string_view key) const;
    // Creates key and its missing ancestors; true when it exists afterwards.
    bool CreateKey(Hive hive, std::string_view key);
    // Deletes key with its subkeys and values; true when it is gone afterwards.
    bool DeleteKey(Hive hive, std::string_view key);

    // Reads a value of the key; none when the key or value does not exist or has another type.
    std::optional<std::string> GetString(Hive hive, std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> GetDWord(Hive hive, std::string_view key, std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> GetBinary(Hive hive, std::string_view key, std::string_view name) const;
    bool ValueExists(Hive hive, std::string_view key, std::string_view name) const;

    // Writes a value into an existing key (false, nothing written, when the key does not exist).
    // An existing value of that name keeps its place in the order and takes the new type and data.
    bool SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text);
    bool SetDWord(Hive hive, std::string_view key, std::string_view name, std::uint32_t number);
    bool SetBinary(Hive hive, std::string_view key, std::string_view name, const std::vector<std::uint8_t>& bytes);
    // True when the value is gone afterwards (also when it or its key never existed).
    bool DeleteValue(Hive hive, std::string_view key, std::string_view name);

    // Reads the hive from its file and runs apply on it while holding the store's lock, so that
    // what apply read is still so when its changes are written: two programs choosing a free slot
    // at once never take the same one. apply returns false to write nothing. True when apply
    // returned true and its changes (if any) were written; false when apply refused or the hive
    // file could not be read or written. A damaged file is neither given to apply nor changed.
    bool Update(Hive hive, const std::function<bool(IRegistryEdit& edit)>& apply);

    // Names of the key's subkeys, ascending without regard to case; empty when the key does not exist.
    std::vector<std::string> SubKeys(Hive hive, std::string_view key) const;
    // The key's values in creation order; empty when the key does not exist.
    std::vector<CRegValue> Values(Hive hive, std::string_view key) const;

    // Called once per damaged hive file with its path (system code page) and a short reason; an
    // empty handler restores the default, which prints one line to stderr.
    void SetDamageHandler(std::function<void(const std::string& path, const std::string& reason)> handler);

    const std::string& Folder() const { return folder; }

private:
    struct CState;  // the hives' caches, the damage handler and the mutex guarding them

    std::string folder;  // system code page
    std::unique_ptr<CState> state;
};

std::string_view HiveName(Hive hive);  // "HKEY_CURRENT_USER", ...

}  // namespace platform
