#pragma once
// The host of the windowed program: messages become message boxes, the rename question the rename
// dialog, status texts the main window's status bar. Workers call it from their own threads: a
// question then waits on the worker until the user has answered it on the user's thread, while
// status texts are copied and posted so the worker never waits for the screen (a burst of them
// shows its newest).

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <mutex>

#include "host/Host.h"

namespace app {

class CQtHost final : public QObject, public host::IHost {
    Q_OBJECT
public:
    struct CWindowHooks {
        // A status text (UTF-8) for the message layout of the status bar.
        std::function<void(const QString&)> statusText;
        // The pool could not grow: the program must end.
        std::function<void()> outOfMemory;
    };

    CQtHost();
    void SetOwner(QWidget* window) { owner = window; }
    QWidget* Owner() const { return owner; }
    void SetHooks(CWindowHooks windowHooks) { hooks = std::move(windowHooks); }

    using host::IHost::ShowMessage;
    host::Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons, host::Icon icon,
                             host::Answer byDefault) override;
    host::Answer ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                               host::Answer byDefault) override;
    void AskRename(host::CRenameRequest& request) override;
    void ShowStatus(host::Status which, std::string_view text) override;
    void PoolGrown(bool succeeded) override;
    void ShowStatusString(std::uint32_t id) override;
    void SetBusy(bool busy) override;

    // A status text of the user's thread (UTF-8): shown at once, and no text that a worker sent
    // before it replaces it afterwards.
    void ShowText(const QString& text);

    // A message box with a text of its own (UTF-8), on the user's thread.
    host::Answer Ask(const QString& text, host::Buttons buttons, host::Icon icon, host::Answer byDefault = host::Answer::Ok);

private:
    // Runs work on the user's thread and waits for it when called from a worker.
    void OnUserThread(const std::function<void()>& work);
    void PostStatus(const QString& text);

    QPointer<QWidget> owner;
    CWindowHooks hooks;
    int busyDepth = 0;
    static constexpr int kStatusDelay = 40;  // ms a worker's status text may wait for newer ones
    std::mutex statusMutex;
    QString pendingStatus;    // the newest status text from a worker not yet shown
    bool statusPosted = false;
    std::uint64_t statusGeneration = 0;   // worker texts so far
    std::uint64_t pendingGeneration = 0;  // the number of pendingStatus
    std::uint64_t supersededUpTo = 0;     // worker texts up to this one are older than the screen
};

}  // namespace app
