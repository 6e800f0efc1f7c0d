#pragma once
// The target image, volume label and image type of a project: asked for a new project, shown as
// the disc's properties, and asked for by the build when the project has no target yet.
//
// The file name always ends in the chosen type's extension: whenever the name field loses the
// focus, the type list closes, or OK is pressed, the name loses its image extensions and gets the
// chosen one ("disc.iso" becomes "disc.VCD" for the VCD type, "disc.txt" becomes "disc.txt.VCD").
// OK stores the name, the label, the show-at-start box and the type's extension into the
// document and its settings; Cancel stores nothing.

#include <QString>

#include <functional>

#include "components/DialogBase.h"
#include "core/Document.h"
#include "image/ImageTypeList.h"

class QCheckBox;
class QLineEdit;

namespace components {
class CIconComboBox;
}

namespace core::ui {

class CNewDiscDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 140;
    static constexpr int kFileName = 1001;
    static constexpr int kBrowse = 1002;
    static constexpr int kLabel = 1000;
    static constexpr int kType = 1117;
    static constexpr int kShowAtStart = 1004;

    // NewProject: the dialog's own title, empty fields and the show-at-start box. Properties
    // ("光盘属性") and BuildPrompt ("输入虚拟光盘文件名称"): the fields hold the document's target
    // and label, and the box is hidden.
    enum class Form { NewProject, Properties, BuildPrompt };

    CNewDiscDlg(core::CDocumentX& doc, const image::CImageTypeList& types, Form form, QWidget* owner = nullptr);
    ~CNewDiscDlg() override;

    Form GetForm() const { return form; }
    // Gives the name field the chosen type's extension (see above).
    void ApplyExtensionRule();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillTypes();
    void Browse();
    const image::CImageType* SelectedType() const;

    core::CDocumentX& doc;
    const image::CImageTypeList& types;
    Form form;
    QLineEdit* fileName;
    QLineEdit* label;
    components::CIconComboBox* typeList;
    QCheckBox* showAtStart;
    QWidget* typePopup;
};

}  // namespace core::ui
