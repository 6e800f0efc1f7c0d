#pragma once
// A drop-down list whose items carry an icon, a tip shown beside the item while the list is open,
// and an enabled flag: a disabled item is drawn grey and cannot stay chosen.
//
// Choosing a disabled item by any way (the program setting the index included) puts the previous
// choice back once the event loop runs; the usual change signals (currentIndexChanged, then
// activated) then report the restored choice, so the owner sees where the box really stands.
// Typing a character chooses the next item starting with it only when that item is enabled.

#include <QComboBox>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QString>

namespace components {

class CTipWnd;

class CIconComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CIconComboBox(QWidget* parent = nullptr);
    ~CIconComboBox() override;

    // Inserts an item at position (-1: at the end) and returns its index.
    int InsertItem(int position, const QIcon& icon, const QString& text, const QString& tip);
    void EnableItem(int index, bool enabled);
    bool IsItemEnabled(int index) const;
    QString ItemTip(int index) const;

    // The pop-up that shows the tips, and the item whose tip it shows (-1: none).
    CTipWnd* TipWindow() const { return tip; }
    int TipItem() const;

    // The pixels between an item's left edge and its icon, and between the icon and the text.
    static constexpr int kIconLeft = 2;
    static constexpr int kTextGap = 4;
    // The tip stands this far right of the item's icon.
    static constexpr int kTipGap = 6;

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnIndexChanged(int index);
    void PutBackEnabledChoice();
    void ShowItemTip(int index);
    // The next item after from (wrapping) whose text starts with character; -1 when none does.
    int MatchCharacter(const QString& character, int from) const;

    CTipWnd* tip;
    int tipItem = -1;
    QPersistentModelIndex lastEnabled;  // the last enabled choice, followed across insertions
    bool checkQueued = false;
};

}  // namespace components
