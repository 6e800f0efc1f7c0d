#pragma once
// The options dialog. The builder's form edits the builder's settings and hands the new exclusions
// to its disc tree; the explorer's form has only the date format and the four options it shares
// with the builder. The dialog only edits the settings in memory: they reach the registry when the
// main window closes.
//
// Some options act while the dialog is still open: a date radio sets DateFormat at once
// (DateFormatChanged), the tips switch off and on with "no tips", and the flat-toolbar box asks the
// toolbar for its new look (FlatToolBarChanged). Cancel sets DateFormat back and asks for the
// toolbar's look from FlatToolBar again; nothing else is changed before OK.

#include <array>

#include "components/DialogBase.h"
#include "core/DiscTree.h"
#include "core/Settings.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace app {

class COptionsDialog : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kBuilderDialog = 145;
    static constexpr int kExplorerDialog = 213;

    static constexpr int kYearMonthDay = 1028;
    static constexpr int kMonthDayYear = 1029;
    static constexpr int kDayMonthYear = 1030;
    static constexpr int kIncludeHidden = 1031;
    static constexpr int kIncludeSystem = 1032;
    static constexpr int kKeepNormal = 1317;
    static constexpr int kExtFilter = 1111;
    static constexpr int kEmptyPrompt = 1323;
    static constexpr int kKeepSize = 1309;
    static constexpr int kCapSize = 1319;
    static constexpr int kEmptySize = 1320;
    static constexpr int kNoTips = 1085;
    static constexpr int kNoConfirm = 1084;
    static constexpr int kFlatToolBar = 1086;
    static constexpr int kStartup = 1033;
    static constexpr int kWinXY = 1044;
    static constexpr int kSendFCD = 1045;
    static constexpr int kJolietRR = 1046;
    static constexpr int kVerifyBuild = 1047;

    // The builder's form (dialog 145).
    COptionsDialog(core::CBuilderSettings& settings, core::CDiscTreeX& tree, QWidget* owner = nullptr);
    // The explorer's form (dialog 213).
    explicit COptionsDialog(core::CSettings& settings, QWidget* owner = nullptr);

    // After OK, for the caller: the hidden/system choices or the extension list were touched
    // (the views are to be rebuilt), or a date radio was clicked (the list is to be redrawn).
    bool ScanOptionsChanged() const { return scanChanged; }
    bool DateFormatClicked() const { return dateClicked; }

    void accept() override;
    void reject() override;

Q_SIGNALS:
    // settings.DateFormat has just been set by a date radio.
    void DateFormatChanged();
    // The toolbar is to take the flat (true) or the raised look now.
    void FlatToolBarChanged(bool flat);

private:
    COptionsDialog(int dialog, core::CSettings& settings, core::CBuilderSettings* builder,
                   core::CDiscTreeX* tree, QWidget* owner);

    QCheckBox* CheckBox(int id);
    QRadioButton* Radio(int id);
    void BuildBuilderForm();
    void BuildExplorerForm();
    QHBoxLayout* ButtonRow(int dialog, const std::array<int, 3>& spaces);
    void Open();
    void ConnectControls();
    void UpdateKeepNormal();
    void UpdateEmptying();

    core::CSettings& settings;
    core::CBuilderSettings* builder;  // null in the explorer's form
    core::CDiscTreeX* tree;           // null in the explorer's form
    const std::int32_t dateFormatBefore;
    bool scanChanged = false;
    bool dateClicked = false;

    QRadioButton* dates[3] = {};
    QCheckBox* noTips = nullptr;
    QCheckBox* noConfirm = nullptr;
    QCheckBox* flatToolBar = nullptr;
    QCheckBox* winXY = nullptr;
    // The builder's form only.
    QCheckBox* includeHidden = nullptr;
    QCheckBox* includeSystem = nullptr;
    QCheckBox* keepNormal = nullptr;
    QCheckBox* jolietRR = nullptr;
    QCheckBox* verifyBuild = nullptr;
    QPlainTextEdit* extFilter = nullptr;
    QCheckBox* emptyPrompt = nullptr;
    QRadioButton* keepSize = nullptr;
    QRadioButton* capSize = nullptr;
    QLineEdit* emptySize = nullptr;
    QCheckBox* startup = nullptr;
    QCheckBox* sendFCD = nullptr;
};

}  // namespace app
