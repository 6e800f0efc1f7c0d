// Saves and loads a project of 100,000 items (99 files in each of 1010 directories, a 37.2 MB
// record stream) and prints the best time of each over several rounds. With a path argument it
// also writes the uncompressed stream there, for comparing with `compress -b 15` / `uncompress`.
//
//   project_io [raw-output-path]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/LzwFile.h"
#include "tests/support/ScriptedHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void Fill(core::CDiscTreeX& tree)
{
    std::uint32_t items = 1;
    for (int d = 0; items < 100000; ++d) {
        core::CDiscItem dir{};
        const std::string dirName = "dir" + std::to_string(d);
        dir.SetName(dirName);
        (void)dir.SetSourcePath("/home/user/data/" + dirName);
        dir.dirCounter = 1;
        dir.scanState = core::kRead;
        const std::uint32_t parent = tree.Insert(0, dir, false);
        ++items;
        for (int f = 0; f < 99 && items < 100000; ++f, ++items) {
            char name[32];
            std::snprintf(name, sizeof name, "file%05u.dat", items);
            core::CDiscItem file{};
            file.SetName(name);
            (void)file.SetSourcePath("/home/user/data/" + dirName + "/" + name);
            file.size = 1000 + items * 37;
            core::SetDateTime(file, 2001 + items % 20, 1 + items % 12, 1 + items % 28, items % 24, items % 60,
                              items % 60);
            tree.Insert(parent, file, false);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* base = std::getenv("TMPDIR");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/project_io_bench.xcd";
    testing_support::CScriptedHost host;
    host.recordStatus = false;
    core::CDocumentX doc(host);
    Fill(doc.Tree());

    double save = 1e9, load = 1e9;
    for (int round = 0; round < 5; ++round) {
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
    std::printf("items %d, capacity %u: save %.3f s, load %.3f s, together %.3f s\n",
                doc.Tree().DirectoryCount() + doc.Tree().FileCount() - 1, doc.Tree().Capacity(), save, load,
                save + load);

    if (argc > 1) {
        core::CLzwFile file;
        platform::CFileError error;
        if (!file.Open(path, core::CLzwFile::Mode::Read, error))
            return 1;
        std::vector<std::uint8_t> raw(file.UncompressedLength());
        if (file.Read(raw, error) != raw.size())
            return 1;
        std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                        static_cast<std::streamsize>(raw.size()));
    }
    platform::CFileError ignored;
    (void)platform::DeleteFile(path, ignored);
    return 0;
}
