/*
 * Edits an assistant document in memory and, separately, carries out a stored one. Opening
 * prepares a temporary icon file that loading, choosing an icon and saving then share: a document
 * is the bytes of that file followed by a packed record, so loading splits the two and saving
 * joins them again. The edit fields are the working copy, and the record is brought up to date
 * from them when a document is written. Failures are reported through the host and come back as
 * false, which lets the callers stop halfway. The run function uses none of this editing state and
 * parses the file for itself.
 */
#include "vdrive/Assistant.h"

#include <cstdlib>

#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/CommandLine.h"
#include "platform/File.h"
#include "platform/FileBytes.h"
#include "res/Strings.h"

namespace vdrive {

namespace {

constexpr std::uint32_t kModifiedQuestion = 172;  // "光盘助手已经更改，是否保存？"
constexpr std::uint32_t kInvalidDocument = 173;   // "无效的光盘助手！"
constexpr std::uint32_t kTitle = 174;             // "ZintraX/光盘助手"
constexpr std::uint32_t kUntitled = 177;          // "无标题"
constexpr std::uint32_t kNoImage = 61359;         // "请指定待插入的虚拟光盘文件！"
constexpr std::uint32_t kNoDrive = 61360;         // "请指定虚拟光盘驱动器符号！"
constexpr std::uint32_t kInsertFailed = 61369;    // "试图插入虚拟光盘时出现错误。…"
constexpr std::uint32_t kUnknownType = 61997;     // "这个光盘助手使用的虚拟光驱类型（%1）本程序不认识…"

// Returns a view into the caller's text, so that text must outlive the result. Text made only of
// blanks comes back empty, which is how CheckFields treats a field of spaces as missing.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// 'E' gives "E:", and a zero letter gives empty text, which CheckFields then reports as no drive.
std::string DriveText(char letter)
{
    return letter == 0 ? std::string() : std::string(1, letter) + ":";
}

std::string TemporaryDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return platform::ToSystem(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

}  // namespace

// The last four characters go whatever they are, with no search for a dot: "/home/disc.abc" gives
// "disc", while a name of four characters or fewer, such as "disc", stays whole.
std::string DocumentTitleName(std::string_view path)
{
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() > 4)
        name.remove_suffix(4);
    return std::string(name);
}

CAssistantModel::CAssistantModel(host::IHost& hostRef, platform::CRegistry& registryRef)
    : host(hostRef), registry(registryRef)
{
    SetTitle();
}

// The path is empty until Open has made the file, so a model that was not opened has nothing to
// delete. A failed deletion is ignored, as no one is left to act on it.
CAssistantModel::~CAssistantModel()
{
    if (!iconTempPath.empty()) {
        platform::CFileError ignored;
        (void)platform::DeleteFile(iconTempPath, ignored);
    }
}

bool CAssistantModel::Open()
{
    record = {};
    const auto stored = registry.GetDWord(platform::Hive::CurrentUser, core::kAssistantKey, "CDType");
    // The registry holds a full DWORD but a type code is one byte. A larger value, such as 0x101,
    // is treated as unknown instead of being cut down to 1, and the first row is chosen.
    const int row = stored && *stored <= 0xFF ? types.IndexOfCode(static_cast<std::uint8_t>(*stored)) : -1;
    if (!types.Entries().empty())
        SelectType(row < 0 ? 0 : row);

    platform::CFileError error;
    std::string tempPath;
    auto file = platform::FileSystem().CreateTemporaryBeside(TemporaryDirectory() + "/~", tempPath, error);
    // Only the empty file and its name are wanted, so the handle is closed at once. iconTempPath
    // is set after that has succeeded.
    if (!file || !file->Close(error)) {
        host.ReportFileError(error);
        return false;
    }
    iconTempPath = tempPath;
    // SelectType above marks the model as modified; without this reset a freshly opened dialog
    // would ask to save.
    modified = false;
    SetTitle();
    return documentPath.empty() || LoadAssistant();
}

void CAssistantModel::SelectType(int row)
{
    // Choosing the current row again returns early, so closing the list without a change does not
    // mark the document modified.
    if (row == typeIndex || row < 0 || static_cast<std::size_t>(row) >= types.Entries().size())
        return;
    typeIndex = row;
    typeText = types.Entries()[static_cast<std::size_t>(row)].label;
    typeFilter = types.ByLabel(typeText)->filter;
    modified = true;
}

// Only the first character counts. With 'E' set, "f" becomes 'F' and shows as "F:", whereas "1" or
// empty text changes nothing and the box text goes back to "E:".
void CAssistantModel::DriveTextChanged(std::string_view text)
{
    char c = text.empty() ? '\0' : text.front();
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && c != driveLetter) {
        driveLetter = c;
        modified = true;
    }
    driveText = DriveText(driveLetter);
}

bool CAssistantModel::StoreIcon(std::string_view source, int index)
{
    return vdrive::StoreIcon(source, index, iconTempPath, host);
}

// The record and the modified flag change only once the icon has been stored, so a failure leaves
// both as they were. An icon without a large image is still accepted, but the button then shows
// none.
bool CAssistantModel::ChooseIcon(std::string_view file, int index)
{
    std::vector<CIconImage> images;
    if (!vdrive::StoreIcon(file, index, iconTempPath, host, &images))
        return false;
    const auto large = FirstLargeIcon(images);
    buttonIcon = large ? std::optional<CIconImage>(images[*large]) : std::nullopt;
    record.iconSource = std::string(file);
    record.iconIndex = index;
    modified = true;
    return true;
}

bool CAssistantModel::LoadAssistant()
{
    std::vector<std::uint8_t> bytes;
    platform::CFileError error;
    bool openFailed = false;
    // When the file could not be opened, the path is kept; when reading failed after opening, it
    // is cleared.
    if (!ReadWholeFile(documentPath, bytes, error, &openFailed)) {
        host.ReportFileError(error);
        if (!openFailed)
            documentPath.clear();
        return false;
    }
    CAssistantDocument document;
    const bool valid = ParseAssistantDocument(bytes, document);
    // This is a view into bytes, not a copy, so bytes must stay unchanged until the icon is parsed
    // below. For an invalid document its length is 0.
    const std::span<const std::uint8_t> iconFile(bytes.data(), valid ? document.iconFileSize : 0);
    // Written before validity is checked, so an invalid document empties the temporary icon file
    // and the previous document's icon does not linger there.
    if (!WriteWholeFile(iconTempPath, iconFile, error)) {
        host.ReportFileError(error);
        documentPath.clear();
        return false;
    }
    if (!valid) {
        host.ShowMessage(kInvalidDocument, host::Buttons::Ok, host::Icon::Error);
        documentPath.clear();
        SetTitle();
        return false;
    }
    record = document.record;
    driveLetter = record.driveLetter;
    driveText = DriveText(driveLetter);
    const int row = types.IndexOfCode(record.typeCode);
    if (row >= 0) {
        typeIndex = row;
        typeText = types.Entries()[static_cast<std::size_t>(row)].label;
        typeFilter = types.Entries()[static_cast<std::size_t>(row)].filter;
    }
    imageText = record.imagePath;
    commandText = record.command;
    workDirText = record.workDir;
    allowAutorun = record.allowAutorun != 0;
    std::vector<CIconImage> images;
    buttonIcon.reset();
    if (ParseIconFile(iconFile, images))
        if (const auto large = FirstLargeIcon(images))
            buttonIcon = images[*large];
    // Cleared last, once the fields match the file.
    modified = false;
    SetTitle();
    return true;
}

bool CAssistantModel::WriteAssistant()
{
    platform::CFileError error;
    auto file = platform::OpenFile(documentPath, platform::OpenMode::Create, error);
    if (!file) {
        host.ReportFileError(error);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    platform::CFileError ignored;
    // New deletes the temporary icon, so a failed read here is normal: the document is then the
    // record alone, with no icon bytes before it.
    if (!ReadWholeFile(iconTempPath, bytes, ignored))
        bytes.clear();

    const CDriveType* type = types.ByLabel(typeText);
    record.version = 1;
    record.typeCode = type != nullptr ? type->code : 0;
    // Takes the letter from the box text, so "E:" is stored as 'E'.
    record.driveLetter = driveText.empty() ? '\0' : driveText.front();
    record.imagePath = imageText;
    record.command = commandText;
    record.workDir = workDirText;
    record.allowAutorun = allowAutorun ? 1 : 0;
    record.valid = true;
    const std::vector<std::uint8_t> tail = PackRecord(record);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    if (!file->WriteAt(0, bytes, error) || !file->Close(error)) {
        host.ReportFileError(error);
        return false;
    }
    // Reached only after the file has closed without error; after a failed write the document
    // still counts as modified.
    modified = false;
    SetTitle();
    // Remembers the type for the next Open. The result is ignored because the document itself is
    // already saved.
    if (registry.CreateKey(platform::Hive::CurrentUser, core::kAssistantKey))
        (void)registry.SetDWord(platform::Hive::CurrentUser, core::kAssistantKey, "CDType", record.typeCode);
    return true;
}

bool CAssistantModel::CheckFields()
{
    if (Trim(imageText).empty()) {
        host.ShowMessage(kNoImage, host::Buttons::Ok, host::Icon::Warning);
        return false;
    }
    if (Trim(driveText).empty()) {
        host.ShowMessage(kNoDrive, host::Buttons::Ok, host::Icon::Warning);
        return false;
    }
    return true;
}

bool CAssistantModel::Save(const SavePathPrompt& ask)
{
    if (documentPath.empty())
        return SaveAs(ask);
    return CheckFields() && WriteAssistant();
}

bool CAssistantModel::SaveAs(const SavePathPrompt& ask)
{
    if (!CheckFields())
        return false;
    // The fields are checked before the prompt, so the user is not asked for a path that could not
    // be used yet.
    const auto path = ask(documentPath);
    if (!path)
        return false;
    documentPath = *path;
    return WriteAssistant();
}

bool CAssistantModel::ConfirmDiscard(const SavePathPrompt& ask)
{
    if (!modified)
        return true;
    // Yes passes on the result of the save, so cancelling the path prompt or failing to write also
    // keeps the document open. No discards the changes.
    switch (host.ShowMessage(kModifiedQuestion, {}, host::Buttons::YesNoCancel, host::Icon::Question, host::Answer::Yes)) {
    case host::Answer::Cancel: return false;
    case host::Answer::Yes: return Save(ask);
    default: return true;
    }
}

bool CAssistantModel::New(const SavePathPrompt& ask)
{
    if (!ConfirmDiscard(ask))
        return false;
    documentPath.clear();
    record = {};
    allowAutorun = false;
    commandText.clear();
    workDirText.clear();
    buttonIcon.reset();
    // Must come after ConfirmDiscard, since saving reads this file. The path itself is kept, so a
    // later icon or document is written to the same place.
    DropIconFile();
    modified = false;
    SetTitle();
    return true;
}

bool CAssistantModel::OpenPath(std::string_view path)
{
    documentPath = std::string(path);
    return LoadAssistant();
}

bool CAssistantModel::Close(const SavePathPrompt& ask)
{
    if (!ConfirmDiscard(ask))
        return false;
    DropIconFile();
    buttonIcon.reset();
    record = {};
    return true;
}

void CAssistantModel::DropIconFile()
{
    platform::CFileError ignored;
    if (!iconTempPath.empty())
        (void)platform::DeleteFile(iconTempPath, ignored);
}

void CAssistantModel::SetTitle()
{
    title = std::string(res::String(kTitle)) + " - " +
            (documentPath.empty() ? std::string(res::String(kUntitled)) : platform::FromSystem(DocumentTitleName(documentPath)));
}

// The steps run in order and the first failure ends the run: read, parse, check the type, insert,
// then start the command.
bool RunAssistant(std::string_view path, host::IHost& host, const CDriveServices& services)
{
    if (path.empty())
        return true;
    std::vector<std::uint8_t> bytes;
    platform::CFileError error;
    if (!ReadWholeFile(path, bytes, error)) {
        host.ReportFileError(error);
        return false;
    }
    CAssistantDocument document;
    if (!ParseAssistantDocument(bytes, document)) {
        host.ShowMessage(kInvalidDocument, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    const AssistantRecord& r = document.record;
    // A drive type of a later program is not guessed at: nothing runs.
    const CDriveTypeList types;
    if (types.ByCode(r.typeCode) == nullptr) {
        const std::string code = std::to_string(r.typeCode);
        host.ShowMessage(kUnknownType, {&code, 1}, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return false;
    }
    const auto controller = types.Create(r.typeCode, services);
    if (!controller || !controller->Insert(r.imagePath, r.driveLetter, r.allowAutorun != 0)) {
        // The controller's own message is preferred when it set one; the general message covers a
        // missing controller or a failure without a number.
        if (controller && controller->failureMessage != 0) {
            const std::string argument = controller->failureArgument;
            host.ShowMessage(controller->failureMessage, {&argument, 1}, host::Buttons::Ok, host::Icon::Error,
                             host::Answer::Ok);
        } else {
            host.ShowMessage(kInsertFailed, host::Buttons::Ok, host::Icon::Error);
        }
        return false;
    }
    // Without a working directory of its own, the command starts where the disc's files are.
    const std::string workDir = r.workDir.empty() ? controller->DiscDirectory() : r.workDir;
    // With autorun allowed the disc starts its own program; the command is for discs that do not.
    if (!r.command.empty() && r.allowAutorun == 0) {
        auto argv = platform::SplitCommandLine(r.command);
        // Copied before argv is moved into the start request, because the error report below still
        // needs the name.
        const std::string program = argv.empty() ? r.command : argv[0];
        // A command that cannot be started (no such program, no permission, no such working
        // directory) is the run's failure, named so that the document can be put right.
        if (argv.empty() || !services.processes->Start({std::move(argv), workDir, false})) {
            host.ReportFileError({platform::FileErrorCause::Generic, program, 0});
            return false;
        }
    }
    return true;
}

}  // namespace vdrive
