#pragma once
// The batch tool's commands. Each takes the arguments after its name and returns the exit code:
// 0 success, 1 failure (told on stderr), 2 wrong usage.

#include <initializer_list>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunMkImage(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunProject(const std::vector<std::string>& args);
int RunBuild(const std::vector<std::string>& args);
int RunLs(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunEdit(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);
int RunRun(const std::vector<std::string>& args);
int RunAssistantCommand(const std::vector<std::string>& args);

// Prints "zintrax-cli: text" and the hint to --help, and returns kExitUsage.
int UsageError(const std::string& text);

// The value after option args[i] into out (i then points at it); false when there is none.
inline bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out)
{
    if (i + 1 >= args.size())
        return false;
    out = args[++i];
    return true;
}

// Runs the sub-command that args[0] names (e.g. "project new ...") with the arguments after it.
struct CSubcommand {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};
int RunSubcommand(const char* command, const std::vector<std::string>& args, std::initializer_list<CSubcommand> subcommands);

}  // namespace cli
