#pragma once
// The icon chooser (dialog 230): an icon file, program or library, all its icons in a grid in the
// order StoreIcon numbers them, and one of them chosen. It starts on the document's own icon
// source and index; when that offers no icon there, on the icon file installed with the program.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "components/DialogBase.h"
#include "host/Host.h"
#include "vdrive/Icon.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vdrive::ui {

class CIconChooserDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 230;
    static constexpr int kFile = 1401;
    static constexpr int kBrowse = 1402;
    static constexpr int kIcons = 1403;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // file and index: the document's icon; fallback: where to start when that offers no icon
    // (empty: the installed icon file). The host tells unreadable files (176) and programs whose
    // resources cannot be read (175).
    CIconChooserDlg(host::IHost& host, const std::string& file, int index, const std::string& fallback = {},
                    QWidget* owner = nullptr);

    // Shows the icons of file (system code page); false when it offers none (told when unreadable).
    bool ShowFile(const std::string& file);
    // The file shown and the icon selected (-1: none).
    const std::string& File() const { return file; }
    int Selected() const;
    void Select(int index);
    // How many icons the grid shows.
    int IconCount() const;

    void accept() override;

private:
    void Browse();
    void UpdateOk();

    host::IHost& host;
    std::string file;
    QLineEdit* fileEdit;
    QToolButton* browseButton;
    QListWidget* grid;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

}  // namespace vdrive::ui
