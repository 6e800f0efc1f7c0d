#pragma once
// The program's message boxes: a text with the buttons and icon of the host's vocabulary, titled
// with the application's name. Tests can answer them without showing anything.

#include <QString>

#include <functional>

#include "host/Host.h"

class QWidget;

namespace components {

struct CMessageRequest {
    QString text;
    host::Buttons buttons;
    host::Icon icon;
    host::Answer byDefault;
};

// While set, every message box is answered by this function instead of being shown.
using MessageBoxAnswerer = std::function<host::Answer(const CMessageRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The title of every message box: the application's title ("ZINTRA Extension").
void SetMessageBoxTitle(const QString& title);

host::Answer ShowMessageBox(QWidget* owner, const QString& text, host::Buttons buttons = host::Buttons::Ok,
                            host::Icon icon = host::Icon::None, host::Answer byDefault = host::Answer::Ok);

}  // namespace components
