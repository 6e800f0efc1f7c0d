/*
 * Finds the entry that a "/"-separated path names by walking an image's tree one component at a
 * time from item 0, having each directory read before its children are searched.
 */
#include "cli/ImagePaths.h"

#include "core/DiscItem.h"
#include "platform/CodePage.h"

namespace cli {

bool Open(explore::CDocumentE& doc, const std::string& image, bool readOnly)
{
    return doc.LoadFromPath(platform::ToSystem(image), readOnly);
}

std::uint32_t Resolve(explore::CDocumentE& doc, const std::string& utf8Path, bool& found)
{
    found = true;
    std::uint32_t at = 0;
    const std::string path = platform::ToSystem(utf8Path);
    std::size_t start = 0;
    // With "A/" the last round starts at path.size(), sees an empty name and skips it; start then
    // passes the size and ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view name(path.data() + start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // Only reached when another name follows, so "FILE/" still resolves to the file but
        // "FILE/X" fails.
        if (!doc.Tree().GetItem(at)->IsDirectory()) {
            found = false;
            return 0;
        }
        doc.ReadDirectory(at, false);
        std::uint32_t next = 0;
        // Index 0 ends the sibling chain and also means no match yet, so the first equal name
        // wins.
        for (std::uint32_t c = doc.Tree().GetItem(at)->firstChild; c != 0 && next == 0; c = doc.Tree().GetItem(c)->nextSibling)
            if (core::CompareNames(doc.Tree().GetItem(c)->Name(), name) == 0)
                next = c;
        if (next == 0) {
            found = false;
            return 0;
        }
        at = next;
    }
    return at;
}

}  // namespace cli
