#pragma once
// How the engines talk to people. Every message box, Abort/Retry/Ignore question, rename question,
// status text and progress report of an engine goes through IHost (or, for a job's own progress,
// IProgressSink), so the same engine runs behind the windows, the batch tool and the tests.
//
// Texts travel as string-table numbers plus arguments; arguments (names, paths, labels) are in the
// system code page, as the engines hold them. Each host turns them into what it shows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileError.h"

namespace host {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class Icon { None, Error, Warning, Question, Information };
enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// The status texts that an engine sends to the main window; the value is the window message.
enum class Status : std::uint32_t {
    Scanning = 1548,          // "正在扫描“%1”": a disk directory is being read
    WritingDirectory = 1549,  // "正在写入目录“%1”"
    WritingFile = 1550,       // "正在写入文件“%1”"
    Processing = 1555,        // "正在处理“%1”", or "处理完成！" for an empty text
    Text = 1557,              // the text itself
};

// What the rename question shows and what it settles. The conflict policy values are those of
// the disc tree: 0 ask, 1 "all" ticked (only while the question is open), 2 skip every further
// namesake, 3 replace every further namesake, -2 skip this one, -3 replace this one.
struct CRenameRequest {
    std::string proposedName;    // the new item's name, offered as the new name
    std::string newSource;       // the new item's source path
    std::string existingSource;  // the same-named sibling's source path
    int policy = 0;              // in: the policy before asking; out: the policy chosen
    std::string enteredName;     // out: the name typed, when the answer is to rename (policy 0 or 1)
};

class IHost {
public:
    virtual ~IHost() = default;

    // A message box with string id, its "%1".. places filled from args.
    virtual Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, Buttons buttons, Icon icon,
                               Answer byDefault) = 0;
    // The platform's file-error message for error's cause, naming error.path.
    virtual Answer ShowFileError(const platform::CFileError& error, Buttons buttons, Icon icon, Answer byDefault) = 0;
    // The rename question of a name conflict.
    virtual void AskRename(CRenameRequest& request) = 0;
    // A status text for the main window.
    virtual void ShowStatus(Status which, std::string_view text) = 0;
    // The disc tree enlarged its pool (succeeded) or could not (then the insertion is not made).
    virtual void PoolGrown(bool succeeded) = 0;
    // The main window's status bar shows string id (e.g. "正在保存文件...").
    virtual void ShowStatusString(std::uint32_t id) { (void)id; }
    // The disk name at sourcePath was too long for the disc and is shown there as name.
    virtual void NameShortened(std::string_view sourcePath, std::string_view name)
    {
        (void)sourcePath;
        (void)name;
    }
    // A quick operation on the user's thread has started (true) or ended (false): the wait cursor.
    virtual void SetBusy(bool busy) { (void)busy; }

    // Shorthands.
    void ReportFileError(const platform::CFileError& error, Icon icon = Icon::Error)
    {
        ShowFileError(error, Buttons::Ok, icon, Answer::Ok);
    }
    Answer ShowMessage(std::uint32_t id, Buttons buttons = Buttons::Ok, Icon icon = Icon::None)
    {
        return ShowMessage(id, {}, buttons, icon, Answer::Ok);
    }
};

// Where a job reports its own progress (the progress dialog, the terminal's bar).
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    // Status line: a string-table number.
    virtual void SetJobText(std::uint32_t id) = 0;
    // Status line: a text of its own (system code page).
    virtual void SetJobText(std::string_view text) = 0;
    // Total bytes of the job; resets the count.
    virtual void SetTotal(std::uint64_t bytes) = 0;
    // Bytes done since the last report.
    virtual void Advance(std::uint64_t bytes) = 0;
};

// The text a host shows for a message: the string with its places filled, in UTF-8.
std::string MessageText(std::uint32_t id, std::span<const std::string> systemArgs);
// The text of a file error: the cause's message naming the file, in UTF-8.
std::string FileErrorText(const platform::CFileError& error);
// The status bar text for a status message, in UTF-8.
std::string StatusText(Status which, std::string_view systemText);

}  // namespace host
