/*
 * Extends Qt's icon search path first and picks a theme afterwards, because the test for an
 * installed theme looks through that same path. The current and the fallback theme are replaced
 * only when one of the known themes passes that test; otherwise Qt's choice stays.
 */
#include "app/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace app {

namespace {

// Themes with full-colour icons of files and folders, in the order we prefer them.
const QStringList& KnownThemes()
{
    static const QStringList themes{QString::fromLatin1(kFallbackIconTheme), QStringLiteral("breeze"),
                                    QStringLiteral("gnome"), QStringLiteral("oxygen")};
    return themes;
}

QString FirstInstalled()
{
    for (const QString& theme : KnownThemes())
        if (IconThemeInstalled(theme))
            return theme;
    return {};
}

}  // namespace

bool IconThemeInstalled(const QString& name)
{
    // An empty name would give the absolute path /index.theme, which filePath returns unchanged
    // whatever the folder.
    if (name.isEmpty())
        return false;
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral("/index.theme"))))
            return true;
    return false;
}

void SetUpIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        wanted << QDir(data).filePath(QStringLiteral("icons"));
    wanted << QStringLiteral("/usr/share/icons");
    // New folders go behind the existing ones, which keep precedence. Since paths grows in the
    // loop, a folder wanted twice is added once.
    for (const QString& folder : wanted)
        if (!paths.contains(folder) && QFileInfo(folder).isDir())
            paths << folder;
    QIcon::setThemeSearchPaths(paths);

    const QString fallback = FirstInstalled();
    if (fallback.isEmpty())
        return;
    // hicolor is replaced even when installed: it is the common base theme and may lack file type
    // icons.
    if (!IconThemeInstalled(QIcon::themeName()) || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(fallback);
    if (!IconThemeInstalled(QIcon::fallbackThemeName()))
        QIcon::setFallbackThemeName(fallback);
}

}  // namespace app
