#pragma once
// A small borderless pop-up that shows one text on the tooltip colours, 10 pixels from each edge,
// wherever its owner puts it. It never takes the focus or the mouse, so it can stand beside an open
// drop-down list without closing it.

#include <QString>
#include <QWidget>

namespace components {

class CTipWnd : public QWidget {
    Q_OBJECT
public:
    explicit CTipWnd(QWidget* owner = nullptr);

    // Shows text with the window's top-left corner at globalPos; an empty text hides the window.
    void ShowTip(const QString& text, const QPoint& globalPos);
    void HideTip();

    QString TipText() const { return text; }

    static constexpr int kMargin = 10;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
};

}  // namespace components
