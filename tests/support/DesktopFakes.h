#pragma once
// Fakes of the desktop services that drive controllers and the run mode use. Each can write what
// happens to one shared event log (a file that the fake emulator tools append to as well), so a
// test sees the exact order of tool runs, key presses, window closes and pauses.

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Process.h"

namespace testing_support {

// Appends lines to a file; safe from several threads.
class CEventLog {
public:
    explicit CEventLog(std::string filePath) : path(std::move(filePath)) {}
    void Add(const std::string& line)
    {
        std::lock_guard lock(mutex);
        std::ofstream(path, std::ios::app) << line << '\n';
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::mutex mutex;
};

class CRecordingShiftKey final : public platform::IShiftKey {
public:
    explicit CRecordingShiftKey(CEventLog& logRef) : log(logRef) {}
    void Press() override { log.Add("shift down"); }
    void Release() override { log.Add("shift up"); }

private:
    CEventLog& log;
};

// Top-level windows by title; closing one removes it.
class CFakeWindows final : public platform::IWindows {
public:
    explicit CFakeWindows(CEventLog& logRef) : log(logRef) {}
    void Open(const std::string& title) { windows[title] = next++; }
    std::optional<platform::WindowId> FindTopLevel(std::string_view title) override
    {
        const auto it = windows.find(std::string(title));
        if (it == windows.end())
            return std::nullopt;
        return it->second;
    }
    void Close(platform::WindowId id) override
    {
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (it->second == id) {
                log.Add("close " + it->first);
                windows.erase(it);
                return;
            }
    }

private:
    CEventLog& log;
    std::map<std::string, platform::WindowId> windows;
    platform::WindowId next = 1;
};

// Runs waited-for programs for real (the fake tools log themselves) unless told not to; programs
// started without waiting and shell opens are only recorded, so nothing outlives the test.
class CRecordingProcesses final : public platform::IProcesses {
public:
    explicit CRecordingProcesses(CEventLog& logRef, bool runWaited = true) : log(logRef), runForReal(runWaited) {}
    std::vector<platform::CProcessStart> waited;   // RunAndWait calls that were not run
    std::vector<platform::CProcessStart> started;  // Start calls
    std::vector<std::string> shellOpened;
    bool RunAndWait(const platform::CProcessStart& start) override
    {
        if (runForReal)
            return platform::Processes().RunAndWait(start);
        std::lock_guard lock(mutex);
        waited.push_back(start);
        return true;
    }
    bool Start(const platform::CProcessStart& start) override
    {
        std::lock_guard lock(mutex);
        started.push_back(start);
        log.Add("start " + (start.argv.empty() ? std::string() : start.argv[0]));
        return true;
    }
    bool ShellOpen(std::string_view target) override
    {
        std::lock_guard lock(mutex);
        shellOpened.emplace_back(target);
        log.Add("shell open " + std::string(target));
        return true;
    }

private:
    CEventLog& log;
    bool runForReal;
    std::mutex mutex;
};

}  // namespace testing_support
