/*
 * Ties the shared frame to an image document: the overrides read and write the document's own
 * fields, so the frame holds no second copy of the current directory or image path. The
 * constructor registers the frame with the document window and the destructor withdraws it, so
 * that window must outlive the frame. RunJob switches the frame into a state in which
 * DocumentModified answers from a saved value.
 */
#include "app/FrameE.h"

#include <QSplitter>

#include "app/DocumentEWindow.h"
#include "app/EditCommandsE.h"
#include "app/views/DiscSource.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "core/Settings.h"
#include "explore/ExplorerDocument.h"
#include "platform/Registry.h"

namespace app {

CFrameE::CFrameE(CDocumentEWindow& docWindow, ICommandTarget* appTarget, QWidget* parent)
    : CFrameA(129, docWindow.Settings(), parent),
      documentWindow(docWindow),
      document(docWindow.Document()),
      applicationTarget(appTarget)
{
    setObjectName(QStringLiteral("ZintraEClass"));
    documentWindow.SetFrame(this);
    // A function rather than a fixed list, because editCommands is still null here and is filled
    // in by CreateViews.
    Commands().SetRoute([this] {
        std::vector<ICommandTarget*> route{this, editCommands.get(), &documentWindow};
        if (applicationTarget)
            route.push_back(applicationTarget);
        return route;
    });
}

CFrameE::~CFrameE()
{
    documentWindow.SetFrame(nullptr);
}

bool CFrameE::CreateViews(QSplitter* host)
{
    const views::CDiscSource source = views::ExplorerSource(document, settings);
    auto* treeView = new views::CTreeViewE(source, host);
    // Read-only is passed as a function, so the list sees the document's present value, not the
    // one at creation.
    auto* listView = new views::CListViewE(source, [this] { return document.readOnly; }, host);
    host->addWidget(treeView);
    host->addWidget(listView);
    SetViews(treeView, listView);
    editCommands = std::make_unique<CEditCommandsE>(*this, documentWindow);
    return true;
}

void CFrameE::RefreshKeepingStatus()
{
    // The refreshes can change the selection; with notifications off, the counts are made once,
    // after both views are filled. The flag ends up on whatever it was before.
    SetSelectionNotifications(false);
    Tree()->Refresh();
    List()->Refresh();
    SetSelectionNotifications(true);
    UpdateCounts();
}

void CFrameE::LoadSettings()
{
    core::LoadSettings(settings, platform::CRegistry::Instance());
    document.lastImageType = settings.CDType;
}

void CFrameE::SaveSettings()
{
    // Copied back before storing, the reverse of LoadSettings, which must load first and copy
    // afterwards.
    settings.CDType = document.lastImageType;
    core::SaveSettings(settings, platform::CRegistry::Instance());
}

bool CFrameE::QueryCloseDocument()
{
    return documentWindow.SaveModified();
}

QString CFrameE::ImageFileName() const
{
    return components::FromSystem(document.imagePath);
}

std::uint32_t CFrameE::CurrentDirectory() const
{
    return document.currentDir;
}

void CFrameE::SetCurrentDirectory(std::uint32_t slot)
{
    document.currentDir = slot;
}

const core::CDiscTree* CFrameE::DiscTree() const
{
    return &document.Tree();
}

bool CFrameE::DocumentModified() const
{
    // If a clean document is modified by a job, this stays false until jobRunning is cleared, then
    // turns true.
    return jobRunning ? modifiedBeforeJob : document.IsModified();
}

CExtractProgressDlg::COutcome CFrameE::RunJob(const CExtractProgressDlg::Job& job, bool cancellable, const QString& title,
                                              std::uint32_t lineText)
{
    // Taken before jobRunning is set, since DocumentModified relies on it from that moment.
    modifiedBeforeJob = document.IsModified();
    jobRunning = true;
    Tree()->setUpdatesEnabled(false);
    List()->setUpdatesEnabled(false);
    const CExtractProgressDlg::COutcome outcome = CExtractProgressDlg::Run(this, job, cancellable, title, lineText);
    jobRunning = false;
    // Qt schedules a repaint when updates are enabled again.
    Tree()->setUpdatesEnabled(true);
    List()->setUpdatesEnabled(true);
    return outcome;
}

void CFrameE::UpdateTitle()
{
    // "[*]" is where the desktop shows its unsaved-changes mark while the window is modified.
    setWindowTitle(QString::fromStdString(document.WindowTitle()) + QStringLiteral("[*]"));
    setWindowModified(document.IsModified());
}

}  // namespace app
