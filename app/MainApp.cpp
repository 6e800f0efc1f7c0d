/*
 * Builds the windowed program as a chain of host, document, document window and frame, each made
 * from earlier ones, then runs either the builder's event loop or a single standalone dialog. Run
 * calls Start first, and the command handlers rely on the objects Start made. The recent-file list
 * exists only in the builder's modes other than install, so the methods that use it test for it
 * first. Its commands arrive as numeric ids and are turned into list positions.
 */
#include "app/MainApp.h"

#include <QApplication>
#include <QMenu>

#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/QtHost.h"
#include "app/WindowedApp.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "convert/ui/ConvertDlg.h"
#include "core/Document.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "res/ui/Images.h"
#include "shell/Manual.h"
#include "shell/Registration.h"
#include "vdrive/ui/AssistantDlg.h"

namespace app {

CMainApp::CMainApp(shell::CStartChoice startChoice, std::vector<std::string> args)
    : choice(std::move(startChoice)), arguments(std::move(args))
{
}

CMainApp::~CMainApp()
{
    // The frame refers to the document's window side, which refers to the document.
    frame.reset();
    documentWindow.reset();
    // The host is not reset here: it goes with the members after this body, later than the
    // document and window built on it.
    document.reset();
    DisconnectDialogs();
}

bool CMainApp::Start()
{
    PrepareWindowedApp(QStringLiteral("ZINTRA Extension"), 128);

    host = std::make_unique<CQtHost>();
    document = std::make_unique<core::CDocumentX>(*host);
    documentWindow = std::make_unique<CDocumentXWindow>(*document, *host);
    documentWindow->SetRecentFileHook([this](const std::string& path) { AddRecent(path); });
    frame = std::make_unique<CFrameX>(*documentWindow, this);
    frame->setWindowIcon(res::ui::Icon(128));
    ConnectHost(*host, *frame, *document);
    if (!frame->Create())
        return false;
    // Done before the early return below, so the standalone dialogs get this connection too.
    ConnectDialogs(*frame, document->settings.NoTips != 0);
    // The converter and the assistant are the program's only window: the builder's frame stays hidden.
    if (choice.mode == shell::StartMode::Converter || choice.mode == shell::StartMode::AssistantEditor)
        return true;
    // The recent files are rebuilt each time the File menu opens (a failed entry goes then).
    QObject::connect(frame->Commands().FileMenu(), &QMenu::aboutToShow, frame.get(), [this] { RebuildRecentMenu(); });

    // In install mode recent stays empty, so nothing is loaded, added, shown or saved for the
    // whole run.
    if (choice.mode == shell::StartMode::Install) {
        shell::RegisterThisProgram(platform::CRegistry::Instance(), platform::Processes());
    } else {
        recent.emplace();
        recent->Load(platform::CRegistry::Instance(), kApplicationKey);
    }

    ShowMainWindow(*frame, document->settings);

    const std::string fileName = shell::ParsedFileName(arguments);
    // A file on the command line takes precedence over the startup dialog. If it fails to open,
    // Start still succeeds and the builder stays open.
    if (!fileName.empty()) {
        (void)documentWindow->OpenPath(platform::ToSystem(fileName));
    } else if (document->settings.Startup != 0) {
        (void)documentWindow->DiscProperties();
        documentWindow->Undo().Clear();  // the new project starts with what the dialog gave it
    }
    return true;
}

int CMainApp::Run()
{
    if (!Start())
        return 1;
    if (choice.mode == shell::StartMode::Converter)
        return RunConverter();
    if (choice.mode == shell::StartMode::AssistantEditor)
        return RunAssistantEditor();
    QApplication::exec();
    // Saved only after the event loop has ended, so files opened during the session are included.
    if (recent)
        recent->Save(platform::CRegistry::Instance(), kApplicationKey);
    return 0;
}

int CMainApp::RunConverter()
{
    convert::ui::CConvertDlg dialog(*host);
    dialog.SetStandalone(true);
    dialog.SetHelpOpener([this] { (void)OnCommand(57670); });
    // The conversion's messages stand over the dialog, not over the hidden frame.
    host->SetOwner(&dialog);
    dialog.exec();
    // The dialog lives on this function's stack, so the host must stop pointing to it before the
    // return.
    host->SetOwner(frame.get());
    return 0;
}

int CMainApp::RunAssistantEditor()
{
    // Opening the document may tell errors before the dialog shows: not over the hidden frame.
    host->SetOwner(nullptr);
    vdrive::ui::CAssistantDlg dialog(*host, platform::CRegistry::Instance(), platform::ToSystem(choice.path));
    dialog.SetStandalone(true);
    dialog.SetHelpOpener([this] { (void)OnCommand(57670); });
    host->SetOwner(&dialog);
    dialog.exec();
    host->SetOwner(frame.get());
    return 0;
}

void CMainApp::AddRecent(const std::string& path)
{
    if (recent)
        recent->Add(path);
}

void CMainApp::RebuildRecentMenu()
{
    if (recent)
        ShowRecentFiles(frame->Commands(), *recent, failedRecent);
}

void CMainApp::OpenRecent(std::size_t index)
{
    if (!recent || index >= recent->Entries().size())
        return;
    // A false result leaves the current project and the recent list as they are.
    if (!documentWindow->SaveModified())
        return;
    // A copy, because opening may call AddRecent through the hook and change the list while the
    // path is still in use.
    const std::string path = recent->Entries()[index];
    // The failed position is only noted here; RebuildRecentMenu passes it on when the File menu
    // next opens.
    if (!documentWindow->OpenPath(path))
        failedRecent = static_cast<int>(index);
}

void CMainApp::Exit()
{
    frame->close();
}

bool CMainApp::OnCommand(std::uint32_t id)
{
    // Sixteen ids map to positions 0 to 15: 57618 opens entry 2. An id past the end of the list is
    // still taken as handled, and OpenRecent ignores it.
    if (id >= 57616 && id <= 57631) {
        OpenRecent(id - 57616);
        return true;
    }
    switch (id) {
    case 57665: Exit(); return true;
    case 57670:
        shell::OpenManual(platform::Processes());
        return true;
    default: return false;
    }
}

// Claims the same ids as OnCommand and leaves their state untouched; an id added to one belongs in
// the other.
bool CMainApp::OnUpdateCommand(std::uint32_t id, CCommandState&)
{
    if (id >= 57616 && id <= 57631)
        return true;
    if (id == 57665)
        return true;
    return id == 57670;
}

}  // namespace app
