#pragma once
// The explorer's commands that change or extract the image's files, for the tree or the list,
// whichever had the focus last: empty, restore, replace and extract (also by dragging entries out
// to the file manager, and replace by dropping a file onto an entry), and the volume's label by
// editing the disc's node in the tree (F2). The tree acts on its command
// target's directory (the node last right-clicked, else the selected one), the list on its
// selected entries.

#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CommandSet.h"

class QMimeData;

namespace explore {
class CDocumentE;
}

namespace app {

class CFrameE;
class CDocumentEWindow;

// The replacement file, replaceable so that tests answer it: the filters, the file's size and the
// file to show chosen at first (none: empty); the chosen path with keepSize and size set, or an
// empty path for a cancel.
struct CReplaceChoice {
    QString path;
    bool keepSize = true;
    long size = 0;
};
using CReplaceChooser = std::function<CReplaceChoice(QWidget* owner, const QStringList& filters, long size,
                                                     const QString& preselected)>;
CReplaceChooser& ReplaceChooser();

class CEditCommandsE final : public ICommandTarget {
public:
    CEditCommandsE(CFrameE& frame, CDocumentEWindow& documentWindow);
    ~CEditCommandsE() override;

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    void Empty();
    void Restore();
    void Replace();
    // The replacement dialog for the file at slot, showing preselected (may be empty) chosen.
    void ReplaceFile(std::uint32_t slot, const QString& preselected);
    void Extract();
    // The list's selection extracted into a fresh temporary folder for a drag to the file manager:
    // the folder's entries as local URLs, or null when nothing could be extracted (told) or the
    // user cancelled. The folders stay until the window closes: the drop copies from them.
    QMimeData* DragOutData();
    void DragOut();
    void StartRename();
    // The end of editing a tree node's label: only the disc's node renames anything (the volume).
    bool RenameVolume(std::uint32_t slot, const QString& text);

private:
    bool ListActive() const;
    bool Confirmed(std::uint32_t question) const;
    // The tree's command target, or 0 (the disc, on which the tree's commands change nothing).
    std::uint32_t TreeTarget() const;
    void Changed(bool refresh);
    // The status bar says the extraction was cancelled, naming the unfinished file it removed.
    void ShowCancelled();
    // The text that ends an extraction, in the status bar.
    void ShowFinalText(const QString& text);

    CFrameE& frame;
    CDocumentEWindow& documentWindow;
    explore::CDocumentE& document;
    std::string lastExtracted;  // the file the last extraction wrote last (system code page)
    std::vector<std::unique_ptr<QTemporaryDir>> dragFolders;
};

}  // namespace app
