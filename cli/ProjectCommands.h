#pragma once
// The project commands ("zintrax-cli project NAME ..."): their table with the usage each shows for
// --help, and the commands that edit a project file in place (ProjectEdit.cpp). Each edit loads the
// project, changes it, and saves it as "project new" does (a temporary file put in its place only
// when complete); a command that fails saves nothing, so the file stays as it was, byte for byte.

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace cli {

struct CProjectCommand {
    const char* name;
    const char* usage;        // the arguments after "zintrax-cli project NAME"
    const char* description;  // one or more lines, each ending in "\n"
    int (*run)(const std::vector<std::string>& args);
};

std::span<const CProjectCommand> ProjectCommands();

// The usage of command after prefix, then its description indented, as the tool's --help shows them.
void PrintProjectUsage(std::FILE* out, const CProjectCommand& command, const char* prefix);

// The note every project command's --help ends with (the conflict flag, how disc paths are written).
extern const char kProjectNote[];

int ProjectAdd(const std::vector<std::string>& args);
int ProjectRemove(const std::vector<std::string>& args);
int ProjectMove(const std::vector<std::string>& args);
int ProjectRename(const std::vector<std::string>& args);
int ProjectLabel(const std::vector<std::string>& args);
int ProjectUpdate(const std::vector<std::string>& args);
int ProjectStatistics(const std::vector<std::string>& args);

}  // namespace cli
