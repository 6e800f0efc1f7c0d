/*
 * Stands in for a user at the terminal: it writes a job's messages to stderr and works out an
 * answer from the buttons offered and the policy fields. Messages and the progress bar share one
 * terminal line through barShown, so PrintLine wipes a bar before it writes and a later Draw puts
 * it back. The error and message counts and the conflict flag build up over the host's life, and
 * commands read them afterwards to choose an exit code or decide whether a failure still has to be
 * told.
 */
#include "cli/CliHost.h"

#include <cstdio>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/CodePage.h"

namespace cli {

namespace {
constexpr std::uint32_t kOutOfMemoryText = 61204;
constexpr std::uint32_t kShortenedNameText = 62121;  // "“%1”的名称超过 63 字节，在光盘上缩短为“%2”。"
bool barShown = false;  // a progress bar occupies the current stderr line

// The texts of a file that is not what it should be, which name no file.
bool NamesNoFile(std::uint32_t id)
{
    constexpr std::uint32_t kInvalidAssistantText = 173;  // "无效的光盘助手！"
    constexpr std::uint32_t kIconResourceText = 175;      // "无法读取图标资源！"
    constexpr std::uint32_t kFileOperationText = 176;     // "文件操作出现错误！"
    constexpr std::uint32_t kInvalidDiscText = 61305;     // "无效的（或者是压缩格式的）虚拟光盘！"
    constexpr std::uint32_t kDamagedProjectText = 61331;  // "文件已损坏或不是ZintraX文件！"
    return id == kInvalidAssistantText || id == kIconResourceText || id == kFileOperationText ||
           id == kInvalidDiscText || id == kDamagedProjectText;
}
}

void CCliHost::PrintLine(const std::string& text)
{
    if (barShown) {
        // The carriage return goes to the start of the line and the escape sequence erases to its
        // end, so no remains of a longer bar show behind the text.
        std::fputs("\r\033[K", stderr);
        barShown = false;
    }
    std::fprintf(stderr, "zintrax-cli: %s\n", text.c_str());
}

// Retry is not chosen for either kind of question that offers it, since with nobody there to
// change anything the same failure could repeat without end. The error policy affects just the
// abort, retry or ignore question.
host::Answer CCliHost::Decide(host::Buttons buttons, host::Answer byDefault) const
{
    switch (buttons) {
    case host::Buttons::AbortRetryIgnore:
        return onError == ErrorPolicy::Ignore ? host::Answer::Ignore : host::Answer::Abort;
    case host::Buttons::RetryCancel:
        return host::Answer::Cancel;
    default:
        return byDefault;
    }
}

host::Answer CCliHost::ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons,
                                   host::Icon, host::Answer byDefault)
{
    // Counted here and not in PrintLine, so warnings and file errors leave the count alone.
    ++messagesShown;
    const std::string text = host::MessageText(id, args);
    PrintLine(!subject.empty() && NamesNoFile(id) ? subject + ": " + text : text);
    return Decide(buttons, byDefault);
}

host::Answer CCliHost::ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon,
                                     host::Answer byDefault)
{
    // Decided before the text is made, because the line says which answer was given.
    const host::Answer answer = Decide(buttons, byDefault);
    // An error that offers a choice is not counted; its answer goes back to the caller instead.
    if (buttons == host::Buttons::Ok)
        ++reportedErrors;
    std::string text = host::FileErrorText(error);
    if (buttons == host::Buttons::AbortRetryIgnore)
        text += answer == host::Answer::Ignore ? " (ignored)" : " (aborting)";
    PrintLine(text);
    return answer;
}

void CCliHost::AskRename(host::CRenameRequest& request)
{
    // Policy 2 skips the new item and 3 replaces the existing one.
    switch (onConflict) {
    case ConflictPolicy::Skip: request.policy = 2; return;
    case ConflictPolicy::Replace: request.policy = 3; return;
    case ConflictPolicy::Fail: break;
    }
    // Items made up in the builder, or emptied, have no source to name.
    const std::string from = request.newSource.empty() || request.existingSource.empty()
                                 ? " is taken already"
                                 : " comes from both " + platform::FromSystem(request.newSource) + " and " +
                                       platform::FromSystem(request.existingSource);
    PrintLine("name conflict: \"" + platform::FromSystem(request.proposedName) + "\"" + from +
              " (use --on-conflict=skip or --on-conflict=replace)");
    // BuildImage reads this through ConflictFailed, since the skip below by itself would look like
    // success.
    conflictFailed = true;
    request.policy = 2;  // skip the rest; the command fails before it builds anything
}

void CCliHost::PoolGrown(bool succeeded)
{
    if (!succeeded)
        ShowMessage(kOutOfMemoryText, host::Buttons::Ok, host::Icon::Error);
}

CCliProgress::CCliProgress(bool show) : enabled(show) {}

CCliProgress::~CCliProgress()
{
    // Ends the bar's line also when the command returns early; after an explicit Finish it does
    // nothing.
    Finish();
}

void CCliProgress::SetTotal(std::uint64_t bytes)
{
    total = bytes;
    done = 0;
    // Forced, so that the bar appears at 0% before the first bytes are done.
    Draw(true);
}

void CCliProgress::Advance(std::uint64_t bytes)
{
    done += bytes;
    Draw(false);
}

void CCliProgress::Draw(bool force)
{
    // The test for zero also guards the division below.
    if (!enabled || total == 0)
        return;
    // Clamping done keeps the bar at 100% when more bytes are reported than were announced. With
    // 150 of 600 MB done, percent is 25 and 10 of the 40 cells are filled.
    const int percent = static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
    const std::uint64_t now = platform::TickCount();
    // An unforced redraw needs a new percentage and 100 ms since the last one, which keeps
    // frequent small advances cheap. 100% is exempt, or the last step could be dropped and the bar
    // left short of full.
    if (!force && (percent == lastPercent || now - lastDraw < 100) && percent != 100)
        return;
    lastPercent = percent;
    lastDraw = now;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f MB", bar, percent, double(done) / 1e6, double(total) / 1e6);
    std::fflush(stderr);
    barShown = true;
}

void CCliProgress::Finish()
{
    // A message may have wiped the bar already, and then no empty line is wanted.
    if (barShown) {
        std::fputc('\n', stderr);
        barShown = false;
    }
}

void CCliHost::NameShortened(std::string_view sourcePath, std::string_view name)
{
    if (quiet)
        return;
    const std::string args[] = {std::string(sourcePath), std::string(name)};
    PrintLine("warning: " + host::MessageText(kShortenedNameText, args));
}

}  // namespace cli
