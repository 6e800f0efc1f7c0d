#include "core/Editing.h"

#include <cstring>
#include <string>

#include "core/NameText.h"
#include "platform/DirectoryList.h"

namespace core {

namespace {

bool IsInSubtree(const CDiscTree& tree, std::uint32_t index, std::uint32_t top)
{
    // Parent links end at the root; the bound keeps a damaged pool from looping.
    for (std::uint32_t steps = 0; steps <= tree.Capacity(); ++steps) {
        if (index == top)
            return true;
        if (index == 0)
            return false;
        index = tree.GetItem(index)->parent;
    }
    return false;
}

// The ancestor of item that is a child of target, when target lies above item; else 0.
std::uint32_t AncestorBelow(const CDiscTree& tree, std::uint32_t item, std::uint32_t target)
{
    for (std::uint32_t i = tree.GetItem(item)->parent, steps = 0; i != 0 && steps <= tree.Capacity(); ++steps) {
        const std::uint32_t parent = tree.GetItem(i)->parent;
        if (parent == target)
            return i;
        i = parent;
    }
    return 0;
}

// The rename question for a moved item that meets one of its own ancestors by name. The ancestor
// holds the item, so it cannot be replaced: replace, like skip, leaves the item where it is.
// True when the item was given a new name to try.
bool AskAboutAncestor(CDiscTreeX& tree, std::uint32_t ancestor, CDiscItem& record)
{
    if (tree.conflictPolicy == 2 || tree.conflictPolicy == 3)
        return false;
    host::CRenameRequest request;
    request.proposedName = std::string(record.Name());
    request.newSource = std::string(record.SourcePath());
    request.existingSource = std::string(tree.GetItem(ancestor)->SourcePath());
    request.policy = tree.conflictPolicy;
    tree.Host().AskRename(request);
    tree.conflictPolicy = request.policy;
    const int choice = request.policy < 0 ? -request.policy : request.policy;
    if (choice == 2 || choice == 3)
        return false;
    record.SetName(TrimBlanks(request.enteredName));
    return true;
}

// Takes index out of its parent's child list and puts it into newParent's in name order (a new
// item after its equals), moving the directory counter with it.
void Relink(CDiscTree& tree, std::uint32_t index, std::uint32_t newParent)
{
    CDiscItem& item = *tree.GetItem(index);
    if (item.prevSibling != 0)
        tree.GetItem(item.prevSibling)->nextSibling = item.nextSibling;
    else
        tree.GetItem(item.parent)->firstChild = item.nextSibling;
    if (item.nextSibling != 0)
        tree.GetItem(item.nextSibling)->prevSibling = item.prevSibling;
    if (item.IsDirectory()) {
        --tree.GetItem(item.parent)->dirCounter;
        ++tree.GetItem(newParent)->dirCounter;
    }
    item.parent = newParent;
    std::uint32_t prev = 0;
    std::uint32_t next = tree.GetItem(newParent)->firstChild;
    while (next != 0 && CompareNames(tree.GetItem(next)->Name(), item.Name()) <= 0) {
        prev = next;
        next = tree.GetItem(next)->nextSibling;
    }
    item.prevSibling = prev;
    item.nextSibling = next;
    if (prev != 0)
        tree.GetItem(prev)->nextSibling = index;
    else
        tree.GetItem(newParent)->firstChild = index;
    if (next != 0)
        tree.GetItem(next)->prevSibling = index;
}

// A slot in use is linked from its previous sibling or, as a first child, from its parent; a free
// slot (zero but for its chain link) never is, so an item an earlier step removed is told apart.
bool IsInUse(const CDiscTree& tree, std::uint32_t index)
{
    const CDiscItem& item = *tree.GetItem(index);
    if (item.prevSibling != 0) {
        const CDiscItem* prev = tree.GetItem(item.prevSibling);
        return prev && prev->nextSibling == index;
    }
    const CDiscItem* parent = tree.GetItem(item.parent);
    return parent && parent->firstChild == index;
}

bool IsGone(const platform::CFileError& error)
{
    return error.cause == platform::FileErrorCause::NotFound || error.cause == platform::FileErrorCause::BadPath;
}

}  // namespace

bool IsValidMoveTarget(const CDiscTree& tree, std::uint32_t item, std::uint32_t target)
{
    const CDiscItem* moved = tree.GetItem(item);
    const CDiscItem* into = tree.GetItem(target);
    if (item == 0 || !moved || !into || !into->IsDirectory() || !IsInUse(tree, item))
        return false;
    return target != moved->parent && !IsInSubtree(tree, target, item);
}

bool MoveItem(CDiscTreeX& tree, std::uint32_t item, std::uint32_t target)
{
    if (!IsValidMoveTarget(tree, item, target))
        return false;
    tree.ClearViewHandles(item);
    CDiscItem copy = *tree.GetItem(item);
    // The item is no child of target, so the conflict check needs no exception for it; the one
    // child of target that holds the item (when the item moves up) is kept out of the check and
    // asked about here instead, so that a replace can never remove it.
    const std::uint32_t ancestor = AncestorBelow(tree, item, target);
    for (;;) {
        if (tree.CheckConflict(target, copy, ancestor != 0 ? ancestor : item) == 0)
            return false;
        if (ancestor == 0 || CompareNames(tree.GetItem(ancestor)->Name(), copy.Name()) != 0)
            break;
        if (!AskAboutAncestor(tree, ancestor, copy))
            return false;
    }
    CDiscItem& moved = *tree.GetItem(item);
    if (std::memcmp(moved.name, copy.name, kNameField) != 0) {
        std::memcpy(moved.name, copy.name, kNameField);
        moved.longName = 1;  // as a rename: the name is the user's now, not the disk's alias
    }
    Relink(tree, item, target);
    return true;
}

std::uint32_t MoveItems(CDiscTreeX& tree, std::span<const std::uint32_t> items, std::uint32_t target)
{
    tree.conflictPolicy = 0;
    std::uint32_t moved = 0;
    for (const std::uint32_t item : items)
        moved += MoveItem(tree, item, target) ? 1 : 0;
    return moved;
}

bool RenameItem(CDiscTreeX& tree, std::uint32_t item, std::string_view text)
{
    // An edit left empty keeps the old name, as a cancelled edit does.
    if (item == 0 || !tree.GetItem(item) || text.empty() || text == tree.GetItem(item)->Name())
        return false;
    if (!IsUsableName(text)) {
        const std::string args[] = {std::string(text)};
        tree.Host().ShowMessage(kUnusableNameText, args, host::Buttons::Ok, host::Icon::Warning, host::Answer::Ok);
        return false;
    }
    tree.conflictPolicy = 0;
    return tree.Rename(item, text) == 1;
}

std::optional<std::string> LabelFromRootEdit(std::string_view text, std::string_view volumeLabel)
{
    auto trimEnd = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    text = trimEnd(text);
    if (text.size() > 4 && text[text.size() - 4] == '(' && text.substr(text.size() - 2) == ":)")
        text = trimEnd(text.substr(0, text.size() - 4));
    if (EqualsNoCase(text, volumeLabel))
        return std::nullopt;
    return std::string(text);
}

std::uint32_t CUpdater::Update(std::uint32_t item, bool restart)
{
    if (restart)
        count = 0;
    if (tree.GetItem(item))
        UpdateItem(item);
    return count;
}

void CUpdater::UpdateItem(std::uint32_t item)
{
    if (gate && !gate->Checkpoint())
        return;
    const std::string path(tree.GetItem(item)->SourcePath());
    if (!path.empty()) {
        platform::CDirEntry entry;
        platform::CFileError error;
        if (!platform::GetEntry(path, entry, error)) {
            // Only a source that is really gone takes its item out of the project; one that cannot
            // be looked at just now (no access) keeps it.
            if (IsGone(error) && item != 0) {
                ++count;
                tree.Remove(item, true);
            }
            return;
        }
        CDiscItem fresh;
        CDiscItem& current = *tree.GetItem(item);
        if (!current.IsDirectory() && !entry.isDirectory) {
            if (const auto refused = MakeRecord(entry, fresh)) {
                tree.Host().ReportFileError(refused, host::Icon::Warning);
                return;
            }
            if (fresh.size != current.size) {
                current.size = fresh.size;
                ++count;
            }
        } else if (current.IsDirectory() == entry.isDirectory) {
            if (MakeRecord(entry, fresh))
                return;
        } else {
            return;  // a file that became a directory or the other way round is left to the user
        }
        if (std::memcmp(fresh.dateTime, current.dateTime, sizeof current.dateTime) != 0) {
            std::memcpy(current.dateTime, fresh.dateTime, sizeof current.dateTime);
            ++count;
        }
    }
    const CDiscItem& now = *tree.GetItem(item);
    if (!now.IsDirectory() || now.scanState != kRead)
        return;
    for (std::uint32_t c = now.firstChild; c != 0;) {
        const std::uint32_t next = tree.GetItem(c)->nextSibling;  // c may be removed
        UpdateItem(c);
        if (gate && gate->Aborted())
            return;
        c = next;
    }
}

}  // namespace core
