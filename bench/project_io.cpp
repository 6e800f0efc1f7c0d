// Saves and loads a project of 100,000 items (99 files in each of 1010 directories, a 37.2 MB
// record stream), or of as many as --items says, and prints the best time of each over several
// rounds, the size of the file and the peak resident size of the process (which holds the
// project twice while the loaded copy exists). With a path argument it also writes the
// uncompressed stream there, for comparing with `compress -b 15` / `uncompress`.
//
//   project_io [--items N] [--rounds N] [raw-output-path]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/Document.h"
#include "core/LzwFile.h"
#include "tests/support/ScriptedHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The peak resident size of the process so far, in MiB.
double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Fill(core::CDiscTreeX& tree, std::uint32_t count)
{
    std::uint32_t items = 1;
    std::vector<std::uint32_t> dirs;
    for (int d = 0; items < count; ++d) {
        core::CDiscItem dir{};
        const std::string dirName = "dir" + std::to_string(d);
        dir.SetName(dirName);
        (void)dir.SetSourcePath("/home/user/data/" + dirName);
        dir.dirCounter = 1;
        dir.scanState = core::kRead;
        const std::uint32_t parent = tree.AddUnlinked(0, dir);  // linked in one go below
        dirs.push_back(parent);
        std::vector<std::uint32_t> files;
        ++items;
        for (int f = 0; f < 99 && items < count; ++f, ++items) {
            char name[32];
            std::snprintf(name, sizeof name, "file%05u.dat", items);
            core::CDiscItem file{};
            file.SetName(name);
            (void)file.SetSourcePath("/home/user/data/" + dirName + "/" + name);
            file.size = 1000 + items * 37;
            core::SetDateTime(file, 2001 + items % 20, 1 + items % 12, 1 + items % 28, items % 24, items % 60,
                              items % 60);
            files.push_back(tree.AddUnlinked(parent, file));
        }
        tree.LinkChildren(parent, files);
    }
    tree.LinkChildren(0, dirs);
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint32_t count = 100000;
    int rounds = 5;
    const char* rawPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--items" && i + 1 < argc)
            count = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            rawPath = argv[i];
    }
    const char* base = std::getenv("TMPDIR");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/project_io_bench.xcd";
    testing_support::CScriptedHost host;
    host.recordStatus = false;
    core::CDocumentX doc(host);
    Fill(doc.Tree(), count);
    const double filled = PeakResidentMiB();

    double save = 1e9, load = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = Clock::now();
        if (!doc.SaveToPath(path))
            return 1;
        const auto t1 = Clock::now();
        core::CDocumentX loaded(host);
        if (!loaded.LoadFromPath(path, false))
            return 1;
        const auto t2 = Clock::now();
        save = std::min(save, Seconds(t0, t1));
        load = std::min(load, Seconds(t1, t2));
    }
    struct stat st {};
    stat(path.c_str(), &st);
    std::printf("items %d, capacity %u: save %.3f s, load %.3f s, together %.3f s; file %.1f MB; "
                "peak resident %.1f MiB with the project, %.1f MiB with a loaded copy beside it\n",
                doc.Tree().DirectoryCount() + doc.Tree().FileCount() - 1, doc.Tree().Capacity(), save, load,
                save + load, static_cast<double>(st.st_size) / 1e6, filled, PeakResidentMiB());

    if (rawPath) {
        core::CLzwFile file;
        platform::CFileError error;
        if (!file.Open(path, core::CLzwFile::Mode::Read, error))
            return 1;
        std::vector<std::uint8_t> raw(file.UncompressedLength());
        if (file.Read(raw, error) != raw.size())
            return 1;
        std::ofstream(rawPath, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                        static_cast<std::streamsize>(raw.size()));
    }
    platform::CFileError ignored;
    (void)platform::DeleteFile(path, ignored);
    return 0;
}
