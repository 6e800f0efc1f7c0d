#pragma once
// The application object of the explorer ("/EXPLORE"): it starts the explorer's window, opens the
// image the command line names, keeps the explorer's own recently used images (which open
// read-only), opens the help file and ends the program.

#include <memory>
#include <optional>
#include <string>

#include "app/commands/CommandSet.h"
#include "shell/RecentFiles.h"
#include "shell/Startup.h"

namespace explore {
class CDocumentE;
}

namespace app {

class CQtHost;
class CDocumentEWindow;
class CFrameE;

class CExplorerApp final : public ICommandTarget {
public:
    // choice.path: the image to open (may be empty).
    explicit CExplorerApp(shell::CStartChoice choice);
    ~CExplorerApp() override;

    // Creates and shows the window and opens the image of the command line: the window stays, with
    // no image, when it cannot be opened. False when the window could not be made.
    bool Start();
    // Start, then the event loop until the window has closed; the process's exit code.
    int Run();

    CFrameE* Frame() const { return frame.get(); }
    CDocumentEWindow* DocumentWindow() const { return documentWindow.get(); }
    explore::CDocumentE* Document() const { return document.get(); }
    const shell::CRecentFileList& RecentFiles() const { return recent; }

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // The registry key of the application (the recent-file list lives below it).
    static constexpr const char* kApplicationKey = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Explorer";

private:
    void OpenRecent(std::size_t index);

    shell::CStartChoice choice;
    std::unique_ptr<CQtHost> host;
    std::unique_ptr<explore::CDocumentE> document;
    std::unique_ptr<CDocumentEWindow> documentWindow;
    std::unique_ptr<CFrameE> frame;
    shell::CRecentFileList recent;
    int failedRecent = -1;
};

}  // namespace app
