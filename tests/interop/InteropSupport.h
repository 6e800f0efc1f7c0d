#pragma once
// Helpers for the interop tests: running outside tools without a shell, temporary directories, and
// trees of names, sizes and content digests that a source directory, an extracted image and a tool's
// listing can all be turned into and compared by one function.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace interop {

struct CRunResult {
    bool started = false;  // false when the program could not be run at all
    int exitCode = -1;     // the exit status, or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

// True when program (a name looked up in PATH, or a path) is an executable file.
bool HasProgram(const std::string& program);

// Runs argv[0] with posix_spawnp, stdin from /dev/null, LC_ALL=C; collects stdout and stderr.
CRunResult RunTool(const std::vector<std::string>& argv);

// A fresh directory from mkdtemp under the system's temporary directory, removed with its contents
// (after making everything in it accessible again) when the object goes.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string operator/(std::string_view name) const { return (path / name).native(); }

private:
    std::filesystem::path path;
};

struct CEntry {
    bool isDirectory = false;
    std::uint64_t size = 0;               // files only
    std::optional<std::uint64_t> digest;  // FNV-1a 64 of the content, when the content is known
    int flags = -1;                       // ISO file flags, when a listing shows them
    bool operator==(const CEntry&) const = default;
};

// Relative path ("a/b/c", raw bytes, no leading or trailing slash) -> entry.
using CTree = std::map<std::string, CEntry>;

std::uint64_t Fnv1a64(std::string_view bytes);

// Every directory and regular file below root, with sizes and content digests.
CTree SnapshotDisk(const std::filesystem::path& root);

// Writes a file, creating its parent directories.
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);

// UTF-8 to GB18030 with iconv; the name as this system stores it, cut to at most maxBytes without
// splitting a character.
std::string Utf8ToGb18030(std::string_view utf8, std::size_t maxBytes = std::string::npos);

// Parsers for the listings of `isoinfo -l -i IMAGE` and `iso-info -l IMAGE`. Directories come with
// their own entries; "." and ".." are left out.
CTree ParseIsoinfoListing(const std::string& text);
CTree ParseIsoInfoListing(const std::string& text);

// Rewrites every path component of a tree, for tools that rename what they read.
using CNameMap = std::string (*)(std::string_view component);
CTree MapNames(const CTree& tree, CNameMap map);

// An account of every difference (missing, unexpected, kind, size, content), the first few shown
// in full; empty when the trees agree. Sizes are compared for files only; digests when both sides
// have one; flags when both sides have them.
std::string DescribeDifferences(const CTree& expected, const CTree& actual);

// A reader tool run over an image: an extracting tool writes into `folder` (and the tree is what it
// wrote), a listing tool prints what `parse` reads.
struct CToolReading {
    CRunResult run;
    CTree tree;
    std::string folder;
};
using CToolCommand = std::vector<std::string> (*)(const std::string& image, const std::string& directory);
using CListingParser = CTree (*)(const std::string& out);
CToolReading ReadWithTool(CToolCommand command, CListingParser parse, const std::string& image, const CTempDir& work);

// The expected side for a tool: a listing shows no contents, so the digests go.
CTree AsShownBy(CTree expected, CListingParser parse);

}  // namespace interop
