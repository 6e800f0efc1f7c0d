#include "app/DocumentEWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include <algorithm>
#include <unordered_map>

#include "app/DocumentXWindow.h"
#include "app/FrameE.h"
#include "app/QtHost.h"
#include "app/options/OptionsDialog.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/DialogBase.h"
#include "components/QtText.h"
#include "components/ToolBarEx.h"
#include "image/Iso9660.h"
#include "image/Zintra.h"

namespace app {

namespace {

constexpr std::uint32_t kOpenTitle = 61297;       // "选择虚拟光盘文件"
constexpr std::uint32_t kReadOnlyBox = 61975;     // "以只读方式打开(&R)"
constexpr std::uint32_t kSavingTitle = 62172;     // "保存修改"
constexpr std::uint32_t kSavingLine = 62173;      // "正在把修改写入“%1”…"
constexpr std::uint32_t kSavedText = 61334;       // "文件已经保存！"
constexpr std::uint32_t kNotAllSavedText = 61972; // "有些修改未能写入虚拟光盘，它们仍然等待保存。"
constexpr std::uint32_t kSaveCancelledText = 62174; // "已取消保存。尚未写入的修改仍然等待保存。"

// Qt's own dialog rather than the desktop's: only it takes the read-only box below its controls.
QString ChooseImage(QWidget* owner, const QStringList& filters, const QString& selected, bool& readOnly)
{
    QFileDialog dialog(owner, components::Text(kOpenTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    auto* box = new QCheckBox(components::Text(kReadOnlyBox), &dialog);
    box->setObjectName(QStringLiteral("readOnly"));
    box->setChecked(readOnly);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    readOnly = box->isChecked();
    return dialog.selectedFiles().value(0);
}

}  // namespace

CImageChoosers& ImageChoosers()
{
    static CImageChoosers choosers{ChooseImage};
    return choosers;
}

CDocumentEWindow::CDocumentEWindow(explore::CDocumentE& doc, CQtHost& qtHost) : document(doc), host(qtHost) {}

bool CDocumentEWindow::OnCommand(std::uint32_t id)
{
    switch (id) {
    case 57601: PromptOpen(); return true;
    case 57603: (void)PromptSave(); return true;
    case 57604: return true;  // the explorer writes into the image it opened, nowhere else
    case 57602: CloseImage(); return true;
    case 32892: ToggleReadOnly(); return true;
    case 32788: EditOptions(); return true;
    default: return false;
    }
}

bool CDocumentEWindow::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    if (frame && frame->JobRunning()) {
        // A worker is saving or extracting: the document's commands wait, greyed.
        if (id != 57603 && id != 57602 && id != 57604 && id != 32892 && id != 57601 && id != 32788)
            return false;
        state.enabled = false;
        return true;
    }
    switch (id) {
    case 57603: state.enabled = document.IsModified() && !document.imagePath.empty(); return true;
    case 57602: state.enabled = !document.imagePath.empty(); return true;
    case 57604: state.enabled = false; return true;
    case 32892: {
        const image::CZintra* engine = document.Engine();
        state.checked = document.readOnly;
        // A raw image stays read-only; a pending change must be saved or closed before the mode changes.
        state.enabled = engine && engine->GetTypeCode() <= image::TypeCode::Iso && !document.IsModified();
        return true;
    }
    case 57601:
    case 32788: return true;
    default: return false;
    }
}

void CDocumentEWindow::Shown()
{
    if (!frame)
        return;
    frame->UpdateAllViews();
    frame->UpdateTitle();
}

bool CDocumentEWindow::SaveModified()
{
    return SaveModifiedDocument(host, document, [this] { return PromptSave(); });
}

bool CDocumentEWindow::OpenPath(const std::string& path, bool readOnly)
{
    const bool opened = document.LoadFromPath(path, readOnly);
    if (frame) {
        // The tree starts again from a collapsed root showing the new label.
        frame->Tree()->ShowNewTree();
        Shown();
    }
    if (opened && addRecent)
        addRecent(document.imagePath);
    return opened;
}

QStringList CDocumentEWindow::OpenFilters() const
{
    QStringList filters;
    for (const image::CImageType& row : document.types.Rows())
        filters << QtFilter(components::FromSystem(row.description),
                            QStringLiteral("*.") + components::FromSystem(row.extension));
    return filters;
}

QString CDocumentEWindow::LastTypeFilter() const
{
    const auto& rows = document.types.Rows();
    const QStringList filters = OpenFilters();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].extension == document.lastImageType)
            return filters.value(static_cast<qsizetype>(i));
    return {};
}

void CDocumentEWindow::PromptOpen()
{
    if (!SaveModified())
        return;
    bool readOnly = true;
    const QString chosen = ImageChoosers().openImage(frame, OpenFilters(), LastTypeFilter(), readOnly);
    if (chosen.isEmpty())
        return;
    const std::string path = components::ToSystem(chosen);
    (void)OpenPath(path, readOnly);
    // The type is remembered also when the open failed: the dialog offers it first next time.
    if (const image::CImageType* row = document.types.FindByFileName(path))
        document.lastImageType = row->extension;
}

bool CDocumentEWindow::PromptSave()
{
    if (document.imagePath.empty())
        return false;
    bool saved = false;
    const auto save = [this, &saved](core::CJobGate& gate, CJobProgress& progress) {
        // The bar counts the bytes of the changed files; the line names the image they go into.
        const core::CDiscTreeE& tree = document.Tree();
        std::unordered_map<std::uint32_t, std::uint64_t> bytesOf;
        std::uint64_t total = 0, done = 0;
        for (std::uint32_t i = 1; i < tree.Capacity(); ++i)
            if (tree.Fields(i).changeState != core::kUnchanged)
                total += bytesOf[i] = std::max<std::uint64_t>(tree.GetItem(i)->size, 1);
        progress.SetTotal(total);
        progress.FileWritten(document.imagePath, 0);
        document.saveGate = &gate;
        document.saveProgress = [&](std::uint32_t file) {
            done += bytesOf[file];
            progress.FileWritten(document.imagePath, done);
        };
        saved = document.SaveToPath(document.imagePath);
        document.saveGate = nullptr;
        document.saveProgress = {};
        return saved;
    };
    if (frame) {
        const CExtractProgressDlg::COutcome outcome =
            frame->RunJob(save, true, components::Text(kSavingTitle), kSavingLine);
        // Said again from this thread: the worker's own word may still be on its way, behind the
        // names of the files it wrote.
        host.ShowText(components::Text(saved ? kSavedText : outcome.cancelled ? kSaveCancelledText : kNotAllSavedText));
    } else {
        core::CJobGate gate;
        CJobProgress progress;
        (void)save(gate, progress);
    }
    // The saved (or not all saved) message stays in the status bar over the refreshed views.
    if (frame) {
        frame->SetKeepStatusMessage(true);
        frame->RefreshKeepingStatus();
        frame->UpdateTitle();
    }
    if (saved && addRecent)
        addRecent(document.imagePath);
    return saved;
}

void CDocumentEWindow::CloseImage()
{
    if (!SaveModified())
        return;
    document.Close();
    if (frame)
        frame->Tree()->ShowNewTree();
    Shown();
}

void CDocumentEWindow::ToggleReadOnly()
{
    document.readOnly = !document.readOnly;
    Shown();
}

void CDocumentEWindow::EditOptions()
{
    COptionsDialog dialog(settings, frame);
    if (frame) {
        QObject::connect(&dialog, &COptionsDialog::FlatToolBarChanged, frame,
                         [this](bool flat) { frame->ToolBar()->SetFlat(flat); });
        QObject::connect(&dialog, &COptionsDialog::DateFormatChanged, frame, [this] { frame->List()->Refresh(); });
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    components::DialogEnvironment().noTips = settings.NoTips != 0;
    // After Cancel the dialog has put the date format back: the list shows it again either way.
    if (frame && (accepted ? dialog.DateFormatClicked() : true))
        frame->List()->Refresh();
}

}  // namespace app
