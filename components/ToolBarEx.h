#pragma once
// The main windows' toolbar, with a switchable look: flat (the default) draws a button's border
// only while the mouse is over it, while it is pressed, or while it is checked (then on a halftone
// background); raised draws every button with a raised border. The text is in a small font derived
// from the default GUI font.

#include <QToolBar>

namespace components {

class CToolBarEx : public QToolBar {
    Q_OBJECT
public:
    explicit CToolBarEx(QWidget* parent = nullptr);
    CToolBarEx(const QString& title, QWidget* parent);

    // Repaints the bar at once when the look changes; setting the look it has does nothing.
    void SetFlat(bool flat);
    bool IsFlat() const { return flat; }

    // The small font of the bar's texts.
    static QFont SmallFont();

protected:
    void actionEvent(QActionEvent* event) override;

private:
    void Prepare(QWidget* button) const;

    bool flat = true;
};

}  // namespace components
