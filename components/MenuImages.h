#pragma once
// The menus' command images and their look. Every command that has an image on a toolbar shows the
// same 16 x 16 image in the menus; with the menu style the image of a checked item stands in a
// sunken frame (in place of the check mark), the image of the highlighted item in a raised one,
// and a disabled item's image is embossed. Qt's menus already draw the rest: the highlight, the
// shortcut after the tab right-aligned, and the "&" mnemonics.

#include <QProxyStyle>

class QAction;
class QMenu;

namespace components {

// The command number an action stands for: its data() when that holds a number, else its object
// name read as a number; 0 when it has neither.
int ActionCommand(const QAction* action);

// Gives action the image of command; false, with the action unchanged, when the command has none.
bool SetCommandImage(QAction* action, int command);

// Gives every action of menu and of its sub-menus the image of its command (ActionCommand).
void AttachCommandImages(QMenu* menu);

// Puts menu and its sub-menus in the menu style (one style for all menus of the program).
void UseMenuStyle(QMenu* menu);

class CMenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // The image of a disabled item: a light copy one pixel down and right under a grey one, taken
    // from the image's darker pixels; one pixel wider and taller than image.
    static QPixmap Embossed(const QPixmap& image, const QPalette& colours);
};

}  // namespace components
