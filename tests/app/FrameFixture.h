#pragma once
// What the main-window tests share: a private registry, message boxes answered from a queue, the
// next modal dialog handled by a function, and a small tree of files on the disk.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <fstream>
#include <functional>
#include <string>

#include "components/DialogBase.h"
#include "components/MessageBox.h"
#include "host/Host.h"

namespace frametest {

// Every message box is answered from answers (then with its default) and its text recorded.
struct CAnswers {
    std::deque<host::Answer> answers;
    QStringList texts;
    void Install()
    {
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& request) {
            texts << request.text;
            if (answers.empty())
                return request.byDefault;
            const host::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
};

// Runs act on the next modal dialog as soon as it is shown (polling the event loop).
inline void OnNextModal(std::function<void(QDialog*)> act, int triesLeft = 400)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
            return;
        }
        if (triesLeft > 0)
            OnNextModal(std::move(act), triesLeft - 1);
    });
}

template <class T = QWidget>
T* ControlOf(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

inline void SetText(QWidget* dialog, int id, const QString& text)
{
    auto* edit = ControlOf<QLineEdit>(dialog, id);
    QVERIFY(edit);
    edit->setText(text);
}

inline void Click(QWidget* dialog, int id)
{
    auto* button = ControlOf<QPushButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

inline void WriteFile(const QString& path, std::size_t bytes, char fill = 'x')
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << std::string(bytes, fill);
}

}  // namespace frametest
