#pragma once
// The host of the program's window-free modes until the windows exist: every message goes to
// stderr as one line, questions take their default answer.

#include "host/Host.h"

namespace app {

class CConsoleHost final : public host::IHost {
public:
    using host::IHost::ShowMessage;
    host::Answer ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons buttons, host::Icon icon,
                             host::Answer byDefault) override;
    host::Answer ShowFileError(const platform::CFileError& error, host::Buttons buttons, host::Icon icon,
                               host::Answer byDefault) override;
    void AskRename(host::CRenameRequest& request) override { request.policy = -2; }
    void ShowStatus(host::Status, std::string_view) override {}
    void PoolGrown(bool) override {}
};

}  // namespace app
