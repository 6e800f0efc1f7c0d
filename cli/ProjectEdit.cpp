// project add / rm / mv / rename / label / update / stats: a project file edited from the command
// line with the builder's own operations.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/ProjectCommands.h"
#include "cli/ProjectPaths.h"
#include "cli/Subcommands.h"
#include "core/DiscItem.h"
#include "core/Document.h"
#include "core/Editing.h"
#include "core/ItemStatistics.h"
#include "core/NameText.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "res/Strings.h"

namespace cli {

namespace {

constexpr std::uint32_t kUpdatedText = 61336;  // "更新了 %ld 个文件（目录）的信息"

struct CEditArgs {
    std::string project;
    std::vector<std::string> operands;
    std::string into;  // add: the directory that receives the paths; "" for the root
    bool contents = false;
};

// What a command takes beyond the project, the operands and --on-conflict.
struct CEditSyntax {
    const char* command;
    bool takesInto = false;
    bool takesContents = false;
};

// Parses the arguments of one edit; -1 when they are good, else the exit code. "--" ends the options,
// so that a label or a name may begin with "-".
int Parse(const std::vector<std::string>& args, const CEditSyntax& syntax, CCliHost& host, CEditArgs& out)
{
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--on-conflict=fail") {
            host.onConflict = ConflictPolicy::Fail;
        } else if (options && a == "--on-conflict=skip") {
            host.onConflict = ConflictPolicy::Skip;
        } else if (options && a == "--on-conflict=replace") {
            host.onConflict = ConflictPolicy::Replace;
        } else if (options && syntax.takesInto && a == "--into") {
            if (!TakeValue(args, i, out.into))
                return UsageError(a + " needs a directory of the disc, such as /DIR");
            if (!IsDiscPath(out.into))
                return UsageError(a + ": disc paths begin with \"/\": '" + out.into + "'");
        } else if (options && syntax.takesContents && a == "--contents") {
            out.contents = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "' of project " + syntax.command);
        } else if (out.project.empty()) {
            out.project = a;
        } else {
            out.operands.push_back(a);
        }
    }
    if (out.project.empty())
        return UsageError(std::string("project ") + syntax.command + " needs PROJECT.XCD");
    return -1;
}

// A usage error unless every operand is a disc path.
int CheckDiscPaths(std::span<const std::string> paths)
{
    for (const std::string& path : paths)
        if (!IsDiscPath(path))
            return UsageError("disc paths begin with \"/\" (as /DIR/NAME): '" + path + "'");
    return -1;
}

// Loads the project, runs edit on it and saves it in its place when edit says it changed it. Nothing is
// saved when edit fails or a name conflict met under --on-conflict=fail.
int EditProject(const std::string& project, CCliHost& host,
                const std::function<int(core::CDocumentX& document, bool& changed)>& edit)
{
    core::CDocumentX document(host);
    host.subject = project;
    if (!document.LoadFromPath(platform::ToSystem(project), true))
        return kExitFailed;
    bool changed = false;
    if (const int code = edit(document, changed); code != kExitOk)
        return code;
    if (host.ConflictFailed())
        return kExitFailed;
    if (!changed)
        return kExitOk;
    return document.SaveToPath(platform::ToSystem(project)) ? kExitOk : kExitFailed;
}

// Resolves each path into items; false (told, naming the first path that names nothing) otherwise.
bool ResolveAll(core::CDocumentX& document, std::span<const std::string> paths, std::vector<std::uint32_t>& items)
{
    for (const std::string& path : paths) {
        std::uint32_t index = 0;
        if (!ResolveDiscPath(document, path, false, index)) {
            CCliHost::PrintLine(path + ": no such file or directory in the project");
            return false;
        }
        items.push_back(index);
    }
    return true;
}

// The items that no other one of them holds (an item given twice counts once): acting on those acts
// on the others with them, and no item is touched after its slot was given back.
std::vector<std::uint32_t> Outermost(const core::CDiscTree& tree, const std::vector<std::uint32_t>& items)
{
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < items.size() && !inside; ++j)
            if (items[j] != items[i] || j < i)
                inside = IsAtOrBelow(tree, items[i], items[j]);
        if (!inside)
            kept.push_back(items[i]);
    }
    return kept;
}

// The directory a path names, read so that what goes into it meets what is there; false when told.
bool ResolveDirectory(core::CDocumentX& document, const std::string& path, std::uint32_t& index)
{
    if (!ResolveDiscPath(document, path, true, index)) {
        CCliHost::PrintLine(path + ": no such directory in the project");
        return false;
    }
    if (!document.Tree().GetItem(index)->IsDirectory()) {
        CCliHost::PrintLine(path + ": not a directory");
        return false;
    }
    return true;
}

// Why item may not go into target, for the message; the item is not the root.
std::string MoveRefusal(const core::CDiscTree& tree, std::uint32_t item, std::uint32_t target)
{
    const std::string from = DiscPathOf(tree, item), into = DiscPathOf(tree, target);
    if (target == item)
        return "cannot move " + from + " into itself";
    if (target == tree.GetItem(item)->parent)
        return from + " is in " + into + " already";
    return "cannot move " + from + " into " + into + ", which lies inside it";
}

}  // namespace

int ProjectAdd(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "add", .takesInto = true, .takesContents = true}, host, a); code >= 0)
        return code;
    if (a.operands.empty())
        return UsageError("project add needs at least one PATH");
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        std::uint32_t into = 0;
        if (!a.into.empty() && !ResolveDirectory(document, a.into, into))
            return kExitFailed;
        const int errorsBefore = host.ReportedErrors();  // of the project's own directories read on the way
        for (const std::string& path : a.operands)
            if (!AddPath(document.Tree(), host, path, a.contents, into))
                return kExitFailed;
        // An entry of the paths left out (too large, a path too long for the project file) fails the command.
        if (host.ReportedErrors() > errorsBefore)
            return kExitFailed;
        changed = true;
        return kExitOk;
    });
}

int ProjectRemove(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "rm"}, host, a); code >= 0)
        return code;
    if (a.operands.empty())
        return UsageError("project rm needs at least one /PATH");
    if (const int code = CheckDiscPaths(a.operands); code >= 0)
        return code;
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        std::vector<std::uint32_t> items;
        if (!ResolveAll(document, a.operands, items))
            return kExitFailed;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == 0) {
                CCliHost::PrintLine(a.operands[i] + ": the root cannot be removed");
                return kExitFailed;
            }
        for (const std::uint32_t item : Outermost(document.Tree(), items))
            document.Tree().Remove(item, true);
        changed = true;
        return kExitOk;
    });
}

int ProjectMove(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "mv"}, host, a); code >= 0)
        return code;
    if (a.operands.size() < 2)
        return UsageError("project mv needs /PATH... and /TARGETDIR");
    if (const int code = CheckDiscPaths(a.operands); code >= 0)
        return code;
    const std::string targetPath = a.operands.back();
    a.operands.pop_back();
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        core::CDiscTreeX& tree = document.Tree();
        std::vector<std::uint32_t> items;
        if (!ResolveAll(document, a.operands, items))
            return kExitFailed;
        std::uint32_t target = 0;
        if (!ResolveDirectory(document, targetPath, target))
            return kExitFailed;
        // Refused as the drag refuses a drop: every item must be able to go there, or nothing moves.
        std::vector<std::uint32_t> once;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == 0) {
                CCliHost::PrintLine(a.operands[i] + ": the root cannot be moved");
                return kExitFailed;
            }
            if (!core::IsValidMoveTarget(tree, items[i], target)) {
                CCliHost::PrintLine(MoveRefusal(tree, items[i], target));
                return kExitFailed;
            }
            if (std::find(once.begin(), once.end(), items[i]) == once.end())
                once.push_back(items[i]);
        }
        // One move command, in the order given, as MoveItems runs one; each item told about apart.
        tree.conflictPolicy = 0;
        bool refusedReplace = false;
        for (const std::uint32_t item : once) {
            const std::string from = DiscPathOf(tree, item);
            if (!core::IsValidMoveTarget(tree, item, target)) {
                CCliHost::PrintLine(from + ": removed with a namesake that an earlier move replaced");
                changed = true;
                continue;
            }
            const std::string name = platform::FromSystem(tree.GetItem(item)->Name());
            if (core::MoveItem(tree, item, target)) {
                changed = true;
                continue;
            }
            if (host.ConflictFailed())
                break;
            // Skipped as asked, or (under replace) the namesake is the ancestor that holds the item.
            const bool replacing = host.onConflict == ConflictPolicy::Replace;
            CCliHost::PrintLine(from + ": not moved; " + DiscPathOf(tree, target) + " holds \"" + name + "\"" +
                                (replacing ? ", which holds " + from + " and cannot be replaced" : ""));
            refusedReplace = refusedReplace || replacing;
        }
        return refusedReplace ? kExitFailed : kExitOk;
    });
}

int ProjectRename(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "rename"}, host, a); code >= 0)
        return code;
    if (a.operands.size() != 2)
        return UsageError("project rename needs /PATH and NEWNAME");
    if (const int code = CheckDiscPaths({a.operands.data(), 1}); code >= 0)
        return code;
    const std::string& path = a.operands[0];
    const std::string text = platform::ToSystem(a.operands[1]);
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        std::uint32_t item = 0;
        if (!ResolveDiscPath(document, path, false, item)) {
            CCliHost::PrintLine(path + ": no such file or directory in the project");
            return kExitFailed;
        }
        if (item == 0) {
            // The root's label edit: the " (X:)" the tree shows may be typed along.
            const auto label = core::LabelFromRootEdit(text, document.volumeLabel);
            if (!label) {
                CCliHost::PrintLine("the volume label stays \"" + platform::FromSystem(document.volumeLabel) + "\"");
                return kExitOk;
            }
            if (const int code = CheckLabel("rename /", platform::FromSystem(*label)); code >= 0)
                return code;
            document.volumeLabel = *label;
            changed = true;
            return kExitOk;
        }
        // An empty name, "." or ".." would make an entry that no reader of the disc can tell apart.
        if (core::TrimBlanks(text).empty() || text == "." || text == "..") {
            CCliHost::PrintLine("\"" + a.operands[1] + "\" cannot name an item");
            return kExitFailed;
        }
        // Refused whole rather than cut where the user did not ask, as a label is.
        if (text.size() >= core::kNameField)
            return UsageError("project rename: the name \"" + a.operands[1] + "\" takes " +
                              std::to_string(text.size()) + " bytes in the system code page (GB18030); at most " +
                              std::to_string(core::kNameField - 1) + " fit in a name");
        if (text == document.Tree().GetItem(item)->Name())
            return kExitOk;
        if (!core::IsUsableName(text)) {
            (void)core::RenameItem(document.Tree(), item, text);  // tells why (62120)
            return kExitFailed;
        }
        if (core::RenameItem(document.Tree(), item, text)) {
            changed = true;
            return kExitOk;
        }
        if (!host.ConflictFailed())
            CCliHost::PrintLine(path + ": not renamed; its directory holds \"" + a.operands[1] + "\"");
        return kExitOk;
    });
}

int ProjectLabel(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "label"}, host, a); code >= 0)
        return code;
    if (a.operands.size() != 1)
        return UsageError("project label needs the TEXT of the volume label (\"\" for none)");
    if (const int code = CheckLabel("project label", a.operands[0]); code >= 0)
        return code;
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        const std::string label = platform::ToSystem(a.operands[0]);
        changed = label != document.volumeLabel;
        document.volumeLabel = label;
        return kExitOk;
    });
}

int ProjectUpdate(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "update"}, host, a); code >= 0)
        return code;
    if (const int code = CheckDiscPaths(a.operands); code >= 0)
        return code;
    if (a.operands.empty())
        a.operands.push_back("/");
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool& changed) {
        std::vector<std::uint32_t> items;
        if (!ResolveAll(document, a.operands, items))
            return kExitFailed;
        core::CUpdater updater(document.Tree());
        std::uint32_t count = 0;
        // Each item's update covers the read part of its subtree, so an item inside another is done with it.
        for (const std::uint32_t item : Outermost(document.Tree(), items))
            count += updater.Update(item, true);
        const std::string number[] = {std::to_string(count)};
        std::printf("%s\n", res::FormatText(kUpdatedText, number).c_str());
        changed = count > 0;
        return kExitOk;
    });
}

int ProjectStatistics(const std::vector<std::string>& args)
{
    CCliHost host;
    CEditArgs a;
    if (const int code = Parse(args, {.command = "stats"}, host, a); code >= 0)
        return code;
    if (a.operands.size() > 1)
        return UsageError("project stats takes one /PATH");
    if (const int code = CheckDiscPaths(a.operands); code >= 0)
        return code;
    const std::string path = a.operands.empty() ? "/" : a.operands[0];
    // Counting reads unread directories into the tree, but changes nothing of the project: it is not saved.
    return EditProject(a.project, host, [&](core::CDocumentX& document, bool&) {
        // What the stored options exclude counts nothing, as it is not built.
        core::CBuilderSettings settings;
        core::LoadSettings(settings, document.Tree(), platform::CRegistry::Instance());
        std::uint32_t item = 0;
        if (!ResolveDiscPath(document, path, false, item)) {
            CCliHost::PrintLine(path + ": no such file or directory in the project");
            return kExitFailed;
        }
        core::CItemStatistics statistics(document.Tree());
        if (document.Tree().GetItem(item)->IsDirectory())
            statistics.CountThrough(item);
        else
            statistics.CountEntries(std::span<const std::uint32_t>(&item, 1));
        const core::CItemCounts& counts = statistics.Counts();
        std::printf("directories\t%" PRIu64 "\nfiles\t%" PRIu64 "\nKB\t%" PRIu64 "\n", counts.directories, counts.files,
                    counts.kilobytes);
        return kExitOk;
    });
}

}  // namespace cli
