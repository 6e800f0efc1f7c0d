/*
 * Prints each message or file error to stderr and returns the caller's default answer at once, so
 * a run without windows never waits for a reply.
 */
#include "app/ConsoleHost.h"

#include <cstdio>

namespace app {

host::Answer CConsoleHost::ShowMessage(std::uint32_t id, std::span<const std::string> args, host::Buttons, host::Icon,
                                       host::Answer byDefault)
{
    std::fprintf(stderr, "zintrax: %s\n", host::MessageText(id, args).c_str());
    return byDefault;
}

host::Answer CConsoleHost::ShowFileError(const platform::CFileError& error, host::Buttons, host::Icon,
                                         host::Answer byDefault)
{
    std::fprintf(stderr, "zintrax: %s\n", host::FileErrorText(error).c_str());
    return byDefault;
}

}  // namespace app
