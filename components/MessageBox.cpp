/*
 * Asks the user a question in a modal box and gives the choice back as a host answer. AnswersOf
 * lists the answers for a set of buttons, and ButtonText, RoleOf and EscapeAnswer say how each one
 * looks and behaves. ShowMessageBox builds the box from these, unless an answerer is set, which
 * then replies in its place. The answerer and the title are shared by all calls and stay until set
 * again.
 */
#include "components/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "res/Language.h"

namespace components {

namespace {

// A static inside the function is built at its first use, so it is ready even for a caller that
// runs during static initialisation.
MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

QString& Title()
{
    static QString title = QStringLiteral("ZINTRA Extension");
    return title;
}

std::vector<host::Answer> AnswersOf(host::Buttons buttons)
{
    using A = host::Answer;
    switch (buttons) {
    case host::Buttons::Ok: return {A::Ok};
    case host::Buttons::OkCancel: return {A::Ok, A::Cancel};
    case host::Buttons::YesNo: return {A::Yes, A::No};
    case host::Buttons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case host::Buttons::AbortRetryIgnore: return {A::Abort, A::Retry, A::Ignore};
    case host::Buttons::RetryCancel: return {A::Retry, A::Cancel};
    }
    // A value without a case above still gets one button to close the box with.
    return {A::Ok};
}

QString ButtonText(host::Answer answer)
{
    // Any language other than English gets the Chinese labels below, where the mnemonic letter
    // stands in parentheses.
    if (res::CurrentLanguage() == res::Language::English) {
        switch (answer) {
        case host::Answer::Ok: return QStringLiteral("OK");
        case host::Answer::Cancel: return QStringLiteral("Cancel");
        case host::Answer::Yes: return QStringLiteral("&Yes");
        case host::Answer::No: return QStringLiteral("&No");
        case host::Answer::Abort: return QStringLiteral("&Abort");
        case host::Answer::Retry: return QStringLiteral("&Retry");
        case host::Answer::Ignore: return QStringLiteral("&Ignore");
        }
        return {};
    }
    switch (answer) {
    case host::Answer::Ok: return QStringLiteral("确定");
    case host::Answer::Cancel: return QStringLiteral("取消");
    case host::Answer::Yes: return QStringLiteral("是(&Y)");
    case host::Answer::No: return QStringLiteral("否(&N)");
    case host::Answer::Abort: return QStringLiteral("中止(&A)");
    case host::Answer::Retry: return QStringLiteral("重试(&R)");
    case host::Answer::Ignore: return QStringLiteral("忽略(&I)");
    }
    return {};
}

// The role steers where the platform places a button. The answer does not depend on it, so Cancel
// and Abort can share one.
QMessageBox::ButtonRole RoleOf(host::Answer answer)
{
    switch (answer) {
    case host::Answer::Ok:
    case host::Answer::Yes: return QMessageBox::AcceptRole;
    case host::Answer::No: return QMessageBox::NoRole;
    case host::Answer::Cancel:
    case host::Answer::Abort: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

QMessageBox::Icon IconOf(host::Icon icon)
{
    switch (icon) {
    case host::Icon::Error: return QMessageBox::Critical;
    case host::Icon::Warning: return QMessageBox::Warning;
    case host::Icon::Question: return QMessageBox::Question;
    case host::Icon::Information: return QMessageBox::Information;
    case host::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// What closing the box without a button (Esc, the close box) answers.
host::Answer EscapeAnswer(host::Buttons buttons)
{
    // The answer must be among those AnswersOf gives for the same buttons, or no escape button
    // would be set. YesNo has no Cancel, so it answers No.
    switch (buttons) {
    case host::Buttons::Ok: return host::Answer::Ok;
    case host::Buttons::YesNo: return host::Answer::No;
    case host::Buttons::AbortRetryIgnore: return host::Answer::Abort;
    default: return host::Answer::Cancel;
    }
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

void SetMessageBoxTitle(const QString& title)
{
    Title() = title;
}

host::Answer ShowMessageBox(QWidget* owner, const QString& text, host::Buttons buttons, host::Icon icon,
                            host::Answer byDefault)
{
    if (Answerer())
        return Answerer()(CMessageRequest{text, buttons, icon, byDefault});
    // NoButton, because the buttons are added below with texts in the program's own language.
    // Without an owner the active window becomes the parent.
    QMessageBox box(IconOf(icon), Title(), text, QMessageBox::NoButton, owner ? owner : QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton*, host::Answer>> answers;
    for (const host::Answer answer : AnswersOf(buttons)) {
        QPushButton* button = box.addButton(ButtonText(answer), RoleOf(answer));
        answers.emplace_back(button, answer);
        // A default that is not among the buttons, such as the parameter's Ok with YesNo, matches
        // none and leaves the choice to Qt.
        if (answer == byDefault)
            box.setDefaultButton(button);
        if (answer == EscapeAnswer(buttons))
            box.setEscapeButton(button);
    }
    // The result of exec() is not used: for buttons added by text it is no standard button value,
    // so the clicked button is looked up.
    box.exec();
    for (const auto& [button, answer] : answers)
        if (box.clickedButton() == button)
            return answer;
    // Reached when the box ended without a click on a listed button.
    return EscapeAnswer(buttons);
}

}  // namespace components
