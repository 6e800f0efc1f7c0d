#pragma once
// The program's file dialogs: what a window asks for, the dialog that asks the user, and a hook
// tests answer the requests with instead of showing anything.

#include <QString>

#include <functional>

class QWidget;

namespace components {

// What a window asks the file dialog for; the answer is the chosen path, or an empty text when the
// user cancelled.
struct CFileRequest {
    enum class Mode { Open, Save, Folder };
    Mode mode = Mode::Open;  // an existing file; a file to write (asks before overwriting); a folder
    QString filter;          // Qt's form: "Description (*.EXT)" entries separated by ";;"
    QString defaultSuffix;   // added to a typed name without an extension
    QString initialName;     // where the dialog starts: what the name field or document path holds
    QString caption;         // the dialog's title; empty for the default one
    int asker = 0;           // the number of the control that asks: tells one window's buttons apart
};

// While set, every file dialog is answered by this function instead of being shown; an empty hook
// restores the dialogs.
using FileChooserHook = std::function<QString(QWidget* owner, const CFileRequest& request)>;
void SetFileChooserHook(FileChooserHook hook);

// Shows Qt's own (non-native) file dialog, the same on every desktop, or asks the hook.
QString ChooseFile(QWidget* owner, const CFileRequest& request);

}  // namespace components
