#pragma once
// Undo and redo of the builder's project edits (Ctrl+Z and Ctrl+Shift+Z, the first two items of
// the Edit menu): a Qt undo stack whose commands are the steps of the core's edit history. Every
// command that edits the project calls Record once it is done, on the user's thread; New and Open
// start the history afresh, Save marks the stack's clean state. The document's modified flag
// follows the stack: undoing or redoing back to the state last saved makes it unmodified again.

#include <QObject>
#include <QUndoStack>

#include <cstdint>

#include "app/commands/CommandSet.h"
#include "core/EditHistory.h"

namespace core {
class CDocumentX;
}

namespace app {

class CFrameX;

class CUndoCommands final : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kUndo = 32893;
    static constexpr std::uint32_t kRedo = 32894;

    explicit CUndoCommands(core::CDocumentX& document, QObject* parent = nullptr);

    // The window whose views show an undone or redone step; may be null.
    void SetFrame(CFrameX* frameX) { frame = frameX; }

    // An edit is done: what it changed becomes the step that Undo takes back, and the document is
    // modified. An edit that changed nothing leaves everything as it is.
    void Record();
    // New and Open: the document as it is now is the start, with nothing to undo or redo.
    void Clear();
    // The document was saved: undo and redo back to this state leave it unmodified.
    void Saved();

    void Undo();
    void Redo();
    const QUndoStack& Stack() const { return stack; }

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

private:
    class CStepCommand;

    // After an undo or redo: the views and the title show the document again; a step that could
    // not be applied (no memory) ends the history.
    void Applied();

    core::CDocumentX& document;
    core::CEditHistory history;
    QUndoStack stack;
    CFrameX* frame = nullptr;
    bool failed = false;
};

}  // namespace app
