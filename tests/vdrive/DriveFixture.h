#pragma once
// A temporary world for drive controllers: a registry store, fake emulator tools (shell scripts
// that append "run NAME [arg]..." to the event log), a recording Shift key and windows, and a
// pause that is logged instead of slept.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"
#include "tests/platform/TempDir.h"
#include "tests/support/DesktopFakes.h"
#include "vdrive/AssistantRecord.h"
#include "vdrive/DriveServices.h"

class CDriveWorld {
public:
    CDriveWorld()
    {
        std::filesystem::create_directories(dir / "reg");
        std::filesystem::create_directories(dir / "tools");
        services.registry = &registry;
        services.processes = &processes;
        services.windows = &windows;
        services.shiftKey = &shift;
        services.sleep = [this](std::chrono::milliseconds ms) { log.Add("pause " + std::to_string(ms.count())); };
    }

    // A fake tool in the tools directory that logs its arguments, one bracketed word each.
    std::string Tool(const std::string& name, bool executable = true) const
    {
        const std::string path = dir / ("tools/" + name);
        std::ofstream(path) << "#!/bin/sh\nline=\"run ${0##*/}\"\nfor a in \"$@\"; do line=\"$line [$a]\"; done\n"
                               "printf '%s\\n' \"$line\" >> '" << log.Path() << "'\n";
        chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }
    // The tool registered where the controllers look for it: key's default value (name empty) or
    // named value holds value.
    void Register(const std::string& key, const std::string& name, const std::string& value)
    {
        registry.CreateKey(platform::Hive::LocalMachine, key);
        registry.SetString(platform::Hive::LocalMachine, key, name, value);
    }
    std::string ToolsDir() const { return dir / "tools"; }
    std::string Image(const std::string& name) const
    {
        std::ofstream(dir / name) << "image";
        return dir / name;
    }
    // The record packed as an assistant document called name; its path.
    std::string Document(const vdrive::AssistantRecord& record, const std::string& name = "doc.YCD") const
    {
        const auto bytes = vdrive::PackRecord(record);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    }
    std::vector<std::string> Events() const { return log.Lines(); }

    CTempDir dir;
    platform::CRegistry registry{dir / "reg"};
    testing_support::CEventLog log{dir / "events.log"};
    testing_support::CRecordingProcesses processes{log};
    testing_support::CFakeWindows windows{log};
    testing_support::CRecordingShiftKey shift{log};
    vdrive::CDriveServices services;
};
