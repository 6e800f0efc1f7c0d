#pragma once
// A drop-down list whose items carry an icon, a tip shown beside the item while the list is open,
// and an enabled flag: a disabled item is drawn grey and cannot stay chosen.

#include <QComboBox>
#include <QIcon>
#include <QString>

namespace components {

class CIconComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CIconComboBox(QWidget* parent = nullptr);

    // Inserts an item at position (-1: at the end) and returns its index.
    int InsertItem(int position, const QIcon& icon, const QString& text, const QString& tip);
    void EnableItem(int index, bool enabled);
    bool IsItemEnabled(int index) const;
    QString ItemTip(int index) const;
};

}  // namespace components
