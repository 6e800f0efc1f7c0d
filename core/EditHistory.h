#pragma once
// Undo and redo of a project's edits, without windows. The history keeps a copy of the project as
// it stood at its last point (the start, the last recorded edit, undo or redo). After an edit,
// Record compares the project with that copy and keeps every slot that differs with its record
// before and after, and the pool's length, counts and free head and the disc's label and target
// image before and after. Putting those back gives the tree exactly as it was: the same records in
// the same slots, the same links and the same free chain, so a project saved after an undo is byte
// for byte the one saved before the edit. Any edit is recorded this way, whichever operation made
// it, on the user's thread or a worker's.
//
// Between two points the tree may also change without an edit: showing or counting a directory
// reads it from the disk. Such reads go into the next step that is recorded. An undo or redo that
// meets some first drops them (the directories are unread again and are read anew when shown), so
// that it starts from the state its step left.
//
// Steps are handed out to the caller (an undo stack) and must come back in stack order: Undo takes
// the step recorded or redone last, Redo the step undone last. Everything runs on the caller's
// thread while nothing else touches the document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DiscItem.h"

namespace core {

class CDocumentX;

class CEditStep {
public:
    // The slots the step changed (records kept twice, before and after).
    std::size_t SlotCount() const { return slots.size(); }

private:
    friend class CEditHistory;

    // What the project is besides its records.
    struct CShape {
        std::uint32_t capacity = 0;
        std::int32_t directories = 0;
        std::int32_t files = 0;
        std::uint32_t freeHead = 0;
        std::string volumeLabel;
        std::string targetImage;
        std::unordered_map<std::uint32_t, std::string> longSourcePaths;
        bool operator==(const CShape&) const = default;
    };

    std::vector<std::uint32_t> slots;  // ascending
    // One record per slot; a slot beyond the pool's length on that side is a blank record there.
    std::vector<CDiscItem> before, after;
    CShape shapeBefore, shapeAfter;
};

class CEditHistory {
public:
    // The document as it is now is the start.
    explicit CEditHistory(CDocumentX& document);

    // The document as it is now is the start again (after New or Open): steps handed out before
    // no longer apply and must be forgotten.
    void Reset();

    // What changed since the last point, as one step; the point moves to now. Nothing when nothing
    // changed, and nothing either when the memory for the step could not be had: the history then
    // starts again from now (as Reset), and the steps handed out before must be forgotten -
    // Restarted() says so until the next Reset.
    std::optional<CEditStep> Record();
    bool Restarted() const { return restarted; }

    // The project as before step (Undo) or as after it (Redo), unrecorded reads dropped first. The
    // document's current directory moves up to the nearest directory that is still there. False
    // when the pool could not be enlarged (the host was told): nothing changed.
    bool Undo(const CEditStep& step);
    bool Redo(const CEditStep& step);

private:
    CEditStep::CShape ShapeNow() const;
    bool Put(const CEditStep::CShape& shape, const std::vector<std::uint32_t>& slots,
             const std::vector<CDiscItem>& records);
    bool DropUnrecorded();
    bool Apply(const CEditStep& step, bool forward);

    CDocumentX& document;
    std::vector<CDiscItem> copy;  // the pool at the last point
    CEditStep::CShape copyShape;
    bool restarted = false;
};

}  // namespace core
