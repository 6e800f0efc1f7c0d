/*
 * Finds the manual's start page from the program's own path and the current language, and hands it
 * to the desktop to open.
 */
#include "shell/Manual.h"

#include <filesystem>

#include "platform/CodePage.h"

namespace shell {

std::string ManualPage(std::string_view programPath, res::Language language)
{
    const std::filesystem::path program(programPath);
    const std::filesystem::path prefix = program.parent_path().parent_path();
    return (prefix / "share/zintrax/manual" / res::LanguageCode(language) / "index.html").string();
}

std::string ManualToOpen(std::string_view programPath, res::Language language)
{
    const std::string page = ManualPage(programPath, language);
    std::error_code ec;
    // With ec the check reports an error as "not there" instead of throwing, so an unreadable
    // folder also leads to the Chinese page, which is returned unchecked.
    if (std::filesystem::exists(platform::NativePath(page), ec))
        return page;
    return ManualPage(programPath, res::Language::Chinese);
}

std::string ThisProgramsManual()
{
    return ManualToOpen(platform::ExecutablePath(), res::CurrentLanguage());
}

void OpenManual(platform::IProcesses& processes)
{
    (void)processes.ShellOpen(ThisProgramsManual());
}

}  // namespace shell
