// assistant new / assistant show: assistant documents from the command line.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/PrintableText.h"
#include "cli/Subcommands.h"
#include "platform/CodePage.h"
#include "platform/FileBytes.h"
#include "platform/Registry.h"
#include "res/Strings.h"
#include "vdrive/Assistant.h"
#include "vdrive/Icon.h"

namespace cli {

namespace {

// The document is run from wherever the desktop starts it, so its image path must not be relative.
std::string Absolute(const std::string& path)
{
    // The overload with an error code does not throw; on failure the path is used as it was given.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    // Normalizing works on the text alone: "/home/a/../b.iso" becomes "/home/b.iso" without
    // looking at the disk or resolving symbolic links.
    return ec ? path : absolute.lexically_normal().string();
}

// "FILE" or "FILE,INDEX" (the index after the last comma, when that is a number).
void SplitIcon(const std::string& text, std::string& file, int& index)
{
    // The whole text stands as the file with index 0 until a number after the comma is proved.
    file = text, index = 0;
    const auto comma = text.rfind(',');
    if (comma == std::string::npos || comma + 1 == text.size())
        return;
    // stoi throws when no number starts there or it is out of range, and the catch then keeps the
    // whole text. "app.ico,3" gives "app.ico" and 3, while "a,b.ico" stays whole.
    try {
        std::size_t used = 0;
        const int n = std::stoi(text.substr(comma + 1), &used);
        // The number must reach the end of the text. In "x,3.ico" stoi stops after one character
        // of five, so the comma belongs to the file name.
        if (used == text.size() - comma - 1)
            file = text.substr(0, comma), index = n;
    } catch (const std::exception&) {
    }
}

// Checks the arguments as text before it makes the host and the model, so a usage error touches
// neither. The model's fields are then filled from them, and its own CheckFields has the last word
// before writing.
int AssistantNew(const std::vector<std::string>& args)
{
    std::string document, type, drive, image, command, workDir, icon;
    bool autorun = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options with a value share one path through this pointer; null means that the argument
        // is something else.
        std::string* target = a == "--type"      ? &type
                              : a == "--drive"   ? &drive
                              : a == "--image"   ? &image
                              : a == "--command" ? &command
                              : a == "--workdir" ? &workDir
                              : a == "--icon"    ? &icon
                                                 : nullptr;
        if (target != nullptr) {
            if (!TakeValue(args, i, *target))
                return UsageError(a + " needs a value");
        } else if (a == "--autorun") {
            autorun = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is one character long, so it is taken as the document's name and not as
            // an option.
            return UsageError("unknown option '" + a + "'");
        } else if (document.empty()) {
            document = a;
        } else {
            return UsageError("unexpected argument '" + a + "'");
        }
    }
    if (document.empty())
        return UsageError("assistant new needs DOC.YCD");
    // Accepting just these one-character texts is what lets type[0] - '0' below give a code from 1
    // to 4.
    if (type != "1" && type != "2" && type != "3" && type != "4")
        return UsageError("--type must be 1 (Logicraft), 2 (Fantom), 3 (Paragon) or 4 (Linux loop device)");
    // Takes "E" or "E:", but not "EF" or "E:/". The cast matters because isalpha is undefined for
    // a negative char, which a byte of a non-ASCII argument can be.
    if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0])) || (drive.size() > 1 && drive != std::string(1, drive[0]) + ":"))
        return UsageError("--drive needs a drive letter A-Z");
    if (image.empty())
        return UsageError("--image needs the image file");

    CCliHost host;
    vdrive::CAssistantModel model(host, platform::CRegistry::Instance());
    if (!model.Open())
        return kExitFailed;
    model.SelectType(model.Types().IndexOfCode(static_cast<std::uint8_t>(type[0] - '0')));
    model.DriveTextChanged(drive);
    // The path is made absolute first, then converted from the command line's encoding to the
    // system's.
    model.imageText = platform::ToSystem(Absolute(image));
    model.commandText = platform::ToSystem(command);
    model.workDirText = platform::ToSystem(workDir);
    model.allowAutorun = autorun;
    if (!icon.empty()) {
        std::string file;
        int index = 0;
        SplitIcon(icon, file, index);
        host.subject = file;  // what the icon's failures are about
        // ChooseIcon may tell of its failure through the host. Comparing this count afterwards
        // shows whether it did; file errors are counted apart, so both counters are consulted
        // before a line of our own is printed.
        const int shown = host.MessagesShown();
        const bool chosen = model.ChooseIcon(platform::ToSystem(Absolute(file)), index);
        // Restored before any return, so that later messages name the document again and not the
        // icon file.
        host.subject = document;
        if (!chosen) {
            if (host.ReportedErrors() == 0 && host.MessagesShown() == shown)
                CCliHost::PrintLine(file + " has no icon at index " + std::to_string(index));
            return kExitFailed;
        }
    }
    model.documentPath = platform::ToSystem(document);
    // The short circuit keeps WriteAssistant from running when the fields do not pass.
    return model.CheckFields() && model.WriteAssistant() ? kExitOk : kExitFailed;
}

// An icon's width and height are stored in one byte each, where 0 stands for 256; 48 stays "48".
std::string IconSize(std::uint8_t n)
{
    return std::to_string(n == 0 ? 256 : n);
}

// Reads and parses the whole document before printing, so a file that fails either step leaves
// stdout empty. The output is one labelled, tab-separated line per field, with the icon's images
// on indented lines below theirs.
int AssistantShow(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("assistant show needs exactly one DOC.YCD");
    CCliHost host;
    host.subject = args[0];
    const std::string path = platform::ToSystem(args[0]);
    std::vector<std::uint8_t> bytes;
    platform::CFileError error;
    if (!platform::ReadWholeFile(path, bytes, error)) {
        host.ReportFileError(error);
        return kExitFailed;
    }
    vdrive::CAssistantDocument doc;
    if (!vdrive::ParseAssistantDocument(bytes, doc)) {
        // Text 173 names no file, so the host puts the subject set above in front of it.
        host.ShowMessage(173, host::Buttons::Ok, host::Icon::Error);
        return kExitFailed;
    }
    const vdrive::AssistantRecord& r = doc.record;
    const vdrive::CDriveTypeList types;
    // Null for a code that is not in the list. That is shown as "(unknown)" and does not fail the
    // command.
    const vdrive::CDriveType* type = types.ByCode(r.typeCode);
    std::printf("form\t%s\n", doc.form == vdrive::AssistantForm::Current ? "current" : "earlier");
    std::printf("version\t%d\n", r.version);
    std::printf("type\t%u\t%s\n", r.typeCode, type != nullptr ? type->label.c_str() : "(unknown)");
    // The document's texts are outside bytes: escaped as ls writes names, each stays one field of one line.
    const auto field = [](const std::string& system) { return Printable(platform::FromSystem(system)); };
    // A zero letter is printed as "-"; any other byte is escaped like the texts, since it too
    // comes from the file.
    std::printf("drive\t%s\n", r.driveLetter != 0 ? Printable(std::string(1, r.driveLetter)).c_str() : "-");
    std::printf("image\t%s\n", field(r.imagePath).c_str());
    std::printf("command\t%s\n", field(r.command).c_str());
    std::printf("workdir\t%s\n", field(r.workDir).c_str());
    std::printf("autorun\t%s\n", r.allowAutorun != 0 ? "allowed" : "held back");
    std::printf("icon source\t%s\t%d\n", field(r.iconSource).c_str(), r.iconIndex);
    std::vector<vdrive::CIconImage> images;
    // The icon file is the leading part of the document. The span is a view into bytes and checks
    // no bounds, so bytes must stay alive and iconFileSize must lie within it.
    const std::span<const std::uint8_t> iconFile(bytes.data(), doc.iconFileSize);
    if (doc.iconFileSize == 0) {
        std::printf("icon\tnone\n");
    } else if (!vdrive::ParseIconFile(iconFile, images)) {
        // A damaged icon is reported as a value of the field; the listing goes on and the exit
        // code stays kExitOk.
        std::printf("icon\tdamaged (%zu bytes)\n", doc.iconFileSize);
    } else {
        std::printf("icon\t%zu images\n", images.size());
        // The colour depth is planes times bits per plane: 1 plane of 32 gives "32 bits".
        for (const auto& image : images)
            std::printf("\t%sx%s\t%u bits\t%zu bytes\n", IconSize(image.width).c_str(), IconSize(image.height).c_str(),
                        unsigned(image.planes) * image.bitCount, image.data.size());
    }
    // The strings made here are temporaries that live until printf returns, so their c_str()
    // pointers hold for the call.
    std::printf("title\t%s - %s\n", std::string(res::String(174)).c_str(),
                field(vdrive::DocumentTitleName(path)).c_str());
    return kExitOk;
}

}  // namespace

int RunAssistantCommand(const std::vector<std::string>& args)
{
    return RunSubcommand("assistant", args, {{"new", AssistantNew}, {"show", AssistantShow}});
}

}  // namespace cli
