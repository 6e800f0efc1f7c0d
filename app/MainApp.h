#pragma once
// The application object of the windowed modes: it starts the builder's window as the command line
// asks (empty, "/INSTALL", or a project file), keeps the recently used files, opens the help file
// and ends the program. The window-free modes never get here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CommandSet.h"
#include "shell/RecentFiles.h"
#include "shell/Startup.h"

namespace core {
class CDocumentX;
}

namespace app {

class CQtHost;
class CDocumentXWindow;
class CFrameX;

class CMainApp final : public ICommandTarget {
public:
    // arguments: the command line after the program's own path, as the program received them.
    CMainApp(shell::CStartChoice choice, std::vector<std::string> arguments);
    ~CMainApp() override;

    // Creates and shows the builder's window and opens what the command line names. False when the
    // window could not be made.
    bool Start();
    // Start, then the event loop until the window has closed; the process's exit code. In the
    // converter's and the assistant editor's modes: that dialog alone, until it closes.
    int Run();

    CFrameX* Frame() const { return frame.get(); }
    CDocumentXWindow* DocumentWindow() const { return documentWindow.get(); }
    core::CDocumentX* Document() const { return document.get(); }
    const shell::CRecentFileList* RecentFiles() const { return recent ? &*recent : nullptr; }

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // The registry key of the application (the recent-file list lives below it).
    static constexpr const char* kApplicationKey = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Extension";

private:
    int RunConverter();
    int RunAssistantEditor();
    void AddRecent(const std::string& path);
    void RebuildRecentMenu();
    void OpenRecent(std::size_t index);
    void Exit();

    shell::CStartChoice choice;
    std::vector<std::string> arguments;
    std::unique_ptr<CQtHost> host;
    std::unique_ptr<core::CDocumentX> document;
    std::unique_ptr<CDocumentXWindow> documentWindow;
    std::unique_ptr<CFrameX> frame;
    std::optional<shell::CRecentFileList> recent;  // none in the install mode
    int failedRecent = -1;
};

}  // namespace app
