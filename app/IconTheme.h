#pragma once
// The desktop's icon theme for the type icons of the lists. Outside a desktop session nobody names
// a theme, and the search path may lack the system's icon folders, so every file would show the
// same blank icon: the theme then falls back to one that setup installs.

#include <QString>

namespace app {

inline constexpr const char* kFallbackIconTheme = "Adwaita";

// Adds the icon folders of the XDG data directories to the search path, and, when no theme is
// named or the named one is not installed, names the first installed of the themes we know; the
// fallback theme (asked after the named one and its parents) is set likewise. Call once, after the
// application object exists and before any icon is looked up.
void SetUpIconTheme();

// Whether a theme of that name is installed in one of the search path's folders.
bool IconThemeInstalled(const QString& name);

}  // namespace app
