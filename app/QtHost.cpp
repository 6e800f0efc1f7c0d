/*
 * Brings host calls from whichever thread makes them to the thread this object lives in, along two
 * paths. Questions, busy changes and the out-of-memory notice pass through OnUserThread, which
 * holds a calling worker until the work has run, so their lambdas may refer to the caller's
 * locals. Status texts take PostStatus instead, which parks the newest one under statusMutex and
 * leaves a delayed timer to show it. The generation numbers kept under the same mutex tell the
 * timer whether the parked text is still news.
 */
#include "app/QtHost.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QTimer>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "core/ui/RenameDlg.h"

namespace app {

CQtHost::CQtHost() = default;

void CQtHost::OnUserThread(const std::function<void()>& work)
{
    // A blocking queued call to the thread it is made from would wait for itself forever, so that
    // case runs the work directly.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

host::Answer CQtHost::Ask(const QString& text, host::Buttons buttons, host::Icon icon, host::Answer byDefault)
{
    host::Answer answer = byDefault;
    OnUserThread([&] { answer = components::ShowMessageBox(owner, text, buttons, icon, byDefault); });
    return answer;
}

host::Answer CQtHost::ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons,
                                  host::Icon icon, host::Answer byDefault)
{
    return Ask(components::FromUtf8(host::MessageText(id, args)), buttons, icon, byDefault);
}

host::Answer CQtHost::ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                                    host::Answer byDefault)
{
    return Ask(components::FromUtf8(host::FileErrorText(error)), buttons, icon, byDefault);
}

void CQtHost::AskRename(host::CRenameRequest& request)
{
    OnUserThread([&] {
        core::ui::CRenameDlg dialog(request, owner);
        dialog.exec();
    });
}

void CQtHost::ShowText(const QString& text)
{
    {
        // Whatever a worker said before this is older news.
        std::lock_guard lock(statusMutex);
        // Suppose workers have sent five texts: this becomes 5, and a parked text number 5 is
        // dropped when the timer fires, while a sixth sent afterwards is shown.
        supersededUpTo = statusGeneration;
    }
    if (hooks.statusText)
        hooks.statusText(text);
}

void CQtHost::PostStatus(const QString& text)
{
    if (!hooks.statusText)
        return;
    if (QThread::currentThread() == thread()) {
        ShowText(text);
        return;
    }
    // A worker names every file it writes; the window shows the newest when it next gets to it,
    // with one hand-over outstanding at a time rather than one per file.
    {
        std::lock_guard lock(statusMutex);
        pendingStatus = text;
        pendingGeneration = ++statusGeneration;
        if (statusPosted)
            return;
        statusPosted = true;
    }
    // The text is taken a moment later, so that a burst arriving meanwhile costs no further wake-up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The timer is started from the queued lambda, which runs in this object's thread,
            // because a worker may have no event loop to fire it.
            QTimer::singleShot(kStatusDelay, this, [this] {
                QString latest;
                {
                    std::lock_guard lock(statusMutex);
                    // Cleared before the check below, so that a dropped text also lets the next
                    // worker text post a new wake-up.
                    statusPosted = false;
                    if (pendingGeneration <= supersededUpTo)
                        return;
                    latest = std::move(pendingStatus);
                }
                // Called after the lock is released: the mutex is not recursive, and a hook that
                // led back to ShowText would otherwise lock it twice.
                hooks.statusText(latest);
            });
        },
        Qt::QueuedConnection);
}

void CQtHost::ShowStatus(host::Status which, std::string_view text)
{
    PostStatus(components::FromUtf8(host::StatusText(which, text)));
}

void CQtHost::ShowStatusString(std::uint32_t id)
{
    PostStatus(components::Text(id));
}

void CQtHost::PoolGrown(bool succeeded)
{
    if (succeeded)
        return;
    OnUserThread([this] {
        components::ShowMessageBox(owner, components::Text(61204), host::Buttons::Ok, host::Icon::Error);
        if (hooks.outOfMemory)
            hooks.outOfMemory();
    });
}

void CQtHost::SetBusy(bool busy)
{
    OnUserThread([this, busy] {
        if (busy) {
            // Busy calls nest: on, on, off, off takes the depth 0, 1, 2, 1, 0 and touches the
            // cursor only at the first and last step. An off at depth 0 is ignored. The depth
            // needs no lock, since it changes on the user's thread alone.
            if (busyDepth++ == 0)
                QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (busyDepth > 0 && --busyDepth == 0) {
            QApplication::restoreOverrideCursor();
        }
    });
}

}  // namespace app
