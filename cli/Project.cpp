// project new / project show / build: project files from the command line, and the table of the
// project commands.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/PrintableText.h"
#include "cli/ProjectCommands.h"
#include "cli/Subcommands.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace cli {

namespace {

// Arguments are parsed to the end before any disk path is read, so wrong usage ends the command
// with nothing scanned or written. The first operand is the project and later ones are paths. The
// project is saved in the last step, so an earlier failure writes no project file.
int ProjectNew(const std::vector<std::string>& args)
{
    std::string project, label, target;
    // Held back until parsing is over, so that an --on-conflict written after a PATH still governs
    // it. The order of the command line is kept, with --contents directories and plain paths mixed
    // as given.
    std::vector<std::pair<std::string, bool>> paths;  // path, contents
    CCliHost host;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "-V" || a == "--label") {
            // TakeValue is given i so that it can step over the value; a stays bound to the option
            // itself, which the message then names.
            if (!TakeValue(args, i, label))
                return UsageError(a + " needs a label");
        } else if (a == "-t" || a == "--target") {
            if (!TakeValue(args, i, target))
                return UsageError(a + " needs an image file name");
        } else if (a == "--contents") {
            if (!TakeValue(args, i, value))
                return UsageError(a + " needs a directory");
            paths.emplace_back(value, true);
        } else if (a == "--on-conflict=fail" || a == "--on-conflict=skip" || a == "--on-conflict=replace") {
            // The last letter tells the three apart: "fail" ends in l, "skip" in p, "replace" in
            // e. This holds only because the condition above admits no other spelling.
            host.onConflict = a.back() == 'l' ? ConflictPolicy::Fail : a.back() == 'p' ? ConflictPolicy::Skip : ConflictPolicy::Replace;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and passes as an operand. There is no "--" to end the options
            // here, so a path that begins with "-" has to be given as "./-name".
            return UsageError("unknown option '" + a + "'");
        } else if (project.empty()) {
            project = a;
        } else {
            paths.emplace_back(a, false);
        }
    }
    if (project.empty())
        return UsageError("project new needs PROJECT.XCD");
    // CheckLabel answers with a negative number for a usable label; zero or more is the exit code
    // to return.
    if (const int code = CheckLabel("-V", label); code >= 0)
        return code;
    core::CDocumentX document(host);
    document.New();
    document.volumeLabel = platform::ToSystem(label);
    // Full, as the sources: a build from another working directory writes the same image file.
    document.targetImage = core::FullSourcePath(platform::SystemPath(target));
    for (const auto& [path, contents] : paths)
        if (!AddPath(document.Tree(), host, path, contents))
            return kExitFailed;
    // AddPath can succeed although single entries were left out, so the host's record is asked as
    // well. Without this an incomplete project would be saved and reported as a success.
    if (host.ConflictFailed() || host.ReportedErrors() > 0)
        return kExitFailed;
    return document.SaveToPath(platform::ToSystem(project)) ? kExitOk : kExitFailed;
}

// Lists the items below dir depth first, each directory before its content. Index 0 can end a
// sibling chain because it is the root, which is nobody's child. Nothing is read from disk: an
// unread directory shows just the items it already holds. prefix is escaped already and must not
// go through Printable again, or its backslashes would double.
void PrintTree(const core::CDiscTree& tree, std::uint32_t dir, const std::string& prefix)
{
    for (std::uint32_t c = tree.GetItem(dir)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
        const core::CDiscItem& item = *tree.GetItem(c);
        // One line per entry whatever the names hold (escaped as ls writes them).
        const std::string path = prefix + "/" + Printable(platform::FromSystem(item.Name()));
        // Files keep "-", since only directories have a scan state to show.
        const char* state = "-";
        if (item.IsDirectory())
            state = item.scanState == core::kRead ? "read" : item.scanState == core::kUnreadWithSubdirs ? "unread+" : "unread";
        // The year is counted from 1900 and the month from 1: 124, 3, 5 prints as 2024-03-05.
        const auto& d = item.dateTime;
        // Six fields parted by tabs: kind, size, time, disc path, state, source path. Tabs inside
        // names are escaped, so a script can split the line at each tab.
        std::printf("%c\t%u\t%04d-%02d-%02d %02d:%02d:%02d\t%s\t%s\t%s\n", item.IsDirectory() ? 'd' : '-', item.size,
                    d[0] + 1900, d[1], d[2], d[3], d[4], d[5], path.c_str(), state,
                    Printable(platform::FromSystem(item.SourcePath())).c_str());
        if (item.IsDirectory())
            PrintTree(tree, c, path);
    }
}

int ProjectShow(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("usage: zintrax-cli project show PROJECT.XCD");
    CCliHost host;
    host.subject = args[0];
    core::CDocumentX document(host);
    if (!document.LoadFromPath(platform::ToSystem(args[0]), true))
        return kExitFailed;
    const auto& tree = document.Tree();
    std::printf("label\t%s\n", Printable(platform::FromSystem(document.volumeLabel)).c_str());
    std::printf("target\t%s\n", Printable(platform::FromSystem(document.targetImage)).c_str());
    std::printf("capacity\t%u\n", tree.Capacity());
    std::printf("directories\t%d\n", tree.DirectoryCount());
    std::printf("files\t%d\n", tree.FileCount());
    std::printf("free head\t%u\n", tree.FreeHead());
    // The empty prefix makes top-level items print as "/NAME"; the root itself gets no line.
    PrintTree(tree, 0, "");
    return kExitOk;
}

// Dispatch, the help texts and the list of names in error messages all come from this table, so a
// new command needs only its row here and its function. The order of the rows is the order shown
// to the user.
const CProjectCommand kProjectCommands[] = {
    {"new", "PROJECT.XCD [-V LABEL] [-t TARGET] [--contents DIR]... [PATH...]",
     "a new project: each PATH (a directory is added unread) and the contents of each DIR\n", ProjectNew},
    {"show", "PROJECT.XCD", "the project's header, counts and tree\n", ProjectShow},
    {"add", "PROJECT.XCD [--into /DIR] [--contents] PATH...",
     "adds each PATH into /DIR (the root unless given): a directory unread, or its contents\n"
     "with --contents\n",
     ProjectAdd},
    {"rm", "PROJECT.XCD /PATH...", "removes the items with everything below them (from the project only)\n",
     ProjectRemove},
    {"mv", "PROJECT.XCD /PATH... /TARGETDIR",
     "moves the items with everything below them into /TARGETDIR; an item cannot go into itself,\n"
     "into its own subtree, or where it is\n",
     ProjectMove},
    {"rename", "PROJECT.XCD /PATH NEWNAME",
     "renames an item; \"/\" renames the volume (a \" (X:)\" after the label is dropped; a label that\n"
     "differs only in letter case stays)\n",
     ProjectRename},
    {"label", "PROJECT.XCD TEXT", "sets the volume label\n", ProjectLabel},
    {"update", "PROJECT.XCD [/PATH...]",
     "brings the items (the whole project unless given) up to date with the disk: sizes and times\n"
     "taken again, items whose source has gone removed; prints the count of changes\n",
     ProjectUpdate},
    {"stats", "PROJECT.XCD [/PATH]",
     "counts the directories, files and KB below /PATH (the root unless given), one per line;\n"
     "the project file is not changed\n",
     ProjectStatistics},
};

// Looks at all arguments up to "--", option values included: "new P -V --help" shows the help,
// while "label P -- --help" sets the label to "--help".
bool AsksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a == "--")
            return false;
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

}  // namespace

// Visible to other files although const, because the header included above declares it extern.
const char kProjectNote[] =
    "Paths inside the disc are written /DIR/NAME (letters in either case); unread directories on the\n"
    "way are read from the disk. Every project command takes --on-conflict=fail|skip|replace for the\n"
    "namesakes it meets (fail: nothing is saved). Exit 0 success, 1 failure (the project file is left\n"
    "as it was), 2 wrong usage.\n";

std::span<const CProjectCommand> ProjectCommands()
{
    return kProjectCommands;
}

void PrintProjectUsage(std::FILE* out, const CProjectCommand& command, const char* prefix)
{
    std::fprintf(out, "%sproject %s %s\n", prefix, command.name, command.usage);
    // Each round prints one line and drops it with its newline: for "a\nb\n", end is 1 and two
    // characters go, leaving "b\n". A description must therefore end in "\n". Without it find
    // gives npos, npos + 1 wraps to 0, nothing is removed and the loop does not end.
    for (std::string_view text = command.description; !text.empty();) {
        const std::size_t end = text.find('\n');
        // The precision bounds the output to this line, as the view's data runs on into the
        // following ones.
        std::fprintf(out, "      %.*s\n", static_cast<int>(end), text.data());
        text.remove_prefix(end + 1);
    }
}

int RunProject(const std::vector<std::string>& args)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs("usage:\n", stdout);
        for (const CProjectCommand& command : kProjectCommands)
            PrintProjectUsage(stdout, command, "  zintrax-cli ");
        std::fputs(kProjectNote, stdout);
        return kExitOk;
    }
    // With no arguments the loop passes over every row and the code below reports the missing
    // name; the empty test has to come before args[0].
    for (const CProjectCommand& command : kProjectCommands) {
        if (args.empty() || args[0] != command.name)
            continue;
        // The command's own name is cut off, so each command finds PROJECT.XCD or its options from
        // index 0 on.
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // Asked before the command runs, so a help request among other arguments leaves the
        // project file alone.
        if (AsksForHelp(rest)) {
            std::fputs("usage:\n", stdout);
            PrintProjectUsage(stdout, command, "  zintrax-cli ");
            std::fputs(kProjectNote, stdout);
            return kExitOk;
        }
        return command.run(rest);
    }
    std::string names;
    for (const CProjectCommand& command : kProjectCommands)
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    if (args.empty())
        return UsageError("project needs one of " + names);
    return UsageError("unknown project command '" + args[0] + "' (one of " + names + ")");
}

// Works in a fixed order: arguments, project, stored options, flags over those options, target,
// image. Wrong usage is thus reported before the project is opened. The project file is not saved,
// although the build may read more directories into the tree.
int RunBuild(const std::vector<std::string>& args)
{
    std::string project, output, extensions;
    bool addToList = false, quiet = false, keepAttributes = false, excludeHidden = false, excludeSystem = false,
         haveExtensions = false, verify = false;
    image::CVolumeOptions volume;
    CCliHost host;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output") {
            if (!TakeValue(args, i, output))
                return UsageError(a + " needs a file name");
        } else if (a == "--add-to-list") {
            addToList = true;
        } else if (a == "--keep-attributes") {
            keepAttributes = true;
        } else if (a == "--exclude-hidden") {
            excludeHidden = true;
        } else if (a == "--exclude-system") {
            excludeSystem = true;
        } else if (a == "--exclude-ext") {
            if (!TakeValue(args, i, extensions))
                return UsageError(a + " needs a list such as bak,tmp");
            haveExtensions = true;
        } else if (a == "--on-error=abort" || a == "--on-error=ignore") {
            // "abort" ends in t and "ignore" in e, which is enough to tell the two apart.
            host.onError = a.back() == 't' ? ErrorPolicy::Abort : ErrorPolicy::Ignore;
        } else if (a == "--on-conflict=fail" || a == "--on-conflict=skip" || a == "--on-conflict=replace") {
            // Namesakes can also turn up while the build reads the project's unread directories.
            host.onConflict = a.back() == 'l' ? ConflictPolicy::Fail : a.back() == 'p' ? ConflictPolicy::Skip : ConflictPolicy::Replace;
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--verify") {
            verify = true;
        } else if (TakeVolumeOption(a, volume)) {
        } else if (a.size() > 1 && a[0] == '-') {
            // Comes after TakeVolumeOption, which takes the options it knows into volume and so
            // needs no body of its own.
            return UsageError("unknown option '" + a + "'");
        } else if (project.empty()) {
            project = a;
        } else {
            return UsageError("build takes one PROJECT.XCD");
        }
    }
    if (project.empty())
        return UsageError("build needs PROJECT.XCD");
    // Checks the name given with -o before the project is loaded; an image name stored in the
    // project does not pass through here.
    if (!output.empty() && !HasImageType(output, true))
        return UsageError("cannot tell the image type of '" + output + "' (use one of " + kWritableExtensions + ")");

    core::CDocumentX document(host);
    host.subject = project;
    if (!document.LoadFromPath(platform::ToSystem(project), true))
        return kExitFailed;
    core::CBuilderSettings settings;
    // Has to precede the filter calls, as it puts the stored exclusions into the tree. The scan
    // filter sets both kinds at once, so a kind without a flag falls back to its stored option:
    // --exclude-hidden with ScanSys on excludes both. The flags can add an exclusion but not lift
    // one.
    core::LoadSettings(settings, document.Tree(), platform::CRegistry::Instance());
    // Flags given here win over the stored options.
    if (excludeHidden || excludeSystem)
        document.Tree().SetScanFilter(excludeHidden || settings.ScanHide, excludeSystem || settings.ScanSys);
    if (haveExtensions)
        document.Tree().SetExcludedExtensions(platform::ToSystem(extensions));
    // --keep-attributes overrules the stored option; without it, a nonzero KeepNormal strips the
    // hidden attribute.
    const bool stripHidden = keepAttributes ? false : settings.KeepNormal != 0;
    const std::string target = output.empty() ? document.targetImage : platform::SystemPath(output);
    // A failure and not a usage error, because only the loaded project can tell whether a target
    // is known.
    if (target.empty()) {
        CCliHost::PrintLine("the project names no image file; give one with -o");
        return kExitFailed;
    }
    document.Tree().keepsLongPaths = true;  // what the build reads is not saved: the image needs no source path
    return BuildImage(document.Tree(), target, document.volumeLabel, stripHidden, addToList, quiet, host, volume, verify);
}

}  // namespace cli
