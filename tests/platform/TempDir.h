#pragma once
// A fresh directory under $TMPDIR (or /tmp) for one test, removed with everything in it afterwards.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class CTempDir {
public:
    CTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/platform-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~CTempDir()
    {
        if (path.empty())
            return;
        std::error_code ignored;
        // A test may have taken the permissions away; give them back so the tree can be removed.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool Valid() const { return !path.empty(); }
    // The directory itself; ASCII, so the same in the system code page and natively.
    const std::string& Path() const { return path; }
    // The native (UTF-8) path of a name inside the directory.
    std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }

    // Writes a file of the given contents (native name).
    void Write(std::string_view name, std::string_view contents) const
    {
        std::ofstream out(*this / name, std::ios::binary);
        out << contents;
    }

private:
    std::string path;
};
