// zintrax_desktopfiles OUTDIR: writes the desktop entries and the shared-mime-info package that
// the installation puts under share/, from the same table that "/INSTALL" writes them from. The
// installed entries start the program by its name, as it lies in the PATH.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "shell/DesktopFiles.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zintrax_desktopfiles OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    for (const shell::CDesktopFile& file : shell::DesktopFiles("zintrax")) {
        std::error_code ec;
        std::filesystem::create_directories((out / file.path).parent_path(), ec);
        std::ofstream stream(out / file.path, std::ios::binary | std::ios::trunc);
        stream << file.text;
        if (!stream.flush()) {
            std::fprintf(stderr, "zintrax_desktopfiles: cannot write %s\n", (out / file.path).c_str());
            return 1;
        }
    }
    return 0;
}
