/*
 * Extends Qt's widget file dialog with a choice between keeping an entry's size and typing a new
 * one. The constructor derives the upper limit from the current size and appends the extra
 * controls to the dialog's own grid. While the user edits, the two slots only rewrite the field's
 * text. Accepting parses that text again, and only then do the results read through KeepSize and
 * Size change.
 */
#include "app/FileDlgEx.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "explore/ExplorerDocument.h"

namespace app {

namespace {

constexpr int kTemplate = 210;
constexpr std::uint32_t kTitle = 61342;       // "选择替换文件"
constexpr std::uint32_t kBytes = 61343;       // "%ld 字节"
constexpr std::uint32_t kReplaceButton = 61344;
constexpr std::uint32_t kNotANumber = 61712;  // "请键入一个整数。"

// The leading decimal number of text, as "%ld" reads it; false when there is none.
bool ParseLong(const QString& text, long& out)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    // A sign alone leaves end equal to digits and fails. Only ASCII digits count, so "12 字节" gives
    // 12 and full-width digits give nothing.
    const qsizetype digits = end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    if (end == digits)
        return false;
    bool ok = false;
    const long value = trimmed.left(end).toLong(&ok);
    // A number too large for long fails here as well, so callers treat it like text without a
    // number.
    if (!ok)
        return false;
    out = value;
    return true;
}

}  // namespace

// The number leads the text, so ParseLong can read a formatted size back without the unit being
// removed first.
QString CFileDlgEx::SizeText(long bytes)
{
    return components::Text(kBytes).replace(QStringLiteral("%ld"), QString::number(bytes));
}

CFileDlgEx::CFileDlgEx(QWidget* owner, const QStringList& filters, long fileSize, const QString& preselected)
    : QFileDialog(owner, components::Text(kTitle)), size(fileSize), current(fileSize),
      largest(static_cast<long>(explore::CDocumentE::LargestSize(static_cast<std::uint32_t>(fileSize))))
{
    // The native dialog would offer neither the name edit nor the grid layout that the code below
    // looks up.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(filters);
    setLabelText(QFileDialog::Accept, components::Text(kReplaceButton));
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setReadOnly(true);

    keepBox = new QCheckBox(components::Caption(kTemplate, 1309), this);
    keepBox->setObjectName(QStringLiteral("1309"));
    keepBox->setChecked(true);
    sizeEdit = new QLineEdit(SizeText(size), this);
    sizeEdit->setObjectName(QStringLiteral("1310"));
    sizeEdit->setReadOnly(true);
    auto* largestLabel = new QLabel(components::Caption(kTemplate, 1311), this);
    largestEdit = new QLineEdit(SizeText(largest), this);
    largestEdit->setObjectName(QStringLiteral("1311"));
    largestEdit->setReadOnly(true);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Read once, because adding widgets makes the grid grow: with 4 rows present, the new ones
        // are rows 4 and 5.
        const int row = grid->rowCount();
        grid->addWidget(keepBox, row, 0);
        grid->addWidget(sizeEdit, row, 1);
        grid->addWidget(largestLabel, row + 1, 0);
        grid->addWidget(largestEdit, row + 1, 1);
    }
    if (!preselected.isEmpty()) {
        // A file of any type may be dropped: the filter that shows all files lets it be seen.
        if (filters.size() > 1)
            selectNameFilter(filters.back());
        setDirectory(QFileInfo(preselected).absolutePath());
        selectFile(QFileInfo(preselected).absoluteFilePath());
    }
    connect(keepBox, &QCheckBox::clicked, this, &CFileDlgEx::KeepSizeClicked);
    connect(sizeEdit, &QLineEdit::editingFinished, this, &CFileDlgEx::SizeEdited);
}

// Ticking the box drops what was typed and shows the current size again; clearing it only unlocks
// the field.
void CFileDlgEx::KeepSizeClicked(bool checked)
{
    sizeEdit->setReadOnly(checked);
    if (checked)
        sizeEdit->setText(SizeText(current));
}

// Tidies the field once editing ends. With a limit of 4096, "9000" becomes 4096, "-5" becomes 0
// and "abc" becomes the current size.
void CFileDlgEx::SizeEdited()
{
    long value = current;
    if (!ParseLong(sizeEdit->text(), value))
        value = current;
    // Nothing below zero either: a size is a count of bytes.
    value = std::clamp(value, 0L, largest);
    sizeEdit->setText(SizeText(value));
}

void CFileDlgEx::accept()
{
    keepSize = keepBox->isChecked();
    if (!keepSize) {
        long value = 0;
        // Unlike SizeEdited, text without a number is refused here: returning before the base call
        // keeps the dialog open.
        if (!ParseLong(sizeEdit->text().left(63), value)) {
            components::ShowMessageBox(this, components::Text(kNotANumber), host::Buttons::Ok, host::Icon::Warning);
            return;
        }
        size = std::clamp(value, 0L, largest);
    } else {
        size = current;
    }
    QFileDialog::accept();
}

}  // namespace app
