/*
 * Lets the user pick one icon out of a file. The constructor builds and connects the controls and
 * settles the starting source; after that a typed path and a browsed one both go through ShowFile,
 * which refills the grid. The path and the grid change together there, so File() and Selected()
 * describe the same source. A row number in the grid is the icon's index, and the dialog can be
 * accepted only while a row is selected.
 */
#include "vdrive/ui/IconChooserDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/FileChooser.h"
#include "components/QtText.h"
#include "platform/FileBytes.h"
#include "res/ui/Images.h"
#include "vdrive/ui/FileFilters.h"
#include "vdrive/ui/IconPictures.h"

namespace vdrive::ui {

namespace {

constexpr std::uint32_t kNoResources = 175;  // "无法读取图标资源！"
constexpr std::uint32_t kFileError = 176;    // "文件操作出现错误！"
constexpr std::uint32_t kNoIcons = 61998;    // "这个文件中没有图标。"
constexpr std::uint32_t kFilter = 61999;     // "图标文件 (*.ICO;*.EXE;*.DLL)|…"
constexpr int kBrowseIcon = 165;
constexpr int kCell = 56;

}  // namespace

CIconChooserDlg::CIconChooserDlg(host::IHost& hostRef, const std::string& startFile, int index,
                                 const std::string& fallback, QWidget* owner)
    : CDialogBase(kDialog, owner), host(hostRef)
{
    fileEdit = Numbered(new QLineEdit(this), kFile);
    browseButton = Numbered(new QToolButton(this), kBrowse);
    browseButton->setIcon(res::ui::Icon(kBrowseIcon));
    grid = Numbered(new QListWidget(this), kIcons);
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setIconSize(QSize(32, 32));
    grid->setGridSize(QSize(kCell, kCell));
    grid->setUniformItemSizes(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells have no text: the chosen one is marked as a whole, not under its missing text.
    grid->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: palette(highlight); }"));
    // Room for six columns and three rows: 56 * 6 + 24 = 360 wide and 56 * 3 + 8 = 176 high.
    grid->setMinimumSize(kCell * 6 + 24, kCell * 3 + 8);
    okButton = Numbered(new QPushButton(components::Caption(kDialog, kOk), this), kOk);
    cancelButton = Numbered(new QPushButton(components::Caption(kDialog, kCancel), this), kCancel);
    okButton->setDefault(true);

    auto* fileLabel = new QLabel(components::Caption(kDialog, kFile), this);
    fileLabel->setBuddy(fileEdit);
    auto* iconsLabel = new QLabel(components::Caption(kDialog, kIcons), this);
    iconsLabel->setBuddy(grid);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addLayout(fileRow);
    layout->addWidget(iconsLabel);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(browseButton, &QToolButton::clicked, this, &CIconChooserDlg::Browse);
    // The signal comes on Return and also when the field loses focus. Without the comparison,
    // merely leaving the field would reload the file, lose the selection and repeat any error
    // message.
    connect(fileEdit, &QLineEdit::editingFinished, this, [this] {
        const std::string typed = components::ToSystem(fileEdit->text());
        if (typed != file)
            (void)ShowFile(typed);
    });
    connect(grid, &QListWidget::itemSelectionChanged, this, &CIconChooserDlg::UpdateOk);
    connect(grid, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(okButton, &QPushButton::clicked, this, &CIconChooserDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CIconChooserDlg::reject);

    // The document's icon when its source still offers it there, else the program's icon file.
    std::vector<std::uint8_t> bytes;
    platform::CFileError ignored;
    std::vector<std::vector<CIconImage>> icons;
    // The source is read here first, without messages, so a document whose icon file is gone
    // starts on the fallback instead of with an error; ShowFile then reads it again to fill the
    // grid. The index must exist too: index 3 in a file of three icons fails 3 < 3 and leads to
    // the fallback, as does a negative one.
    const bool documentIcon = !startFile.empty() && ReadWholeFile(startFile, bytes, ignored) && IconsOf(bytes, icons) &&
                              index >= 0 && static_cast<std::size_t>(index) < icons.size();
    if (documentIcon) {
        (void)ShowFile(startFile);
        Select(index);
    } else {
        // With neither a fallback nor an installed icon file the grid stays empty, OK stays
        // disabled and no message is shown.
        const std::string source = fallback.empty() ? DefaultIconSource() : fallback;
        if (!source.empty() && ShowFile(source))
            Select(0);
    }
    UpdateOk();
}

bool CIconChooserDlg::ShowFile(const std::string& path)
{
    // Kept even when the load fails below, so that leaving the field with the same bad path does
    // not tell the error again.
    file = path;
    {
        const QSignalBlocker quiet(fileEdit);
        fileEdit->setText(components::FromSystem(path));
    }
    // Emptied before the read: after a failure no icon of the previous file can be accepted under
    // the new path.
    grid->clear();
    std::vector<std::uint8_t> bytes;
    platform::CFileError error;
    if (!ReadWholeFile(path, bytes, error)) {
        host.ShowMessage(kFileError, host::Buttons::Ok, host::Icon::Error);
        UpdateOk();
        return false;
    }
    std::vector<std::vector<CIconImage>> icons;
    if (!IconsOf(bytes, icons)) {
        // Only a program or an icon file can fail here. A file of any other kind succeeds with no
        // icons and gets the kNoIcons message further down.
        host.ShowMessage(KindOf(bytes) == IconSourceKind::Program ? kNoResources : kFileError, host::Buttons::Ok,
                         host::Icon::Error);
        UpdateOk();
        return false;
    }
    // Every icon gets a row, even one without a readable picture; skipping it would shift the
    // index of those after it. The tooltip shows that index, counted from 0.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        auto* item = new QListWidgetItem(IconOf(icons[i]), QString(), grid);
        item->setToolTip(QString::number(i));
        item->setSizeHint(QSize(kCell, kCell));
    }
    if (icons.empty())
        host.ShowMessage(kNoIcons, host::Buttons::Ok, host::Icon::Information);
    UpdateOk();
    return !icons.empty();
}

int CIconChooserDlg::Selected() const
{
    // Asks for the selection, not the current row, because a list can have a current row that is
    // not selected.
    const auto rows = grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void CIconChooserDlg::Select(int index)
{
    // An index out of range leaves the selection as it was.
    if (index < 0 || index >= grid->count())
        return;
    grid->setCurrentRow(index);
    grid->scrollToItem(grid->item(index));
}

int CIconChooserDlg::IconCount() const
{
    return grid->count();
}

void CIconChooserDlg::accept()
{
    // A double click and the OK button both arrive here; without a selected icon the dialog stays
    // open.
    if (Selected() >= 0)
        CDialogBase::accept();
}

void CIconChooserDlg::Browse()
{
    components::CFileRequest request;
    request.filter = QtFilters(components::Text(kFilter));
    request.initialName = components::FromSystem(file);
    request.asker = kBrowse;
    const QString chosen = components::ChooseFile(this, request);
    // A cancelled file dialog answers an empty path and changes nothing. A file that offers icons
    // starts with its first one selected.
    if (!chosen.isEmpty() && ShowFile(components::ToSystem(chosen)))
        Select(0);
}

void CIconChooserDlg::UpdateOk()
{
    // Runs on selection changes and also at each exit of ShowFile, so the button matches the grid
    // after a failed load too.
    okButton->setEnabled(Selected() >= 0);
}

}  // namespace vdrive::ui
