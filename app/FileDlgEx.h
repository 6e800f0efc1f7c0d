#pragma once
// The replacement chooser (template 210): Qt's own file dialog, with the keep-size box 1309, the
// new size in edit 1310 and the largest allowed size in edit 1311 below its controls. A file must
// be picked from the list: the name box only shows the choice.

#include <QFileDialog>

class QCheckBox;
class QLineEdit;

namespace app {

class CFileDlgEx : public QFileDialog {
    Q_OBJECT
public:
    // filter in Qt's form; size: the file's current size, which also sets the largest allowed one;
    // preselected: a file shown chosen at first (a file dropped onto the entry), or empty.
    CFileDlgEx(QWidget* owner, const QStringList& filters, long size, const QString& preselected = {});

    bool KeepSize() const { return keepSize; }
    long Size() const { return size; }
    static QString SizeText(long bytes);  // "%ld 字节"

    void accept() override;

private:
    void KeepSizeClicked(bool checked);
    void SizeEdited();

    QCheckBox* keepBox = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QLineEdit* largestEdit = nullptr;
    bool keepSize = true;
    long size = 0;
    long current = 0;
    long largest = 0;
};

}  // namespace app
