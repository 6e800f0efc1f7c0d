/*
 * Splits the platform's filter text at the bars and takes the parts two at a time, a name and then
 * its patterns; a last part without a partner is dropped.
 */
#include "vdrive/ui/FileFilters.h"

#include <QStringList>

namespace vdrive::ui {

// The platform dialog's "name|pattern|...||" as Qt's filters; patterns in both cases, as this
// platform's names keep theirs.
QString QtFilters(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The name loses its own pattern list, since a new one is appended: "Icons
        // (*.ICO)|*.ICO;*.EXE||" becomes "Icons (*.ico *.ICO *.exe *.EXE)".
        if (const auto open = name.lastIndexOf(QLatin1Char('(')); open > 0)
            name = name.left(open).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p == QLatin1String("*.*") ? QStringLiteral("*") : p;
            for (const QString& variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        }
        filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace vdrive::ui
