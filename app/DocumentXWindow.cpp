/*
 * Turns the project window's commands into dialogs, questions and calls on the document, then
 * brings undo, title and panes into line with the result. Edits from the Add commands end in
 * Changed, while opening and starting anew clear the undo history. Whatever would replace the
 * document first goes through SaveModified and stops when that returns false. The frame may be
 * null throughout, in which case the work is done without refreshing a window.
 */
#include "app/DocumentXWindow.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/FrameX.h"
#include "app/QtHost.h"
#include "app/options/OptionsDialog.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/DialogBase.h"
#include "components/QtText.h"
#include "components/ToolBarEx.h"
#include "core/AddContent.h"
#include "core/ui/NewDiscDlg.h"
#include "core/ui/NewFolderDlg.h"
#include "image/BuildJob.h"
#include "image/ui/BuildProgressDlg.h"

namespace app {

namespace {

constexpr std::uint32_t kReplaceImageQuestion = 62000;  // "“%1”已存在。是否替换？"

}  // namespace

// Rebuilds a platform filter in Qt's form: "Projects (*.XCD)" with "*.XCD" becomes "Projects
// (*.XCD *.xcd)". The lower-case pattern is added because file names may be case-sensitive; a
// pattern already in lower case stays single.
QString QtFilter(QString name, QString pattern)
{
    // Taken as a glob, "*.*" would leave out names without a dot.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    else if (pattern.toLower() != pattern)
        pattern += QLatin1Char(' ') + pattern.toLower();
    // Only the last bracket is cut off, so earlier brackets in the name survive.
    if (const auto open = name.lastIndexOf(QLatin1Char('(')); open >= 0)
        name = name.left(open).trimmed();
    return name + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

namespace {

// The project filter: string 61327 is written for the platform's dialog, "name|pattern|...||".
QString ProjectFilter()
{
    // Skipping empty parts removes the closing bars: "A|*.a|B|*.b||" gives four parts and so two
    // filters. A name left without a pattern is ignored by the loop.
    const QStringList parts = components::Text(61327).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QtFilter(parts[i], parts[i + 1]);
    return filters.join(QStringLiteral(";;"));
}

// Every file: string 61235 is the platform dialog's "name NUL pattern NUL NUL".
QString AllFilesFilter()
{
    // Only the text before the first percent sign is used, as the name; the pattern is supplied
    // here.
    return QtFilter(components::Text(61235).section(QLatin1Char('%'), 0, 0), QStringLiteral("*.*"));
}

}  // namespace

// One set for the whole process, handed out by reference, so a replaced chooser stays replaced. An
// empty result means the user cancelled. The functions below stand in the order of the struct's
// members.
CChoosers& Choosers()
{
    static CChoosers choosers{
        [](QWidget* owner) {
            return QFileDialog::getOpenFileName(owner, components::PromptOf(57601), {}, ProjectFilter());
        },
        [](QWidget* owner, const QString& initial) {
            QFileDialog dialog(owner, components::PromptOf(57604), initial, ProjectFilter());
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without an extension gets this one: "disc" becomes "disc.XCD".
            dialog.setDefaultSuffix(QStringLiteral("XCD"));
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        },
        [](QWidget* owner, const QString& title) {
            return QFileDialog::getExistingDirectory(owner, title);
        },
        [](QWidget* owner, const QString& title) {
            return QFileDialog::getOpenFileNames(owner, title, {}, AllFilesFilter());
        },
    };
    return choosers;
}

CDocumentXWindow::CDocumentXWindow(core::CDocumentX& doc, CQtHost& qtHost) : document(doc), host(qtHost), undo(doc) {}

bool CDocumentXWindow::OnCommand(std::uint32_t id)
{
    // Undo is offered each command first, here and in OnUpdateCommand. False for an unknown number
    // tells the caller that the command was not handled.
    if (undo.OnCommand(id))
        return true;
    switch (id) {
    case 57600: NewProject(); return true;
    case 57601: PromptOpen(); return true;
    case 57603: (void)PromptSave(); return true;
    case 57604: PromptSaveAs(); return true;
    case 32780: Build(); return true;
    case 32776: AddDirectoryContents(); return true;
    case 32775: AddDirectory(); return true;
    case 32774: AddFiles(); return true;
    case 32836: AddEmptyFile(); return true;
    case 32788: EditOptions(); return true;
    default: return false;
    }
}

bool CDocumentXWindow::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    if (undo.OnUpdateCommand(id, state))
        return true;
    switch (id) {
    // Only Save depends on the document; the other commands accept the state as the caller passed
    // it.
    case 57603: state.enabled = document.IsModified(); return true;
    case 57600:
    case 57601:
    case 57604:
    case 32780:
    case 32776:
    case 32775:
    case 32774:
    case 32836:
    case 32788: return true;
    default: return false;
    }
}

// Call once after each successful edit of the tree; a second call would record a second undo step
// for the same edit.
void CDocumentXWindow::Changed()
{
    document.SetModified(true);
    undo.Record();
    if (frame)
        frame->UpdateAllViews();
}

// True means the caller may go on and discard the document: it was unmodified, was saved, or the
// user chose No. Yes passes on the result of save, so a failed or cancelled save also holds the
// caller back.
bool SaveModifiedDocument(CQtHost& host, const core::CDocumentA& document, const std::function<bool()>& save)
{
    if (!document.IsModified())
        return true;
    switch (host.Ask(components::Text(61330), host::Buttons::YesNoCancel, host::Icon::Question, host::Answer::Yes)) {
    case host::Answer::Yes: return save();
    case host::Answer::No: return true;
    default: return false;
    }
}

bool CDocumentXWindow::SaveModified()
{
    return SaveModifiedDocument(host, document, [this] { return PromptSave(); });
}

// Replaces the document without asking, so callers must settle unsaved changes first, as
// PromptOpen does.
bool CDocumentXWindow::OpenPath(const std::string& path)
{
    const bool loaded = document.LoadFromPath(path, false);
    undo.Clear();  // loaded or not, the tree is another one
    if (frame) {
        frame->UpdateAllViews();
        frame->SetStatusLayout(kPanelLayout);
        frame->UpdateTitle();
    }
    if (loaded && addRecent)
        addRecent(document.Path());
    return loaded;
}

void CDocumentXWindow::PromptOpen()
{
    if (!SaveModified())
        return;
    const QString chosen = Choosers().openProject(frame);
    if (chosen.isEmpty())
        return;
    (void)OpenPath(components::ToSystem(chosen));
}

bool CDocumentXWindow::SaveTo(const std::string& path)
{
    const bool saved = document.SaveToPath(path);
    // The undo history learns of the save only when it succeeded, so a failed one does not move
    // its saved point.
    if (saved)
        undo.Saved();
    if (frame)
        frame->UpdateTitle();
    if (saved && addRecent)
        addRecent(document.Path());
    return saved;
}

// A project without a path asks for one. Cancelling there returns false, which travels through
// SaveModified and stops the open or new command that asked.
bool CDocumentXWindow::PromptSave()
{
    if (!document.Path().empty())
        return SaveTo(document.Path());
    const QString chosen = Choosers().saveProject(frame, {});
    return !chosen.isEmpty() && SaveTo(components::ToSystem(chosen));
}

void CDocumentXWindow::PromptSaveAs()
{
    const QString chosen = Choosers().saveProject(frame, components::FromSystem(document.Path()));
    if (!chosen.isEmpty())
        (void)SaveTo(components::ToSystem(chosen));
}

void CDocumentXWindow::NewProject()
{
    if (!SaveModified())
        return;
    core::ui::CNewDiscDlg dialog(document, types, core::ui::CNewDiscDlg::Form::NewProject, frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    document.New();
    undo.Clear();
    if (frame) {
        // Item 0 is the root; a selection kept from the old tree could name a directory that is
        // gone.
        frame->Tree()->SelectDirectory(0);
        frame->UpdateAllViews();
        frame->UpdateTitle();
    }
}

bool CDocumentXWindow::DiscProperties()
{
    core::ui::CNewDiscDlg dialog(document, types, core::ui::CNewDiscDlg::Form::Properties, frame);
    // Copies taken before the dialog writes to the document, so that pressing OK without changing
    // either value leaves no empty undo step.
    const std::string label = document.volumeLabel, target = document.targetImage;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (document.volumeLabel != label || document.targetImage != target)
        undo.Record();
    if (frame)
        frame->Tree()->Refresh();
    return true;
}

// Each question can end the build before anything is written, and the engine is created only after
// the last of them. The tree is lent to the job rather than copied, so the document must stay in
// place until the build dialog returns.
void CDocumentXWindow::Build()
{
    const core::CDiscItem* root = document.Tree().GetItem(0);
    // Index 0 belongs to the root, which is nobody's child, so as firstChild it means that the
    // disc is empty.
    if (!root || root->firstChild == 0) {
        host.Ask(components::Text(61222), host::Buttons::Ok, host::Icon::None);
        return;
    }
    if (document.targetImage.empty()) {
        core::ui::CNewDiscDlg dialog(document, types, core::ui::CNewDiscDlg::Form::BuildPrompt, frame);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!document.targetImage.empty())
            undo.Record();  // the name typed is the project's target from now on
        if (frame)
            frame->Tree()->Refresh();
    }
    // Checked again because the prompt can be accepted with the name still empty.
    if (document.targetImage.empty()) {
        host.Ask(components::Text(61224), host::Buttons::Ok, host::Icon::Error);
        return;
    }
    const QString imagePath = components::FromSystem(document.targetImage);
    // NoConfirm drops only this general confirmation; the question about replacing an existing
    // image is asked regardless.
    if (document.settings.NoConfirm == 0) {
        const QString text = components::Text(61225) + QStringLiteral("\n\"") + imagePath + QStringLiteral("\"!");
        if (host.Ask(text, host::Buttons::OkCancel, host::Icon::Information) != host::Answer::Ok)
            return;
    }
    // Building truncates the target: an image that is there already goes only when the user says so.
    if (QFileInfo::exists(imagePath)) {
        const std::string args[] = {document.targetImage};
        if (host.ShowMessage(kReplaceImageQuestion, args, host::Buttons::YesNo, host::Icon::Question, host::Answer::No) !=
            host::Answer::Yes)
            return;
    }
    image::CBuildJob job;
    // The engine is picked from the target's name; none is returned for a name that no type can
    // handle, and the build ends with a message.
    job.engine = types.CreateEngine(document.targetImage, host);
    if (!job.engine) {
        const std::string args[] = {document.targetImage};
        host.ShowMessage(61902, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return;
    }
    job.tree = &document.Tree();
    job.label = document.volumeLabel;
    job.imagePath = document.targetImage;
    job.stripHidden = document.settings.KeepNormal != 0;
    // One option writes both trees: readers on every system then show the names as on the disk.
    job.engine->volumeOptions.joliet = job.engine->volumeOptions.rockRidge = document.settings.JolietRR != 0;
    job.engine->verify = document.settings.VerifyBuild != 0;
    // Text reported by the build goes to the host, and the frame is told to keep it so that the
    // refresh below does not replace it.
    const bool succeeded = image::ui::RunBuildDialog(job, frame, [this](const QString& text) {
        host.ShowText(text);
        if (frame)
            frame->SetKeepStatusMessage(true);
    });
    if (succeeded && document.settings.SendFCD != 0)
        (void)job.engine->AddToEmulatorList();
    // The build read unread directories from the disk into the tree; the panes count them, under
    // the build's status message.
    if (frame) {
        frame->Tree()->Refresh();
        frame->UpdateCounts();
    }
}

void CDocumentXWindow::AddDirectory()
{
    QString chosen = Choosers().folder(frame, components::Text(61219));
    // The root of the file system is a drive root here: it cannot be added as one directory.
    if (chosen.isEmpty() || chosen == QLatin1String("/"))
        return;
    if (core::AddDirectory(document, components::ToSystem(chosen)))
        Changed();
}

void CDocumentXWindow::AddDirectoryContents()
{
    // Unlike AddDirectory, this accepts "/", since only the entries inside the folder are added
    // and the folder itself needs no name.
    const QString chosen = Choosers().folder(frame, components::Text(61220));
    if (chosen.isEmpty())
        return;
    if (core::AddDirectoryContents(document, components::ToSystem(chosen)))
        Changed();
}

void CDocumentXWindow::AddFiles()
{
    const QStringList chosen = Choosers().files(frame, components::Text(61236));
    if (chosen.isEmpty())
        return;
    // The chooser hands back full paths of one folder.
    const QString directory = QFileInfo(chosen.front()).absolutePath();
    std::vector<std::string> names;
    // Paths are cut to bare names because the folder is passed once: "/data/a.txt" and
    // "/data/b.txt" become "/data" with "a.txt" and "b.txt".
    for (const QString& path : chosen)
        names.push_back(components::ToSystem(QFileInfo(path).fileName()));
    if (core::AddFiles(document, components::ToSystem(directory), names))
        Changed();
}

void CDocumentXWindow::AddEmptyDirectory()
{
    core::ui::CNewFolderDlg dialog(core::ui::CNewFolderDlg::Form::Directory, frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Changed runs only when the core call reports success, so a refused name leaves the modified
    // flag and undo history untouched; the other Add commands follow the same rule.
    if (core::AddEmptyDirectory(document, dialog.Name()))
        Changed();
}

void CDocumentXWindow::AddEmptyFile()
{
    core::ui::CNewFolderDlg dialog(core::ui::CNewFolderDlg::Form::File, frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (core::AddEmptyFile(document, dialog.Name(), dialog.Size()))
        Changed();
}

void CDocumentXWindow::AddDropped(const QStringList& paths)
{
    // Dropped paths stay whole, as they need not share one folder.
    std::vector<std::string> systemPaths;
    for (const QString& path : paths)
        systemPaths.push_back(components::ToSystem(path));
    if (core::AddDropped(document, systemPaths))
        Changed();
}

void CDocumentXWindow::EditOptions()
{
    COptionsDialog dialog(document.settings, document.Tree(), frame);
    if (frame) {
        // Connected before the dialog runs, so that the tool bar and list follow the choices while
        // it is still open.
        QObject::connect(&dialog, &COptionsDialog::FlatToolBarChanged, frame,
                         [this](bool flat) { frame->ToolBar()->SetFlat(flat); });
        QObject::connect(&dialog, &COptionsDialog::DateFormatChanged, frame, [this] { frame->List()->Refresh(); });
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    components::DialogEnvironment().noTips = document.settings.NoTips != 0;
    if (!accepted || !frame)
        return;
    // A change of scan options can alter what the tree counts or shows, so all views are renewed;
    // a new date format concerns the list alone.
    if (dialog.ScanOptionsChanged())
        frame->UpdateAllViews();
    else if (dialog.DateFormatClicked())
        frame->List()->Refresh();
}

}  // namespace app
