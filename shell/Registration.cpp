/*
 * Enters both document types in the registry's classes root and in the desktop's own files, and
 * takes them out again. RegisterThisProgram fills one CRegistrationInfo and hands it first to the
 * registry half, then to the desktop half. Results of registry calls are discarded, so a step that
 * fails does not stop the next one. The desktop functions try each file even after a failure,
 * refresh the caches once at the end and return false if a file failed.
 */
#include "shell/Registration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "res/Strings.h"
#include "shell/DesktopFiles.h"
#include "shell/ShellText.h"

namespace shell {

namespace {

using platform::Hive;

constexpr std::uint32_t kTemplateStrings = 128;  // the builder's document strings, seven fields
constexpr std::uint32_t kAssistantTypeName = 178, kEditVerb = 179, kOpenVerb = 180;

// Field i (from 0) of the document strings: title, document name, new-file name, filter name,
// filter extension, type identifier, type name.
std::string TemplateField(std::size_t i)
{
    return LineOf(res::String(kTemplateStrings), i);
}

std::string SystemString(std::uint32_t id)
{
    return platform::ToSystem(res::String(id));
}

// The empty value name addresses the key's default value. If the key cannot be created, the value
// is skipped without a report.
void SetDefault(platform::CRegistry& r, std::string_view key, std::string_view text)
{
    if (r.CreateKey(Hive::ClassesRoot, key))
        (void)r.SetString(Hive::ClassesRoot, key, "", text);
}

void DeleteIfPresent(platform::CRegistry& r, Hive hive, const std::string& key)
{
    if (r.KeyExists(hive, key))
        (void)r.DeleteKey(hive, key);
}

// Writes beside the target and renames over it, so a failed write leaves an earlier file as it
// was. A directory that could not be created shows up as a stream that did not open, which the
// flush check turns into false.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    // The inner block has closed the stream by now. The rename sets ec anew, so an error left by
    // create_directories does not count.
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

// Runs after the files have changed, since the tools build their caches from them. A missing or
// failing tool does not alter what the callers return.
void RefreshCaches(const CDesktopPaths& paths, platform::IProcesses& processes)
{
    const std::filesystem::path home(paths.dataHome);
    for (const auto& [tool, dir] : {std::pair{"update-mime-database", home / "mime"},
                                    std::pair{"update-desktop-database", home / "applications"}})
        if (platform::IsExecutableInPath(tool))
            (void)processes.RunAndWait({{tool, platform::ToSystem(dir.string())}, {}, true});
}

}  // namespace

void RegisterShellTypes(platform::CRegistry& r, const CRegistrationInfo& info)
{
    const std::string type = TemplateField(5), extension = TemplateField(4);
    SetDefault(r, type, platform::ToSystem(TemplateField(6)));
    // The number after the comma counts icons from 0, so ",1" names the second one.
    SetDefault(r, type + "\\DefaultIcon", info.shortProgram + (info.hasSecondIcon ? ",1" : ",0"));
    SetDefault(r, type + "\\Shell\\Open\\Command", info.shortProgram + " \"%1\"");
    // An extension that already belongs to another type keeps it.
    const auto owner = r.GetString(Hive::ClassesRoot, extension, "");
    if (!owner || owner->empty() || *owner == type)
        SetDefault(r, extension, type);
    DeleteIfPresent(r, Hive::ClassesRoot, extension + "\\ShellNew");
    // Each Command subkey goes before the verb key that holds it.
    DeleteIfPresent(r, Hive::ClassesRoot, type + "\\Shell\\PrintTo\\Command");
    DeleteIfPresent(r, Hive::ClassesRoot, type + "\\Shell\\Print\\Command");
    DeleteIfPresent(r, Hive::ClassesRoot, type + "\\Shell\\Print");
    DeleteIfPresent(r, Hive::ClassesRoot, type + "\\Shell\\PrintTo");

    const std::string a = kAssistantType;
    // Unlike the document extension above, this one is taken over without looking at its present
    // owner.
    SetDefault(r, ".YCD", a);
    SetDefault(r, a, SystemString(kAssistantTypeName));
    (void)r.SetString(Hive::ClassesRoot, a, "NeverShowExt", "");
    (void)r.SetBinary(Hive::ClassesRoot, a, "EditFlags", {0x01, 0x00, 0x00, 0x00});
    SetDefault(r, a + "\\DefaultIcon", "%1");
    SetDefault(r, a + "\\Shell\\Edit", SystemString(kEditVerb));
    // "/EDIT" and "/RUN" are the prefixes ChooseMode tests for; the quotes around %1 keep a path
    // with blanks in one piece.
    SetDefault(r, a + "\\Shell\\Edit\\Command", info.program + " /EDIT \"%1\"");
    SetDefault(r, a + "\\Shell\\Open", SystemString(kOpenVerb));
    SetDefault(r, a + "\\Shell\\Open\\Command", info.program + " /RUN \"%1\"");
}

void UnregisterShellTypes(platform::CRegistry& r)
{
    const std::string builder = core::kBuilderKey;
    DeleteIfPresent(r, Hive::CurrentUser, builder + "\\Settings");
    DeleteIfPresent(r, Hive::CurrentUser, builder);
    DeleteIfPresent(r, Hive::LocalMachine, builder);

    // Innermost keys first, as the shell's own store requires.
    const std::pair<std::string, std::string> types[] = {{kDocumentType, TemplateField(4)}, {kAssistantType, ".YCD"}};
    for (const auto& [type, extension] : types) {
        // The empty suffix comes last and stands for the type's own key, deleted once its subkeys
        // are gone.
        for (const char* sub : {"\\Shell\\Open\\Command", "\\Shell\\Open", "\\Shell\\Edit\\Command", "\\Shell\\Edit",
                                "\\Shell", "\\DefaultIcon", ""})
            DeleteIfPresent(r, Hive::ClassesRoot, type + sub);
        DeleteIfPresent(r, Hive::ClassesRoot, extension);
    }
}

CDesktopPaths DefaultDesktopPaths()
{
    // A relative XDG_DATA_HOME is ignored, as if it were unset.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/')
        return {data};
    const char* home = std::getenv("HOME");
    return {std::string(home != nullptr && *home != '\0' ? home : ".") + "/.local/share"};
}

// Two escaping passes, in this order: first the quoting of the argument, then the escaping of the
// whole value, which doubles the backslashes the first pass added. For example a$b becomes "a\$b"
// and then "a\\$b", while 50% needs no quotes and becomes 50%%.
std::string DesktopExecArgument(const std::string& text)
{
    const bool needsQuotes = text.empty() || text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    // Built piece by piece: GCC 12 at -O3 warns falsely on a literal + a temporary string.
    std::string arg;
    if (needsQuotes) {
        arg.push_back('"');
        arg += Escaped(text, {{'"', "\\\""}, {'`', "\\`"}, {'$', "\\$"}, {'\\', "\\\\"}});
        arg.push_back('"');
    } else {
        arg = text;
    }
    // The value itself is an escaped string, and "%" starts a field code.
    return Escaped(arg, {{'\\', "\\\\"}, {'%', "%%"}});
}

bool RegisterDesktop(const CDesktopPaths& paths, const CRegistrationInfo& info, platform::IProcesses& processes)
{
    const std::filesystem::path home(paths.dataHome);
    bool ok = true;
    // The write stands before "&& ok", so an earlier failure does not short-circuit the remaining
    // files.
    for (const CDesktopFile& file : DesktopFiles(DesktopExecArgument(platform::NativePath(info.program))))
        ok = WriteTextFile(home / file.path, file.text) && ok;
    RefreshCaches(paths, processes);
    return ok;
}

bool UnregisterDesktop(const CDesktopPaths& paths, platform::IProcesses& processes)
{
    const std::filesystem::path home(paths.dataHome);
    bool ok = true;
    for (const std::string& file : DesktopFilePaths()) {
        std::error_code ec;
        // A file that is already gone sets no error, so removing twice still succeeds.
        std::filesystem::remove(home / file, ec);
        ok = ok && !ec;
    }
    RefreshCaches(paths, processes);
    return ok;
}

void RegisterThisProgram(platform::CRegistry& registry, platform::IProcesses& processes)
{
    // hasSecondIcon keeps its default of false, so the document type gets icon index 0.
    CRegistrationInfo info;
    info.program = platform::ExecutablePath();
    info.shortProgram = info.program;  // this platform has no short names for paths
    RegisterShellTypes(registry, info);
    (void)RegisterDesktop(DefaultDesktopPaths(), info, processes);
}

}  // namespace shell
