#pragma once
// The string table's file filters are written for the platform dialog, "name|pattern;...|...||";
// Qt's file dialog takes "name (pattern ...);;...".

#include <QString>

namespace vdrive::ui {

// Each pattern in lower and upper case, as this platform's names keep theirs; "*.*" as "*".
QString QtFilters(const QString& text);

}  // namespace vdrive::ui
