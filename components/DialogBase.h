#pragma once
// What every dialog of the program shares: its title from the caption table, the program's icon,
// centring on its owner with a short opening animation, tooltips from the string table unless the
// NoTips option is on, and telling the main window when it opens and closes (the status bar then
// switches to its panel layout). Controls carry their numbers as object names ("1001"), so tests
// and the code find them by number.

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

namespace components {

// Process-wide settings of the dialogs, set by the application.
struct CDialogEnvironment {
    bool noTips = false;          // the NoTips option, read when a dialog opens
    bool animate = true;          // the 200 ms opening animation
    QIcon windowIcon;             // icon 128 (or 129 in the explorer)
    std::function<void()> opened;  // a dialog of the program opened
    std::function<void()> closed;  // and closed again
};
CDialogEnvironment& DialogEnvironment();

class CDialogBase : public QDialog {
    Q_OBJECT
public:
    // resourceId: the dialog's number in the caption table; its title is caption 0.
    CDialogBase(int resourceId, QWidget* owner);
    ~CDialogBase() override;

    int ResourceId() const { return resourceId; }

    // The control whose object name is its number.
    template <class T = QWidget>
    T* Control(int id) const
    {
        return findChild<T*>(QString::number(id));
    }
    // Names widget by its control number.
    template <class T>
    static T* Numbered(T* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }

    // The tooltip of control: string id. Shown only while tips are active.
    void SetTip(QWidget* control, std::uint32_t stringId);
    void SetTipsActive(bool active);
    bool TipsActive() const { return tipsActive; }

    // Dialog units of the dialog's font in pixels (the original layouts are given in them).
    QSize FromDialogUnits(int width, int height) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void CentreOnOwner();
    void Animate();
    void TellClosed();

    int resourceId;
    bool tipsActive = true;
    bool shownOnce = false;
    bool toldOpened = false;
    struct CTip {
        QPointer<QWidget> control;  // a control may go before the dialog does
        std::uint32_t stringId;
    };
    std::vector<CTip> tips;
};

}  // namespace components
