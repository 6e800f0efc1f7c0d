/*
 * Builds the editor window for assistant documents and keeps it in step with a CAssistantModel,
 * which holds the texts, the path and the modified state. An edit travels from the widget into the
 * model and ends in ShowState, which refreshes the save buttons and the title. A loaded or new
 * document travels the other way through ShowModel, with the flag showing set so that the widgets'
 * change signals are not taken for edits. New, open, save and close hand the model a callback that
 * asks for a save path.
 */
#include "vdrive/ui/AssistantDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "components/AboutDlg.h"
#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "components/QtText.h"
#include "res/ui/Images.h"
#include "vdrive/ui/FileFilters.h"
#include "vdrive/ui/IconChooserDlg.h"
#include "vdrive/ui/IconPictures.h"

namespace vdrive::ui {

namespace {

constexpr std::uint32_t kTypeTip = 61361;      // "选择虚拟光驱的类型"
constexpr std::uint32_t kDriveTip = 61362;     // "指定虚拟光驱的符号"
constexpr std::uint32_t kImageTip = 61363;     // "选择待插入的虚拟光盘"
constexpr std::uint32_t kCommandTip = 183;     // "设定在插入虚拟光盘之后运行的命令（包括参数）"
constexpr std::uint32_t kWorkDirTip = 184;     // "设定命令执行时的工作目录"
constexpr std::uint32_t kIconTip = 185;        // "指定一个图标"
constexpr std::uint32_t kNewTip = 186;         // "新建一个光盘助手文件"
constexpr std::uint32_t kOpenTip = 187;        // "打开一个光盘助手文件"
constexpr std::uint32_t kSaveTip = 188;        // "保存当前的光盘助手文件"
constexpr std::uint32_t kSaveAsTip = 189;      // "另外保存一个光盘助手文件"
constexpr std::uint32_t kAutorunTip = 190;     // "如果虚拟光盘中包含有“Autorun”…"
constexpr std::uint32_t kCloseTip = 191;       // "退出光盘助手编辑程序"
constexpr std::uint32_t kDocumentFilter = 181;  // "光盘助手文件|*.YCD|所有文件 (*.*)|*.*||"
constexpr std::uint32_t kFolderPrompt = 61338;  // "选择目录..."
constexpr std::uint32_t kProgramFilter = 61339;  // "EXE 文件 (*.EXE)|*.EXE|所有文件 (*.*)|*.*||"
constexpr std::uint32_t kUnknownType = 61989;   // "这个光盘助手使用的虚拟光驱类型（%1）本程序不认识；…"
constexpr int kWindowIcon = 131;
constexpr int kBrowseIcon = 165;
constexpr int kFolderIcon = 222;
constexpr int kButtonIconSize = 32;

// One hook serves all dialogs of the process. It is created empty on first use, and while it is
// empty ChooseIcon opens the built-in chooser.
CAssistantDlg::IconHook& IconChooser()
{
    static CAssistantDlg::IconHook hook;
    return hook;
}

QPushButton* Unautomatic(QPushButton* button)
{
    // Enter in a field must not save or open a document behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A program chosen for the command line: it is split by the Windows rules when it runs, so a path
// with blanks is quoted to stay one argument.
QString AsCommand(const QString& path)
{
    // "/opt/my tools/run.exe" gets quotes, "/opt/run.exe" stays as it is.
    return path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('\t')) ? QLatin1Char('"') + path + QLatin1Char('"')
                                                                              : path;
}

}  // namespace

void CAssistantDlg::SetIconHook(IconHook hook)
{
    IconChooser() = std::move(hook);
}

CAssistantDlg::CAssistantDlg(host::IHost& hostRef, platform::CRegistry& registry, const std::string& documentPath,
                             QWidget* owner)
    : CDialogBase(kDialog, owner), host(hostRef), model(hostRef, registry)
{
    const QIcon windowIcon = res::ui::Icon(kWindowIcon);
    // Without a picture the window keeps the icon it would have had anyway.
    if (!windowIcon.isNull())
        setWindowIcon(windowIcon);
    const auto browseButton = [&](int id, int icon) {
        auto* button = Numbered(new QToolButton(this), id);
        button->setIcon(res::ui::Icon(icon));
        return button;
    };
    const auto button = [&](int id) {
        return Numbered(Unautomatic(new QPushButton(components::Caption(kDialog, id), this)), id);
    };
    // The buddy takes the focus when the mnemonic in the label's caption is pressed, so the field
    // must exist before its label is made.
    const auto label = [&](int id, QWidget* buddy) {
        auto* text = new QLabel(components::Caption(kDialog, id), this);
        text->setBuddy(buddy);
        return text;
    };

    // Qt's default tab order is the order of creation, so moving these lines changes how the Tab
    // key walks through the window.
    typeBox = Numbered(new components::CIconComboBox(this), kType);
    imageEdit = Numbered(new QLineEdit(this), kImage);
    imageBrowse = browseButton(kImageBrowse, kBrowseIcon);
    driveBox = Numbered(new QComboBox(this), kDrive);
    driveBox->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list.
    driveBox->setInsertPolicy(QComboBox::NoInsert);
    // The emulators' drives take the letters after the floppies and the first disk; this platform
    // has no drive letters to enumerate, so the list offers all of them.
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        driveBox->addItem(QString(QLatin1Char(letter)) + QLatin1Char(':'));
    // Adding the first item to an empty box makes it current; both the row and the text are
    // cleared so that no drive seems chosen.
    driveBox->setCurrentIndex(-1);
    driveBox->setEditText(QString());
    commandEdit = Numbered(new QLineEdit(this), kCommand);
    commandBrowse = browseButton(kCommandBrowse, kBrowseIcon);
    workDirEdit = Numbered(new QLineEdit(this), kWorkDir);
    workDirBrowse = browseButton(kWorkDirBrowse, kFolderIcon);
    autorunBox = Numbered(new QCheckBox(components::Caption(kDialog, kAutorun), this), kAutorun);
    iconButton = Numbered(Unautomatic(new QPushButton(this)), kIcon);
    iconButton->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    // The 32-pixel picture gets 24 pixels of room in each direction, 56 by 56 in all, and the
    // button keeps its size when the icon is missing.
    iconButton->setFixedSize(kButtonIconSize + 24, kButtonIconSize + 24);
    newButton = button(kNew);
    openButton = button(kOpen);
    saveButton = button(kSave);
    saveAsButton = button(kSaveAs);
    closeButton = button(kClose);
    aboutButton = button(kAbout);
    helpButton = button(kHelp);
    auto* note = new QLabel(components::UnnumberedCaption(kDialog, 0), this);
    note->setObjectName(QString::fromLatin1(kNoteName));
    note->setWordWrap(true);

    auto* fields = new QGridLayout;
    fields->addWidget(label(kType, typeBox), 0, 0);
    fields->addWidget(typeBox, 0, 1, 1, 2);
    fields->addWidget(label(kImage, imageEdit), 1, 0);
    fields->addWidget(imageEdit, 1, 1);
    fields->addWidget(imageBrowse, 1, 2);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(driveBox);
    driveRow->addWidget(note, 1);
    fields->addWidget(label(kDrive, driveBox), 2, 0);
    fields->addLayout(driveRow, 2, 1, 1, 2);
    fields->addWidget(label(kCommand, commandEdit), 3, 0);
    fields->addWidget(commandEdit, 3, 1);
    fields->addWidget(commandBrowse, 3, 2);
    fields->addWidget(label(kWorkDir, workDirEdit), 4, 0);
    fields->addWidget(workDirEdit, 4, 1);
    fields->addWidget(workDirBrowse, 4, 2);
    fields->addWidget(autorunBox, 5, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setRowStretch(6, 1);  // the rows keep together when the buttons' column is taller
    fields->setColumnMinimumWidth(1, FromDialogUnits(180, 0).width());

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(iconButton, 0, Qt::AlignHCenter);
    for (QPushButton* b : {newButton, openButton, saveButton, saveAsButton, closeButton})
        buttons->addWidget(b);
    // The stretch takes up the spare height and pushes the two buttons below it to the bottom
    // edge.
    buttons->addStretch(1);
    buttons->addWidget(aboutButton);
    buttons->addWidget(helpButton);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    SetTip(typeBox, kTypeTip);
    SetTip(imageEdit, kImageTip);
    SetTip(imageBrowse, kImageTip);
    SetTip(driveBox, kDriveTip);
    SetTip(commandEdit, kCommandTip);
    SetTip(commandBrowse, kCommandTip);
    SetTip(workDirEdit, kWorkDirTip);
    SetTip(workDirBrowse, kWorkDirTip);
    SetTip(autorunBox, kAutorunTip);
    SetTip(iconButton, kIconTip);
    SetTip(newButton, kNewTip);
    SetTip(openButton, kOpenTip);
    SetTip(saveButton, kSaveTip);
    SetTip(saveAsButton, kSaveAsTip);
    SetTip(closeButton, kCloseTip);

    // The rows must exist before ShowModel selects one by its index.
    FillTypes();
    // activated comes only from the user's choice, but also when the current row is chosen again;
    // OnTypeChosen sorts that case out.
    connect(typeBox, &QComboBox::activated, this, &CAssistantDlg::OnTypeChosen);
    connect(driveBox, &QComboBox::editTextChanged, this, &CAssistantDlg::OnDriveText);
    // Choosing a row can report the same text twice, through the text change and through this
    // signal, so the handler must bear a repeat.
    connect(driveBox, &QComboBox::activated, this, [this](int row) { OnDriveText(driveBox->itemText(row)); });
    // One handler serves the three text fields; the member pointer says which model text belongs
    // to the edit. textChanged also fires for setText, which is why showing is tested here and why
    // the browse methods need only set the text.
    const auto edited = [this](QLineEdit* edit, std::string CAssistantModel::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            if (showing)
                return;
            model.*field = components::ToSystem(text);
            model.MarkModified();
            ShowState();
        });
    };
    edited(imageEdit, &CAssistantModel::imageText);
    edited(commandEdit, &CAssistantModel::commandText);
    edited(workDirEdit, &CAssistantModel::workDirText);
    // clicked is not emitted by setChecked, so ShowModel cannot trigger this and no test of
    // showing is needed.
    connect(autorunBox, &QCheckBox::clicked, this, [this](bool checked) {
        model.allowAutorun = checked;
        model.MarkModified();
        ShowState();
    });
    connect(imageBrowse, &QToolButton::clicked, this, &CAssistantDlg::BrowseImage);
    connect(commandBrowse, &QToolButton::clicked, this, &CAssistantDlg::BrowseCommand);
    connect(workDirBrowse, &QToolButton::clicked, this, &CAssistantDlg::BrowseFolder);
    connect(iconButton, &QPushButton::clicked, this, &CAssistantDlg::ChooseIcon);
    connect(newButton, &QPushButton::clicked, this, &CAssistantDlg::New);
    connect(openButton, &QPushButton::clicked, this, &CAssistantDlg::OpenDocument);
    connect(saveButton, &QPushButton::clicked, this, [this] { (void)Save(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { (void)SaveAs(); });
    connect(closeButton, &QPushButton::clicked, this, &CAssistantDlg::reject);
    connect(aboutButton, &QPushButton::clicked, this, &CAssistantDlg::About);
    connect(helpButton, &QPushButton::clicked, this, &CAssistantDlg::Help);

    model.documentPath = documentPath;
    if (model.Open())
        TellUnknownType();
    // Runs whether or not the document could be opened, so the widgets start from what the model
    // then holds.
    ShowModel();
    typeBox->setFocus();
}

CAssistantDlg::~CAssistantDlg() = default;

void CAssistantDlg::SetStandalone(bool alone)
{
    standalone = alone;
    // Changing the flags of a window hides it in Qt, so this belongs before the window is shown.
    // Passing false only stores the value and leaves the flags alone.
    if (alone)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
}

bool CAssistantDlg::Modified() const
{
    // The answer is read from the button, so it is as fresh as the last ShowState; a change to the
    // model that skips ShowState would go unreported here.
    return saveButton->isEnabled();
}

void CAssistantDlg::FillTypes()
{
    // Rows are added in the order of the entries, because the model's typeIndex serves directly as
    // the row number.
    for (const CDriveType& type : model.Types().Entries())
        typeBox->InsertItem(-1, res::ui::Icon(static_cast<int>(type.icon)), components::FromUtf8(type.label), QString());
    // The opened list shows all types without scrolling.
    typeBox->setMaxVisibleItems(static_cast<int>(model.Types().Entries().size()));
    typeBox->setCurrentIndex(-1);
}

void CAssistantDlg::TellUnknownType()
{
    // A later program's drive type: the list cannot show it, and saving would replace it unasked.
    if (model.documentPath.empty() || model.Types().ByCode(model.record.typeCode) != nullptr)
        return;
    const std::string code = std::to_string(model.record.typeCode);
    host.ShowMessage(kUnknownType, {&code, 1}, host::Buttons::Ok, host::Icon::Warning, host::Answer::Ok);
}

void CAssistantDlg::ShowModel()
{
    // Setting a text emits its change signal. Unguarded, that would write the text back into the
    // model and mark a document as modified that was merely loaded.
    showing = true;
    typeBox->setCurrentIndex(model.typeIndex);
    const QString drive = components::FromSystem(model.driveText);
    const int listed = driveBox->findText(drive);
    if (listed >= 0)
        driveBox->setCurrentIndex(listed);
    // The text is set after the row, since selecting a row replaces it, and a drive that is not in
    // the list can appear only this way.
    driveBox->setEditText(drive);
    imageEdit->setText(components::FromSystem(model.imageText));
    commandEdit->setText(components::FromSystem(model.commandText));
    workDirEdit->setText(components::FromSystem(model.workDirText));
    autorunBox->setChecked(model.allowAutorun);
    showing = false;
    ShowButtonIcon();
    ShowState();
}

// Must follow each change to the model; Modified() and the title depend on it.
void CAssistantDlg::ShowState()
{
    saveButton->setEnabled(model.Modified());
    saveAsButton->setEnabled(model.Modified());
    setWindowTitle(components::FromUtf8(model.Title()));
}

void CAssistantDlg::ShowButtonIcon()
{
    // An empty icon clears the picture left by the previous document.
    iconButton->setIcon(model.buttonIcon ? IconOf({*model.buttonIcon}) : QIcon());
}

void CAssistantDlg::OnTypeChosen(int row)
{
    // Choosing the current row again leaves the model and the focus alone.
    if (showing || row == model.typeIndex)
        return;
    model.SelectType(row);
    imageEdit->setFocus();
    ShowState();
}

void CAssistantDlg::OnDriveText(const QString& text)
{
    if (showing)
        return;
    // The model may keep something other than what was typed. Its driveText has the last word and
    // is written back when it differs.
    model.DriveTextChanged(components::ToSystem(text));
    const QString shown = components::FromSystem(model.driveText);
    if (driveBox->currentText() != shown) {
        // The correction itself emits a text change; the flag stops it from coming back here as a
        // new edit.
        showing = true;
        const int listed = driveBox->findText(shown);
        if (listed >= 0)
            driveBox->setCurrentIndex(listed);
        driveBox->setEditText(shown);
        showing = false;
    }
    ShowState();
}

QString CAssistantDlg::Ask(int asker, const QString& filter, const QString& current)
{
    using Mode = components::CFileRequest::Mode;
    components::CFileRequest request;
    // The asking control's number picks the kind of dialog: kSave saves, kWorkDirBrowse chooses a
    // folder, and the others open a file. An empty result means that nothing was chosen.
    request.mode = asker == kSave ? Mode::Save : asker == kWorkDirBrowse ? Mode::Folder : Mode::Open;
    request.filter = filter;
    request.initialName = current;
    request.asker = asker;
    if (request.mode == Mode::Save)
        request.defaultSuffix = QStringLiteral("YCD");
    if (request.mode == Mode::Folder)
        request.caption = components::Text(kFolderPrompt);
    return components::ChooseFile(this, request);
}

std::optional<std::string> CAssistantDlg::AskSavePath(const std::string& current)
{
    // Save As comes through here with kSave as well, so both share one kind of request.
    const QString path = Ask(kSave, QtFilters(components::Text(kDocumentFilter)), components::FromSystem(current));
    if (path.isEmpty())
        return std::nullopt;
    return components::ToSystem(path);
}

bool CAssistantDlg::Save()
{
    const bool saved = model.Save([this](const std::string& current) { return AskSavePath(current); });
    // Refreshed after a failure too, so the buttons and the title follow the model whatever the
    // outcome.
    ShowState();
    return saved;
}

bool CAssistantDlg::SaveAs()
{
    const bool saved = model.SaveAs([this](const std::string& current) { return AskSavePath(current); });
    ShowState();
    return saved;
}

void CAssistantDlg::New()
{
    // Success replaces the whole document, so all widgets are filled again. Otherwise the fields
    // keep what the user typed, and only the buttons and the title are renewed.
    if (model.New([this](const std::string& current) { return AskSavePath(current); }))
        ShowModel();
    else
        ShowState();
}

void CAssistantDlg::OpenDocument()
{
    const auto ask = [this](const std::string& current) { return AskSavePath(current); };
    // The question about unsaved changes comes before the file dialog, so a refusal ends the
    // command before a file is picked.
    if (!model.ConfirmDiscard(ask)) {
        ShowState();
        return;
    }
    const QString path =
        Ask(kOpen, QtFilters(components::Text(kDocumentFilter)), components::FromSystem(model.documentPath));
    if (!path.isEmpty() && model.OpenPath(components::ToSystem(path)))
        TellUnknownType();
    // Also reached when the dialog was cancelled or the file could not be opened; the widgets then
    // show what the model holds.
    ShowModel();
}

void CAssistantDlg::ChooseIcon()
{
    const std::string start = model.record.iconSource;
    // The stored index can be negative while the chooser is given its magnitude: -3 starts at 3.
    const int index = std::abs(model.record.iconIndex);
    std::optional<std::pair<std::string, int>> chosen;
    // The hook gets the same starting point as the built-in chooser, and an empty result counts as
    // a cancel.
    if (IconChooser()) {
        chosen = IconChooser()(this, start, index);
    } else {
        CIconChooserDlg chooser(host, start, index, {}, this);
        // Accepting with no icon selected, a negative number, is treated like a cancel.
        if (chooser.exec() == QDialog::Accepted && chooser.Selected() >= 0)
            chosen = std::make_pair(chooser.File(), chooser.Selected());
    }
    // The window is redrawn only when the model accepted the icon.
    if (chosen && model.ChooseIcon(chosen->first, chosen->second)) {
        ShowButtonIcon();
        ShowState();
    }
}

void CAssistantDlg::BrowseImage()
{
    // The filter comes from the model, not from a fixed text as in the other file dialogs.
    const QString path = Ask(kImageBrowse, QtFilters(components::FromUtf8(model.typeFilter)), imageEdit->text());
    if (!path.isEmpty())
        imageEdit->setText(path);  // the edit marks the document modified
}

void CAssistantDlg::BrowseCommand()
{
    // No starting name is passed, because the field may hold arguments besides a path. A chosen
    // program replaces the whole line, arguments included.
    const QString path = Ask(kCommandBrowse, QtFilters(components::Text(kProgramFilter)), QString());
    if (!path.isEmpty())
        commandEdit->setText(AsCommand(path));
}

void CAssistantDlg::BrowseFolder()
{
    QString path = Ask(kWorkDirBrowse, QString(), workDirEdit->text());
    if (path.isEmpty())
        return;
    // "/data/disc" becomes "/data/disc/", while the root "/" is left as it is.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    workDirEdit->setText(path);
}

void CAssistantDlg::About()
{
    components::CAboutDlg about(this);
    about.exec();
}

void CAssistantDlg::Help()
{
    // Without an opener set, the button does nothing.
    if (helpOpener)
        helpOpener();
}

// In a QDialog the Escape key and the title bar's close button end in reject like the Close button
// here, so this one place guards unsaved changes. A false from the model keeps the window open.
void CAssistantDlg::reject()
{
    if (!model.Close([this](const std::string& current) { return AskSavePath(current); })) {
        ShowState();
        return;
    }
    // The base version is named explicitly; a plain reject() would call this override again
    // without end.
    CDialogBase::reject();
}

}  // namespace vdrive::ui
