/*
 * Keeps each hive as one text file in the store's folder and answers reads from a parsed copy in
 * memory. A read goes through Inspect, which holds the mutex while Current compares the file's
 * stamp with the cached one and rereads the file when needed. A write goes through Modify, which
 * also takes a lock file against other processes, rereads the hive, applies the change to a copy,
 * replaces the file and then updates the cache. Damage found on the way is gathered under the
 * mutex and delivered after its release. The public methods that touch a hive are thin lambdas
 * over these two paths.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/CodePage.h"
#include "platform/PosixFile.h"
#include "platform/RegistryText.h"

namespace platform {

namespace {

using namespace regtext;

constexpr std::string_view kLockName = ".lock";
constexpr std::string_view kDamagedSuffix = ".damaged";
// File times come from a coarse clock and inodes are reused, so a file replaced within this many
// seconds of being read may look unchanged by its size, inode and time; until it is older, its
// contents are compared instead.
constexpr std::time_t kRacySeconds = 2;

// ---- Files ---------------------------------------------------------------------------------

struct CFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // One differing field is enough to make the file count as changed; the time is compared down
    // to the nanosecond.
    bool operator==(const CFileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

CFileStamp StampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::time_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The folder's write lock, held until destruction. A separate file, because the hive files are
// replaced by rename and a lock on one would stay with the replaced file.
class CFolderLock {
public:
    // Blocks until another holder lets go. On the first write the folder may not exist yet: the
    // open then fails with ENOENT, the folder is made and the open is tried once more.
    bool Acquire(const std::string& folder)
    {
        std::string path = folder;
        path.append("/").append(kLockName);
        file.Reset(OpenRetrying(path, O_RDWR | O_CREAT, 0600));
        if (file.Get() < 0 && errno == ENOENT && MakeDirectories(folder))
            file.Reset(OpenRetrying(path, O_RDWR | O_CREAT, 0600));
        if (file.Get() < 0)
            return false;
        int locked;
        do {
            locked = flock(file.Get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        return locked == 0;
    }

private:
    // Closing this descriptor is what releases the lock, so the lock file itself can stay in the
    // folder.
    CDescriptor file;
};

// ---- Damage reports ------------------------------------------------------------------------

using CDamageHandler = std::function<void(const std::string&, const std::string&)>;

struct CDamageReport {
    std::string path;
    std::string reason;
};

// A damaged file is reported once per process, however many stores look at it.
bool FirstReportOf(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    // The set is shared by all stores of the process, so the mutex of a single store would not
    // protect it.
    std::lock_guard lock(mutex);
    return reported.insert(path).second;
}

void Deliver(const std::vector<CDamageReport>& reports, const CDamageHandler& handler)
{
    for (const auto& report : reports) {
        if (handler)
            handler(report.path, report.reason);
        else
            std::fprintf(stderr, "zintrax: the settings file %s is damaged (%s); its values are not used\n",
                         NativePath(report.path).c_str(), report.reason.c_str());
    }
}

std::string HomeFolder()
{
    // An unset or empty HOME falls back to the password database, and that to the current
    // directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    // pw_dir points into buffer, so the returned string has to be a copy made before buffer goes
    // away.
    return ".";
}

// The store's folder from the environment (native).
std::string FolderFromEnvironment()
{
    // This folder is used as it stands, without "/zintrax" appended. Otherwise an XDG_CONFIG_HOME
    // of "/x" gives "/x/zintrax", and a home of "/h" gives "/h/.config/zintrax".
    if (const char* folder = std::getenv("ZINTRAX_REGISTRY_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    std::string base;
    // Relative values are to be ignored, as the XDG base directories say.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        base = config;
    else
        base = HomeFolder().append("/.config");
    return base.append("/zintrax");
}

// What a change tells ModifyLocked: None means nothing needs writing and counts as success, Made
// has the hive written, Refused ends in false with the file untouched.
enum class CChange { None, Made, Refused };

}  // namespace

// ---- The store -----------------------------------------------------------------------------

struct CRegistry::CState {
    // What is known of one hive's file. While loaded is false, root and bytes may be out of date
    // and must not be used as the file's contents.
    struct CHiveCache {
        bool loaded = false;   // root and bytes are the file's as last read or written
        bool present = false;  // the file existed then
        bool damaged = false;
        CFileStamp stamp;
        std::time_t checkedAt = 0;  // when the contents were last read or written
        // Kept beside root for two uses: equal contents need no second parse, and a damaged file
        // can be saved as it was before it is replaced.
        std::string bytes;
        CKey root;
    };

    explicit CState(const std::string& systemFolder)
    {
        std::string trimmed = systemFolder;
        // "/a/b//" becomes "/a/b"; the size test keeps a lone "/" from turning into an empty path.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        systemPrefix = trimmed + "/";
        nativeFolder = NativePath(trimmed);
    }

    static std::string FileName(Hive hive) { return std::string(HiveName(hive)).append(".reg"); }
    std::string NativeFile(Hive hive) const { return nativeFolder + "/" + FileName(hive); }
    // The caller must hold the mutex, as for the other members that reach the caches.
    CHiveCache& CacheOf(Hive hive) { return caches[static_cast<std::size_t>(hive)]; }

    // Runs read over the hive as it is on disk now.
    template <class Read>
    auto Inspect(Hive hive, Read read)
    {
        std::vector<CDamageReport> reports;
        CDamageHandler handler;
        // The inner lambda limits the lock to the read. Its result is a value, and read must not
        // return a pointer or view into the hive, because another thread may replace root as soon
        // as the lock is gone.
        auto result = [&] {
            std::lock_guard lock(mutex);
            auto found = read(Current(hive, reports));
            // Copied under the lock, since SetDamageHandler may replace onDamage while the reports
            // are being delivered.
            if (!reports.empty())
                handler = onDamage;
            return found;
        }();
        // Called with the mutex released, so that a handler may itself use the registry.
        Deliver(reports, handler);
        return result;
    }

    // Applies change to the hive as it is on disk now and writes the result, under the folder's lock.
    template <class Change>
    bool Modify(Hive hive, Change change)
    {
        std::vector<CDamageReport> reports;
        CDamageHandler handler;
        bool done = false;
        {
            std::lock_guard lock(mutex);
            done = ModifyLocked(hive, change, reports);
            if (!reports.empty())
                handler = onDamage;
        }
        Deliver(reports, handler);
        return done;
    }

    // The reference points into the cache or to the shared empty key and holds good only while the
    // mutex is held. Readers take no folder lock: a hive is replaced by rename, so they open
    // either the old file or the new one.
    const CKey& Current(Hive hive, std::vector<CDamageReport>& reports)
    {
        CHiveCache& cache = CacheOf(hive);
        const std::string path = NativeFile(hive);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            // A missing file is a valid empty hive. After another error the state is unknown: this
            // call sees an empty hive, and clearing loaded makes the next one look at the file
            // again.
            if (errno != ENOENT) {
                cache.loaded = false;
                return EmptyKey();
            }
            Adopt(hive, false, {}, {}, reports);
            return cache.root;
        }
        // A file modified at second 100 and read at 101 gives 100 + 2 >= 101, so its stamp is not
        // relied on and it is read again. Once it has been read at 103, 102 >= 103 fails and an
        // equal stamp is enough.
        const bool racy = cache.stamp.modified.tv_sec + kRacySeconds >= cache.checkedAt;
        if (cache.loaded && cache.present && cache.stamp == StampOf(st) && !racy)
            return cache.root;
        std::string bytes;
        struct stat opened {};
        const CReadResult result = ReadWholeNativeFile(path, bytes, opened);
        if (result == CReadResult::Failed) {
            cache.loaded = false;
            return EmptyKey();
        }
        // The file can vanish between stat and open; Missing is then taken as an absent hive with
        // an empty stamp. The stamp comes from the opened file, not from the earlier stat, so that
        // it belongs to the bytes read.
        Adopt(hive, result == CReadResult::Read, std::move(bytes), result == CReadResult::Read ? StampOf(opened) : CFileStamp{},
              reports);
        return cache.root;
    }

    // Takes the file's contents as read; parsed only when they differ from the cached ones.
    void Adopt(Hive hive, bool present, std::string bytes, const CFileStamp& stamp,
               std::vector<CDamageReport>& reports)
    {
        CHiveCache& cache = CacheOf(hive);
        // Stamp and time are renewed even when the contents turn out equal; otherwise a file once
        // read too soon after its change would be read again on each call.
        cache.stamp = stamp;
        cache.checkedAt = Now();
        if (cache.loaded && cache.present == present && cache.bytes == bytes)
            return;
        CKey root;
        std::string reason;
        cache.damaged = present && !ParseHive(hive, bytes, root, reason);
        if (cache.damaged) {
            // Drops whatever the parser had put into root, so a damaged hive reads as empty. It
            // still counts as loaded, and is not parsed again while its bytes stay the same.
            root = CKey();
            std::string systemPath = systemPrefix + FileName(hive);
            if (FirstReportOf(systemPath))
                reports.push_back({std::move(systemPath), std::move(reason)});
        }
        cache.root = std::move(root);
        cache.bytes = std::move(bytes);
        cache.present = present;
        cache.loaded = true;
    }

    // The caller holds the mutex. The result is true when the change was written or nothing needed
    // writing, false when the change refused or a step failed.
    template <class Change>
    bool ModifyLocked(Hive hive, Change& change, std::vector<CDamageReport>& reports)
    {
        // Taken before the read and held until the return, so that no other process using this
        // lock can write between our read and our write and have its change lost.
        CFolderLock lock;
        if (!lock.Acquire(nativeFolder))
            return false;
        CHiveCache& cache = CacheOf(hive);
        std::string bytes;
        struct stat st {};
        // Reads the file without the stamp shortcut of Current, since the change must start from
        // what is on disk now.
        const CReadResult read = ReadWholeNativeFile(NativeFile(hive), bytes, st);
        if (read == CReadResult::Failed) {
            // What cannot be read must not be replaced by what the change would make of nothing.
            cache.loaded = false;
            return false;
        }
        Adopt(hive, read == CReadResult::Read, std::move(bytes), read == CReadResult::Read ? StampOf(st) : CFileStamp{},
              reports);

        // The change works on a copy, so a refused change or a failed write leaves the cache as
        // the file is.
        CKey root = cache.root;
        CChange result;
        // A change that accepts a second argument learns whether the file was damaged and can
        // refuse. The others start from an empty hive in that case.
        if constexpr (std::is_invocable_v<Change&, CKey&, bool>)
            result = change(root, cache.damaged);
        else
            result = change(root);
        if (result != CChange::Made)
            return result == CChange::None;
        struct stat ignored {};
        // The unreadable contents are first saved beside the hive, for example as
        // HKEY_CURRENT_USER.reg.damaged, replacing an earlier copy of that name. If this fails the
        // hive file is not overwritten, since its contents would be lost.
        if (cache.damaged && !WriteReplacing(nativeFolder, FileName(hive).append(kDamagedSuffix), cache.bytes, ignored))
            return false;
        std::string text = Serialize(hive, root);
        struct stat written {};
        if (!WriteReplacing(nativeFolder, FileName(hive), text, written))
            return false;
        // Reached only after the file was replaced. Having exactly the written text in bytes means
        // that the rereads of the next seconds compare equal and skip the parse.
        cache.root = std::move(root);
        cache.bytes = std::move(text);
        cache.stamp = StampOf(written);
        cache.checkedAt = Now();
        cache.present = true;
        cache.damaged = false;
        return true;
    }

    // Guards caches and onDamage; the two folder strings do not change after construction.
    std::mutex mutex;
    std::string systemPrefix;  // the folder and "/", for reports
    std::string nativeFolder;
    std::array<CHiveCache, kHives.size()> caches;
    CDamageHandler onDamage;
};

namespace {

// The keys of a path that a hive file can hold: none too deep, every name storable.
bool IsStorablePath(std::span<const std::string_view> names)
{
    return names.size() <= kMaxDepth && std::all_of(names.begin(), names.end(), IsStorableName);
}

// Makes the keys of names below root that are missing; true when it made any.
bool CreatePath(CKey& root, std::span<const std::string_view> names)
{
    // Walks down one name at a time, so with "a" present and the names a, b, c it makes b and then
    // c below it. No names at all means the hive itself, and nothing is made.
    CKey* node = &root;
    bool made = false;
    for (const std::string_view name : names) {
        CKey* child = ChildOf(*node, Fold(name));
        if (child == nullptr) {
            child = &ChildCreated(*node, name);
            made = true;
        }
        node = child;
    }
    return made;
}

// Only strings have contents that the text format may be unable to hold; for numbers and bytes the
// name alone decides.
bool IsStorableValue(const CRegValue& value)
{
    return IsStorableName(value.name) && (value.type != RegType::String || IsStorableText(value.text));
}

CRegValue StringValue(std::string_view name, std::string_view text)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::String;
    value.text = text;
    return value;
}

CRegValue DWordValue(std::string_view name, std::uint32_t number)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::DWord;
    value.number = number;
    return value;
}

CRegValue BinaryValue(std::string_view name, const std::vector<std::uint8_t>& bytes)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::Binary;
    value.bytes = bytes;
    return value;
}

// The value called name of the key at path when it has the type, as get takes it from the value.
template <class Get>
auto ValueOf(const CKey& root, std::string_view key, std::string_view name, RegType type, Get get)
    -> std::optional<decltype(get(std::declval<const CRegValue&>()))>
{
    // A missing key, a missing value and a value of another type all give nullopt; nothing is
    // converted between types.
    const CKey* node = FindKey(root, key);
    const CValueEntry* entry = node != nullptr ? FindValue(*node, name) : nullptr;
    if (entry == nullptr || entry->value.type != type)
        return std::nullopt;
    return get(entry->value);
}

bool HasValue(const CKey& root, std::string_view key, std::string_view name)
{
    const CKey* node = FindKey(root, key);
    return node != nullptr && FindValue(*node, name) != nullptr;
}

// A missing key gives an empty list, just like a key without children; KeyExists tells the two
// apart.
std::vector<std::string> SubKeysOf(const CKey& root, std::string_view key)
{
    std::vector<std::string> names;
    if (const CKey* node = FindKey(root, key)) {
        for (const auto& child : node->children)
            names.push_back(child.name);
    }
    return names;
}

std::vector<CRegValue> ValuesOf(const CKey& root, std::string_view key)
{
    std::vector<CRegValue> values;
    if (const CKey* node = FindKey(root, key)) {
        for (const auto& entry : node->values)
            values.push_back(entry.value);
    }
    return values;
}

// Writes value into the existing key at path.
template <class State>
bool SetValue(State& state, Hive hive, std::string_view key, CRegValue value)
{
    // Checked before Modify, so a value that cannot be stored costs neither the lock nor a read of
    // the file.
    if (!IsStorableValue(value))
        return false;
    const auto names = SplitKeyPath(key);
    return state.Modify(hive, [&](CKey& root) {
        CKey* node = FindKey(root, std::span<const std::string_view>(names));
        // Setting a value does not create its key: the caller has to call CreateKey first, or gets
        // false.
        if (node == nullptr)
            return CChange::Refused;
        // An unchanged value is reported as None, which spares rewriting the file and still
        // returns true.
        return PutValue(*node, value) ? CChange::Made : CChange::None;
    });
}

// The hive's keys while an Update holds the lock; changes go to root, which Update then writes.
class CHiveEdit final : public IRegistryEdit {
public:
    // rootRef is ModifyLocked's working copy: later reads through the same edit see the changes
    // made so far, while the file and the cache stay as they were until apply has returned true.
    explicit CHiveEdit(CKey& rootRef) : root(rootRef) {}
    bool Changed() const { return changed; }

    bool KeyExists(std::string_view key) const override { return FindKey(std::as_const(root), key) != nullptr; }
    bool CreateKey(std::string_view key) override
    {
        const auto names = SplitKeyPath(key);
        if (!IsStorablePath(names))
            return false;
        // Combined with |= so that a later call that changes nothing does not wipe out an earlier
        // change.
        changed |= CreatePath(root, names);
        return true;
    }
    std::optional<std::string> GetString(std::string_view key, std::string_view name) const override
    {
        return ValueOf(root, key, name, RegType::String, [](const CRegValue& v) { return v.text; });
    }
    bool ValueExists(std::string_view key, std::string_view name) const override { return HasValue(root, key, name); }
    std::vector<std::string> SubKeys(std::string_view key) const override { return SubKeysOf(root, key); }
    std::vector<CRegValue> Values(std::string_view key) const override { return ValuesOf(root, key); }
    bool SetString(std::string_view key, std::string_view name, std::string_view text) override
    {
        return Set(key, StringValue(name, text));
    }
    bool SetDWord(std::string_view key, std::string_view name, std::uint32_t number) override
    {
        return Set(key, DWordValue(name, number));
    }
    bool SetBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& bytes) override
    {
        return Set(key, BinaryValue(name, bytes));
    }

private:
    // A false result does not end the Update by itself. Changes made earlier are still written
    // unless apply returns false too.
    bool Set(std::string_view key, CRegValue value)
    {
        if (!IsStorableValue(value))
            return false;
        CKey* node = FindKey(root, key);
        if (node == nullptr)
            return false;
        changed |= PutValue(*node, std::move(value));
        return true;
    }

    CKey& root;
    bool changed = false;
};

}  // namespace

CRegistry& CRegistry::Instance()
{
    // The environment is read on the first call; later changes to it do not move the store.
    static CRegistry instance(ToSystem(FolderFromEnvironment()));
    return instance;
}

// The state is built from the member because folderIn has already been moved from, so folder must
// be initialised before state.
CRegistry::CRegistry(std::string folderIn) : folder(std::move(folderIn)), state(std::make_unique<CState>(folder)) {}

// Defined here because destroying the unique_ptr needs the complete CState.
CRegistry::~CRegistry() = default;

bool CRegistry::KeyExists(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) { return FindKey(root, key) != nullptr; });
}

bool CRegistry::CreateKey(Hive hive, std::string_view key)
{
    const auto names = SplitKeyPath(key);
    if (!IsStorablePath(names))
        return false;
    return state->Modify(hive, [&](CKey& root) { return CreatePath(root, names) ? CChange::Made : CChange::None; });
}

bool CRegistry::DeleteKey(Hive hive, std::string_view key)
{
    const auto names = SplitKeyPath(key);
    if (names.empty())
        return false;  // the hive itself stays
    return state->Modify(hive, [&](CKey& root) {
        // The parent is found from all names but the last: for the names a, b, c it is the key a,
        // b. For a single name it is the hive's root.
        CKey* parent = FindKey(root, std::span<const std::string_view>(names).first(names.size() - 1));
        const CKey* child = parent != nullptr ? ChildOf(*parent, Fold(names.back())) : nullptr;
        // A key that is already absent counts as deleted: the result is true and the file is not
        // rewritten.
        if (child == nullptr)
            return CChange::None;
        // The distance from the start of the array is the child's index. Erasing the entry takes
        // all keys and values below it along.
        parent->children.erase(parent->children.begin() + (child - parent->children.data()));
        return CChange::Made;
    });
}

std::optional<std::string> CRegistry::GetString(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::String, [](const CRegValue& v) { return v.text; });
    });
}

std::optional<std::uint32_t> CRegistry::GetDWord(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::DWord, [](const CRegValue& v) { return v.number; });
    });
}

std::optional<std::vector<std::uint8_t>> CRegistry::GetBinary(Hive hive, std::string_view key,
                                                              std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::Binary, [](const CRegValue& v) { return v.bytes; });
    });
}

bool CRegistry::ValueExists(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) { return HasValue(root, key, name); });
}

bool CRegistry::SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text)
{
    return SetValue(*state, hive, key, StringValue(name, text));
}

bool CRegistry::SetDWord(Hive hive, std::string_view key, std::string_view name, std::uint32_t number)
{
    return SetValue(*state, hive, key, DWordValue(name, number));
}

bool CRegistry::SetBinary(Hive hive, std::string_view key, std::string_view name,
                          const std::vector<std::uint8_t>& bytes)
{
    return SetValue(*state, hive, key, BinaryValue(name, bytes));
}

bool CRegistry::DeleteValue(Hive hive, std::string_view key, std::string_view name)
{
    const auto names = SplitKeyPath(key);
    return state->Modify(hive, [&](CKey& root) {
        CKey* node = FindKey(root, std::span<const std::string_view>(names));
        const CValueEntry* entry = node != nullptr ? FindValue(*node, name) : nullptr;
        // As with DeleteKey, a missing value or key is a success without a write.
        if (entry == nullptr)
            return CChange::None;
        node->values.erase(node->values.begin() + (entry - node->values.data()));
        return CChange::Made;
    });
}

// apply runs with the mutex and the folder lock held, so it must work through edit alone; calling
// this CRegistry from inside it would lock the same mutex twice on one thread. Returning false
// drops all its changes.
bool CRegistry::Update(Hive hive, const std::function<bool(IRegistryEdit& edit)>& apply)
{
    return state->Modify(hive, [&](CKey& root, bool damaged) {
        // What was read from a damaged file is nothing to decide on.
        if (damaged)
            return CChange::Refused;
        CHiveEdit edit(root);
        if (!apply(edit))
            return CChange::Refused;
        return edit.Changed() ? CChange::Made : CChange::None;
    });
}

std::vector<std::string> CRegistry::SubKeys(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) { return SubKeysOf(root, key); });
}

std::vector<CRegValue> CRegistry::Values(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) { return ValuesOf(root, key); });
}

void CRegistry::SetDamageHandler(std::function<void(const std::string& path, const std::string& reason)> handler)
{
    // A delivery already under way holds its own copy, so the previous handler may still be called
    // shortly after this returns.
    std::lock_guard lock(state->mutex);
    state->onDamage = std::move(handler);
}

// These names also form the file names, as in HKEY_CURRENT_USER.reg; changing one would make the
// store look for that hive in another file.
std::string_view HiveName(Hive hive)
{
    switch (hive) {
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Hive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return {};
}

}  // namespace platform
