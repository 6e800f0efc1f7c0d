/*
 * Applies one properties request to project items on the worker thread, the tree node and the list
 * selection each having its own entry point. Both check the gate between steps, change items
 * through the tree or directly in the record, then tell the views and mark the document modified.
 * Within one item the name comes first and the size last. An abort skips the steps still ahead but
 * undoes nothing, so the closing notifications also run for partly finished work.
 */
#include "core/PropertiesWorker.h"

#include <cstring>

#include "core/NameText.h"

namespace core {

namespace {

// A name typed for an item: renamed only when it differs byte for byte. The conflict policy
// starts at 0, so that an earlier command's "all" answer does not settle this name.
bool ApplyName(CDiscTreeX& tree, std::uint32_t item, std::string_view name)
{
    if (name == tree.GetItem(item)->Name())
        return false;
    tree.conflictPolicy = 0;
    // Only a result of 1 counts as a rename; after any other result the caller treats the name as
    // unchanged.
    return tree.Rename(item, name) == 1;
}

bool ApplyAttribute(CDiscItem& item, int change)
{
    if (change == 0)
        return false;
    item.attributes = change < 0 ? kAttrHidden : 0;  // normal also clears the system bit
    return true;
}

void ApplyDate(CDiscTreeX& tree, std::uint32_t item, const CPropertiesRequest& request, CJobGate& gate)
{
    tree.SetDates(item, request.date, request.includeSubdirectories, &gate);
    tree.Host().ShowStatus(host::Status::Processing, {});
}

}  // namespace

std::optional<std::uint32_t> ParseSizeText(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Tested after each digit, so value is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits. "4294967295" passes, while "4294967296" is refused at its
        // last digit.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void ChangeNodeProperties(CDocumentX& doc, std::uint32_t node, bool listShowsNode, const CPropertiesRequest& request,
                          CJobGate& gate, const CWorkerViews& views)
{
    CDiscTreeX& tree = doc.Tree();
    // Item 0 is refused along with numbers the tree does not know, and an abort before the first
    // step leaves the document unmodified.
    if (node == 0 || !tree.GetItem(node) || !gate.Checkpoint())
        return;
    bool shownChange = false;
    if (request.changeName && ApplyName(tree, node, request.name)) {
        views.ItemChanged(node);
        shownChange = true;
    }
    // The compound assignment evaluates its right side even when shownChange is already true, so a
    // rename does not suppress the attribute change.
    if (gate.Checkpoint())
        shownChange |= ApplyAttribute(*tree.GetItem(node), request.attributeChange);
    // A date change refreshes the other views whether or not the list shows the node, since it may
    // reach items below it. The else keeps a rename with a date from refreshing twice.
    if (request.changeDate && gate.Checkpoint()) {
        ApplyDate(tree, node, request, gate);
        views.OtherViewsChanged();
    } else if (shownChange && listShowsNode) {
        views.OtherViewsChanged();
    }
    doc.SetModified();
}

void ChangeEntryProperties(CDocumentX& doc, std::span<const std::uint32_t> entries, const CPropertiesRequest& request,
                           CJobGate& gate, const CWorkerViews& views)
{
    CDiscTreeX& tree = doc.Tree();
    if (entries.empty())
        return;
    if (entries.size() == 1) {
        const std::uint32_t item = entries.front();
        if (item == 0 || !tree.GetItem(item) || !gate.Checkpoint())
            return;
        if (request.changeName)
            ApplyName(tree, item, request.name);
        if (request.changeDate && gate.Checkpoint())
            ApplyDate(tree, item, request, gate);
        if (gate.Checkpoint())
            ApplyAttribute(*tree.GetItem(item), request.attributeChange);
        if (request.changeSize && gate.Checkpoint()) {
            CDiscItem& record = *tree.GetItem(item);
            // Text that does not parse leaves the old size in place.
            if (!record.IsDirectory() && record.SourcePath().empty())
                if (const auto size = ParseSizeText(request.sizeText))
                    record.size = *size;
        }
        views.ItemChanged(item);
    } else {
        for (const std::uint32_t item : entries) {
            // Leaves the loop rather than the function, because items already changed still need
            // the status reset and the modified mark below.
            if (!gate.Checkpoint())
                break;
            if (item == 0 || !tree.GetItem(item))
                continue;
            ApplyAttribute(*tree.GetItem(item), request.attributeChange);
            // Calls SetDates directly instead of ApplyDate, so the status line is reset once after
            // the loop and not for each item.
            if (request.changeDate)
                tree.SetDates(item, request.date, request.includeSubdirectories, &gate);
            views.ItemChanged(item);
        }
        tree.Host().ShowStatus(host::Status::Processing, {});
    }
    if (request.changeName)
        views.OtherViewsChanged();
    doc.SetModified();
}

}  // namespace core
