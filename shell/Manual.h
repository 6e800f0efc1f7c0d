#pragma once
// The user manual that F1 and the dialogs' Help buttons open: HTML pages in Chinese and in English,
// installed beside the program in share/zintrax/manual/<language>/ (the folder above the
// executable's own, as bin/ and share/ lie in an installation; a build tree links the same place
// to the sources).

#include <string>
#include <string_view>

#include "platform/Process.h"
#include "res/Language.h"

namespace shell {

// The manual's start page of language for the program at programPath:
// "/usr/bin/zintrax" -> "/usr/share/zintrax/manual/zh_CN/index.html".
std::string ManualPage(std::string_view programPath, res::Language language);

// The page to open for the program at programPath in language: ManualPage, or the Chinese page
// when the language has none.
std::string ManualToOpen(std::string_view programPath, res::Language language);

// ManualToOpen of the running program in the program's language.
std::string ThisProgramsManual();

// Opens ThisProgramsManual through the desktop's open action. The outcome is not checked: a
// missing manual gives whatever the desktop reports.
void OpenManual(platform::IProcesses& processes);

}  // namespace shell
