#include "platform/Desktop.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/Process.h"

namespace platform {

namespace {

class CNoWindows final : public IWindows {
public:
    std::optional<WindowId> FindTopLevel(std::string_view) override { return std::nullopt; }
    void Close(WindowId) override {}
};

// Holding Shift while a disc comes up means "do not start its software". The desktop's equivalent
// is its media-handling setting; it is switched on for as long as the key is held, and only
// switched back when it was off before, so a user who never wants autorun keeps that.
class CDesktopShiftKey final : public IShiftKey {
public:
    void Press() override
    {
        std::lock_guard lock(mutex);
        // The setting lives in the user's desktop session; outside one there is nothing to hold back.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (held++ > 0 || bus == nullptr || *bus == '\0' || !IsExecutableInPath(kTool))
            return;
        std::string current;
        if (!RunAndCapture({kTool, "get", kSchema, kKey}, current) || current.rfind("false", 0) != 0)
            return;
        std::string ignored;
        restore = RunAndCapture({kTool, "set", kSchema, kKey, "true"}, ignored);
    }
    void Release() override
    {
        std::lock_guard lock(mutex);
        if (held == 0 || --held > 0 || !restore)
            return;
        restore = false;
        std::string ignored;
        (void)RunAndCapture({kTool, "set", kSchema, kKey, "false"}, ignored);
    }

private:
    static constexpr const char* kTool = "gsettings";
    static constexpr const char* kSchema = "org.gnome.desktop.media-handling";
    static constexpr const char* kKey = "autorun-never";
    std::mutex mutex;
    int held = 0;
    bool restore = false;
};

}  // namespace

IWindows& Windows()
{
    static CNoWindows windows;
    return windows;
}

IShiftKey& ShiftKey()
{
    static CDesktopShiftKey key;
    return key;
}

}  // namespace platform
