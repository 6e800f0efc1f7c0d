#include "core/ui/NewFolderDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "core/DiscItem.h"

namespace core::ui {

namespace {

constexpr std::uint32_t kFileCaption = 61324;  // "添加新文件"
constexpr std::uint32_t kNameTip = 61288;      // "需要添加的新文件/目录的名称"
constexpr std::uint32_t kSizeTip = 61289;      // "需要添加的新文件的大小（字节数）"
constexpr std::uint32_t kNotAWholeNumber = 61712;  // "请键入一个整数。"

}  // namespace

CNewFolderDlg::CNewFolderDlg(Form formValue, QWidget* owner) : CDialogBase(kDialog, owner), form(formValue)
{
    if (form == Form::File)
        setWindowTitle(components::Text(kFileCaption));

    name = Numbered(new QLineEdit(this), kName);
    name->setMinimumWidth(FromDialogUnits(160, 0).width());
    sizeEdit = Numbered(new QLineEdit(QStringLiteral("0"), this), kSize);
    // Digits only: a size cannot be negative.
    sizeEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), sizeEdit));
    sizeEdit->setEnabled(form == Form::File);
    auto* bytes = new QLabel(components::UnnumberedCaption(kDialog, 0), this);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Numbered(buttons->addButton(components::Caption(kDialog, 1), QDialogButtonBox::AcceptRole), 1);
    Numbered(buttons->addButton(components::Caption(kDialog, 2), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewFolderDlg::reject);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeEdit, 1);
    sizeRow->addWidget(bytes);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addLayout(sizeRow);
    layout->addWidget(buttons);

    SetTip(name, kNameTip);
    SetTip(sizeEdit, kSizeTip);
    name->setFocus();
}

std::string CNewFolderDlg::Name() const
{
    return components::ToSystem(name->text());
}

namespace {

// Tells why a typed name cannot be used; the dialog stays open on it.
void RefuseName(QWidget* owner, QLineEdit* edit)
{
    const std::string args[] = {edit->text().toStdString()};
    components::ShowMessageBox(owner, components::Text(core::kUnusableNameText, args), host::Buttons::Ok,
                               host::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
}

}  // namespace

void CNewFolderDlg::accept()
{
    if (!core::IsUsableName(Name())) {
        RefuseName(this, name);
        return;
    }
    if (form == Form::File) {
        bool whole = false;
        const qlonglong typed = sizeEdit->text().trimmed().toLongLong(&whole);
        if (!whole || typed < 0 || typed > std::numeric_limits<std::int32_t>::max()) {
            components::ShowMessageBox(this, components::Text(kNotAWholeNumber), host::Buttons::Ok, host::Icon::Warning);
            sizeEdit->setFocus();
            sizeEdit->selectAll();
            return;
        }
        size = static_cast<std::uint32_t>(typed);
    }
    CDialogBase::accept();
}

}  // namespace core::ui
