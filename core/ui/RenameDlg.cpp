#include "core/ui/RenameDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "core/DiscItem.h"

namespace core::ui {

namespace {

constexpr std::uint32_t kNameTip = 61257;     // "输入新的名称"
constexpr std::uint32_t kIgnoreTip = 61258;   // "忽略此文件或目录"
constexpr std::uint32_t kReplaceTip = 61286;  // "替换掉原来选择的目录或文件"
constexpr std::uint32_t kAllTip = 61259;      // "对所有同名的文件和目录都照此处理"

}  // namespace

CRenameDlg::CRenameDlg(host::CRenameRequest& requestRef, QWidget* owner)
    : CDialogBase(kDialog, owner), request(requestRef)
{
    request.policy = 0;
    const auto label = [this](std::size_t i) { return new QLabel(components::UnnumberedCaption(kDialog, i), this); };
    const auto path = [&](const std::string& text, int id) {
        auto* edit = Numbered(new QLineEdit(components::FromSystem(text), this), id);
        edit->setReadOnly(true);
        edit->setCursorPosition(0);
        return edit;
    };

    name = Numbered(new QLineEdit(components::FromSystem(request.proposedName), this), kName);
    all = Numbered(new QCheckBox(components::Caption(kDialog, kAll), this), kAll);
    ok = Numbered(new QPushButton(components::Caption(kDialog, 1), this), 1);
    auto* ignore = Numbered(new QPushButton(components::Caption(kDialog, 2), this), 2);
    auto* replace = Numbered(new QPushButton(components::Caption(kDialog, kReplace), this), kReplace);
    ok->setDefault(true);
    ok->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(0));
    layout->addWidget(path(request.newSource, kNewSource));
    layout->addWidget(label(1));
    layout->addWidget(path(request.existingSource, kExistingSource));
    QLabel* askName = label(2);
    askName->setBuddy(name);
    layout->addWidget(askName);
    layout->addWidget(name);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(replace);
    buttons->addWidget(ignore);
    layout->addSpacing(FromDialogUnits(0, 4).height());
    layout->addLayout(buttons);
    setMinimumWidth(FromDialogUnits(260, 0).width());

    SetTip(name, kNameTip);
    SetTip(ignore, kIgnoreTip);
    SetTip(replace, kReplaceTip);
    SetTip(all, kAllTip);

    connect(name, &QLineEdit::textChanged, ok, [this] { ok->setEnabled(true); });
    connect(all, &QCheckBox::toggled, this, [this](bool on) { request.policy = on ? 1 : 0; });
    connect(ok, &QPushButton::clicked, this, &CRenameDlg::accept);
    connect(ignore, &QPushButton::clicked, this, &CRenameDlg::reject);
    connect(replace, &QPushButton::clicked, this, &CRenameDlg::Replace);
    name->selectAll();
    name->setFocus();
}

void CRenameDlg::accept()
{
    const std::string typed = components::ToSystem(name->text());
    if (!core::IsUsableName(typed)) {  // told; the question stays open on the name
        const std::string args[] = {name->text().toStdString()};
        components::ShowMessageBox(this, components::Text(core::kUnusableNameText, args), host::Buttons::Ok,
                                   host::Icon::Warning);
        name->setFocus();
        name->selectAll();
        return;
    }
    request.enteredName = typed;
    CDialogBase::accept();
}

void CRenameDlg::reject()
{
    request.policy = request.policy == 1 ? 2 : -2;
    CDialogBase::reject();
}

void CRenameDlg::Replace()
{
    request.policy = request.policy == 1 ? 3 : -3;
    done(kReplaced);
}

}  // namespace core::ui
