#pragma once
// The assistant's run mode ("/RUN DOC.YCD") as the desktop starts it, without a terminal: its
// messages (an invalid document, a failed insertion, file errors) become message boxes whenever a
// display is there, and go to stderr as well, for a run from a terminal or a script.

#include <string>

#include "vdrive/DriveServices.h"

namespace app {

// Whether the windows can come up: a display server is named (DISPLAY, WAYLAND_DISPLAY) or Qt is
// told to draw without one (QT_QPA_PLATFORM offscreen, as the tests do).
bool DisplayAvailable();

// Runs the document with its messages in message boxes; a QApplication must exist. path in the
// system code page. False when the run failed (told).
bool RunAssistantWithMessages(const std::string& path, const vdrive::CDriveServices& services);

}  // namespace app
