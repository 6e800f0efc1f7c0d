/*
 * Carries out the explorer's edit and extract commands on an open disc image. OnCommand first asks
 * OnUpdateCommand whether the id belongs here and is enabled, then calls the matching method,
 * which works on the list's selection or the tree's target, depending on the active view. Edits go
 * straight to the document and end in Changed, while Extract and DragOutData hand ExtractOnWorker
 * to the frame's job and wait for its count. While a job runs the worker may be changing the tree,
 * so OnUpdateCommand, ReplaceFile and DragOutData test JobRunning before they go on.
 */
#include "app/EditCommandsE.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>

#include <array>
#include <filesystem>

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
#include "platform/CodePage.h"

namespace app {

namespace {

constexpr std::uint32_t kEmptyQuestion = 61291;    // "确实要清空所选择的文件/目录吗？"
constexpr std::uint32_t kRestoreQuestion = 61346;  // "取消对所选文件的修改吗？"
constexpr std::uint32_t kExtractFolder = 61341;    // "将提取出来的文件保存到什么地方？"
constexpr std::uint32_t kExtractedCount = 61372;   // "共提取了%d个文件！"
constexpr std::uint32_t kReplaceFilter = 61345;    // "%s (*%s)|*%s|全部文件 (*.*)|*.*||"
// A command id, unlike its neighbours, which are text ids looked up with components::Text.
constexpr std::uint32_t kRename = 32834;
constexpr std::uint32_t kCancelledRemoved = 62170;  // "已取消提取。未写完的文件“%1”已删除。"
constexpr std::uint32_t kCancelled = 62171;         // "已取消提取。"

// The bytes an extraction of items writes: each file's data as the image holds them (the size
// before a pending change), every file below a directory (read before) included.
std::uint64_t BytesToExtract(const explore::CDocumentE& document, std::span<const std::uint32_t> items)
{
    const core::CDiscTreeE& tree = document.Tree();
    std::uint64_t bytes = 0;
    // An explicit stack instead of recursion, so that deeply nested directories cannot exhaust the
    // call stack.
    std::vector<std::uint32_t> pending(items.begin(), items.end());
    while (!pending.empty()) {
        const std::uint32_t slot = pending.back();
        pending.pop_back();
        const core::CDiscItem& item = *tree.GetItem(slot);
        if (!item.IsDirectory()) {
            // A priorSize of 0 means that item.size applies. With priorSize 300 and size 500 the
            // file counts as 300 bytes, with priorSize 0 and size 500 as 500.
            const std::uint32_t prior = tree.Fields(slot).priorSize;
            bytes += prior != 0 ? prior : item.size;
            continue;
        }
        // Slot 0 ends a chain of siblings, so an empty or unread directory adds nothing.
        for (std::uint32_t c = item.firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
            pending.push_back(c);
    }
    return bytes;
}

// One extraction on the job's worker: the document told to stop through the job's gate and to
// report each file to its progress, every directory of items read first, the total set; directory
// non-zero extracts that directory's content straight into target. The files written, -1 on failure.
int ExtractOnWorker(explore::CDocumentE& document, std::span<const std::uint32_t> items, std::uint32_t directory,
                    const std::string& target, core::CJobGate& gate, CJobProgress& progress)
{
    // Must be set before the extraction starts, since the document reports and checks for a stop
    // through these two while it writes.
    document.extractGate = &gate;
    document.extractProgress = [&progress](const std::string& path, std::uint64_t written) {
        progress.FileWritten(path, written);
    };
    int count = -1;
    if (directory != 0) {
        // Reading comes before the total: BytesToExtract follows only the children already linked
        // into the tree, and an unread directory would make the total too small.
        document.ReadDirectory(directory, true);
        progress.SetTotal(BytesToExtract(document, {&directory, 1}));
        count = document.ExtractDirectory(directory, target);
    } else {
        for (const std::uint32_t slot : items)
            if (document.Tree().GetItem(slot)->IsDirectory())
                document.ReadDirectory(slot, true);
        progress.SetTotal(BytesToExtract(document, items));
        count = document.ExtractItems(items, target);
    }
    // The gate and the progress belong to the caller's job. The document outlives that job and
    // must not keep pointing at them.
    document.extractGate = nullptr;
    document.extractProgress = {};
    return count;
}

// The replacement's filter: files of the replaced one's type first, then every file.
QStringList ReplaceFilters(const QString& name)
{
    // For "A.TXT" the extension is ".TXT", dot included, and the first filter's pattern becomes
    // "*.TXT". A name without a dot leaves the extension empty, and the pattern becomes "*".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString typeName = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    QString text = components::Text(kReplaceFilter);
    // Each pass fills the first "%s" still left, so the order of the arguments is the order in the
    // text, which must hold three of them.
    for (const QString& arg : {typeName, extension, extension})
        text.replace(text.indexOf(QLatin1String("%s")), 2, arg);
    // The text ends in "||", and skipping the empty parts leaves name, pattern, name, pattern:
    // four parts, two filters.
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QtFilter(parts[i], parts[i + 1]);
    return filters;
}

// The chooser used unless another is assigned. A rejected dialog returns a default choice, whose
// empty path ReplaceFile takes as a cancel.
CReplaceChoice AskReplacement(QWidget* owner, const QStringList& filters, long size, const QString& preselected)
{
    CFileDlgEx dialog(owner, filters, size, preselected);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles().value(0), dialog.KeepSize(), dialog.Size()};
}

}  // namespace

CReplaceChooser& ReplaceChooser()
{
    // One instance for the whole program, returned by reference: assigning to the result changes
    // the chooser for later calls.
    static CReplaceChooser chooser = AskReplacement;
    return chooser;
}

CEditCommandsE::CEditCommandsE(CFrameE& frameE, CDocumentEWindow& docWindow)
    : frame(frameE), documentWindow(docWindow), document(docWindow.Document())
{
    // The handlers set here capture this, while the connections below are bound to the frame and
    // the list. This object must therefore live as long as those can still call it.
    frame.Tree()->Model()->SetRenameHandler(
        [this](std::uint32_t slot, const QString& text) { return RenameVolume(slot, text); });
    if (auto* list = qobject_cast<views::CListViewE*>(frame.List())) {
        // Posted: the drag runs a loop of its own, which must not start inside the mouse's handling.
        QObject::connect(list, &views::CListViewE::DragOutStarted, &frame,
                         [this] { QTimer::singleShot(0, &frame, [this] { DragOut(); }); });
        QObject::connect(list, &views::CListViewE::FileDroppedOnEntry, &frame,
                         [this](std::uint32_t slot, const QString& path) { ReplaceFile(slot, path); });
    }
}

// Destroying dragFolders also deletes the temporary folders from disk, so drops must have finished
// copying by then.
CEditCommandsE::~CEditCommandsE() = default;

bool CEditCommandsE::ListActive() const
{
    return frame.ActiveView() == frame.List();
}

std::uint32_t CEditCommandsE::TreeTarget() const
{
    return frame.Tree()->CommandTarget();
}

// The result tells whether the id is one of these commands, and state.enabled whether it may run
// now. A greyed command still returns true.
bool CEditCommandsE::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    if (frame.JobRunning()) {
        // A worker may be changing the tree: the commands wait, greyed, without looking at it.
        if (id != 57641 && id != 32839 && id != 57643 && id != 32880 && id != kRename)
            return false;
        state.enabled = false;
        return true;
    }
    const bool open = !document.imagePath.empty();
    const bool writable = open && !document.readOnly;
    // Stays empty while the tree is active, which also keeps Replace greyed there.
    const std::vector<std::uint32_t> selected = ListActive() ? frame.List()->SelectedSlots() : std::vector<std::uint32_t>{};
    switch (id) {
    case 57641: {
        const core::CDiscItem* item = selected.size() == 1 ? document.Tree().GetItem(selected[0]) : nullptr;
        state.enabled = writable && item && !item->IsDirectory();
        return true;
    }
    case 32839:
    case 57643: state.enabled = writable && (!ListActive() || !selected.empty()); return true;
    // Extraction leaves the image as it is, so a read-only one will do.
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

// A non-zero NoConfirm counts as a yes without asking. Otherwise an answer other than Ok, such as
// closing the box, is a no.
bool CEditCommandsE::Confirmed(std::uint32_t question) const
{
    if (documentWindow.Settings().NoConfirm != 0)
        return true;
    return components::ShowMessageBox(&frame, components::Text(question), host::Buttons::OkCancel,
                                      host::Icon::Question) == host::Answer::Ok;
}

// Without refresh only the title follows the modified state, which saves rebuilding views that do
// not show what changed.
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
                // The whole subtree is read in before the directory is marked, which may take a
                // while, hence the wait cursor.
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
    // The target may be a node that was right-clicked while another is selected. With target 7 and
    // current directory 3 the list shows nothing of the change, and only the title is updated.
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
    if (selected.size() == 1)
        ReplaceFile(selected[0], {});
}

void CEditCommandsE::ReplaceFile(std::uint32_t file, const QString& preselected)
{
    const core::CDiscItem* item = document.Tree().GetItem(file);
    // These tests repeat those of OnUpdateCommand because a file dropped onto an entry comes here
    // directly, without passing through OnCommand.
    if (frame.JobRunning() || document.imagePath.empty() || document.readOnly || !item || item->IsDirectory())
        return;
    const QString name = components::FromSystem(std::string(item->Name()));
    const CReplaceChoice choice =
        ReplaceChooser()(&frame, ReplaceFilters(name), static_cast<long>(item->size), preselected);
    if (choice.path.isEmpty())
        return;
    // The path is made absolute so that it does not depend on the working directory later. A
    // negative size becomes 0 first, since the cast would turn -1 into 4294967295.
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
        // The disc's node is not extracted: 0 tells ExtractOnWorker to use items, which is empty
        // here.
        if (directory == 0)
            return;
    }
    QString folder = Choosers().folder(&frame, components::Text(kExtractFolder));
    if (folder.isEmpty())
        return;
    // Leaves exactly one slash at the end of the target: "/home/u//" is cut to "/home/u" and
    // becomes "/home/u/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const std::string target = components::ToSystem(folder + QLatin1Char('/'));
    // Stays -1, a failure, unless the worker sets it. The worker writes to locals of this method
    // by reference, so the job must be over when RunJob returns.
    int count = -1;
    (void)frame.RunJob(
        [this, &items, directory, &target, &count](core::CJobGate& gate, CJobProgress& progress) {
            // A directory's content goes straight into the chosen folder.
            count = ExtractOnWorker(document, items, directory, target, gate, progress);
            // Kept because the progress ends with the job, while ShowCancelled needs the name
            // afterwards.
            lastExtracted = progress.LastFile();
            return count >= 0;
        },
        true);
    // Tested before the count, so that a cancelled extraction gets its own text whatever count it
    // returned.
    if (document.ExtractCancelled()) {
        ShowCancelled();
        return;
    }
    if (count < 0)
        return;
    ShowFinalText(components::Text(kExtractedCount).replace(QStringLiteral("%d"), QString::number(count)));
}

void CEditCommandsE::ShowFinalText(const QString& text)
{
    // Through the host: the names of the files the worker wrote, still on their way to the status
    // bar, are older than this and do not replace it.
    documentWindow.Host().ShowText(text);
    frame.SetKeepStatusMessage(true);
}

void CEditCommandsE::ShowCancelled()
{
    // The file being written when the extraction stopped was removed unless it was already whole.
    const std::string& last = lastExtracted;
    std::error_code ignored;
    QString text;
    // A last file that still exists was complete, so the text names none. With the error code
    // exists does not throw, and a failed lookup counts as a missing file.
    if (!last.empty() && !std::filesystem::exists(platform::NativePath(last), ignored))
        text = components::Text(kCancelledRemoved, std::array{platform::FromSystem(last)});
    else
        text = components::Text(kCancelled);
    ShowFinalText(text);
}

QMimeData* CEditCommandsE::DragOutData()
{
    const std::vector<std::uint32_t> items = frame.List()->SelectedSlots();
    if (items.empty() || document.imagePath.empty() || frame.JobRunning())
        return nullptr;
    // QTemporaryDir replaces the X's with random characters, so each drag gets a folder of its
    // own.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zintrax-drag-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const std::string target = components::ToSystem(folder->path() + QLatin1Char('/'));
    int count = -1;
    // The same extraction as the command's, behind its dialog when it takes a while.
    (void)frame.RunJob(
        [this, &items, &target, &count](core::CJobGate& gate, CJobProgress& progress) {
            count = ExtractOnWorker(document, items, 0, target, gate, progress);
            return count >= 0;
        },
        true);
    // Returning here destroys folder, and the partly written files go with it.
    if (count < 0)
        return nullptr;
    // The folder holds exactly what was extracted, under the names given (namesakes numbered).
    QList<QUrl> urls;
    const QDir dir(folder->path());
    // Only the top level is listed, since the URL of a directory stands for its whole content.
    // Hidden entries must be asked for, as QDir leaves them out otherwise.
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        urls << QUrl::fromLocalFile(dir.filePath(entry));
    // Moved into the member before returning: the local pointer would delete the folder while the
    // URLs still refer to it.
    dragFolders.push_back(std::move(folder));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void CEditCommandsE::DragOut()
{
    QMimeData* data = DragOutData();
    if (!data)
        return;
    auto* drag = new QDrag(frame.List()->CurrentView());
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // Only copying is offered, so that the file manager does not treat the drop as a move. The
    // call returns when the drag is over.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void CEditCommandsE::StartRename()
{
    // Opens the editor on the disc's node, slot 0. The typed text comes back to RenameVolume
    // through the handler set in the constructor.
    frame.Tree()->edit(frame.Tree()->Model()->IndexOf(0));
}

bool CEditCommandsE::RenameVolume(std::uint32_t slot, const QString& text)
{
    // Other nodes never start editing; an empty text is an edit cancelled.
    if (slot != 0 || text.isEmpty() || document.imagePath.empty() || document.readOnly)
        return false;
    // The document may refuse the label, and then it is not marked as modified.
    if (!document.RenameVolume(components::ToSystem(text)))
        return false;
    Changed(false);
    return true;
}

}  // namespace app
