#pragma once
// The name (and, for a file, the size) of a made-up directory or file. The name is taken as typed.
// The size must be a whole number from 0 to 2147483647: the field takes digits only, and OK with
// anything else says "请键入一个整数。" and keeps the dialog open.

#include <cstdint>
#include <string>

#include "components/DialogBase.h"

class QLineEdit;

namespace core::ui {

class CNewFolderDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 168;
    static constexpr int kName = 1020;
    static constexpr int kSize = 1078;

    enum class Form { Directory, File };

    explicit CNewFolderDlg(Form form, QWidget* owner = nullptr);

    Form GetForm() const { return form; }
    // The typed name in the system code page.
    std::string Name() const;
    // The size taken by OK; 0 before, and always in the directory form.
    std::uint32_t Size() const { return size; }

    void accept() override;

private:
    Form form;
    QLineEdit* name;
    QLineEdit* sizeEdit;
    std::uint32_t size = 0;
};

}  // namespace core::ui
