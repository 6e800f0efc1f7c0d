// zintrax-cli: the suite's jobs from a terminal.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "cli/ProjectCommands.h"
#include "cli/Subcommands.h"

namespace {

// Ends with the "commands:" heading, so the texts of kCommandUsages must be printed directly after
// it.
const char kUsageHead[] =
    "usage: zintrax-cli COMMAND [OPTIONS]\n"
    "       zintrax-cli --help | --version\n"
    "\n"
    "commands:\n";

// One command's lines of the usage, which both --help and "COMMAND --help" show. The project
// commands come from their own table (project is the entry without text).
struct CCommandUsage {
    // Compared with argv[1] as a whole, so it must be spelled exactly as in main's dispatch.
    const char* command;
    // Complete lines with their indentation and final newline, printed as they are. Null means
    // that the text comes from ProjectCommands() and that HelpAsked passes the command by.
    const char* text;
};

// The order here is the order of the full help. The table only feeds the help texts: a new command
// also needs its branch in main, or it is described but answered as unknown.
const CCommandUsage kCommandUsages[] = {
    {"mkimage",
     "  mkimage -o OUT.{iso,fcd,vcd,cdi,vdi,VaporCD} [-V LABEL] [--add-to-list] [--keep-attributes] [--exclude-hidden] [--exclude-system]\n"
     "          [--exclude-ext bak,tmp] [--on-conflict=fail|skip|replace] [--on-error=abort|ignore]\n"
     "          [-J|--joliet] [--joliet-long] [-R|--rock-ridge] [--keep-symlinks] [--verify] [-q] PATH...\n"
     "      builds an image; a directory PATH adds its contents to the root, a file PATH the file;\n"
     "      --add-to-list enters the finished image into its emulator's list; -J adds a Joliet tree\n"
     "      (names of up to 64 characters, 103 with --joliet-long), -R Rock Ridge names, modes and times\n"
     "      (symbolic links as links with --keep-symlinks, else followed);\n"
     "      --verify reads the image back and compares every file with what was copied; names too long\n"
     "      for the disc are shortened (a warning each, none with -q)\n"},
    {"info",
     "  info IMAGE\n"
     "      shows the image's type, label and geometry\n"},
    {"project", nullptr},
    {"build",
     "  build PROJECT.XCD [-o IMAGE] [--add-to-list] [--keep-attributes] [--exclude-hidden]\n"
     "        [--exclude-system] [--exclude-ext bak,tmp] [--on-conflict=fail|skip|replace] [--on-error=abort|ignore]\n"
     "        [-J|--joliet] [--joliet-long] [-R|--rock-ridge] [--keep-symlinks] [--verify] [-q]\n"
     "      builds the project's image (its target unless -o) with the stored options\n"},
    {"ls",
     "  ls [-R] IMAGE [PATH]\n"
     "      lists the image's entries: kind, length, date, path (tab-separated)\n"},
    {"extract",
     "  extract IMAGE [PATH...] -d DEST\n"
     "      copies the whole tree, or the named files and directories, into DEST\n"},
    {"edit",
     "  edit IMAGE [--label TEXT] [--empty PATH]... [--replace PATH=FILE[:SIZE]]...\n"
     "      changes the image in place\n"},
    {"convert",
     "  convert [--in-place] [-q] SOURCE TARGET\n"
     "      moves SOURCE's volume into TARGET's container (types by extension); --in-place converts\n"
     "      within SOURCE's file and renames it to TARGET\n"},
    {"run",
     "  run DOC.YCD\n"
     "      inserts the assistant document's image into its emulator's drive, then starts its command\n"},
    {"assistant",
     "  assistant new DOC.YCD --type 1|2|3|4 --drive X --image PATH [--command C] [--workdir D]\n"
     "                [--autorun] [--icon FILE[,INDEX]]\n"
     "      a new assistant document (type 1 Logicraft, 2 Fantom, 3 Paragon; the icon from an icon\n"
     "      file or a program's icon group INDEX)\n"
     "  assistant show DOC.YCD\n"
     "      the assistant document's fields and icon\n"},
};

// Goes to stdout because help was asked for; usage errors go to stderr through UsageError.
void PrintFullUsage()
{
    std::fputs(kUsageHead, stdout);
    for (const CCommandUsage& usage : kCommandUsages) {
        if (usage.text) {
            std::fputs(usage.text, stdout);
            continue;
        }
        // Reached only for an entry without text: the project table's commands are printed in its
        // place, followed by the notes they share.
        for (const cli::CProjectCommand& project : cli::ProjectCommands())
            cli::PrintProjectUsage(stdout, project, "  ");
        std::fputs("      (disc paths are written /DIR/NAME; each project command takes --on-conflict=fail|skip|replace;\n"
                   "      'zintrax-cli project --help' tells more)\n",
                   stdout);
    }
}

// "COMMAND --help" (the project commands answer it themselves): a request for help wherever it
// stands among the arguments, "-h" only first, where it can be no option's value.
const CCommandUsage* HelpAsked(const std::string& command, const std::vector<std::string>& args)
{
    // The test of u.text comes first, so an entry without text never matches. For "project" this
    // gives null, and main hands --help on to RunProject with the other arguments.
    const auto usage = std::find_if(std::begin(kCommandUsages), std::end(kCommandUsages),
                                    [&](const CCommandUsage& u) { return u.text && command == u.command; });
    if (usage == std::end(kCommandUsages))
        return nullptr;
    // "ls -h" shows help, while in "mkimage -V -h" the "-h" stays the label's value.
    if (!args.empty() && args[0] == "-h")
        return usage;
    for (const std::string& arg : args) {
        // What follows "--" is operands, so "mkimage -o a.iso -- --help" adds a path named --help
        // instead of showing help.
        if (arg == "--")
            break;
        if (arg == "--help")
            return usage;
    }
    return nullptr;
}

}  // namespace

// Returns the exit code so that callers can report and leave in one statement, as in "return
// UsageError(...)". The text needs no newline or program name of its own.
int cli::UsageError(const std::string& text)
{
    std::fprintf(stderr, "zintrax-cli: %s\nTry 'zintrax-cli --help'.\n", text.c_str());
    return kExitUsage;
}

// Picks the entry whose name equals args[0] and returns its exit code. The names passed over are
// gathered on the way, so that by the end of the list they are ready for the message.
int cli::RunSubcommand(const char* command, const std::vector<std::string>& args,
                       std::initializer_list<CSubcommand> subcommands)
{
    std::string names;
    for (const auto& s : subcommands) {
        // The subcommand gets the arguments without its own name: from "new DOC.YCD" it receives
        // just "DOC.YCD".
        if (!args.empty() && args[0] == s.name)
            return s.run(std::vector<std::string>(args.begin() + 1, args.end()));
        // The separator goes before each name but the first: "new" and "show" become "new or
        // show".
        names += names.empty() ? "" : " or ";
        names += s.name;
    }
    // Tested only after the loop, because the message needs the full list of names; past this line
    // args[0] exists.
    if (args.empty())
        return UsageError(std::string(command) + " needs " + names);
    return UsageError("unknown " + std::string(command) + " command '" + args[0] + "'");
}

// Takes the first argument as the command and passes the rest to its Run function, whose result
// becomes the exit code. Help is settled before the dispatch, so a command asked for its usage
// does no work.
int main(int argc, char** argv)
{
    // Guards argv[1] and the argv + 2 below.
    if (argc < 2)
        return cli::UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintFullUsage();
        return cli::kExitOk;
    }
    if (command == "--version") {
        // Joined to the literal at compile time, so ZINTRAX_VERSION must be defined as a string
        // literal.
        std::puts("zintrax " ZINTRAX_VERSION);
        return cli::kExitOk;
    }
    // With a command alone argc is 2, both ends are equal and args is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (const CCommandUsage* usage = HelpAsked(command, args)) {
        // The text is passed as an argument and not as the format, so a percent sign in it would
        // print as it is.
        std::printf("usage:\n%s", usage->text);
        return cli::kExitOk;
    }
    if (command == "mkimage")
        return cli::RunMkImage(args);
    if (command == "info")
        return cli::RunInfo(args);
    if (command == "project")
        return cli::RunProject(args);
    if (command == "build")
        return cli::RunBuild(args);
    if (command == "ls")
        return cli::RunLs(args);
    if (command == "extract")
        return cli::RunExtract(args);
    if (command == "edit")
        return cli::RunEdit(args);
    if (command == "convert")
        return cli::RunConvert(args);
    if (command == "run")
        return cli::RunRun(args);
    if (command == "assistant")
        return cli::RunAssistantCommand(args);
    // Falls through to here when no branch above matched; the name is quoted back and the exit
    // code is that of a usage error.
    return cli::UsageError("unknown command '" + command + "'");
}
