#include "vdrive/Vdriver.h"

#include <thread>

#include "platform/DirectoryList.h"
#include "platform/Event.h"

namespace vdrive {

namespace {

// The emulators' installers keep their paths in 260-byte buffers, terminating zero included.
constexpr std::size_t kMaxToolPath = 259;

bool Exists(std::string_view path)
{
    platform::CDirEntry entry;
    platform::CFileError error;
    return !path.empty() && platform::GetEntry(path, entry, error);
}

std::string DriveArgument(char letter, std::string_view rest)
{
    std::string out(1, letter);
    out += rest;
    return out;
}

// The emulators' directories come from the registry; their tools sit inside.
std::string ToolIn(const std::string& directory, std::string_view tool)
{
    if (directory.empty())
        return {};
    return directory + "/" + std::string(tool);
}

}  // namespace

CDriveServices DefaultDriveServices()
{
    CDriveServices s;
    s.registry = &platform::CRegistry::Instance();
    s.processes = &platform::Processes();
    s.windows = &platform::Windows();
    s.shiftKey = &platform::ShiftKey();
    return s;
}

CVdriver::CVdriver(const CDriveServices& servicesIn) : services(servicesIn) {}

bool CVdriver::Insert(std::string_view imagePath, char, bool)
{
    return Exists(imagePath);
}

std::size_t CVdriver::ImageList()
{
    images.clear();
    return 0;
}

void CVdriver::RunTools(const std::vector<std::vector<std::string>>& runs, bool allowAutorun,
                        const std::function<void()>& afterLastRun)
{
    platform::CManualResetEvent ended;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i + 1 == runs.size() && !allowAutorun)
            services.shiftKey->Press();
        ended.Reset();
        // A tool that cannot be started ends its run at once; the next one still runs.
        std::thread worker([this, &ended, &run = runs[i]] {
            (void)services.processes->RunAndWait({run, {}, true});
            ended.Set();
        });
        ended.Wait();
        worker.join();
    }
    if (afterLastRun)
        afterLastRun();
    if (services.sleep)
        services.sleep(services.pause);
    else
        std::this_thread::sleep_for(services.pause);
    if (!allowAutorun)
        services.shiftKey->Release();
}

std::string CVdriver::ToolSetting(std::string_view key, std::string_view name) const
{
    const auto value = services.registry->GetString(platform::Hive::LocalMachine, key, name);
    if (!value || value->size() > kMaxToolPath)
        return {};
    return *value;
}

bool CVdriverLogicraft::Insert(std::string_view imagePath, char letter, bool allowAutorun)
{
    if (!CVdriver::Insert(imagePath, letter, allowAutorun))
        return false;
    const std::string manager = ToolSetting(kLogicraftAppPath, "");
    if (!Exists(manager))
        return false;
    // The manager takes a new image only when it is not running already.
    bool wasRunning = false;
    for (const char* title : kLogicraftWindowTitles) {
        if (const auto window = services.windows->FindTopLevel(title)) {
            services.windows->Close(*window);
            wasRunning = true;
            break;
        }
    }
    RunTools({{manager, std::string(imagePath)}}, allowAutorun, [&] {
        if (wasRunning)
            (void)services.processes->ShellOpen(manager);
    });
    return true;
}

std::size_t CVdriverLogicraft::ImageList()
{
    images.clear();
    for (const char* key : kLogicraftListKeys) {
        if (!services.registry->KeyExists(platform::Hive::LocalMachine, key))
            continue;
        const auto index = services.registry->GetString(platform::Hive::LocalMachine, key, "ContainerIndex");
        std::string_view rest = index ? std::string_view(*index) : std::string_view();
        // The manager appends new images at the end; the newest comes first here.
        while (!rest.empty()) {
            const auto separator = rest.rfind(';');
            const std::string_view part = separator == std::string_view::npos ? rest : rest.substr(separator + 1);
            if (!part.empty())
                images.emplace_back(part);
            rest = separator == std::string_view::npos ? std::string_view() : rest.substr(0, separator);
        }
        break;
    }
    return images.size();
}

bool CVdriverFantom::Insert(std::string_view imagePath, char letter, bool allowAutorun)
{
    if (!CVdriver::Insert(imagePath, letter, allowAutorun))
        return false;
    const std::string tool = ToolIn(ToolSetting(kFantomAppPath, "PATH"), "FCDCMD.EXE");
    if (!Exists(tool))
        return false;
    // Mounting over a mounted image fails, so the drive is emptied first, whether it holds one or not.
    RunTools({{tool, DriveArgument(letter, ":"), "/U"}, {tool, DriveArgument(letter, ":"), std::string(imagePath), "/M"}},
             allowAutorun);
    return true;
}

std::size_t CVdriverFantom::ImageList()
{
    images.clear();
    for (const auto& value : services.registry->Values(platform::Hive::CurrentUser, kFantomImagesKey))
        if (value.type == platform::RegType::String)
            images.push_back(value.text);
    return images.size();
}

bool CVdriverParagon::Insert(std::string_view imagePath, char letter, bool allowAutorun)
{
    if (!CVdriver::Insert(imagePath, letter, allowAutorun))
        return false;
    const std::string tool = ToolIn(ToolSetting(kParagonAppPath, "PATH"), "CDMAN.EXE");
    if (!Exists(tool))
        return false;
    // The tool's own parser drops the quotes around "X:" and "X=path"; these are its arguments then.
    RunTools({{tool, "/command:e-" + DriveArgument(letter, ":")},
              {tool, "/command:i-" + DriveArgument(letter, "=") + std::string(imagePath)}},
             allowAutorun);
    return true;
}

}  // namespace vdrive
