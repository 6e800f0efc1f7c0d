#include "app/UndoCommands.h"

#include <QUndoCommand>

#include "app/FrameX.h"
#include "core/Document.h"

namespace app {

// One recorded edit. The stack redoes a command as it is pushed; the edit has been made by then.
class CUndoCommands::CStepCommand final : public QUndoCommand {
public:
    CStepCommand(CUndoCommands& ownerRef, core::CEditStep stepTaken) : owner(ownerRef), step(std::move(stepTaken)) {}

    void undo() override
    {
        if (!owner.history.Undo(step))
            owner.failed = true;
    }
    void redo() override
    {
        if (!pushed) {
            pushed = true;
            return;
        }
        if (!owner.history.Redo(step))
            owner.failed = true;
    }

private:
    CUndoCommands& owner;
    core::CEditStep step;
    bool pushed = false;
};

CUndoCommands::CUndoCommands(core::CDocumentX& doc, QObject* parent) : QObject(parent), document(doc), history(doc)
{
    connect(&stack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        document.SetModified(!clean);
        if (frame)
            frame->UpdateTitle();
    });
}

void CUndoCommands::Record()
{
    auto step = history.Record();
    if (history.Restarted()) {
        // The step could not be kept: the steps before it no longer lead back from here.
        stack.clear();
        history.Reset();
        document.SetModified(true);
        return;
    }
    if (!step)
        return;
    stack.push(new CStepCommand(*this, std::move(*step)));
    document.SetModified(true);
    if (frame)
        frame->UpdateTitle();
}

void CUndoCommands::Clear()
{
    stack.clear();
    history.Reset();
}

void CUndoCommands::Saved()
{
    stack.setClean();
}

void CUndoCommands::Undo()
{
    if (!stack.canUndo())
        return;
    stack.undo();
    Applied();
}

void CUndoCommands::Redo()
{
    if (!stack.canRedo())
        return;
    stack.redo();
    Applied();
}

void CUndoCommands::Applied()
{
    if (failed) {
        // The host has told that memory ran out; the project is as the last step left it.
        failed = false;
        Clear();
        document.SetModified(true);
    } else {
        document.SetModified(!stack.isClean());
    }
    if (!frame)
        return;
    frame->UpdateAllViews();
    frame->UpdateCounts();
    frame->UpdateTitle();
}

bool CUndoCommands::OnCommand(std::uint32_t id)
{
    switch (id) {
    case kUndo: Undo(); return true;
    case kRedo: Redo(); return true;
    default: return false;
    }
}

bool CUndoCommands::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    switch (id) {
    case kUndo: state.enabled = stack.canUndo(); return true;
    case kRedo: state.enabled = stack.canRedo(); return true;
    default: return false;
    }
}

}  // namespace app
