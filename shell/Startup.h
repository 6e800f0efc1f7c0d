#pragma once
// Start-up decisions that need no window: which application a command line starts, which file
// the platform's parser finds on it.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class StartMode {
    Builder,          // empty command line
    Install,          // "/INSTALL": registration, then the builder
    Uninstall,        // "/UNINSTALL": the registration is removed; no window
    Converter,        // "/CONVERT"
    Explorer,         // "/EXPLORE" and an optional image
    AssistantEditor,  // "/EDIT" and an optional document
    AssistantRun,     // "/RUN" and a document; no window
    BuilderWithFile,  // anything else: the builder, then the project named on the command line
};

struct CStartChoice {
    StartMode mode = StartMode::Builder;
    std::string path;  // the assistant document of /EDIT and /RUN, the image of /EXPLORE (possibly empty)
};

// The mode for the command-line text (what follows the program's own path). Leading blanks and
// double quotes and trailing ones are dropped; the four plain switches must match the whole rest,
// case-sensitively, except that "/EXPLORE" may be followed by a blank and an image's path; "/EDIT"
// and "/RUN" only need to begin it. Each path follows after any blanks and double quotes.
CStartChoice ChooseMode(std::string_view commandLine);

// The command-line text of a program started with arguments (as this platform starts it), each
// quoted as the Windows startup code would need it, so that ChooseMode sees what it would see
// there.
std::string CommandLineText(const std::vector<std::string>& arguments);

// The file name the platform's standard parser takes from the arguments: the first one that is
// not a switch. A switch begins with "-", or with "/" and has no further "/" (so that an absolute
// path of this platform is never taken for one). Empty when there is none.
std::string ParsedFileName(const std::vector<std::string>& arguments);

}  // namespace shell
