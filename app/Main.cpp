// zintrax: the suite's program. The command line picks the application: the window-free modes run
// and end here, the builder and the explorer open their main windows.

#ifdef ZINTRAX_WITH_WINDOWS
#include <QApplication>

#include "app/AssistantRunMode.h"
#include "app/ExplorerApp.h"
#include "app/MainApp.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "app/ConsoleHost.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "shell/Registration.h"
#include "shell/Startup.h"
#include "vdrive/Assistant.h"

#ifndef ZINTRAX_WITH_WINDOWS
namespace {

int NotAvailable(const char* what, int exitCode)
{
    std::fprintf(stderr, "zintrax: the %s is not available in this build yet\n", what);
    return exitCode;
}

}  // namespace
#endif

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Not a mode of its own: the platform's parser would skip it as a switch and start the builder.
    if (arguments == std::vector<std::string>{"--version"}) {
        std::puts("zintrax " ZINTRAX_VERSION);
        return 0;
    }
    const shell::CStartChoice choice = shell::ChooseMode(shell::CommandLineText(arguments));
    auto& registry = platform::CRegistry::Instance();
    switch (choice.mode) {
    case shell::StartMode::Uninstall:
        shell::UnregisterShellTypes(registry);
        (void)shell::UnregisterDesktop(shell::DefaultDesktopPaths(), platform::Processes());
        return 0;
    case shell::StartMode::AssistantRun: {
#ifdef ZINTRAX_WITH_WINDOWS
        // Started from the desktop there is no terminal to read: the messages come as boxes.
        if (app::DisplayAvailable()) {
            QApplication application(argc, argv);
            return app::RunAssistantWithMessages(platform::ToSystem(choice.path), vdrive::DefaultDriveServices()) ? 0 : 1;
        }
#endif
        app::CConsoleHost host;
        return vdrive::RunAssistant(platform::ToSystem(choice.path), host, vdrive::DefaultDriveServices()) ? 0 : 1;
    }
#ifndef ZINTRAX_WITH_WINDOWS
    case shell::StartMode::Converter: return NotAvailable("converter", 1);
    case shell::StartMode::AssistantEditor: return NotAvailable("assistant editor", 1);
    case shell::StartMode::Explorer: return NotAvailable("explorer", 1);
#endif
#ifdef ZINTRAX_WITH_WINDOWS
    case shell::StartMode::Explorer:
    case shell::StartMode::Converter:
    case shell::StartMode::AssistantEditor:
#endif
    case shell::StartMode::Install:
    case shell::StartMode::Builder:
    case shell::StartMode::BuilderWithFile: break;
    }
#ifdef ZINTRAX_WITH_WINDOWS
    QApplication application(argc, argv);
    if (choice.mode == shell::StartMode::Explorer) {
        app::CExplorerApp explorer(choice);
        return explorer.Run();
    }
    app::CMainApp mainApp(choice, arguments);
    return mainApp.Run();
#else
    if (choice.mode == shell::StartMode::Install) {
        shell::RegisterThisProgram(registry, platform::Processes());
        return NotAvailable("builder", 0);
    }
    return NotAvailable("builder", 1);
#endif
}
