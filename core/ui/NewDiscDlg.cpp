/*
 * Edits a project's target file name, volume label and image type, in three forms sharing one set
 * of widgets. The constructor fills the fields from the document and then installs event filters,
 * through which leaving the name field or closing the type list brings the name's extension in
 * line with the selected type. OK applies that rule once more before storing anything. The type is
 * looked up afresh from the list's text each time, so no separate selection is kept. The document
 * and the type list are held by reference and must outlive the dialog.
 */
#include "core/ui/NewDiscDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "components/QtText.h"
#include "res/ui/Images.h"

namespace core::ui {

namespace {

constexpr std::uint32_t kPropertiesCaption = 61218;   // "光盘属性"
constexpr std::uint32_t kBuildPromptCaption = 61223;  // "输入虚拟光盘文件名称"
constexpr std::uint32_t kShowAtStartTip = 61240;      // "每次启动ZintraX时都显示本窗口"
constexpr std::uint32_t kLabelTip = 61241;            // "输入光盘卷标。可选"
constexpr std::uint32_t kFileNameTip = 61242;         // "输入虚拟光盘文件名称"
constexpr std::uint32_t kBrowseTip = 61243;           // "弹出文件浏览窗口"
constexpr std::uint32_t kTypeTip = 61284;             // "选择虚拟光驱类型"
constexpr int kBrowseIcon = 165;

// The file dialog's filter of one type: its description already names the pattern as
// "(*.FCD)"; a description without it gets one.
QString FilterOf(const image::CImageType& row)
{
    const QString description = components::FromSystem(row.description);
    const QString pattern = QStringLiteral("*.") + components::FromSystem(row.extension);
    // For the extension FCD, a description ending in "(*.fcd)" is used as it is, because case is
    // ignored; one without the pattern gets " (*.FCD)" appended.
    if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'), Qt::CaseInsensitive))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

}  // namespace

CNewDiscDlg::CNewDiscDlg(core::CDocumentX& docRef, const image::CImageTypeList& typesRef, Form formValue,
                         QWidget* owner)
    : CDialogBase(kDialog, owner), doc(docRef), types(typesRef), form(formValue)
{
    fileName = Numbered(new QLineEdit(this), kFileName);
    fileName->setMinimumWidth(FromDialogUnits(150, 0).width());
    auto* browse = Numbered(new QToolButton(this), kBrowse);
    const QIcon browseIcon = res::ui::Icon(kBrowseIcon);
    // Without an icon the button would be blank, so it shows dots instead.
    if (browseIcon.isNull())
        browse->setText(QStringLiteral("..."));
    else
        browse->setIcon(browseIcon);
    label = Numbered(new QLineEdit(this), kLabel);
    typeList = Numbered(new components::CIconComboBox(this), kType);
    showAtStart = Numbered(new QCheckBox(components::Caption(kDialog, kShowAtStart), this), kShowAtStart);

    const auto caption = [&](int id, QWidget* buddy) {
        auto* text = new QLabel(components::Caption(kDialog, id), this);
        text->setBuddy(buddy);
        return text;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(caption(kFileName, fileName), 0, 0);
    grid->addWidget(fileName, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(caption(kLabel, label), 1, 0);
    grid->addWidget(label, 1, 1, 1, 2);
    grid->addWidget(caption(kType, typeList), 2, 0);
    grid->addWidget(typeList, 2, 1, 1, 2);
    grid->addWidget(showAtStart, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Numbered(buttons->addButton(components::Caption(kDialog, 1), QDialogButtonBox::AcceptRole), 1);
    Numbered(buttons->addButton(components::Caption(kDialog, 2), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Hidden rows take no room, and nothing shrinks below what its text needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // Runs for every form, so even a new project's list starts on a type taken from the document
    // or its settings.
    FillTypes();
    showAtStart->setChecked(doc.settings.Startup != 0);
    // A new project skips this block and starts with empty fields, even if the document already
    // holds a target or label.
    if (form != Form::NewProject) {
        showAtStart->hide();
        fileName->setText(components::FromSystem(doc.targetImage));
        label->setText(components::FromSystem(doc.volumeLabel));
        setWindowTitle(components::Text(form == Form::Properties ? kPropertiesCaption : kBuildPromptCaption));
    }

    SetTip(showAtStart, kShowAtStartTip);
    SetTip(label, kLabelTip);
    SetTip(fileName, kFileNameTip);
    SetTip(browse, kBrowseTip);
    SetTip(typeList, kTypeTip);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNewDiscDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewDiscDlg::reject);
    connect(browse, &QToolButton::clicked, this, &CNewDiscDlg::Browse);
    fileName->installEventFilter(this);
    // The list's pop-up hides however it closes: a choice, Esc, or a click elsewhere.
    typePopup = typeList->view()->window();
    typePopup->installEventFilter(this);
    fileName->setFocus();
}

CNewDiscDlg::~CNewDiscDlg()
{
    // The children outlive this part of the dialog and may still lose the focus while they go.
    fileName->removeEventFilter(this);
    typePopup->removeEventFilter(this);
}

// Lists the writable types and preselects the one matching the current target. Without a target,
// the last used type is turned into a made-up name, "FCD" becoming "FCD.FCD", so that the same
// extension test serves both cases.
void CNewDiscDlg::FillTypes()
{
    std::string proposed = doc.targetImage;
    if (proposed.empty()) {
        proposed = doc.settings.CDType;
        proposed += '.';
        proposed += doc.settings.CDType;
    }
    int selected = -1;
    for (const image::CImageType& row : types.Rows()) {
        if (!row.Writable())
            continue;
        // The returned position is kept for the selection because skipped types make the list's
        // positions differ from those in Rows. Only the low 16 bits of the icon value select the
        // picture.
        const int at = typeList->InsertItem(-1, res::ui::Icon(static_cast<int>(row.icon & 0xFFFF)),
                                            components::FromSystem(row.description), QString());
        // The first matching type wins when several share an extension.
        if (selected < 0 && image::CImageTypeList::EndsWithExtension(row, proposed))
            selected = at;
    }
    // With no match the first listed type is selected.
    typeList->setCurrentIndex(selected < 0 ? 0 : selected);
}

// The description is the link between the list and the type table, so it has to survive the
// conversion to the system code page and identify one type. The result can be null, and each
// caller tests for that.
const image::CImageType* CNewDiscDlg::SelectedType() const
{
    return types.FindByDescription(components::ToSystem(typeList->currentText()));
}

void CNewDiscDlg::ApplyExtensionRule()
{
    const image::CImageType* row = SelectedType();
    if (!row)
        return;
    const std::string typed = components::ToSystem(fileName->text());
    std::string name = types.StripImageExtensions(typed);
    // A name that is empty after stripping stays empty, so the field never turns into a bare
    // ".FCD".
    if (!name.empty()) {
        // An extension typed in another case stays as typed: this file system tells "disc.iso"
        // and "disc.ISO" apart, and the user meant the file they named.
        if (image::CImageTypeList::EndsWithExtension(*row, typed))
            name += typed.substr(typed.size() - row->extension.size() - 1);
        else
            name += '.' + row->extension;
    }
    const QString text = components::FromSystem(name);
    // Setting equal text would still move the cursor and clear the field's undo history.
    if (text != fileName->text())
        fileName->setText(text);
}

// The filter only observes: the event goes on to the base class, so the field and the pop-up still
// handle it themselves.
bool CNewDiscDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fileName && event->type() == QEvent::FocusOut) {
        ApplyExtensionRule();
    } else if (watched == typePopup && event->type() == QEvent::Hide) {
        ApplyExtensionRule();
        // Returns the user to the name just adjusted; leaving the field later applies the rule
        // again.
        fileName->setFocus();
    }
    return CDialogBase::eventFilter(watched, event);
}

void CNewDiscDlg::Browse()
{
    const image::CImageType* row = SelectedType();
    components::CFileRequest request;
    request.mode = components::CFileRequest::Mode::Save;
    // If no type is found, the file dialog opens without a filter or a default suffix.
    if (row) {
        request.filter = FilterOf(*row);
        request.defaultSuffix = components::FromSystem(row->extension);
    }
    request.initialName = fileName->text();
    const QString chosen = components::ChooseFile(this, request);
    // An empty answer means nothing was chosen, and the typed name stays. A chosen name is taken
    // as it is; its extension is adjusted when the field loses the focus or OK is pressed.
    if (!chosen.isEmpty())
        fileName->setText(chosen);
}

void CNewDiscDlg::accept()
{
    // Pressing Enter in the name field triggers OK without a focus change, so the rule must run
    // here before the name is read.
    ApplyExtensionRule();
    doc.targetImage = components::ToSystem(fileName->text());
    doc.volumeLabel = components::ToSystem(label->text());
    // In the forms that hide the box it still holds the state set by the constructor, so Startup
    // keeps its meaning there.
    doc.settings.Startup = showAtStart->isChecked() ? 1 : 0;
    // Remembers the type for the next project without a target, where FillTypes preselects it. If
    // no type is found, the earlier one stays.
    if (const image::CImageType* row = SelectedType())
        doc.settings.CDType = row->extension;
    CDialogBase::accept();
}

}  // namespace core::ui
