// run: carries out an assistant document as the program's "/RUN" does.

#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "platform/CodePage.h"
#include "vdrive/Assistant.h"

namespace cli {

int RunRun(const std::vector<std::string>& args)
{
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return UsageError("run needs exactly one DOC.YCD");
    CCliHost host;
    host.subject = args[0];
    return vdrive::RunAssistant(platform::ToSystem(args[0]), host, vdrive::DefaultDriveServices()) ? kExitOk : kExitFailed;
}

}  // namespace cli
