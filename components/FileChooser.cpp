/*
 * Gets a path for a request either from the installed hook or from a modal Qt dialog set up for
 * the request's mode. The hook is shared by the whole process and looked up on each call, so it
 * has to be set before the ChooseFile call it is meant to answer.
 */
#include "components/FileChooser.h"

#include <QFileDialog>

#include <utility>

namespace components {

namespace {

FileChooserHook& Hook()
{
    // Built on first use, so it exists however early a hook is set.
    static FileChooserHook hook;
    return hook;
}

}  // namespace

void SetFileChooserHook(FileChooserHook hook)
{
    Hook() = std::move(hook);
}

QString ChooseFile(QWidget* owner, const CFileRequest& request)
{
    if (Hook())
        return Hook()(owner, request);
    using Mode = CFileRequest::Mode;
    if (request.mode == Mode::Folder) {
        // Here the initial name is the directory to start in; the file modes below preselect it as
        // a file instead.
        QFileDialog dialog(owner, request.caption, request.initialName);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
    QFileDialog dialog(owner, request.caption, QString(), request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // AnyFile accepts a name that does not exist yet, which saving needs, while ExistingFile
    // insists on one that does.
    if (request.mode == Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace components
