/*
 * Turns a /DIR/NAME path into an item index and back, and tests whether one item lies below
 * another. A lookup walks down from the root, item 0, and reads unread directories on its way, so
 * it can add items to the tree even when it then fails. The other two climb the parent links and
 * change nothing.
 */
#include "cli/ProjectPaths.h"

#include <string_view>
#include <vector>

#include "core/DiskContent.h"
#include "platform/CodePage.h"

namespace cli {

namespace {

// Reads an unread directory into the tree as the views do when they first show it: namesakes only
// asked about when it already holds items (ones added into it while unread).
void ReadIfUnread(core::CDocumentX& doc, std::uint32_t index)
{
    core::CDiscTreeX& tree = doc.Tree();
    const core::CDiscItem& item = *tree.GetItem(index);
    if (!item.IsDirectory() || item.scanState == core::kRead)
        return;
    const std::string path(item.SourcePath());  // the pool may move while it is read
    // Taken before the scan, which itself adds children.
    const bool hasChildren = item.firstChild != 0;
    tree.conflictPolicy = 0;
    core::ScanDirectory(tree, index, path, hasChildren);
}

}  // namespace

bool IsDiscPath(const std::string& arg)
{
    return !arg.empty() && arg.front() == '/';
}

bool ResolveDiscPath(core::CDocumentX& doc, const std::string& utf8Path, bool enter, std::uint32_t& index)
{
    const core::CDiscTreeX& tree = doc.Tree();
    const std::string path = platform::ToSystem(utf8Path);
    std::uint32_t at = 0;
    // "/A/B" gives "", "A" and "B", and empty names are skipped, so "/" stays at the root and
    // "/A/" equals "/A". ".." has no special meaning and is looked up as a name.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name(path.data() + start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (!tree.GetItem(at)->IsDirectory())
            return false;
        ReadIfUnread(doc, at);
        std::uint32_t next = 0;
        for (std::uint32_t c = tree.GetItem(at)->firstChild; c != 0 && next == 0; c = tree.GetItem(c)->nextSibling)
            if (core::CompareNames(tree.GetItem(c)->Name(), name) == 0)
                next = c;
        if (next == 0)
            return false;
        at = next;
    }
    if (enter)
        ReadIfUnread(doc, at);
    // Set only on success; a failed lookup leaves the caller's value.
    index = at;
    return true;
}

std::string DiscPathOf(const core::CDiscTree& tree, std::uint32_t index)
{
    std::vector<std::string_view> names;
    // Collects names from the item upward, hence the reversed loop below. The step limit ends the
    // climb if parent links form a ring.
    for (std::uint32_t i = index, steps = 0; i != 0 && steps <= tree.Capacity(); i = tree.GetItem(i)->parent, ++steps)
        names.push_back(tree.GetItem(i)->Name());
    if (names.empty())
        return "/";
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path += '/';
        path += *name;
    }
    return platform::FromSystem(path);
}

bool IsAtOrBelow(const core::CDiscTree& tree, std::uint32_t index, std::uint32_t item)
{
    for (std::uint32_t steps = 0; steps <= tree.Capacity(); ++steps) {
        // Compared before the root test, so that everything counts as below item 0.
        if (index == item)
            return true;
        if (index == 0)
            return false;
        index = tree.GetItem(index)->parent;
    }
    return false;
}

}  // namespace cli
