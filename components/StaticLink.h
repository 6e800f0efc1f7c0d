#pragma once
// A label that is a link: its text underlined in blue with the hand cursor; a click hands the link
// target (the label's own text when no target is set) to the desktop's open action, beeps when
// that fails, and marks the link visited when it works.

#include <QLabel>
#include <QString>

#include <functional>

namespace components {

class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(QWidget* parent = nullptr);
    CStaticLink(const QString& text, QWidget* parent);

    void SetTarget(const QString& target);
    // The target a click opens: the set target, or the label's text when none is set.
    QString Target() const;
    bool IsVisited() const { return visited; }

    // Opens the target and returns true when the desktop took it. Tests replace the desktop's open
    // action with their own; an empty function puts the desktop's back.
    using Opener = std::function<bool(const QString& target)>;
    static void SetOpener(Opener opener);

    // Blue for both states, so a visited link looks the same.
    static QColor LinkColour() { return {0, 0, 255}; }

    // What a click does.
    bool Open();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString target;
    bool visited = false;
};

}  // namespace components
