#pragma once
// Assistant documents as the assistant dialog edits them, and the run mode that carries one out.
//
// CAssistantModel holds everything the dialog shows: the texts of its controls, the chosen type,
// the icon, the modified state and the title. The dialog binds its controls to these fields and
// calls the operations on the events; the model never shows a window of its own except through
// the host's messages.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "platform/Registry.h"
#include "vdrive/AssistantRecord.h"
#include "vdrive/DriveServices.h"
#include "vdrive/DriveTypeList.h"
#include "vdrive/Icon.h"

namespace vdrive {

// Asks for the path to save to, starting at the given one; none when the user cancels.
using SavePathPrompt = std::function<std::optional<std::string>(const std::string& current)>;

class CAssistantModel {
public:
    CAssistantModel(host::IHost& host, platform::CRegistry& registry);
    // Deletes the icon file at iconTempPath (Close without the question).
    ~CAssistantModel();
    CAssistantModel(const CAssistantModel&) = delete;
    CAssistantModel& operator=(const CAssistantModel&) = delete;

    // The dialog opens: a zeroed record, the type last saved (else the first), an empty icon file
    // at a new temporary path; then the document at documentPath, when there is one. False when
    // the temporary file cannot be made (reported) or the document does not load.
    bool Open();

    // ---- Control events ----
    // The type list closed on row.
    void SelectType(int row);
    // The drive box's text changed or its list closed. The box holds upper case only.
    void DriveTextChanged(std::string_view text);
    // An edit changed or the check box was clicked.
    void MarkModified() { modified = true; }
    // The icon dialog returned file and index: stores it and takes it as the document's icon.
    bool ChooseIcon(std::string_view file, int index);

    // ---- Operations ----
    // Reads documentPath into the fields. False (told to the user) on a file error or an invalid
    // document; documentPath is then empty, except when the document could not be opened.
    bool LoadAssistant();
    // Writes the fields to documentPath. False (told) on a file error.
    bool WriteAssistant();
    // The image path and the drive letter must be given; false (told) at the first one missing.
    bool CheckFields();
    // Takes the icon at index of source into iconTempPath; see vdrive::StoreIcon.
    bool StoreIcon(std::string_view source, int index);

    // ---- Buttons ----
    bool Save(const SavePathPrompt& ask);
    bool SaveAs(const SavePathPrompt& ask);
    // When modified, asks whether to save first: false on Cancel or a failed save.
    bool ConfirmDiscard(const SavePathPrompt& ask);
    // New: clears command, working directory, autorun and icon; keeps image, type and drive.
    bool New(const SavePathPrompt& ask);
    // Open: path chosen in the open dialog (after ConfirmDiscard).
    bool OpenPath(std::string_view path);
    // Close: false when the dialog must stay open.
    bool Close(const SavePathPrompt& ask);

    bool Modified() const { return modified; }
    // "ZintraX/光盘助手 - " and the document's name without its extension, or "无标题"; UTF-8.
    const std::string& Title() const { return title; }
    const CDriveTypeList& Types() const { return types; }

    // The dialog's state; texts in the system code page.
    std::string documentPath;
    std::string iconTempPath;
    AssistantRecord record;
    int typeIndex = -1;
    std::string typeFilter;  // UTF-8, the file dialog's filter for the chosen type
    std::string typeText;    // the type box's text: the chosen row's label (UTF-8)
    char driveLetter = 0;
    std::string driveText;
    std::string imageText;
    std::string commandText;
    std::string workDirText;
    bool allowAutorun = false;
    std::optional<CIconImage> buttonIcon;

private:
    void SetTitle();
    void DropIconFile();

    host::IHost& host;
    platform::CRegistry& registry;
    CDriveTypeList types;
    bool modified = false;
    std::string title;
};

// The run mode: inserts the document's image through its emulator's controller, then starts its
// command (split by the Windows rules, without a shell) unless autorun is allowed. An empty path
// does nothing. False, told to the user, when the document cannot be read (file error), is not
// valid (173), names a drive type this program does not know (61997), or the insertion fails
// (61369, or the controller's own reason). A command without a working directory starts in the
// disc's folder when the controller knows one (the loop device's mount point).
bool RunAssistant(std::string_view path, host::IHost& host, const CDriveServices& services);

// The title's name part for a document path: its file name without the last four characters
// when it is longer than four (system code page).
std::string DocumentTitleName(std::string_view path);

}  // namespace vdrive
