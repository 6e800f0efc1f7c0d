#pragma once
// The explorer's commands that change or extract the image's files, for the tree or the list,
// whichever had the focus last: empty, restore, replace and extract, and the volume's label by
// editing the disc's node in the tree (F2). The tree acts on its command
// target's directory (the node last right-clicked, else the selected one), the list on its
// selected entries.

#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/commands/CommandSet.h"

namespace explore {
class CDocumentE;
}

namespace app {

class CFrameE;
class CDocumentEWindow;

// The replacement file, replaceable so that tests answer it: the filters, the file's size; the
// chosen path with keepSize and size set, or an empty path for a cancel.
struct CReplaceChoice {
    QString path;
    bool keepSize = true;
    long size = 0;
};
std::function<CReplaceChoice(QWidget* owner, const QStringList& filters, long size)>& ReplaceChooser();

class CEditCommandsE final : public ICommandTarget {
public:
    CEditCommandsE(CFrameE& frame, CDocumentEWindow& documentWindow);

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    void Empty();
    void Restore();
    void Replace();
    void Extract();
    void StartRename();
    // The end of editing a tree node's label: only the disc's node renames anything (the volume).
    bool RenameVolume(std::uint32_t slot, const QString& text);

private:
    bool ListActive() const;
    bool Confirmed(std::uint32_t question) const;
    // The tree's command target, or 0 (the disc, on which the tree's commands change nothing).
    std::uint32_t TreeTarget() const;
    void Changed(bool refresh);

    CFrameE& frame;
    CDocumentEWindow& documentWindow;
    explore::CDocumentE& document;
};

}  // namespace app
