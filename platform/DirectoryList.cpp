#include "platform/DirectoryList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/CodePage.h"

namespace platform {

namespace {

constexpr std::size_t kShortBaseBytes = 6;  // room for "~1" in the eight characters
constexpr std::size_t kShortExtensionBytes = 3;
constexpr std::size_t kPlainBaseMax = 8;

bool IsPlainShortChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'()-@^_{}~", c) != nullptr;
}

bool IsPlainShortName(std::string_view name)
{
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > kPlainBaseMax)
        return false;
    if (dot != std::string_view::npos && (extension.empty() || extension.size() > kShortExtensionBytes))
        return false;
    for (const std::string_view part : {base, extension})
        for (const char c : part)
            if (!IsPlainShortChar(static_cast<unsigned char>(c)))
                return false;
    return true;
}

// Length of the well-formed GB18030 multi-byte character at text[pos] (lead byte 0x81-0xFE), or 0.
std::size_t MultiByteLength(std::string_view text, std::size_t pos)
{
    auto at = [&](std::size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0u; };
    const unsigned lead = at(0);
    if (lead < 0x81 || lead > 0xFE)
        return 0;
    const unsigned second = at(1);
    if (second >= 0x30 && second <= 0x39) {
        const unsigned third = at(2);
        const unsigned fourth = at(3);
        return third >= 0x81 && third <= 0xFE && fourth >= 0x30 && fourth <= 0x39 ? 4 : 0;
    }
    return (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE) ? 2 : 0;
}

// One part of an alias: spaces dropped, ASCII letters upper-cased, whole multi-byte characters
// kept, everything else that cannot stand in an 8.3 name (dots included) turned into "_".
std::string ShortPart(std::string_view part)
{
    std::string out;
    for (std::size_t pos = 0; pos < part.size();) {
        const auto c = static_cast<unsigned char>(part[pos]);
        if (const std::size_t length = MultiByteLength(part, pos); length != 0) {
            out.append(part.substr(pos, length));
            pos += length;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 'a' + 'A');
        else if (IsPlainShortChar(c))
            out += static_cast<char>(c);
        else if (c != ' ')
            out += '_';
        ++pos;
    }
    return out;
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (path.empty() || path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

void FillEntry(CDirEntry& entry, std::string name, std::string fullPath, const struct stat& st, bool raw)
{
    entry.rawName = raw;
    entry.hidden = !name.empty() && name.front() == '.';
    entry.shortName = ShortNameOf(name);
    entry.name = std::move(name);
    entry.fullPath = std::move(fullPath);
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    entry.lastWrite = ToLocalTime(st.st_mtime);
    entry.system = false;
}

bool IsListable(const struct stat& st)
{
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Owns an open directory stream.
class CDirectory {
public:
    explicit CDirectory(std::string_view systemPath)
    {
        const std::string native = NativePath(systemPath);
        int fd;
        do {
            fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            openErrno = errno;
            return;
        }
        dir = fdopendir(fd);
        if (dir == nullptr) {
            openErrno = errno;
            close(fd);
        }
    }
    ~CDirectory()
    {
        if (dir != nullptr)
            closedir(dir);
    }
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    DIR* Stream() const { return dir; }
    int Fd() const { return dirfd(dir); }
    int OpenErrno() const { return openErrno; }

    // The next entry other than "." and ".."; nullptr at the end or on a read error (see ReadErrno).
    const dirent* Next()
    {
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir);
            readErrno = entry == nullptr ? errno : 0;
            if (entry == nullptr || !IsDotOrDotDot(entry->d_name))
                return entry;
        }
    }
    int ReadErrno() const { return readErrno; }

private:
    DIR* dir = nullptr;
    int openErrno = 0;
    int readErrno = 0;
};

// Entries of these types are devices, pipes or sockets whatever they point at, so they are left out
// without a stat; a link or an unknown type needs one to find what it is.
bool IsSkippedWithoutStat(unsigned char type)
{
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

// Entries listed one by one, each looked at as it is read, before the rest of a large directory is
// looked at on several threads (a caller that stops early has not paid for the whole directory).
constexpr std::size_t kEntriesAlone = 256;
// Each stat spends most of its time in the kernel's name lookup, which scales with threads far
// better than reading files does: 8 take a 30,000-entry directory's stats in half the time of 4.
unsigned StatThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}
constexpr std::size_t kStatBatch = 64;

// The stat of each name in the directory at fd (following links), on up to StatThreads() threads;
// ok[i] tells whether names[i]'s worked. The same calls, in any order, as one thread would make.
void StatInParallel(int fd, const std::vector<std::string>& names, std::vector<struct stat>& stats,
                    std::vector<char>& ok)
{
    stats.assign(names.size(), {});
    ok.assign(names.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t from; (from = next.fetch_add(kStatBatch)) < names.size();)
            for (std::size_t i = from; i < std::min(names.size(), from + kStatBatch); ++i)
                ok[i] = fstatat(fd, names[i].c_str(), &stats[i], 0) == 0;
    };
    std::vector<std::thread> threads;
    try {
        const unsigned threadCount = StatThreads();
        for (unsigned t = 1; t < threadCount && t * kStatBatch < names.size(); ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one do it all.
    }
    work();
    for (auto& t : threads)
        t.join();
}

}  // namespace

bool ListDirectory(std::string_view path, const std::function<bool(const CDirEntry&)>& onEntry, CFileError& error,
                   CDirIdentity* identity)
{
    CDirectory directory(path);
    if (directory.Stream() == nullptr) {
        error = MakeFileError(directory.OpenErrno(), std::string(path));
        return false;
    }
    if (identity != nullptr) {
        struct stat st {};
        if (fstat(directory.Fd(), &st) != 0) {
            error = MakeFileError(errno, std::string(path));
            return false;
        }
        *identity = CDirIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    CDirEntry entry;
    // False when onEntry wants no more.
    auto deliver = [&](const char* name, const struct stat& st) {
        bool raw = false;
        std::string component = SystemPathComponent(name, &raw);
        std::string fullPath = JoinPath(path, component);
        FillEntry(entry, raw ? NameOfComponent(component) : std::move(component), std::move(fullPath), st, raw);
        return onEntry(entry);
    };
    std::size_t seen = 0;
    std::vector<std::string> rest;  // a large directory's names after the first kEntriesAlone
    while (const dirent* native = directory.Next()) {
        if (IsSkippedWithoutStat(native->d_type))
            continue;
        if (seen++ >= kEntriesAlone) {
            rest.emplace_back(native->d_name);
            continue;
        }
        struct stat st {};
        // Follows links; a dangling link, or an entry removed since readdir, fails and is left out.
        if (fstatat(directory.Fd(), native->d_name, &st, 0) != 0 || !IsListable(st))
            continue;
        if (!deliver(native->d_name, st))
            return true;
    }
    if (!rest.empty()) {
        std::vector<struct stat> stats;
        std::vector<char> ok;
        StatInParallel(directory.Fd(), rest, stats, ok);
        for (std::size_t i = 0; i < rest.size(); ++i)
            if (ok[i] && IsListable(stats[i]) && !deliver(rest[i].c_str(), stats[i]))
                return true;
    }
    if (directory.ReadErrno() != 0) {
        error = MakeFileError(directory.ReadErrno(), std::string(path));
        return false;
    }
    return true;
}

bool HasSubdirectory(std::string_view path)
{
    CDirectory directory(path);
    if (directory.Stream() == nullptr)
        return false;
    while (const dirent* native = directory.Next()) {
        if (native->d_type == DT_DIR)
            return true;
        if (native->d_type != DT_UNKNOWN && native->d_type != DT_LNK)
            continue;
        struct stat st {};
        if (fstatat(directory.Fd(), native->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

bool GetEntry(std::string_view path, CDirEntry& entry, CFileError& error)
{
    struct stat st {};
    if (stat(NativePath(path).c_str(), &st) != 0) {
        error = MakeFileError(errno, std::string(path));
        return false;
    }
    if (!IsListable(st)) {
        error = CFileError{FileErrorCause::BadPath, std::string(path), 0};
        return false;
    }
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const auto slash = trimmed.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
    const bool raw = !name.empty() && name.front() == kRawNameMarker;
    FillEntry(entry, NameOfComponent(name), std::string(path), st, raw);
    return true;
}

// Only the alias's first byte is ever stored (it flags a long name), so aliases are not numbered
// against each other: every one ends in "~1".
std::string ShortNameOf(std::string_view name)
{
    if (IsPlainShortName(name))
        return {};
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.remove_prefix(1);
    const auto dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);

    const std::string shortBase = ShortPart(base);
    const std::string shortExtension = ShortPart(extension);
    const std::size_t baseLength = CharBoundaryPrefix(shortBase, kShortBaseBytes);
    std::string alias = baseLength != 0 ? shortBase.substr(0, baseLength) : std::string(1, '_');
    alias += "~1";
    if (const std::size_t length = CharBoundaryPrefix(shortExtension, kShortExtensionBytes); length != 0)
        alias.append(".").append(shortExtension, 0, length);
    return alias;
}

}  // namespace platform
