/*
 * Shows the two emptying options as a pair of radio buttons, a KB field and a check box, and
 * writes them back on OK. The constructor translates the settings into widget states, and accept
 * translates them back, so both must use the same coding: a negative EmptySize means keeping
 * sizes, and EmptyPrompt is the inverse of the box. Cancel goes through reject and leaves the
 * settings alone.
 */
#include "core/ui/EmptyFilesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "components/QtText.h"

namespace core::ui {

CEmptyFilesDlg::CEmptyFilesDlg(core::CSettings& settingsRef, QWidget* owner)
    : CDialogBase(kDialog, owner), settings(settingsRef)
{
    keep = Numbered(new QRadioButton(components::Caption(kDialog, kKeepSize), this), kKeepSize);
    cap = Numbered(new QRadioButton(components::Caption(kDialog, kCapSize), this), kCapSize);
    capEdit = Numbered(new QLineEdit(this), kCapEdit);
    // A cap is a whole number of KB: digits only, so it can never be negative.
    capEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), capEdit));
    auto* kb = new QLabel(components::UnnumberedCaption(kDialog, 0), this);
    doNotAsk = Numbered(new QCheckBox(components::Caption(kDialog, kDoNotAsk), this), kDoNotAsk);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Numbered(buttons->addButton(components::Caption(kDialog, 1), QDialogButtonBox::AcceptRole), 1);
    Numbered(buttons->addButton(components::Caption(kDialog, 2), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmptyFilesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmptyFilesDlg::reject);
    // The KB field follows the keep button alone, since the two radio buttons share a parent and
    // exclude each other.
    connect(keep, &QRadioButton::toggled, this, [this](bool on) { capEdit->setEnabled(!on); });

    auto* capRow = new QHBoxLayout;
    capRow->addWidget(cap);
    capRow->addWidget(capEdit, 1);
    capRow->addWidget(kb);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(keep);
    layout->addLayout(capRow);
    layout->addWidget(doNotAsk);
    layout->addWidget(buttons);

    doNotAsk->setChecked(settings.EmptyPrompt == 0);
    if (settings.EmptySize < 0) {
        keep->setChecked(true);
        capEdit->setEnabled(false);
    } else {
        // Keep was never checked on this path, so its toggled signal does not fire; the field is
        // simply still enabled from its creation.
        cap->setChecked(true);
        capEdit->setText(QString::number(settings.EmptySize));
    }
}

void CEmptyFilesDlg::accept()
{
    settings.EmptyPrompt = doNotAsk->isChecked() ? 0 : 1;
    if (keep->isChecked()) {
        settings.EmptySize = -1;
    } else {
        bool number = false;
        // Nine digits at most can be typed, so up to 999999999, which fits an int. An empty field
        // does not convert and gives a cap of 0 KB, not the -1 that would mean keeping the size.
        const int typed = capEdit->text().trimmed().toInt(&number);
        settings.EmptySize = number ? typed : 0;
    }
    CDialogBase::accept();
}

}  // namespace core::ui
