#pragma once
// The desktop services that drive emulators rely on: their windows, found by title, and the Shift
// key that holds the shell's AutoPlay back while a disc comes up.
//
// This platform's desktop has no emulator windows to find, and no AutoPlay that a Shift key would
// stop; what it has instead is the desktop's own "never run software from media" setting, which
// the POSIX Shift key sets for as long as the key is held.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

using WindowId = std::uint64_t;

class IWindows {
public:
    virtual ~IWindows() = default;
    // The first top-level window whose title is exactly title; none when there is no such window.
    virtual std::optional<WindowId> FindTopLevel(std::string_view title) = 0;
    // Asks the window to close and returns when it has handled the request.
    virtual void Close(WindowId window) = 0;
};

class IShiftKey {
public:
    virtual ~IShiftKey() = default;
    virtual void Press() = 0;
    virtual void Release() = 0;
};

// The process's implementations (POSIX): no window is ever found; the Shift key holds the desktop's
// automount-autorun setting back where the desktop has one, and touches nothing otherwise.
IWindows& Windows();
IShiftKey& ShiftKey();

}  // namespace platform
