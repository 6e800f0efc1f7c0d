#include "app/EditCommandsE.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include "app/DocumentEWindow.h"
#include "app/DocumentXWindow.h"
#include "app/FileDlgEx.h"
#include "app/FrameE.h"
#include "app/QtHost.h"
#include "app/views/DiscSource.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/MessageBox.h"
#include "components/QtText.h"
#include "explore/ExplorerDocument.h"

namespace app {

namespace {

constexpr std::uint32_t kEmptyQuestion = 61291;    // "确实要清空所选择的文件/目录吗？"
constexpr std::uint32_t kRestoreQuestion = 61346;  // "取消对所选文件的修改吗？"
constexpr std::uint32_t kExtractFolder = 61341;    // "将提取出来的文件保存到什么地方？"
constexpr std::uint32_t kExtractedCount = 61372;   // "共提取了%d个文件！"
constexpr std::uint32_t kReplaceFilter = 61345;    // "%s (*%s)|*%s|全部文件 (*.*)|*.*||"
constexpr std::uint32_t kRename = 32834;

// The replacement's filter: files of the replaced one's type first, then every file.
QStringList ReplaceFilters(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString typeName = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    QString text = components::Text(kReplaceFilter);
    for (const QString& arg : {typeName, extension, extension})
        text.replace(text.indexOf(QLatin1String("%s")), 2, arg);
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QtFilter(parts[i], parts[i + 1]);
    return filters;
}

CReplaceChoice AskReplacement(QWidget* owner, const QStringList& filters, long size)
{
    CFileDlgEx dialog(owner, filters, size);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles().value(0), dialog.KeepSize(), dialog.Size()};
}

}  // namespace

std::function<CReplaceChoice(QWidget*, const QStringList&, long)>& ReplaceChooser()
{
    static std::function<CReplaceChoice(QWidget*, const QStringList&, long)> chooser = AskReplacement;
    return chooser;
}

CEditCommandsE::CEditCommandsE(CFrameE& frameE, CDocumentEWindow& docWindow)
    : frame(frameE), documentWindow(docWindow), document(docWindow.Document())
{
    frame.Tree()->Model()->SetRenameHandler(
        [this](std::uint32_t slot, const QString& text) { return RenameVolume(slot, text); });
}

bool CEditCommandsE::ListActive() const
{
    return frame.ActiveView() == frame.List();
}

std::uint32_t CEditCommandsE::TreeTarget() const
{
    return frame.Tree()->CommandTarget();
}

bool CEditCommandsE::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    const bool open = !document.imagePath.empty();
    const bool writable = open && !document.readOnly;
    const std::vector<std::uint32_t> selected = ListActive() ? frame.List()->SelectedSlots() : std::vector<std::uint32_t>{};
    switch (id) {
    case 57641: {
        const core::CDiscItem* item = selected.size() == 1 ? document.Tree().GetItem(selected[0]) : nullptr;
        state.enabled = writable && item && !item->IsDirectory();
        return true;
    }
    case 32839:
    case 57643: state.enabled = writable && (!ListActive() || !selected.empty()); return true;
    case 32880: state.enabled = open && (!ListActive() || !selected.empty()); return true;
    case kRename: state.enabled = writable && !ListActive() && frame.Tree()->CurrentDirectory() == 0; return true;
    default: return false;
    }
}

bool CEditCommandsE::OnCommand(std::uint32_t id)
{
    CCommandState state;
    if (!OnUpdateCommand(id, state))
        return false;
    // A key pressed while the command is greyed does nothing.
    if (!state.enabled)
        return true;
    switch (id) {
    case 32839: Empty(); break;
    case 57643: Restore(); break;
    case 57641: Replace(); break;
    case 32880: Extract(); break;
    case kRename: StartRename(); break;
    default: break;
    }
    return true;
}

bool CEditCommandsE::Confirmed(std::uint32_t question) const
{
    if (documentWindow.Settings().NoConfirm != 0)
        return true;
    return components::ShowMessageBox(&frame, components::Text(question), host::Buttons::OkCancel,
                                      host::Icon::Question) == host::Answer::Ok;
}

void CEditCommandsE::Changed(bool refresh)
{
    document.SetModified(true);
    if (refresh)
        frame.UpdateAllViews();
    frame.UpdateTitle();
}

void CEditCommandsE::Empty()
{
    if (!Confirmed(kEmptyQuestion))
        return;
    if (ListActive()) {
        const std::vector<std::uint32_t> selected = frame.List()->SelectedSlots();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const std::uint32_t slot : selected) {
            if (document.Tree().GetItem(slot)->IsDirectory()) {
                document.ReadDirectory(slot, true);
                document.MarkEmptied(slot);
            } else {
                document.EmptyItem(slot);
            }
        }
        QApplication::restoreOverrideCursor();
        Changed(true);
        return;
    }
    const std::uint32_t target = TreeTarget();
    if (target != 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        document.ReadDirectory(target, true);
        document.MarkEmptied(target);
        QApplication::restoreOverrideCursor();
    }
    Changed(target == frame.Tree()->CurrentDirectory());
}

void CEditCommandsE::Restore()
{
    if (!Confirmed(kRestoreQuestion))
        return;
    if (ListActive()) {
        const std::vector<std::uint32_t> selected = frame.List()->SelectedSlots();
        for (const std::uint32_t slot : selected) {
            if (document.Tree().GetItem(slot)->IsDirectory())
                document.RestoreDirectory(slot);
            else
                document.RestoreItem(slot);
        }
        Changed(true);
        return;
    }
    const std::uint32_t target = TreeTarget();
    if (target != 0)
        document.RestoreDirectory(target);
    Changed(target == frame.Tree()->CurrentDirectory());
}

void CEditCommandsE::Replace()
{
    const std::vector<std::uint32_t> selected = frame.List()->SelectedSlots();
    if (selected.size() != 1)
        return;
    const std::uint32_t file = selected[0];
    const core::CDiscItem& item = *document.Tree().GetItem(file);
    const QString name = components::FromSystem(std::string(item.Name()));
    const CReplaceChoice choice = ReplaceChooser()(&frame, ReplaceFilters(name), static_cast<long>(item.size));
    if (choice.path.isEmpty())
        return;
    document.Replace(file, components::ToSystem(QFileInfo(choice.path).absoluteFilePath()), choice.keepSize,
                     static_cast<std::uint32_t>(std::max(0L, choice.size)));
    Changed(true);
}

void CEditCommandsE::Extract()
{
    std::vector<std::uint32_t> items;
    std::uint32_t directory = 0;
    if (ListActive()) {
        items = frame.List()->SelectedSlots();
        if (items.empty())
            return;
    } else {
        directory = TreeTarget();
        if (directory == 0)
            return;
    }
    QString folder = Choosers().folder(&frame, components::Text(kExtractFolder));
    if (folder.isEmpty())
        return;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const std::string target = components::ToSystem(folder + QLatin1Char('/'));
    int count = -1;
    if (directory != 0) {
        // The directory's content goes straight into the chosen folder.
        document.ReadDirectory(directory, true);
        count = document.ExtractDirectory(directory, target);
    } else {
        for (const std::uint32_t slot : items)
            if (document.Tree().GetItem(slot)->IsDirectory())
                document.ReadDirectory(slot, true);
        count = document.ExtractItems(items, target);
    }
    if (count < 0)
        return;
    frame.ShowStatusText(components::Text(kExtractedCount).replace(QStringLiteral("%d"), QString::number(count)));
    frame.SetKeepStatusMessage(true);
}

void CEditCommandsE::StartRename()
{
    frame.Tree()->edit(frame.Tree()->Model()->IndexOf(0));
}

bool CEditCommandsE::RenameVolume(std::uint32_t slot, const QString& text)
{
    // Other nodes never start editing; an empty text is an edit cancelled.
    if (slot != 0 || text.isEmpty() || document.imagePath.empty() || document.readOnly)
        return false;
    if (!document.RenameVolume(components::ToSystem(text)))
        return false;
    Changed(false);
    return true;
}

}  // namespace app
