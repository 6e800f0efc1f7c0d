/*
 * Ties the shared frame to the project document, which owns the settings, the current directory
 * and the target image that the overrides pass through. Commands travel along a route that
 * includes the tree's own target unless the list is the active view. The capacity meter is made
 * with the status bar, recounts whenever the views are updated, and catches up on a held-back
 * count when a dialog closes. The document window is told of the frame on construction and again
 * on destruction, so it must outlive the frame.
 */
#include "app/FrameX.h"

#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include "app/CapacityMeter.h"
#include "app/DocumentXWindow.h"
#include "app/EditCommandsX.h"
#include "app/PropertiesCommandsX.h"
#include "app/views/DiscSource.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/Registry.h"

namespace app {

// The tree's commands while it is the active view: the properties of the disc when the command
// target is the root (the properties commands enable it and pass it on).
class CFrameX::CTreeTarget final : public ICommandTarget {
public:
    CTreeTarget(CFrameX& frameX) : frame(frameX) {}
    bool OnCommand(std::uint32_t id) override
    {
        // Slot 0 is the root. With the command target at slot 5, say, this returns false and the
        // command is left to the properties commands later in the route.
        if (id != 32794 || frame.Tree()->CommandTarget() != 0)
            return false;
        // A false result leaves the modified state alone, yet the command still counts as handled,
        // so no later target opens a second dialog.
        if (frame.DocumentWindow().DiscProperties())
            frame.document.SetModified(true);
        return true;
    }
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override
    {
        // The same test as in OnCommand; the two must stay alike, or the command would be enabled
        // without being carried out here.
        if (id != 32794 || frame.Tree()->CommandTarget() != 0)
            return false;
        state.enabled = true;
        return true;
    }

private:
    CFrameX& frame;
};

CFrameX::CFrameX(CDocumentXWindow& docWindow, ICommandTarget* appTarget, QWidget* parent)
    : CFrameA(128, docWindow.Document().settings, parent),
      documentWindow(docWindow),
      document(docWindow.Document()),
      applicationTarget(appTarget),
      treeTarget(std::make_unique<CTreeTarget>(*this))
{
    setObjectName(QStringLiteral("ZintraXClass"));
    documentWindow.SetFrame(this);
    // Built on request, because the active view changes and both command objects are null until
    // CreateViews has run.
    Commands().SetRoute([this] {
        std::vector<ICommandTarget*> route{this, editCommands.get()};
        // Also true while no view has had the focus, so the tree's target takes part then too. It
        // stands before propertiesCommands to get the root case first.
        if (ActiveView() != List())
            route.push_back(treeTarget.get());
        route.push_back(propertiesCommands.get());
        route.push_back(&documentWindow);
        if (applicationTarget)
            route.push_back(applicationTarget);
        return route;
    });
}

CFrameX::~CFrameX()
{
    documentWindow.SetFrame(nullptr);
}

bool CFrameX::CreateViews(QSplitter* host)
{
    const views::CDiscSource source = views::BuilderSource(document, document.settings);
    auto* treeView = new views::CTreeViewX(source, host);
    auto* listView = new views::CListViewX(source, host);
    host->addWidget(treeView);
    host->addWidget(listView);
    SetViews(treeView, listView);
    editCommands = std::make_unique<CEditCommandsX>(*this, document);
    propertiesCommands = std::make_unique<CPropertiesCommandsX>(*this, document);
    connect(listView, &views::CListViewA::FilesDropped, this,
            [this](const QStringList& paths) { documentWindow.AddDropped(paths); });
    return true;
}

void CFrameX::AddStatusWidgets(QStatusBar* bar)
{
    // The second function refuses counting while a dialog is open, because a job may be changing
    // the tree then. The status bar is the meter's parent and deletes it.
    meter = new CCapacityMeter([this] { return TakeProjectSizeSnapshot(document.Tree()); },
                               [this] { return !DialogOpen(); }, bar);
    bar->addPermanentWidget(meter);
    // The first count once the window stands and its settings (the exclusion rules) are loaded.
    QTimer::singleShot(0, meter, &CCapacityMeter::Recount);
}

void CFrameX::UpdateAllViews(QObject* except)
{
    CFrameA::UpdateAllViews(except);
    // The meter is null until AddStatusWidgets has run. It recounts even when one view is
    // excepted, since the project's size may have changed all the same.
    if (meter)
        meter->Recount();
}

void CFrameX::DialogClosed()
{
    // The base goes first: it keeps the number of open dialogs, which decides whether the meter
    // may count.
    CFrameA::DialogClosed();
    if (meter)
        meter->RecountIfPending();
}

void CFrameX::LoadSettings()
{
    core::LoadSettings(document.settings, document.Tree(), platform::CRegistry::Instance());
}

void CFrameX::SaveSettings()
{
    core::SaveSettings(document.settings, platform::CRegistry::Instance());
}

bool CFrameX::QueryCloseDocument()
{
    return documentWindow.SaveModified();
}

QString CFrameX::ImageFileName() const
{
    return components::FromSystem(document.targetImage);
}

std::uint32_t CFrameX::CurrentDirectory() const
{
    return document.currentDir;
}

void CFrameX::SetCurrentDirectory(std::uint32_t slot)
{
    // Records the slot and nothing more; no view is refreshed from here.
    document.currentDir = slot;
}

const core::CDiscTree* CFrameX::DiscTree() const
{
    return &document.Tree();
}

bool CFrameX::DocumentModified() const
{
    return document.IsModified();
}

void CFrameX::UpdateTitle()
{
    // "[*]" is where the desktop shows its unsaved-changes mark while the window is modified.
    setWindowTitle(QString::fromStdString(document.TitleText()) + QStringLiteral("[*]"));
    setWindowModified(document.IsModified());
}

bool CFrameX::OnCommand(std::uint32_t id)
{
    switch (id) {
    case 32835:
        // Posted, so that the menu or key that asked for it is done before the dialog opens.
        QTimer::singleShot(0, this, [this] { documentWindow.AddEmptyDirectory(); });
        // Returned before the dialog opens, so true means the request was accepted, not that a
        // directory was added.
        return true;
    case 32843: StartProgram("/EXPLORE"); return true;
    default: return CFrameA::OnCommand(id);
    }
}

bool CFrameX::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    // Claims the two commands that OnCommand handles itself and leaves state as the caller set it.
    // A new case there needs its id here too.
    if (id == 32835 || id == 32843)
        return true;
    return CFrameA::OnUpdateCommand(id, state);
}

}  // namespace app
