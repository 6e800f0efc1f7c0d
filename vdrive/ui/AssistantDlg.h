#pragma once
// The assistant's dialog (dialog 171): edits one assistant document at a time, the model
// (vdrive::CAssistantModel) holding its state. The controls write into the model as they change
// and the model's operations run on the buttons; the dialog then shows the model again. The
// document counts as modified exactly while Save is enabled.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "components/DialogBase.h"
#include "vdrive/Assistant.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace components {
class CIconComboBox;
}

namespace vdrive::ui {

class CAssistantDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 171;
    static constexpr int kType = 1324;
    static constexpr int kImage = 1326;
    static constexpr int kImageBrowse = 1212;
    static constexpr int kDrive = 1325;
    static constexpr int kCommand = 1203;
    static constexpr int kCommandBrowse = 1206;
    static constexpr int kWorkDir = 1204;
    static constexpr int kWorkDirBrowse = 1207;
    static constexpr int kAutorun = 1211;
    static constexpr int kIcon = 1201;
    static constexpr int kNew = 1208;
    static constexpr int kOpen = 1205;
    static constexpr int kSave = 1210;
    static constexpr int kSaveAs = 1209;
    static constexpr int kClose = 2;
    static constexpr int kAbout = 1019;
    static constexpr int kHelp = 1035;
    // The note beside the drive letter has no number of its own; its object name is this.
    static constexpr const char* kNoteName = "note";

    // The icon chooser: starts at file and index, answers the chosen file and index (none: cancelled).
    // The file dialogs ask components::ChooseFile, each request naming the button that asks (the
    // document's save dialog names kSave, whichever command needs the name).
    using IconHook =
        std::function<std::optional<std::pair<std::string, int>>(QWidget* owner, const std::string& file, int index)>;
    // Replaces the icon chooser of every assistant dialog (tests).
    static void SetIconHook(IconHook hook);

    // documentPath: the document to open (system code page), empty for a new one. Opening it
    // tells its errors through host before the dialog shows.
    CAssistantDlg(host::IHost& host, platform::CRegistry& registry, const std::string& documentPath = {},
                  QWidget* owner = nullptr);
    ~CAssistantDlg() override;

    // The program's only window: a window of its own on the taskbar. Before showing.
    void SetStandalone(bool standalone);
    bool Standalone() const { return standalone; }
    void SetHelpOpener(std::function<void()> opener) { helpOpener = std::move(opener); }

    const CAssistantModel& Model() const { return model; }
    bool Modified() const;

    // The buttons, as a click runs them (public for tests).
    bool Save();
    bool SaveAs();
    void New();
    void OpenDocument();
    void ChooseIcon();

    void reject() override;

private:
    void FillTypes();
    // The document just loaded names a drive type this program does not know: says so.
    void TellUnknownType();
    // Shows the whole model in the controls.
    void ShowModel();
    // Shows what the model's state says of the modified flag and the title.
    void ShowState();
    void ShowButtonIcon();
    void OnTypeChosen(int row);
    void OnDriveText(const QString& text);
    void BrowseImage();
    void BrowseCommand();
    void BrowseFolder();
    void About();
    void Help();
    // The file dialog of the button or command asker: the chosen path, or empty when cancelled.
    QString Ask(int asker, const QString& filter, const QString& current);
    std::optional<std::string> AskSavePath(const std::string& current);

    host::IHost& host;
    CAssistantModel model;
    std::function<void()> helpOpener;
    bool standalone = false;
    bool showing = false;  // the model is being shown: control signals are not edits

    components::CIconComboBox* typeBox;
    QLineEdit* imageEdit;
    QToolButton* imageBrowse;
    QComboBox* driveBox;
    QLineEdit* commandEdit;
    QToolButton* commandBrowse;
    QLineEdit* workDirEdit;
    QToolButton* workDirBrowse;
    QCheckBox* autorunBox;
    QPushButton* iconButton;
    QPushButton* newButton;
    QPushButton* openButton;
    QPushButton* saveButton;
    QPushButton* saveAsButton;
    QPushButton* closeButton;
    QPushButton* aboutButton;
    QPushButton* helpButton;
};

}  // namespace vdrive::ui
