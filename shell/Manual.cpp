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

std::string ThisProgramsManual()
{
    const std::string program = platform::ExecutablePath();
    const std::string page = ManualPage(program, res::CurrentLanguage());
    std::error_code ec;
    if (std::filesystem::exists(platform::NativePath(page), ec))
        return page;
    return ManualPage(program, res::Language::Chinese);
}

void OpenManual(platform::IProcesses& processes)
{
    (void)processes.ShellOpen(ThisProgramsManual());
}

}  // namespace shell
