#pragma once
// The question of a name conflict: the new item's source and its namesake's, and the name to take
// instead. It settles request.policy (the disc tree's conflict policy values): OK keeps 0, or 1 with
// "all" ticked, and fills request.enteredName; Replace gives 3 with "all", else -3; Ignore, Esc and
// the close box give 2 with "all", else -2.

#include "components/DialogBase.h"
#include "host/Host.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace core::ui {

class CRenameDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 143;
    static constexpr int kName = 1020;
    static constexpr int kNewSource = 1021;
    static constexpr int kExistingSource = 1022;
    static constexpr int kReplace = 1082;
    static constexpr int kAll = 1046;
    // The result of exec() after Replace (OK gives Accepted, Ignore Rejected).
    static constexpr int kReplaced = kReplace;

    // Opening sets request.policy to 0. The request's texts are in the system code page.
    explicit CRenameDlg(host::CRenameRequest& request, QWidget* owner = nullptr);

    void accept() override;
    void reject() override;

private:
    void Replace();

    host::CRenameRequest& request;
    QLineEdit* name;
    QCheckBox* all;
    QPushButton* ok;
};

}  // namespace core::ui
