// extract: files and directories of an image copied into a folder on the disk.

#include <cerrno>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "cli/ImagePaths.h"
#include "explore/ExplorerDocument.h"
#include "platform/CodePage.h"
#include "platform/File.h"

namespace cli {

int RunExtract(const std::vector<std::string>& args)
{
    std::string destination;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-d") {
            if (i + 1 >= args.size())
                return UsageError("-d needs a folder");
            destination = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError("unknown option '" + args[i] + "'");
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.empty() || destination.empty())
        return UsageError("usage: zintrax-cli extract IMAGE [PATH...] -d DEST");
    CCliHost host;
    explore::CDocumentE doc(host);
    if (!Open(doc, rest[0], true))
        return kExitFailed;

    // Every path is looked up before anything is written; "/" stands for the whole image, as no
    // path does: its content goes straight into DEST.
    bool whole = rest.size() == 1;
    std::vector<std::uint32_t> items;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        bool found = true;
        const std::uint32_t at = Resolve(doc, rest[i], found);
        if (!found) {
            CCliHost::PrintLine(rest[i] + ": no such file or directory in the image");
            return kExitFailed;
        }
        if (at == 0)
            whole = true;
        else
            items.push_back(at);
    }

    std::string folder = platform::ToSystem(destination);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    platform::CFileError error;
    if (!platform::FileSystem().CreateDirectory(folder, error)) {
        if (error.osError == ENOTDIR)
            CCliHost::PrintLine(destination + ": not a directory");
        else
            host.ReportFileError(error);
        return kExitFailed;
    }
    folder += "/";
    int extracted = 0;
    if (whole) {
        doc.ReadDirectory(0, true);
        extracted = doc.ExtractDirectory(0, folder);
    }
    if (extracted >= 0 && !items.empty()) {
        // A file named here arrives under its name, a directory as a folder of its name.
        for (const std::uint32_t at : items)
            if (doc.Tree().GetItem(at)->IsDirectory())
                doc.ReadDirectory(at, true);
        extracted = doc.ExtractItems(items, folder);
    }
    // Entries that could not be read are missing from DEST (the damage was told).
    return extracted < 0 || doc.DamageFound() ? kExitFailed : kExitOk;
}

}  // namespace cli
