#include "app/ExplorerApp.h"

#include <QApplication>
#include <QMenu>

#include "app/DocumentEWindow.h"
#include "app/FrameE.h"
#include "app/QtHost.h"
#include "app/WindowedApp.h"
#include "explore/ExplorerDocument.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "res/ui/Images.h"
#include "shell/Manual.h"

namespace app {

CExplorerApp::CExplorerApp(shell::CStartChoice startChoice) : choice(std::move(startChoice)) {}

CExplorerApp::~CExplorerApp()
{
    // The frame refers to the document's window side, which refers to the document.
    frame.reset();
    documentWindow.reset();
    document.reset();
    DisconnectDialogs();
}

bool CExplorerApp::Start()
{
    PrepareWindowedApp(QStringLiteral("ZINTRA Explorer"), 129);

    host = std::make_unique<CQtHost>();
    document = std::make_unique<explore::CDocumentE>(*host);
    documentWindow = std::make_unique<CDocumentEWindow>(*document, *host);
    documentWindow->SetRecentFileHook([this](const std::string& path) { recent.Add(path); });
    frame = std::make_unique<CFrameE>(*documentWindow, this);
    frame->setWindowIcon(res::ui::Icon(129));
    ConnectHost(*host, *frame, *document);
    if (!frame->Create())
        return false;
    ConnectDialogs(*frame, documentWindow->Settings().NoTips != 0);
    QObject::connect(frame->Commands().FileMenu(), &QMenu::aboutToShow, frame.get(),
                     [this] { ShowRecentFiles(frame->Commands(), recent, failedRecent); });
    recent.Load(platform::CRegistry::Instance(), kApplicationKey);
    // Stored as the window closes, with the settings.
    QObject::connect(frame.get(), &CFrameA::Closed, frame.get(),
                     [this] { recent.Save(platform::CRegistry::Instance(), kApplicationKey); });

    ShowMainWindow(*frame, documentWindow->Settings());
    // An image from the command line (the desktop's Open action) is looked at, not changed,
    // until the user turns the read-only mode off.
    if (!choice.path.empty())
        (void)documentWindow->OpenPath(platform::ToSystem(choice.path), true);
    return true;
}

int CExplorerApp::Run()
{
    if (!Start())
        return 1;
    QApplication::exec();
    return 0;
}

void CExplorerApp::OpenRecent(std::size_t index)
{
    if (index >= recent.Entries().size() || !documentWindow->SaveModified())
        return;
    // A copy: a successful open moves the entry to the front of the list.
    const std::string path = recent.Entries()[index];
    if (!documentWindow->OpenPath(path, true))
        failedRecent = static_cast<int>(index);
}

bool CExplorerApp::OnCommand(std::uint32_t id)
{
    if (id >= 57616 && id <= 57631) {
        OpenRecent(id - 57616);
        return true;
    }
    switch (id) {
    case 57665: frame->close(); return true;
    case 57670: shell::OpenManual(platform::Processes()); return true;
    default: return false;
    }
}

bool CExplorerApp::OnUpdateCommand(std::uint32_t id, CCommandState&)
{
    return (id >= 57616 && id <= 57631) || id == 57665 || id == 57670;
}

}  // namespace app
