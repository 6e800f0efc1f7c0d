#pragma once
// Starting other programs. A program is always started from an argument vector, never through a
// command interpreter, so no character of a path or an argument can change what runs. Arguments
// are in the system code page, as the engines hold them; the POSIX version passes them on in the
// native form.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CProcessStart {
    std::vector<std::string> argv;  // argv[0] names the program; without a "/" it is looked up in PATH
    std::string directory;          // the program's current directory; empty: inherit ours
    bool hidden = false;            // no window of its own where the platform has such a thing
};

class IProcesses {
public:
    virtual ~IProcesses() = default;
    // Starts the program and waits until it has ended. False when it could not be started; how it
    // ended is not reported (the callers cannot tell a tool's failure from its success anyway).
    [[nodiscard]] virtual bool RunAndWait(const CProcessStart& start) = 0;
    // Starts the program and returns at once. False when it could not be started.
    [[nodiscard]] virtual bool Start(const CProcessStart& start) = 0;
    // Hands target (a program, a document or an address) to the desktop, as a double click would:
    // an executable file is started without arguments, anything else goes to xdg-open.
    [[nodiscard]] virtual bool ShellOpen(std::string_view target) = 0;
};

// The process's implementation (POSIX).
IProcesses& Processes();

// Runs argv and collects what it writes to its standard output (its error output is dropped), for
// the few desktop settings that are only reachable through a tool. False when it could not be started or did not exit with 0.
[[nodiscard]] bool RunAndCapture(const std::vector<std::string>& argv, std::string& output);

// True when name (without a "/") is an executable file in one of PATH's directories, or, with a
// "/", is itself an executable file.
bool IsExecutableInPath(std::string_view name);

// Full path of the running executable (system code page); empty when it cannot be found.
std::string ExecutablePath();

}  // namespace platform
