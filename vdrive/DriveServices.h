#pragma once
// What a drive controller needs from the system: the registry store with the emulators' entries,
// a way to run their tools, their windows, the Shift key, and the pause that lets a freshly
// inserted disc come up before the caller goes on. Tests put fakes in each place.

#include <chrono>
#include <functional>
#include <string>

#include "platform/Desktop.h"
#include "platform/Process.h"
#include "platform/Registry.h"

namespace vdrive {

struct CDriveServices {
    platform::CRegistry* registry = nullptr;
    platform::IProcesses* processes = nullptr;
    platform::IWindows* windows = nullptr;
    platform::IShiftKey* shiftKey = nullptr;
    // After the last tool run: the emulator announces the new disc meanwhile, and the Shift key
    // must still be down when the desktop looks at it.
    std::chrono::milliseconds pause{2000};
    // How the pause is spent; empty: the calling thread sleeps.
    std::function<void(std::chrono::milliseconds)> sleep;
    // Where the loop device drive looks for the system's loop devices and mounts, and how long it
    // waits for a mount to come up.
    std::string loopDevices = "/sys/block";
    std::string mountTable = "/proc/self/mounts";
    std::chrono::milliseconds mountWait{15000};
};

// The process's own services: the registry store of the environment, real processes, the
// platform's windows and Shift key, the full pause.
CDriveServices DefaultDriveServices();

}  // namespace vdrive
