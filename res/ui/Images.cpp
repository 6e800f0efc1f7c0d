#include "res/ui/Images.h"

// Placeholder until the pictures exist.
namespace resui {
QIcon Icon(int) { return {}; }
QIcon DiscIcon() { return {}; }
QIcon CommandIcon(int) { return {}; }
QByteArray Gif(int) { return {}; }
}  // namespace resui
