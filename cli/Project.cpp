// project new / project show / build: project files from the command line.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace cli {

namespace {

int ProjectNew(const std::vector<std::string>& args)
{
    std::string project, label, target;
    std::vector<std::pair<std::string, bool>> paths;  // path, contents
    CCliHost host;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "-V" || a == "--label") {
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
            host.onConflict = a.back() == 'l' ? ConflictPolicy::Fail : a.back() == 'p' ? ConflictPolicy::Skip : ConflictPolicy::Replace;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (project.empty()) {
            project = a;
        } else {
            paths.emplace_back(a, false);
        }
    }
    if (project.empty())
        return UsageError("project new needs PROJECT.XCD");
    if (const int code = CheckLabel("-V", label); code >= 0)
        return code;
    core::CDocumentX document(host);
    document.New();
    document.volumeLabel = platform::ToSystem(label);
    document.targetImage = platform::SystemPath(target);
    for (const auto& [path, contents] : paths)
        if (!AddPath(document.Tree(), host, path, contents))
            return kExitFailed;
    if (host.ConflictFailed() || host.ReportedErrors() > 0)
        return kExitFailed;
    return document.SaveToPath(platform::ToSystem(project)) ? kExitOk : kExitFailed;
}

void PrintTree(const core::CDiscTree& tree, std::uint32_t dir, const std::string& prefix)
{
    for (std::uint32_t c = tree.GetItem(dir)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
        const core::CDiscItem& item = *tree.GetItem(c);
        const std::string path = prefix + "/" + platform::FromSystem(item.Name());
        const char* state = "-";
        if (item.IsDirectory())
            state = item.scanState == core::kRead ? "read" : item.scanState == core::kUnreadWithSubdirs ? "unread+" : "unread";
        const auto& d = item.dateTime;
        std::printf("%c\t%u\t%04d-%02d-%02d %02d:%02d:%02d\t%s\t%s\t%s\n", item.IsDirectory() ? 'd' : '-', item.size,
                    d[0] + 1900, d[1], d[2], d[3], d[4], d[5], path.c_str(), state,
                    platform::FromSystem(item.SourcePath()).c_str());
        if (item.IsDirectory())
            PrintTree(tree, c, path);
    }
}

int ProjectShow(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("usage: zintrax-cli project show PROJECT.XCD");
    CCliHost host;
    core::CDocumentX document(host);
    if (!document.LoadFromPath(platform::ToSystem(args[0]), true))
        return kExitFailed;
    const auto& tree = document.Tree();
    std::printf("label\t%s\n", platform::FromSystem(document.volumeLabel).c_str());
    std::printf("target\t%s\n", platform::FromSystem(document.targetImage).c_str());
    std::printf("capacity\t%u\n", tree.Capacity());
    std::printf("directories\t%d\n", tree.DirectoryCount());
    std::printf("files\t%d\n", tree.FileCount());
    std::printf("free head\t%u\n", tree.FreeHead());
    PrintTree(tree, 0, "");
    return kExitOk;
}

}  // namespace

int RunProject(const std::vector<std::string>& args)
{
    return RunSubcommand("project", args, {{"new", ProjectNew}, {"show", ProjectShow}});
}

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
            return UsageError("unknown option '" + a + "'");
        } else if (project.empty()) {
            project = a;
        } else {
            return UsageError("build takes one PROJECT.XCD");
        }
    }
    if (project.empty())
        return UsageError("build needs PROJECT.XCD");
    if (!output.empty() && !HasImageType(output, true))
        return UsageError("cannot tell the image type of '" + output + "' (use one of " + kWritableExtensions + ")");

    core::CDocumentX document(host);
    if (!document.LoadFromPath(platform::ToSystem(project), true))
        return kExitFailed;
    core::CBuilderSettings settings;
    core::LoadSettings(settings, document.Tree(), platform::CRegistry::Instance());
    // Flags given here win over the stored options.
    if (excludeHidden || excludeSystem)
        document.Tree().SetScanFilter(excludeHidden || settings.ScanHide, excludeSystem || settings.ScanSys);
    if (haveExtensions)
        document.Tree().SetExcludedExtensions(platform::ToSystem(extensions));
    const bool stripHidden = keepAttributes ? false : settings.KeepNormal != 0;
    const std::string target = output.empty() ? document.targetImage : platform::SystemPath(output);
    if (target.empty()) {
        CCliHost::PrintLine("the project names no image file; give one with -o");
        return kExitFailed;
    }
    document.Tree().keepsLongPaths = true;  // what the build reads is not saved: the image needs no source path
    return BuildImage(document.Tree(), target, document.volumeLabel, stripHidden, addToList, quiet, host, volume, verify);
}

}  // namespace cli
