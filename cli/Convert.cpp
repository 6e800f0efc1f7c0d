// convert: an image's volume moved into another container, into a new file or in place.

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/BuildImage.h"
#include "cli/CliHost.h"
#include "cli/Subcommands.h"
#include "cli/Interrupt.h"
#include "convert/ConvertJob.h"
#include "image/ImageTypeList.h"
#include "platform/CodePage.h"

namespace cli {

// Reads the arguments and checks both image types before a converter exists, so a usage error
// opens no file.
int RunConvert(const std::vector<std::string>& args)
{
    bool inPlace = false, quiet = false;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: zintrax-cli convert [--in-place] [-q] SOURCE TARGET\n", stdout);
            return kExitOk;
        } else if (a == "--in-place") {
            inPlace = true;
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--") {
            // What follows "--" is taken as names, even with a leading dash; the + 1 leaves out
            // the "--" itself.
            names.insert(names.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2)
        return UsageError("convert needs SOURCE and TARGET");
    // The source's type need not be writable, so more extensions are accepted here than for the
    // target.
    if (!HasImageType(names[0], false))
        return UsageError("cannot tell the image type of '" + names[0] + "' (use one of " + kWritableExtensions +
                          " .bin .img)");
    if (!HasImageType(names[1], true))
        return UsageError("cannot tell the image type of '" + names[1] + "' (use one of " + kWritableExtensions + ")");

    CCliHost host;
    host.subject = names[0];
    convert::CConverter converter(host);
    auto job = converter.MakeJob(platform::ToSystem(names[0]), platform::ToSystem(names[1]), inPlace);
    if (!job)
        return kExitFailed;
    CCliProgress progress(!quiet && isatty(STDERR_FILENO));
    // The job keeps a bare pointer, so progress must outlive the run, and it has to be set before
    // the job is moved into Run.
    job->progress = &progress;

    bool converted = false;
    {
        // The lambda captures nothing and gets the converter through the void pointer, so the
        // converter must outlive this scope.
        CInterruptScope interrupt([](void* c) { static_cast<convert::CConverter*>(c)->AbortFromSignal(); }, &converter);
        converted = converter.Run(std::move(job));
        progress.Finish();
    }
    // An interrupt can come too late to stop the work. The message then says that it finished, and
    // the exit code follows converted, not the interrupt.
    if (CInterruptScope::Interrupted())
        CCliHost::PrintLine(converted ? "interrupted, but a raw image converted in place cannot stop halfway: finished"
                            : inPlace ? "interrupted; the source was left as it was"
                                      : "interrupted; no image was written");
    return converted ? kExitOk : kExitFailed;
}

}  // namespace cli
