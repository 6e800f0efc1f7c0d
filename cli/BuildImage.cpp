/*
 * Turns paths, labels and options from the command line into a disc tree and writer settings, then
 * has an image engine write the tree. AddPath fills the tree one path at a time, and BuildImage
 * later hands the finished tree to the engine. Both work with the same CCliHost, which remembers a
 * name conflict from either step, so BuildImage can fail on it even when the engine reports
 * success. The image is opened, built and closed in that order, and entered in the emulator's list
 * last.
 */
#include "cli/BuildImage.h"

#include <unistd.h>

#include "cli/Subcommands.h"
#include "cli/Interrupt.h"
#include "core/DiskContent.h"
#include "image/ImageTypeList.h"
#include "platform/CodePage.h"
#include "platform/DirectoryList.h"

namespace cli {

namespace {

// Stops at one character so that "/" survives; "data//" becomes "data" and an empty path stays
// empty.
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

bool HasImageType(const std::string& name, bool forWriting)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
    // name.
    const std::string last = name.substr(name.find_last_of('/') + 1);
    const image::CImageTypeList types;
    const image::CImageType* type = types.FindByFileName(last);
    // The dot is looked for in the last component alone, so "my.iso/disc" has no type, and neither
    // has a file called just "iso".
    return last.find('.') != std::string::npos && type && (!forWriting || type->Writable());
}

int CheckLabel(const std::string& option, const std::string& utf8Label)
{
    // The limit applies to the converted bytes, not to the UTF-8 ones: 16 common Chinese
    // characters take 48 bytes in UTF-8 but 32 in GB18030, and fit.
    const std::size_t bytes = platform::ToSystem(utf8Label).size();
    if (bytes <= kMaxLabelBytes)
        return -1;
    return UsageError(option + ": the volume label \"" + utf8Label + "\" takes " + std::to_string(bytes) +
                      " bytes in the system code page (GB18030); at most " + std::to_string(kMaxLabelBytes) +
                      " fit in the volume identifier");
}

bool AddPath(core::CDiscTreeX& tree, CCliHost& host, const std::string& utf8Path, bool contents, std::uint32_t parent)
{
    // The path names the disk's file exactly, also when its name is not UTF-8.
    const std::string path = platform::SystemPath(WithoutTrailingSlash(utf8Path));
    platform::CDirEntry entry;
    platform::CFileError error;
    if (!platform::GetEntry(path, entry, error)) {
        host.ReportFileError(error);
        return false;
    }
    // Read before anything is added, because adding gives the parent a child.
    const bool hasChildren = tree.GetItem(parent)->firstChild != 0;
    // Set anew for each path, so a value left by an earlier one does not carry over.
    tree.conflictPolicy = 0;
    if (entry.isDirectory && contents) {
        // An unlistable directory would silently add nothing; say so instead.
        if (!platform::ListDirectory(path, [](const platform::CDirEntry&) { return false; }, error)) {
            host.ReportFileError(error);
            return false;
        }
        core::ScanDirectory(tree, parent, path, hasChildren);
        return true;
    }
    core::CDiscItem record{};
    const std::string full = core::FullSourcePath(path);
    // Reached for "/" without contents; with contents the branch above has already returned.
    if (entry.isDirectory && full == "/") {
        // It has no name to stand under on the disc (the builder's folder chooser refuses it too).
        CCliHost::PrintLine(utf8Path + ": the file system's root has no name to add it under; add its contents with --contents");
        return false;
    }
    if (!record.SetSourcePath(full)) {
        host.ReportFileError({platform::FileErrorCause::PathTooLong, full, 0});
        return false;
    }
    // Missing is the one result that stops here; after any other the record is inserted.
    if (core::FillFromDisk(record, host) == core::FillResult::Missing)
        return false;
    tree.Insert(parent, record, hasChildren);
    return true;
}

// On false the options are untouched, so the caller can go on to try the argument as something
// else. Long Joliet names switch Joliet on too, but keeping symbolic links does not switch Rock
// Ridge on.
bool TakeVolumeOption(const std::string& arg, image::CVolumeOptions& options)
{
    if (arg == "-J" || arg == "--joliet")
        options.joliet = true;
    else if (arg == "--joliet-long")
        options.joliet = options.jolietLong = true;
    else if (arg == "-R" || arg == "--rock-ridge")
        options.rockRidge = true;
    else if (arg == "--keep-symlinks")
        options.keepSymlinks = true;
    else
        return false;
    return true;
}

int BuildImage(core::CDiscTree& tree, const std::string& output, const std::string& label, bool stripHidden,
               bool addToList, bool quiet, CCliHost& host, const image::CVolumeOptions& volume, bool verify)
{
    const auto engine = image::CImageTypeList().CreateEngine(core::FullSourcePath(output), host);
    if (!engine) {
        CCliHost::PrintLine("cannot tell the image type of '" + platform::FromSystem(output) + "' (use one of " +
                            kWritableExtensions + ")");
        return kExitFailed;
    }
    if (!engine->OpenFile(platform::OpenMode::Create, false, {}))
        return kExitFailed;
    engine->volumeOptions = volume;
    engine->verify = verify;
    // Declared outside the block because CloseFile needs it. The block ends the interrupt scope
    // and the bar once Build returns, before the file is closed.
    bool built = false;
    {
        CInterruptScope interrupt(engine->Gate());
        // No bar is drawn when stderr goes to a file or a pipe.
        CCliProgress progress(!quiet && isatty(STDERR_FILENO));
        built = engine->Build(tree, label, stripHidden, &progress);
        progress.Finish();
    }
    // A namesake found while the build read the disk (told, and skipped) fails the build as it
    // fails adding.
    if (host.ConflictFailed())
        built = false;
    // Runs after a failed build too, and is told the outcome. Success needs both this and the
    // build.
    const bool closed = engine->CloseFile(built, true);
    if (CInterruptScope::Interrupted())
        CCliHost::PrintLine("interrupted; no image was written");
    if (!built || !closed)
        return kExitFailed;
    // Tried after the image is complete and closed; a failure here changes the exit code but
    // leaves the image in place.
    if (addToList && !engine->AddToEmulatorList()) {
        CCliHost::PrintLine(platform::FromSystem(output) +
                            " was built but not entered in the emulator's list (its registry file is damaged or "
                            "could not be read or written)");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace cli
