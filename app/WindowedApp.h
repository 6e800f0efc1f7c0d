#pragma once
// What the builder's and the explorer's application objects share: the program's look before the
// first window, the host and the dialogs speaking through the main window, showing it, and the
// recent-file entries of its File menu.

#include <QString>

#include "shell/RecentFiles.h"

namespace core {
class CDocumentA;
struct CSettings;
}

namespace app {

class CCommandSet;
class CFrameA;
class CQtHost;

// Qt's pieces in the program's language, the message boxes' title, the dialogs' and the window's icon.
void PrepareWindowedApp(const QString& title, int iconId);
// The host's owner is the frame, its status texts go to the frame's status bar, and a pool that
// cannot grow closes the window without the save question. Before the frame is created.
void ConnectHost(CQtHost& host, CFrameA& frame, core::CDocumentA& document);
// Every dialog of the program tells the frame that it opened and closed; after the frame is created.
void ConnectDialogs(CFrameA& frame, bool noTips);
void DisconnectDialogs();
// Shows the window as the settings say (maximized when it was so and the placement is kept) with
// its title, the disc's node and the counts of the current directory.
void ShowMainWindow(CFrameA& frame, const core::CSettings& settings);
// Drops the entry at failedEntry (then -1) and shows the list's entries in commands' File menu,
// named relative to the current directory.
void ShowRecentFiles(CCommandSet& commands, shell::CRecentFileList& recent, int& failedEntry);

}  // namespace app
