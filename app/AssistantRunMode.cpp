/*
 * Puts the assistant's messages both on stderr and in message boxes, and tells the caller
 * beforehand whether windows can open. RunAssistantWithMessages prepares the language, box title
 * and icon, then lends a host on its own stack to the run. The host prints each message before
 * passing it to the box, so the text is already out while the box waits for an answer.
 */
#include "app/AssistantRunMode.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/ProgramLanguage.h"
#include "app/QtHost.h"
#include "components/DialogBase.h"
#include "components/MessageBox.h"
#include "components/QtText.h"
#include "res/ui/Images.h"
#include "vdrive/Assistant.h"

namespace app {

namespace {

constexpr std::uint32_t kAssistantTitle = 174;  // "ZintraX/光盘助手"

bool Set(const char* name)
{
    // A variable that exists but is empty counts as not set.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Every message in a box and on stderr; questions take the box's answer.
class CRunModeHost final : public host::IHost {
public:
    using host::IHost::ShowMessage;
    host::Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons, host::Icon icon,
                             host::Answer byDefault) override
    {
        std::fprintf(stderr, "zintrax: %s\n", host::MessageText(id, args).c_str());
        return boxes.ShowMessage(id, args, buttons, icon, byDefault);
    }
    host::Answer ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                               host::Answer byDefault) override
    {
        std::fprintf(stderr, "zintrax: %s\n", host::FileErrorText(error).c_str());
        return boxes.ShowFileError(error, buttons, icon, byDefault);
    }
    void AskRename(host::CRenameRequest& request) override { request.policy = -2; }
    void ShowStatus(host::Status, std::string_view) override {}
    void PoolGrown(bool) override {}

private:
    CQtHost boxes;
};

}  // namespace

// Reads only the environment and tries no connection: a display that is named but unreachable
// still gives true, while QT_QPA_PLATFORM=xcb with neither display variable set gives false.
bool DisplayAvailable()
{
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return true;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal");
}

bool RunAssistantWithMessages(const std::string& path, const vdrive::CDriveServices& services)
{
    (void)UseProgramLanguage();
    // Title and icon must be in place before the run, since its first message may come at once.
    components::SetMessageBoxTitle(components::Text(kAssistantTitle));
    components::DialogEnvironment().windowIcon = res::ui::Icon(131);
    CRunModeHost host;
    return vdrive::RunAssistant(path, host, services);
}

}  // namespace app
