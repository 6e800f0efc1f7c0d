#pragma once
// The batch tool's host: texts go to stderr, questions are answered by the command line's policy
// flags, and a job's progress is a bar on stderr when that is a terminal.

#include <cstdint>
#include <string>

#include "host/Host.h"

namespace cli {

enum class ConflictPolicy { Fail, Skip, Replace };
enum class ErrorPolicy { Abort, Ignore };

class CCliHost : public host::IHost {
public:
    ConflictPolicy onConflict = ConflictPolicy::Fail;
    ErrorPolicy onError = ErrorPolicy::Abort;
    bool quiet = false;
    // The file the command reads (as given on the command line): the messages that speak of "the
    // file" or "the disc" without naming it are told after its name, so that every failure says which.
    std::string subject;

    using host::IHost::ShowMessage;

    host::Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons,
                             host::Icon icon, host::Answer byDefault) override;
    host::Answer ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                               host::Answer byDefault) override;
    void AskRename(host::CRenameRequest& request) override;
    void ShowStatus(host::Status, std::string_view) override {}
    void PoolGrown(bool succeeded) override;
    // One warning line per shortened name, unless quiet.
    void NameShortened(std::string_view sourcePath, std::string_view name) override;

    // A name conflict was met under ConflictPolicy::Fail.
    bool ConflictFailed() const { return conflictFailed; }
    // File errors reported so far (shown with an OK button only, e.g. an entry left out).
    int ReportedErrors() const { return reportedErrors; }
    // Messages shown so far, file errors not counted.
    int MessagesShown() const { return messagesShown; }
    // Prints one line "zintrax-cli: text" to stderr, clearing a progress bar first.
    static void PrintLine(const std::string& text);

private:
    host::Answer Decide(host::Buttons buttons, host::Answer byDefault) const;
    bool conflictFailed = false;
    int reportedErrors = 0;
    int messagesShown = 0;
};

class CCliProgress : public host::IProgressSink {
public:
    explicit CCliProgress(bool enabled);
    ~CCliProgress() override;
    void SetJobText(std::uint32_t) override {}
    void SetJobText(std::string_view) override {}
    void SetTotal(std::uint64_t bytes) override;
    void Advance(std::uint64_t bytes) override;
    void Finish();

private:
    void Draw(bool force);
    bool enabled;
    std::uint64_t total = 0, done = 0, lastDraw = 0;
    int lastPercent = -1;
};

}  // namespace cli
