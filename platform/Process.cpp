/*
 * Starts programs with posix_spawnp and collects how they end. Spawn turns a CProcessStart into
 * native arguments and a list of file actions that the child carries out before the program runs;
 * RunAndWait, Start and RunAndCapture differ in what they do with the process id afterwards. A
 * started child is waited for through WaitFor, on the calling thread or on a detached one. The
 * PATH search and the executable test are separate helpers that start nothing.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/CodePage.h"

extern char** environ;

namespace platform {

namespace {

class CSpawnActions {
public:
    CSpawnActions() { ok = posix_spawn_file_actions_init(&actions) == 0; }
    ~CSpawnActions()
    {
        if (ok)
            posix_spawn_file_actions_destroy(&actions);
    }
    CSpawnActions(const CSpawnActions&) = delete;
    CSpawnActions& operator=(const CSpawnActions&) = delete;

    bool ok = false;
    posix_spawn_file_actions_t actions;
};

// Starts start.argv; the child inherits only the standard handles (and stdout replaced by
// stdoutFd when that is not -1). False when the program could not be started.
bool Spawn(const CProcessStart& start, pid_t& pid, int stdoutFd = -1)
{
    if (start.argv.empty() || start.argv[0].empty())
        return false;
    std::vector<std::string> native;
    native.reserve(start.argv.size());
    for (const auto& a : start.argv)
        native.push_back(NativePath(a));
    std::vector<char*> argv;
    // These are pointers into native's strings, so native must neither change nor go away before
    // the spawn.
    for (auto& a : native)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    CSpawnActions file;
    if (!file.ok)
        return false;
    const std::string directory = NativePath(start.directory);
    if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&file.actions, directory.c_str()) != 0)
        return false;
    // A hidden tool has no console to read from either.
    if (start.hidden && posix_spawn_file_actions_addopen(&file.actions, 0, "/dev/null", O_RDONLY, 0) != 0)
        return false;
    // A tool whose output is collected speaks to us only; its complaints are not the user's.
    if (stdoutFd >= 0 && (posix_spawn_file_actions_adddup2(&file.actions, stdoutFd, 1) != 0 ||
                          posix_spawn_file_actions_addopen(&file.actions, 2, "/dev/null", O_WRONLY, 0) != 0))
        return false;
    // Added last, because the actions run in the order they were added: stdoutFd, normally 3 or
    // above, must be copied to 1 before it is closed here.
    if (posix_spawn_file_actions_addclosefrom_np(&file.actions, 3) != 0)
        return false;
    // glibc reports a failed exec (missing program, no permission, bad format) here, and never
    // retries a file it cannot execute through /bin/sh.
    return posix_spawnp(&pid, argv[0], &file.actions, nullptr, argv.data(), environ) == 0;
}

// Gives the raw wait status, which is not negative, or -1 when waitpid fails for another reason
// than a signal.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

bool IsExecutableFile(const std::string& nativePath)
{
    struct stat st {};
    return stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(nativePath.c_str(), X_OK) == 0;
}

class CPosixProcesses final : public IProcesses {
public:
    bool RunAndWait(const CProcessStart& start) override
    {
        pid_t pid = 0;
        if (!Spawn(start, pid))
            return false;
        WaitFor(pid);
        return true;
    }
    bool Start(const CProcessStart& start) override
    {
        pid_t pid = 0;
        if (!Spawn(start, pid))
            return false;
        // Nobody waits for the program, but its exit status must still be collected.
        std::thread([pid] { WaitFor(pid); }).detach();
        return true;
    }
    bool ShellOpen(std::string_view target) override
    {
        if (target.empty())
            return false;
        // The test needs the native form, while Start gets the target unconverted because Spawn
        // converts it itself.
        if (IsExecutableFile(NativePath(target)))
            return Start({{std::string(target)}, {}, false});
        return Start({{"xdg-open", std::string(target)}, {}, false});
    }
};

}  // namespace

IProcesses& Processes()
{
    static CPosixProcesses processes;
    return processes;
}

bool RunAndCapture(const std::vector<std::string>& argv, std::string& output)
{
    output.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = 0;
    const bool started = Spawn({argv, {}, true}, pid, fds[1]);
    // Our copy of the writing end must go before the loop, or read would wait for an end of data
    // that cannot come.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    // Waiting comes after the pipe is drained: a child that writes more than the pipe holds would
    // block, and we would wait for it forever. When the result is false, output may still hold
    // what was read.
    const int status = WaitFor(pid);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsExecutableInPath(std::string_view name)
{
    const std::string native = NativePath(name);
    if (native.empty())
        return false;
    if (native.find('/') != std::string::npos)
        return IsExecutableFile(native);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const auto colon = dirs.find(':');
        // An empty entry means the current directory: "/usr/bin::/bin" is tried as /usr/bin, then
        // ".", then /bin. At the last entry colon is npos and substr takes the rest.
        const std::string_view dir = dirs.substr(0, colon);
        if (IsExecutableFile((dir.empty() ? std::string(".") : std::string(dir)) + "/" + native))
            return true;
        if (colon == std::string_view::npos)
            return false;
        dirs.remove_prefix(colon + 1);
    }
}

std::string ExecutablePath()
{
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink neither ends the text with a zero nor reports that it cut it, so a result that
    // fills the buffer counts as cut off.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return ToSystem(buffer);
}

}  // namespace platform
