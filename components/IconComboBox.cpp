#include "components/IconComboBox.h"

namespace components {

namespace {
constexpr int kTipRole = Qt::UserRole + 100;
constexpr int kDisabledRole = Qt::UserRole + 101;
}  // namespace

CIconComboBox::CIconComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize({16, 16});
}

int CIconComboBox::InsertItem(int position, const QIcon& icon, const QString& text, const QString& tip)
{
    const int at = position < 0 || position > count() ? count() : position;
    insertItem(at, icon, text);
    setItemData(at, tip, kTipRole);
    return at;
}

void CIconComboBox::EnableItem(int index, bool enabled)
{
    setItemData(index, !enabled, kDisabledRole);
}

bool CIconComboBox::IsItemEnabled(int index) const
{
    return !itemData(index, kDisabledRole).toBool();
}

QString CIconComboBox::ItemTip(int index) const
{
    return itemData(index, kTipRole).toString();
}

}  // namespace components
