/*
 * Turns the callbacks an operation makes into entries of public vectors. A test fills the answer
 * queues first, runs the operation, then reads the events whole or filtered by kind. Messages and
 * file errors draw on one shared queue, so its answers must stand in the order the questions come;
 * rename requests have a queue of their own. The progress recorder keeps its steps the same way,
 * beside a running sum. Nothing here locks, so calls must not overlap between threads.
 */
#pragma once
// A host for tests: records every call in order and answers questions from queues, so a test can
// assert the exact conversation of an operation.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/Host.h"

namespace testing_support {

// One shape serves all kinds, and fields that a kind does not use keep their defaults. Look at
// kind first: a status event also has answer Ok, though nothing was asked.
struct CHostEvent {
    enum class Kind { Message, FileError, Rename, Status, PoolGrown, StatusString, NameShortened } kind = Kind::Message;
    std::uint32_t id = 0;  // message: string number; status: the status message number
    std::vector<std::string> args;
    platform::CFileError error;
    host::Buttons buttons = host::Buttons::Ok;
    host::Icon icon = host::Icon::None;
    host::Answer byDefault = host::Answer::Ok;
    host::Answer answer = host::Answer::Ok;
    std::string text;  // status text, the rename request's proposed name, or a shortened name
};

class CScriptedHost : public host::IHost {
public:
    std::vector<CHostEvent> events;
    std::deque<host::Answer> answers;  // for messages and file errors; empty: the default answer
    struct CRenameAnswer {
        int policy;
        std::string name;
    };
    std::deque<CRenameAnswer> renames;  // empty: skip this one (-2)
    // When false, ShowStatus leaves no event; ShowStatusString is still recorded.
    bool recordStatus = true;

    using host::IHost::ShowMessage;

    host::Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons,
                             host::Icon icon, host::Answer byDefault) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::Message;
        e.id = id;
        e.args.assign(args.begin(), args.end());
        e.buttons = buttons, e.icon = icon, e.byDefault = byDefault;
        e.answer = Next(byDefault);
        events.push_back(e);
        return e.answer;
    }
    host::Answer ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                               host::Answer byDefault) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::FileError;
        e.error = error;
        e.buttons = buttons, e.icon = icon, e.byDefault = byDefault;
        // An error box with only an Ok button takes nothing from the queue, so a queued answer
        // waits for the next question. ShowMessage differs: there an Ok message uses up an answer
        // as well.
        e.answer = buttons == host::Buttons::Ok ? host::Answer::Ok : Next(byDefault);
        events.push_back(e);
        return e.answer;
    }
    void AskRename(host::CRenameRequest& request) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::Rename;
        e.text = request.proposedName;
        e.args = {request.newSource, request.existingSource};
        events.push_back(e);
        // Without a queued answer only policy is set, and enteredName stays as the caller left it.
        // A queued answer sets both, even when its name is empty.
        if (renames.empty()) {
            request.policy = -2;
            return;
        }
        request.policy = renames.front().policy;
        request.enteredName = renames.front().name;
        renames.pop_front();
    }
    void ShowStatus(host::Status which, std::string_view text) override
    {
        if (!recordStatus)
            return;
        CHostEvent e;
        e.kind = CHostEvent::Kind::Status;
        e.id = static_cast<std::uint32_t>(which);
        e.text = std::string(text);
        events.push_back(e);
    }
    void PoolGrown(bool succeeded) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::PoolGrown;
        // The event has no field for success, so answer carries it: Ok when the pool grew, Cancel
        // when it did not.
        e.answer = succeeded ? host::Answer::Ok : host::Answer::Cancel;
        events.push_back(e);
    }

    void NameShortened(std::string_view sourcePath, std::string_view name) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::NameShortened;
        e.args = {std::string(sourcePath)};
        e.text = std::string(name);
        events.push_back(e);
    }

    void ShowStatusString(std::uint32_t id) override
    {
        CHostEvent e;
        e.kind = CHostEvent::Kind::StatusString;
        e.id = id;
        events.push_back(e);
    }

    std::size_t Count(CHostEvent::Kind kind) const
    {
        std::size_t n = 0;
        for (const auto& e : events)
            n += e.kind == kind;
        return n;
    }
    // Returns copies, so the result stays usable after events is cleared or grows.
    std::vector<CHostEvent> Of(CHostEvent::Kind kind) const
    {
        std::vector<CHostEvent> out;
        for (const auto& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    // The numbers of the messages shown, in order.
    std::vector<std::uint32_t> MessageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : events)
            if (e.kind == CHostEvent::Kind::Message)
                ids.push_back(e.id);
        return ids;
    }

private:
    // Gives the queued answers in order, then the caller's default. With {Cancel} queued, the
    // first question gets Cancel and the second its own default. Answers left over raise no error;
    // a test that cares must look at the queue.
    host::Answer Next(host::Answer byDefault)
    {
        if (answers.empty())
            return byDefault;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Records a job's progress reports.
class CRecordingProgress : public host::IProgressSink {
public:
    // value holds the text number, the total or the bytes advanced, depending on kind; text is
    // filled only for Kind::Text.
    struct CStep {
        enum class Kind { TextId, Text, Total, Advance } kind;
        std::uint64_t value = 0;
        std::string text;
    };
    std::vector<CStep> steps;
    // done counts from the last SetTotal, which sets it back to 0. A total of 100 followed by
    // advances of 30 and 50 leaves done at 80. It is not held to total, so a test can see a job
    // report too much.
    std::uint64_t total = 0, done = 0;

    void SetJobText(std::uint32_t id) override { steps.push_back({CStep::Kind::TextId, id, {}}); }
    void SetJobText(std::string_view text) override { steps.push_back({CStep::Kind::Text, 0, std::string(text)}); }
    void SetTotal(std::uint64_t bytes) override
    {
        steps.push_back({CStep::Kind::Total, bytes, {}});
        total = bytes, done = 0;
    }
    void Advance(std::uint64_t bytes) override
    {
        steps.push_back({CStep::Kind::Advance, bytes, {}});
        done += bytes;
    }
};

}  // namespace testing_support
