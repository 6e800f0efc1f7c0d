#pragma once
// For tests of a program mode whose Run() opens a modal dialog: acts on that dialog once it shows.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testing_support {

// Once the event loop runs, looks for the active modal widget of type T every 10 ms, up to tries
// more times, and calls act with it the first time it is visible (act usually closes it).
template <class T>
void WhenModalShows(std::function<void(T&)> act, int tries = 400, int delayMs = 0)
{
    QTimer::singleShot(delayMs, [act = std::move(act), tries] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            act(*dialog);
        else if (tries > 0)
            WhenModalShows<T>(act, tries - 1, 10);
    });
}

}  // namespace testing_support
