#pragma once
// The question before emptying: keep each emptied file's size, or cut it to a number of KB, and
// whether to ask again. It edits the two emptying options (EmptySize, EmptyPrompt) on OK.

#include "components/DialogBase.h"
#include "core/Settings.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace core::ui {

class CEmptyFilesDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 220;
    static constexpr int kKeepSize = 1309;
    static constexpr int kCapSize = 1319;
    static constexpr int kCapEdit = 1320;
    static constexpr int kDoNotAsk = 1321;

    CEmptyFilesDlg(core::CSettings& settings, QWidget* owner = nullptr);

    void accept() override;

private:
    core::CSettings& settings;
    QRadioButton* keep;
    QRadioButton* cap;
    QLineEdit* capEdit;
    QCheckBox* doNotAsk;
};

}  // namespace core::ui
