/*
 * Runs outside programs and turns what they extract or print into path-keyed trees that one
 * comparison can judge. A command goes through RunTool, which captures both output streams;
 * ReadWithTool then either snapshots the folder the tool wrote to or hands its standard output to
 * a listing parser. Both routes give the same CTree shape, so DescribeDifferences can set either
 * against a snapshot of the source. MapNames and AsShownBy first adapt a tree to what a given tool
 * can show. Fields that a source cannot supply stay unset, and the comparison passes over them.
 */
#include "tests/interop/InteropSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace interop {

namespace fs = std::filesystem;

bool HasProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // With PATH unset a short default is searched. An empty element means the current directory,
    // so "/a::/b" is tried as "/a", "." and "/b".
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st{};
        // access alone would also accept a directory with search permission, hence the test for a
        // regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

CRunResult RunTool(const std::vector<std::string>& argv)
{
    // Returning early leaves started false and exitCode -1, which is how callers tell a tool that
    // never ran from one that failed.
    CRunResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the tool; the copies that dup2 makes as
    // descriptors 1 and 2 do not inherit the flag and survive the exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The tools' messages and name handling should not depend on the caller's locale.
    std::vector<std::string> envStrings;
    // An inherited LC_ALL is dropped rather than followed by a second one, since with duplicates
    // it would be up to the tool which value counts.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            envStrings.emplace_back(*e);
    envStrings.emplace_back("LC_ALL=C");
    std::vector<char*> env;
    // Pointers are taken only once envStrings is complete: a later emplace_back could move the
    // strings and leave these dangling.
    for (auto& e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, so the message below is made
    // from spawned.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write ends, or read would never report end of file and the loop
    // below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;

    // Both pipes at once: a tool that fills one while we block on the other would never finish.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // Counts the streams that have not ended yet; the loop runs until both have.
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor, so -1 retires a finished stream. Any event leads
            // to a read, including a bare hang-up, whose read returns 0 and so marks the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // End of file and real errors both retire the stream; an interrupted read leaves
                // it open for the next round.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Finds something to close only when poll itself failed and the loop was left early.
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by signal 11 gives 139, as a shell would report it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CTempDir::CTempDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and path is
    // set from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "zintrax-interop-XXXXXX").native();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    path = pattern;
}

CTempDir::~CTempDir()
{
    // The error_code overloads keep filesystem failures from throwing out of the destructor.
    std::error_code ec;
    // Tests take permissions away; give them back so that the removal can see everything.
    chmod(path.c_str(), 0700);
    // Each directory gets its permissions back before increment descends into it, so even one with
    // mode 0 can be opened in time.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // chmod follows links and could change a file outside this directory.
        if (it->is_symlink(ec))
            continue;
        chmod(it->path().c_str(), it->is_directory(ec) ? 0700 : 0600);
    }
    fs::remove_all(path, ec);
}

std::uint64_t Fnv1a64(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    // The bytes must be unsigned: a negative char would be sign-extended and flip the upper bits
    // of h too. Empty input returns the starting value, and the product wraps modulo 2^64.
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

// Gives the same value as Fnv1a64 over the whole content, because h carries over from block to
// block. A file that cannot be opened gives 0.
std::uint64_t DigestFile(const fs::path& path)
{
    std::uint64_t h = 14695981039346656037ull;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            h ^= buffer[i];
            h *= 1099511628211ull;
        }
    close(fd);
    return h;
}

std::string Printable(std::string_view bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (const unsigned char c : bytes) {
        // The backslash is escaped as well (\x5c), so a literal "\xd6" in a name cannot be
        // mistaken for the byte 0xd6.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            s += static_cast<char>(c);
        } else {
            s += "\\x";
            s += kHex[c >> 4];
            s += kHex[c & 15];
        }
    }
    return s;
}

std::string Describe(const CEntry& e)
{
    std::ostringstream s;
    if (e.isDirectory) {
        s << "directory";
    } else {
        s << "file of " << e.size << " bytes";
        // std::hex stays in force on the stream; without std::dec, flags of 16 would print as 10.
        if (e.digest)
            s << std::hex << ", digest " << *e.digest << std::dec;
    }
    if (e.flags >= 0)
        s << ", flags " << e.flags;
    return s.str();
}

// Splits "a\nb\n" into lines without their ends.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The views point into text, which must outlive them. Empty lines are kept, but a final
    // newline adds none: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// "/a/b/" or "/" -> "a/b/" or "", the prefix of the entries listed under it.
std::string DirectoryPrefix(std::string_view path)
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::string prefix(path);
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return prefix;
}

void AddListed(CTree& tree, const std::string& prefix, std::string_view name, bool directory, std::uint64_t size,
               int flags)
{
    // Every directory is already listed by name under its parent, so these two would only repeat
    // it.
    if (name == "." || name == "..")
        return;
    CEntry e;
    e.isDirectory = directory;
    // A listing gives a directory the size of its extent, such as 2048, while SnapshotDisk leaves
    // it 0.
    e.size = directory ? 0 : size;
    e.flags = flags;
    tree[prefix + std::string(name)] = e;
}

// Whitespace-separated tokens of text.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        // Trailing spaces bring i to the end with nothing after start, which must not become an
        // empty token.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

}  // namespace

CTree SnapshotDisk(const fs::path& root)
{
    CTree tree;
    // Cutting this prefix off makes "/t/tree/a/b" into "a/b" for root "/t/tree". root must come
    // without a trailing slash, or the cut would take one character too many.
    const std::string base = root.native() + "/";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string& full = it->path().native();
        CEntry e;
        // Links are tested first because is_directory and file_size follow them. The iterator does
        // not descend into linked directories.
        if (it->is_symlink()) {
            e.size = ~0ull;  // never expected: shows up as a difference
        } else if (it->is_directory()) {
            e.isDirectory = true;
        } else {
            e.size = it->file_size();
            e.digest = DigestFile(it->path());
        }
        tree[full.substr(base.size())] = e;
    }
    return tree;
}

void WriteFile(const fs::path& path, std::string_view content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.native());
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, without an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Utf8ToGb18030(std::string_view utf8, std::size_t maxBytes)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert UTF-8 to GB18030");
    std::string out;
    // One character at a time, so that a cut never falls inside one.
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte: 0xe4 starts a character of 3 bytes. A stray
        // continuation byte or a character cut off at the end is left for iconv to reject.
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        std::string in(utf8.substr(i, n));
        char converted[16];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            iconv_close(cd);
            throw std::runtime_error("not valid UTF-8: " + Printable(utf8));
        }
        // iconv lowers outLeft by what it wrote: 14 left of 16 means 2 bytes.
        const std::size_t produced = sizeof converted - outLeft;
        // With maxBytes 5, three characters of 2 bytes each stop at 4 bytes. The first one that
        // does not fit ends the name, even if a shorter one follows.
        if (maxBytes != std::string::npos && out.size() + produced > maxBytes)
            break;
        out.append(converted, produced);
        i += n;
    }
    iconv_close(cd);
    return out;
}

CTree ParseIsoinfoListing(const std::string& text)
{
    // Directory listing of /a/b/
    // ----------   0    0    0            2047 Dec 21 2026 [     23 00]  name
    // d---------   0    0    0            2048      0 1900 [     20 02]  .
    // (a zero date prints as "0 1900"; the name is followed by one space)
    CTree tree;
    std::string prefix;
    constexpr std::string_view kHeader = "Directory listing of ";
    for (const std::string_view line : Lines(text)) {
        if (line.starts_with(kHeader)) {
            prefix = DirectoryPrefix(line.substr(kHeader.size()));
            continue;
        }
        const std::size_t open = line.find('[');
        const std::size_t close = line.find("]  ");
        // Headings, blank lines and anything else not shaped like an entry are passed over.
        if (line.size() < 10 || (line[0] != 'd' && line[0] != '-') || open == std::string_view::npos ||
            close == std::string_view::npos || close < open)
            continue;
        const auto fields = Tokens(line.substr(0, open));
        const auto bracket = Tokens(line.substr(open + 1, close - open - 1));
        // For the first sample line the fields are the mode, 0, 0, 0 and 2047, so fields[4] is the
        // size. Dates vary in token count ("0 1900" has two), so nothing after the fifth field is
        // relied on.
        if (fields.size() < 5 || bracket.size() != 2)
            continue;
        std::string_view name = line.substr(close + 3);
        // Just one space goes, so a name that itself ends in a space keeps its own.
        if (name.ends_with(' '))
            name.remove_suffix(1);
        AddListed(tree, prefix, name, line[0] == 'd', std::stoull(std::string(fields[4])),
                  std::stoi(std::string(bracket[1]), nullptr, 16));
    }
    return tree;
}

CTree ParseIsoInfoListing(const std::string& text)
{
    // /a/b/:
    //   - [LSN     23]         2 Dec 21 2026 09:30:49  name
    //   d [LSN     20]      2048 Jan 01 1970 00:00:00  .
    CTree tree;
    std::string prefix;
    // Lines before this heading are ignored, so nothing there can be taken for a directory or an
    // entry.
    bool inListing = false;
    for (const std::string_view line : Lines(text)) {
        if (line.starts_with("ISO-9660 Information")) {
            inListing = true;
            continue;
        }
        if (!inListing)
            continue;
        if (line.starts_with("/") && line.ends_with(":")) {
            prefix = DirectoryPrefix(line.substr(0, line.size() - 1));
            continue;
        }
        const std::size_t close = line.find(']');
        if (line.size() < 4 || !line.starts_with("  ") || (line[2] != 'd' && line[2] != '-') ||
            line.find("[LSN") != 4 || close == std::string_view::npos)
            continue;
        // After the bracket: size, month, day, year, time, two spaces, the name.
        std::string_view rest = line.substr(close + 1);
        std::size_t i = 0;
        std::uint64_t size = 0;
        // Stepping over five tokens leaves i just behind the time; only the first, the size, is
        // kept.
        for (int field = 0; field < 5; ++field) {
            while (i < rest.size() && rest[i] == ' ')
                ++i;
            const std::size_t start = i;
            while (i < rest.size() && rest[i] != ' ')
                ++i;
            if (field == 0)
                size = std::stoull(std::string(rest.substr(start, i - start)));
        }
        // Exactly two spaces are skipped, so further ones belong to the name. A line that ends
        // early yields a shorter substring and is dropped.
        if (rest.substr(i, 2) != "  ")
            continue;
        // This listing shows no flags, and -1 makes DescribeDifferences leave them out.
        AddListed(tree, prefix, rest.substr(i + 2), line[2] == 'd', size, -1);
    }
    return tree;
}

CTree MapNames(const CTree& tree, CNameMap map)
{
    CTree mapped;
    for (const auto& [path, entry] : tree) {
        std::string key;
        std::string_view rest = path;
        while (true) {
            const std::size_t slash = rest.find('/');
            // map sees one component at a time and never a slash. Turning each non-ASCII character
            // into "_" makes "中文/a.txt" into "__/a.txt".
            key += map(rest.substr(0, slash));
            if (slash == std::string_view::npos)
                break;
            key += '/';
            rest.remove_prefix(slash + 1);
        }
        // If two paths map to the same key, the later one in path order replaces the earlier.
        mapped[key] = entry;
    }
    return mapped;
}

std::string DescribeDifferences(const CTree& expected, const CTree& actual)
{
    constexpr int kShown = 12;
    std::ostringstream s;
    int differences = 0;
    auto note = [&](const std::string& path, const std::string& what) {
        // Every difference is counted but only the first 12 are written, so 15 end with "... and 3
        // more".
        if (differences++ < kShown)
            s << "  " << Printable(path) << ": " << what << "\n";
    };
    for (const auto& [path, want] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) {
            note(path, "missing (expected " + Describe(want) + ")");
            continue;
        }
        const CEntry& got = found->second;
        const bool differs = want.isDirectory != got.isDirectory || (!want.isDirectory && want.size != got.size) ||
                             (want.digest && got.digest && *want.digest != *got.digest) ||
                             (want.flags >= 0 && got.flags >= 0 && want.flags != got.flags);
        if (differs)
            note(path, "expected " + Describe(want) + ", got " + Describe(got));
    }
    // The first pass walks the expected paths, so entries found only in actual need this second
    // one.
    for (const auto& [path, got] : actual)
        if (!expected.contains(path))
            note(path, "unexpected " + Describe(got));
    if (differences == 0)
        return {};
    if (differences > kShown)
        s << "  ... and " << differences - kShown << " more\n";
    std::ostringstream head;
    head << differences << " differences (" << expected.size() << " entries expected, " << actual.size()
         << " found):\n";
    return head.str() + s.str();
}

CToolReading ReadWithTool(CToolCommand command, CListingParser parse, const std::string& image, const CTempDir& work)
{
    CToolReading reading;
    reading.folder = work / "out";
    // Made before the command runs, since an extracting tool may be told to change into it. work
    // must not be destroyed before the caller has finished with the folder.
    std::filesystem::create_directory(reading.folder);
    reading.run = RunTool(command(image, reading.folder));
    // The exit code does not matter here: a tool that complains may still have produced a usable
    // tree, and the caller has run to judge by.
    if (reading.run.started)
        reading.tree = parse ? parse(reading.run.out) : SnapshotDisk(reading.folder);
    return reading;
}

CTree AsShownBy(CTree expected, CListingParser parse)
{
    // expected is a copy, so the caller's tree keeps its digests for the next tool.
    if (parse)
        for (auto& [path, entry] : expected)
            entry.digest.reset();
    return expected;
}

}  // namespace interop
