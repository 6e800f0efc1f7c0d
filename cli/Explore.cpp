// ls and edit: the explorer's reading and in-place editing from a terminal.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "cli/ImagePaths.h"
#include "cli/PrintableText.h"
#include "explore/ExplorerDocument.h"
#include "platform/CodePage.h"

namespace cli {

namespace {

std::string PathOf(const explore::CDocumentE& doc, std::uint32_t index)
{
    std::string path;
    for (std::uint32_t i = index; i != 0; i = doc.Tree().GetItem(i)->parent)
        path = std::string("/").append(Printable(platform::FromSystem(doc.Tree().GetItem(i)->Name()))).append(path);
    return path.empty() ? "/" : path;
}

// One line of the listing: kind, data length, recorded date and the path from the root.
void AppendEntry(std::string& out, const core::CDiscItem& item, std::string_view path)
{
    // Formatted by hand into one reserved stretch: this runs once per entry of images with tens of
    // thousands of them.
    // Kind, size, the date's six fields (a damaged one may run to three digits each), separators.
    constexpr std::size_t kFixedWidth = 1 + 10 + 4 + 5 * 3 + 9;
    const std::size_t start = out.size();
    out.resize(start + kFixedWidth + path.size());
    char* p = out.data() + start;
    auto digits = [&p](unsigned value, int width) {
        char buffer[12];
        int n = 0;
        do {
            buffer[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (; n < width; ++n)
            buffer[n] = '0';
        while (n > 0)
            *p++ = buffer[--n];
    };
    const auto& d = item.dateTime;
    *p++ = item.IsDirectory() ? 'd' : '-';
    *p++ = '\t';
    digits(item.size, 1);
    *p++ = '\t';
    digits(d[0] + 1900u, 4);
    *p++ = '-';
    digits(d[1], 2);
    *p++ = '-';
    digits(d[2], 2);
    *p++ = ' ';
    digits(d[3], 2);
    *p++ = ':';
    digits(d[4], 2);
    *p++ = ':';
    digits(d[5], 2);
    *p++ = '\t';
    p = std::copy(path.begin(), path.end(), p);
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

// The entries of a directory as they stand in the image (the records' order), not sorted by name,
// into children. The disc's own order mostly agrees with the tree's name order, so most
// directories need no sorting.
void InDirectoryOrder(explore::CDocumentE& doc, std::uint32_t dir, std::vector<std::uint32_t>& children)
{
    doc.ReadDirectory(dir, false);
    children.clear();
    for (std::uint32_t c = doc.Tree().GetItem(dir)->firstChild; c != 0; c = doc.Tree().GetItem(c)->nextSibling)
        children.push_back(c);
    const auto byOffset = [&](std::uint32_t a, std::uint32_t b) {
        return doc.Tree().Fields(a).recordOffset < doc.Tree().Fields(b).recordOffset;
    };
    if (!std::is_sorted(children.begin(), children.end(), byOffset))
        std::stable_sort(children.begin(), children.end(), byOffset);
}

// Output is written in large pieces, never a line at a time.
constexpr std::size_t kOutputChunk = 1 << 18;

// One entry's line, its path being path with its name appended; path keeps the entry's path.
void ListEntry(const core::CDiscItem& item, std::string& path, std::string& out, std::string& name)
{
    (void)platform::FromSystem(item.Name(), name);  // undecodable bytes come out as U+FFFD
    path += '/';
    AppendPrintable(path, name);
    AppendEntry(out, item, path);
    if (out.size() >= kOutputChunk) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
}

// The entries below a directory the tree has not read, straight from the image as they come: a
// listing of the whole image then holds no tree of all its entries.
void ListUnread(explore::CDocumentE& doc, const core::CDiscItem& dir, const core::CExplorerFields& fields, int depth,
                std::string& path, std::string& out, std::string& name)
{
    const std::size_t base = path.size();
    doc.ReadEntries(dir, fields, depth, [&](const core::CDiscItem& item, const core::CExplorerFields& itemFields) {
        ListEntry(item, path, out, name);
        if (item.IsDirectory())
            ListUnread(doc, item, itemFields, depth + 1, path, out, name);
        path.resize(base);
    });
}

// path holds the directory's own path on entry and again on return; each entry's path is made by
// appending its name to it, so no path is built twice.
void List(explore::CDocumentE& doc, std::uint32_t dir, int depth, std::string& path, bool recursive, std::string& out,
          std::string& name)
{
    const std::size_t base = path.size();
    std::vector<std::uint32_t> children;
    InDirectoryOrder(doc, dir, children);
    for (std::uint32_t c : children) {
        const core::CDiscItem& item = *doc.Tree().GetItem(c);
        ListEntry(item, path, out, name);
        if (recursive && item.IsDirectory()) {
            if (item.scanState == core::kRead)
                List(doc, c, depth + 1, path, true, out, name);
            else
                ListUnread(doc, item, doc.Tree().Fields(c), depth + 1, path, out, name);
        }
        path.resize(base);
    }
}

// How far below the root the tree's item lies.
int DepthOf(const explore::CDocumentE& doc, std::uint32_t index)
{
    int depth = 0;
    for (std::uint32_t i = index; i != 0; i = doc.Tree().GetItem(i)->parent)
        ++depth;
    return depth;
}

}  // namespace

int RunLs(const std::vector<std::string>& args)
{
    bool recursive = false;
    std::vector<std::string> rest;
    for (const auto& a : args) {
        if (a == "-R")
            recursive = true;
        else if (a.size() > 1 && a[0] == '-')
            return UsageError("unknown option '" + a + "'");
        else
            rest.push_back(a);
    }
    if (rest.empty() || rest.size() > 2)
        return UsageError("usage: zintrax-cli ls [-R] IMAGE [PATH]");
    CCliHost host;
    explore::CDocumentE doc(host);
    if (!Open(doc, rest[0], true))
        return kExitFailed;
    bool found = true;
    const std::uint32_t at = rest.size() == 2 ? Resolve(doc, rest[1], found) : 0;
    if (!found) {
        CCliHost::PrintLine(rest[1] + ": no such file or directory in the image");
        return kExitFailed;
    }
    std::string out;
    if (doc.Tree().GetItem(at)->IsDirectory()) {
        std::string path = at == 0 ? std::string() : PathOf(doc, at);
        std::string name;
        out.reserve(kOutputChunk + 4096);
        List(doc, at, DepthOf(doc, at), path, recursive, out, name);
    } else {
        AppendEntry(out, *doc.Tree().GetItem(at), PathOf(doc, at));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // Entries that could not be read are missing from the listing (the damage was told).
    return doc.DamageFound() ? kExitFailed : kExitOk;
}

int RunEdit(const std::vector<std::string>& args)
{
    std::string image;
    std::string label;
    bool relabel = false;
    std::vector<std::string> empties, replaces;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::vector<std::string>* list, std::string* one) {
            if (i + 1 >= args.size())
                return false;
            (list ? list->push_back(args[++i]) : void(*one = args[++i]));
            return true;
        };
        if (a == "--label") {
            if (!value(nullptr, &label))
                return UsageError("--label needs a text");
            relabel = true;
        } else if (a == "--empty") {
            if (!value(&empties, nullptr))
                return UsageError("--empty needs a path in the image");
        } else if (a == "--replace") {
            if (!value(&replaces, nullptr))
                return UsageError("--replace needs PATH=FILE[:SIZE]");
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (image.empty()) {
            image = a;
        } else {
            return UsageError("edit takes one IMAGE");
        }
    }
    if (image.empty())
        return UsageError("usage: zintrax-cli edit IMAGE [--label TEXT] [--empty PATH]... [--replace PATH=FILE[:SIZE]]...");
    // A label that does not fit the volume identifier is refused as mkimage refuses it, not cut.
    if (relabel)
        if (const int code = CheckLabel("--label", label); code >= 0)
            return code;
    CCliHost host;
    explore::CDocumentE doc(host);
    if (!Open(doc, image, false))
        return kExitFailed;
    if (doc.readOnly) {
        CCliHost::PrintLine(image + ": an image of raw sectors can only be read");
        return kExitFailed;
    }
    if (relabel && !doc.RenameVolume(platform::ToSystem(label)))
        CCliHost::PrintLine("the label stays as it is");
    for (const auto& path : empties) {
        bool found = true;
        const std::uint32_t at = Resolve(doc, path, found);  // "/" is the root: every file of the image
        if (!found) {
            CCliHost::PrintLine(path + ": no such file or directory in the image");
            return kExitFailed;
        }
        if (doc.Tree().GetItem(at)->IsDirectory()) {
            doc.ReadDirectory(at, true);
            doc.MarkEmptied(at);
        } else {
            doc.EmptyItem(at);
        }
        doc.SetModified(true);
    }
    for (const auto& spec : replaces) {
        const auto equals = spec.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == spec.size())
            return UsageError("--replace needs PATH=FILE[:SIZE]");
        std::string file = spec.substr(equals + 1);
        bool keepSize = true;
        std::uint64_t size = 0;
        const auto colon = file.rfind(':');
        if (colon != std::string::npos && colon + 1 < file.size() &&
            file.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            size = std::stoull(file.substr(colon + 1).substr(0, 12));
            keepSize = false;
            file.resize(colon);
        }
        bool found = true;
        const std::uint32_t at = Resolve(doc, spec.substr(0, equals), found);
        if (!found) {
            CCliHost::PrintLine(spec.substr(0, equals) + ": no such file in the image");
            return kExitFailed;
        }
        if (doc.Tree().GetItem(at)->IsDirectory()) {
            CCliHost::PrintLine(spec.substr(0, equals) + ": a directory; only a file can be replaced");
            return kExitFailed;
        }
        const std::uint32_t largest = explore::CDocumentE::LargestSize(
            doc.Tree().Fields(at).priorSize != 0 ? doc.Tree().Fields(at).priorSize : doc.Tree().GetItem(at)->size);
        if (!keepSize && size > largest)
            CCliHost::PrintLine(spec.substr(0, equals) + ": the size is cut to " + std::to_string(largest) +
                                " bytes, the room the file has in the image");
        doc.Replace(at, platform::ToSystem(file), keepSize, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, largest)));
    }
    // Damage met while finding the named files means some of them may be missing: nothing is written.
    if (doc.DamageFound()) {
        CCliHost::PrintLine(image + ": the image is damaged; nothing was changed");
        return kExitFailed;
    }
    if (!doc.IsModified())
        return kExitOk;
    return doc.SaveToPath(doc.imagePath) ? kExitOk : kExitFailed;
}

}  // namespace cli
