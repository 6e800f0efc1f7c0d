#pragma once
// The program's own pictures, compiled in as Qt resources: icons by resource number, the 16 x 16
// images of the toolbars' and menus' commands by command number, and the GIF pictures.

#include <QByteArray>
#include <QIcon>

namespace res::ui {

// Icon by its resource number: 128 builder, 129 explorer, 130 converter, 131 assistant, 148/149 sort arrows, 155-160 image
// types, 165 browse, 205-207 the explorer's change marks. A null icon for an unknown number.
QIcon Icon(int id);
// The program's own 16 x 16 disc (the tree's root node).
QIcon DiscIcon();
// The 16 x 16 image of a command on toolbars 128, 129 or 170; a null icon when it has none.
QIcon CommandIcon(int command);
// The bytes of GIF resource id (216, 217); empty when there is none.
QByteArray Gif(int id);

}  // namespace res::ui
