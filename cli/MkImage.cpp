// mkimage: a disc assembled from the command line's paths, built into an image.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "platform/CodePage.h"

namespace cli {

namespace {

// The command line as parsed, still in the encoding it was typed in; RunMkImage converts the texts
// when it hands them on. The initial values are what holds when an option is not given.
struct CMkImageOptions {
    std::string output;
    std::string label;
    bool keepAttributes = false;
    bool excludeHidden = false;
    bool excludeSystem = false;
    // A comma-separated list such as "bak,tmp"; a later --exclude-ext replaces an earlier one, it
    // does not add to it.
    std::string excludedExtensions;
    ConflictPolicy onConflict = ConflictPolicy::Fail;
    ErrorPolicy onError = ErrorPolicy::Abort;
    bool quiet = false;
    bool addToList = false;
    bool verify = false;
    // Filled by TakeVolumeOption rather than by Parse itself.
    image::CVolumeOptions volume;
    std::vector<std::string> paths;
};

// Parses the arguments; returns -1 when they are good, else the exit code.
int Parse(const std::vector<std::string>& args, CMkImageOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. a still refers to the option, which is why the messages can name it. A
        // value may begin with '-'.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (a == "-o" || a == "--output") {
            if (!value(o.output))
                return UsageError(a + " needs a file name");
        } else if (a == "-V" || a == "--label") {
            if (!value(o.label))
                return UsageError(a + " needs a label");
        } else if (a == "--keep-attributes") {
            o.keepAttributes = true;
        } else if (a == "--exclude-hidden") {
            o.excludeHidden = true;
        } else if (a == "--exclude-system") {
            o.excludeSystem = true;
        } else if (a == "--exclude-ext") {
            if (!value(o.excludedExtensions))
                return UsageError(a + " needs a list such as bak,tmp");
        } else if (a.rfind("--exclude-ext=", 0) == 0) {
            // "--exclude-ext=" is 14 characters long, so "--exclude-ext=bak" leaves "bak".
            o.excludedExtensions = a.substr(14);
        } else if (a == "--on-conflict=fail") {
            o.onConflict = ConflictPolicy::Fail;
        } else if (a == "--on-conflict=skip") {
            o.onConflict = ConflictPolicy::Skip;
        } else if (a == "--on-conflict=replace") {
            o.onConflict = ConflictPolicy::Replace;
        } else if (a == "--on-error=abort") {
            o.onError = ErrorPolicy::Abort;
        } else if (a == "--on-error=ignore") {
            o.onError = ErrorPolicy::Ignore;
        } else if (a == "--add-to-list") {
            o.addToList = true;
        } else if (a == "--verify") {
            o.verify = true;
        } else if (a == "-q" || a == "--quiet") {
            // The empty branch after this one is deliberate: TakeVolumeOption has stored the
            // option already, and it has to be asked before the test for unknown options.
            o.quiet = true;
        } else if (TakeVolumeOption(a, o.volume)) {
        } else if (a == "--") {
            // All that follows is taken as paths, even names that begin with '-'.
            o.paths.insert(o.paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and so counts as a path.
            return UsageError("unknown option '" + a + "'");
        } else {
            o.paths.push_back(a);
        }
    }
    if (o.output.empty())
        return UsageError("mkimage needs -o OUT.iso");
    if (!HasImageType(o.output, true))
        return UsageError("cannot tell the image type of '" + o.output + "' (use one of " + kWritableExtensions + ")");
    if (o.paths.empty())
        return UsageError("mkimage needs at least one PATH");
    // The result is passed on unchanged, so CheckLabel has to follow the same rule: -1 for good,
    // else an exit code.
    return CheckLabel("-V", o.label);
}

}  // namespace

// Runs in three steps: parse, gather every path into a tree, build the image. BuildImage is
// reached only when the gathering passed all checks, so a failure there comes before any build.
int RunMkImage(const std::vector<std::string>& args)
{
    CMkImageOptions o;
    if (const int code = Parse(args, o); code >= 0)
        return code;

    CCliHost host;
    // The policies are set before the tree and AddPath use this host, so they hold from the first
    // path on.
    host.onConflict = o.onConflict;
    host.onError = o.onError;
    host.quiet = o.quiet;

    core::CDiscTreeX tree(host);
    if (!tree.Usable())
        return kExitFailed;
    tree.keepsLongPaths = true;  // nothing here is saved: the image needs no source path
    // Both filters must be in place before the first AddPath.
    tree.SetScanFilter(o.excludeHidden, o.excludeSystem);
    tree.SetExcludedExtensions(platform::ToSystem(o.excludedExtensions));
    for (const auto& path : o.paths)
        if (!AddPath(tree, host, path, true))
            return kExitFailed;
    if (host.ConflictFailed())
        return kExitFailed;
    // An entry left out while adding (too large, a path too long) fails the command unless the
    // user asked to go on past errors.
    if (host.ReportedErrors() > 0 && o.onError == ErrorPolicy::Abort) {
        CCliHost::PrintLine("stopped: an entry could not be added (use --on-error=ignore to leave it out)");
        return kExitFailed;
    }

    // keepAttributes goes in negated: the parameter asks for the opposite of the option.
    return BuildImage(tree, platform::SystemPath(o.output), platform::ToSystem(o.label), !o.keepAttributes, o.addToList,
                      o.quiet, host, o.volume, o.verify);
}

}  // namespace cli
