// info: what an image file holds, as its engine recognises it.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/PrintableText.h"
#include "cli/Subcommands.h"
#include "image/ImageTypeList.h"
#include "platform/CodePage.h"

namespace cli {

// Prints one "name, tab, value" line per property to stdout, after the engine picked for the path
// has opened the image read-only. Nothing is printed as a property until the open has succeeded,
// so a failure leaves no partial listing.
int RunInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return UsageError("usage: zintrax-cli info IMAGE");
    CCliHost host;
    host.subject = args[0];
    const std::string path = platform::ToSystem(args[0]);
    const image::CImageTypeList types;
    auto engine = types.CreateEngine(path, host);
    // No engine means the type could not be chosen; the message quotes the argument as typed, not
    // the converted path.
    if (!engine) {
        CCliHost::PrintLine("cannot tell the image type of '" + args[0] + "' from its extension");
        return kExitFailed;
    }
    if (!engine->OpenFile(platform::OpenMode::Read, true, {}))
        return kExitFailed;
    // Only the last component is looked up: "dir/a.iso" gives "a.iso". Without a slash npos + 1
    // wraps to 0 and the whole path is used.
    const image::CImageType* type = types.FindByFileName(path.substr(path.find_last_of('/') + 1));
    std::printf("type\t%s\n", type ? type->description.c_str() : "?");
    std::printf("type code\t%u\n", engine->GetTypeCode());
    // An image's label is outside bytes: escaped as ls writes names, so it stays one field of one line.
    std::printf("label\t%s\n", Printable(platform::FromSystem(engine->GetLabel())).c_str());
    const image::CVolumeGeometry geometry = engine->Geometry();
    std::printf("data start\t%u\n", geometry.dataStart);
    std::printf("sector size\t%u\n", geometry.sectorSize);
    std::printf("user data offset\t%u\n", geometry.userDataOffset);
    // The division drops a partial sector; kFirstVolumeSector is added on top of the sectors that
    // dataSize fills.
    std::printf("volume sectors\t%u\n", geometry.dataSize / image::kSectorBytes + image::kFirstVolumeSector);
    std::printf("volume bytes\t%u\n", geometry.dataSize);
    std::printf("path table size\t%u\n", geometry.pathTableSize);
    std::printf("root extent\t%u\n", geometry.firstDirSector);
    // A root of 0 stands for no Joliet tree, so "no" always comes with a joliet root of 0.
    std::printf("joliet\t%s\n", geometry.jolietRoot != 0 ? "yes" : "no");
    std::printf("joliet root\t%u\n", geometry.jolietRoot);
    (void)engine->CloseFile(true, false);
    return kExitOk;
}

}  // namespace cli
