/*
 * Wires the main window to the services around it, mostly by storing callbacks that hold
 * references to the frame. The order matters: the look is prepared before a window exists, the
 * host and dialog callbacks are set next, and the window is shown and filled last. The dialog
 * environment is shared state that outlives a single call, so its callbacks have to be taken out
 * again.
 */
#include "app/WindowedApp.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include "app/Frame.h"
#include "app/IconTheme.h"
#include "app/ProgramLanguage.h"
#include "app/QtHost.h"
#include "app/commands/CommandSet.h"
#include "app/views/TreeView.h"
#include "components/DialogBase.h"
#include "components/MessageBox.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "res/ui/Images.h"

namespace app {

void PrepareWindowedApp(const QString& title, int iconId)
{
    QApplication::setApplicationDisplayName(QString());
    // Qt's pieces and the type names of the list (the MIME database's, in the default locale's
    // language) speak the program's language, whatever the desktop's.
    (void)UseProgramLanguage();
    components::SetMessageBoxTitle(title);
    components::DialogEnvironment().windowIcon = res::ui::Icon(iconId);
    SetUpIconTheme();
}

void ConnectHost(CQtHost& host, CFrameA& frame, core::CDocumentA& document)
{
    host.SetOwner(&frame);
    host.SetHooks({[&frame](const QString& text) { frame.ShowStatusText(text); },
                   [&frame, &document] {
                       // The modified flag is cleared before the close begins, so code that looks
                       // at it while closing finds nothing to save.
                       document.SetModified(false);
                       frame.CloseWithoutAsking();
                   }});
}

void ConnectDialogs(CFrameA& frame, bool noTips)
{
    components::DialogEnvironment().noTips = noTips;
    // Both callbacks keep a reference to the frame, so DisconnectDialogs must run before the frame
    // is destroyed if a dialog can still open or close after that.
    components::DialogEnvironment().opened = [&frame] { frame.DialogOpened(); };
    components::DialogEnvironment().closed = [&frame] { frame.DialogClosed(); };
}

void DisconnectDialogs()
{
    components::DialogEnvironment().opened = nullptr;
    components::DialogEnvironment().closed = nullptr;
}

void ShowMainWindow(CFrameA& frame, const core::CSettings& settings)
{
    if (settings.WinXY != 0 && settings.WinMAX != 0)
        frame.showMaximized();
    else
        frame.show();
    frame.UpdateTitle();
    frame.Tree()->Refresh();
    frame.ShowDirectoryCounts();
}

void ShowRecentFiles(CCommandSet& commands, shell::CRecentFileList& recent, int& failedEntry)
{
    // The index refers to the list as it stands now, so the entry goes before the texts are read.
    // Resetting it to -1 keeps the next call from removing whichever entry has moved into that
    // place: with 2, the third entry goes once and the former fourth stays.
    if (failedEntry >= 0) {
        recent.Remove(static_cast<std::size_t>(failedEntry));
        failedEntry = -1;
    }
    const std::string currentDirectory = platform::ToSystem(QDir::currentPath().toStdString());
    QStringList texts;
    for (const std::string& entry : recent.Entries())
        texts << QString::fromStdString(shell::DisplayName(entry, currentDirectory));
    commands.SetRecentFiles(texts);
}

}  // namespace app
