#pragma once
// The files by which this platform's desktop knows the program: a desktop entry for each of the
// four applications, one more (hidden) that runs assistant documents, and the shared-mime-info
// package of the two document types. "/INSTALL" writes them under the user's data directory; the
// installation puts the same texts under the system's, written at build time by
// dist/tools/WriteDesktopFiles.cpp, so the two can never drift apart.
//
// Names and comments are in both languages of the program: the Chinese text as the default (the
// C locale and Chinese locales show it) and the English one under the "en" locale key.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CDesktopFile {
    std::string path;  // relative to the data directory, e.g. "applications/zintrax.desktop"
    std::string text;
};

// Every file, with program as the Exec program (already an Exec argument: see DesktopExecArgument).
std::vector<CDesktopFile> DesktopFiles(std::string_view program);

// Their paths alone, in the same order.
std::vector<std::string> DesktopFilePaths();

}  // namespace shell
