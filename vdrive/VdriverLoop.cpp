/*
 * Turns a disc image into a mounted file system without an emulator. Insert leads: LoopOffset asks
 * the image engines where the volume lies, FindLoopDevice looks for a loop device that already
 * serves the same file from that offset, and udisksctl creates one if none is found. MountPointOf
 * then looks the device up in the mount table, before and after udisksctl is told to mount it. The
 * system's own tables are read afresh each time; only mountPoint and the failure fields carry the
 * result out.
 */
#include "vdrive/VdriverLoop.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "image/Containers.h"
#include "image/ImageTypeList.h"
#include "platform/CodePage.h"
#include "platform/Process.h"

namespace vdrive {

namespace {

constexpr std::uint32_t kRawRefused = 61992;     // "“%1”是原始格式…不能作为循环设备挂载…"
constexpr std::uint32_t kNotMountable = 61993;   // "“%1”不是可以作为循环设备挂载的光盘映像…"
constexpr std::uint32_t kNoUdisks = 61994;       // "找不到 udisksctl，无法挂载“%1”…"
constexpr std::uint32_t kSetupFailed = 61995;    // "无法为“%1”建立循环设备…"
constexpr std::uint32_t kMountFailed = 61996;    // "循环设备 %1 没有挂载上…"
constexpr std::chrono::milliseconds kPollStep{100};

// The engines' questions and reports are not this driver's to show: it tells its own message.
class CSilentHost final : public host::IHost {
public:
    using host::IHost::ShowMessage;
    host::Answer ShowMessage(std::uint32_t, std::span<const std::string>, host::Buttons, host::Icon,
                             host::Answer byDefault) override
    {
        // Handing back the engine's own default answer lets it go on without a dialog.
        return byDefault;
    }
    host::Answer ShowFileError(const platform::CFileError&, host::Buttons, host::Icon, host::Answer byDefault) override
    {
        return byDefault;
    }
    void AskRename(host::CRenameRequest& request) override { request.policy = -2; }
    void ShowStatus(host::Status, std::string_view) override {}
    void PoolGrown(bool) override {}
};

// A file that is missing or empty gives an empty string, which the callers take as "no value".
std::string ReadFirstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The device udisksctl names in "Mapped file /x.iso as /dev/loop0.".
std::string MappedDevice(const std::string& output)
{
    // The image's own path may contain " as /dev/" too, so the last occurrence counts. Skipping 4
    // characters drops " as " and leaves "/dev/loop0." plus the line end, which the loop below
    // trims to "/dev/loop0".
    const auto at = output.rfind(" as /dev/");
    if (at == std::string::npos)
        return {};
    std::string device = output.substr(at + 4);
    while (!device.empty() && (device.back() == '\n' || device.back() == '.' || device.back() == ' '))
        device.pop_back();
    // A blank or line end still inside means this is not a single device name; the empty result
    // sends Insert to FindLoopDevice instead.
    return device.find_first_of(" \n") == std::string::npos ? device : std::string();
}

}  // namespace

std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
        // "\040" becomes 0*64 + 4*8 + 0 = 32, a blank. A backslash without three octal digits
        // after it is copied as it stands, also at the end of the field.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

void CVdriverLoop::Fail(std::uint32_t message, std::string_view argument)
{
    failureMessage = message;
    failureArgument = std::string(argument);
}

std::optional<std::uint64_t> CVdriverLoop::LoopOffset(std::string_view path)
{
    CSilentHost silent;
    const image::CImageTypeList types;
    // The engine of the name's type first; a name without a known type may still be a plain or a raw image.
    std::vector<std::unique_ptr<image::CZintra>> engines;
    if (auto byName = types.CreateEngine(path, silent))
        engines.push_back(std::move(byName));
    auto plain = std::make_unique<image::CZintraISO>(silent);
    plain->imagePath = std::string(path);
    engines.push_back(std::move(plain));
    for (const auto& engine : engines) {
        if (!engine->OpenFile(platform::OpenMode::Read, false, path))
            continue;
        const bool recognised = engine->Recognize();
        // The geometry is copied out while the file is open; closing right after it leaves nothing
        // open on the exits below.
        const image::CVolumeGeometry geometry = engine->Geometry();
        const std::uint32_t dataStart = geometry.dataStart, sectorSize = geometry.sectorSize,
                            userDataOffset = geometry.userDataOffset;
        (void)engine->CloseFile(true, false);
        if (!recognised)
            continue;
        // The first engine that recognises the image decides. An offset can skip bytes only at the
        // front, not the extra bytes around each sector of a raw image.
        if (sectorSize != image::kSectorBytes || userDataOffset != 0) {
            Fail(kRawRefused, path);
            return std::nullopt;
        }
        // Sector 16 must come out at byte 32768 of the loop device; a container that left out the
        // system area puts it earlier, where no offset can reach.
        constexpr std::uint32_t kSystemArea = image::kFirstVolumeSector * image::kSectorBytes;
        // This ends in the same message as an unrecognised image, and it keeps the unsigned
        // subtraction below from wrapping.
        if (dataStart < kSystemArea)
            break;
        // A plain image with its volume at 32768 gives 0; one with 512 bytes of header has it at
        // 33280 and gives 512.
        return std::uint64_t(dataStart) - kSystemArea;
    }
    Fail(kNotMountable, path);
    return std::nullopt;
}

std::string CVdriverLoop::FindLoopDevice(const std::string& canonicalPath, std::uint64_t offset) const
{
    std::error_code error;
    // With the error code passed in, a directory that cannot be opened gives an empty loop instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(services.loopDevices, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("loop", 0) != 0)
            continue;
        const std::string backing = ReadFirstLine(entry.path() / "loop" / "backing_file");
        if (backing != canonicalPath)
            continue;
        const std::string start = ReadFirstLine(entry.path() / "loop" / "offset");
        // The offset must match as well: the same file attached from another byte shows a
        // different disc. A missing offset counts as 0.
        if ((start.empty() ? 0 : std::strtoull(start.c_str(), nullptr, 10)) == offset)
            return "/dev/" + name;
    }
    return {};
}

std::string CVdriverLoop::MountPointOf(const std::string& device) const
{
    std::ifstream table(services.mountTable);
    std::string line, partitionMount;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string source, target;
        if (!(fields >> source >> target))
            continue;
        // Unescaping comes after the split; done earlier, a blank in a path would cut the field in
        // two.
        source = UnescapeMountField(source);
        if (source == device)
            return UnescapeMountField(target);
        // A hybrid image carries a partition table; udisks then mounts its first partition.
        if (partitionMount.empty() && source.size() > device.size() + 1 && source.rfind(device + "p", 0) == 0 &&
            source.find_first_not_of("0123456789", device.size() + 1) == std::string::npos)
            partitionMount = UnescapeMountField(target);
    }
    // Reached only when no line names the device itself. For "/dev/loop1" the fallback accepts
    // "/dev/loop1p1" but not "/dev/loop12".
    return partitionMount;
}

bool CVdriverLoop::Insert(std::string_view imagePath, char letter, bool allowAutorun)
{
    mountPoint.clear();
    failureMessage = 0;
    // No message is set here, so failureMessage stays 0 and the caller's general one applies.
    if (!CVdriver::Insert(imagePath, letter, allowAutorun))
        return false;
    const auto offset = LoopOffset(imagePath);
    if (!offset)
        return false;
    std::error_code error;
    // Links are resolved because FindLoopDevice compares this text with the backing path the
    // kernel reports.
    const std::string canonical =
        std::filesystem::canonical(std::filesystem::path(std::string(imagePath)), error).string();
    if (error) {
        Fail(kNotMountable, imagePath);
        return false;
    }

    std::string device = FindLoopDevice(canonical, *offset);
    // udisksctl is required only when something is left to do; an image already attached and
    // mounted needs no tool.
    if (device.empty() || MountPointOf(device).empty()) {
        if (!platform::IsExecutableInPath("udisksctl")) {
            Fail(kNoUdisks, imagePath);
            return false;
        }
    }
    if (device.empty()) {
        std::vector<std::string> setup = {"udisksctl", "loop-setup", "-f", canonical};
        if (*offset != 0) {
            setup.push_back("--offset");
            setup.push_back(std::to_string(*offset));
        }
        setup.push_back("--no-user-interaction");
        std::string output;
        if (platform::RunAndCapture(setup, output))
            device = MappedDevice(output);
        // Covers a failed run and output that MappedDevice could not read: the device may exist
        // all the same.
        if (device.empty())
            device = FindLoopDevice(canonical, *offset);
        if (device.empty()) {
            Fail(kSetupFailed, imagePath);
            return false;
        }
    }

    mountPoint = MountPointOf(device);
    if (!mountPoint.empty())
        return true;
    // The desktop may mount a new loop device by itself meanwhile; udisksctl then says it is
    // mounted already and fails, and the mount table tells where.
    std::string ignored;
    (void)platform::RunAndCapture({"udisksctl", "mount", "-b", device, "--no-user-interaction"}, ignored);
    // The table is read before the time is checked, so even a wait of zero gets one look. With
    // mountWait at 300 ms there are four looks and three pauses.
    for (auto waited = std::chrono::milliseconds(0);; waited += kPollStep) {
        mountPoint = MountPointOf(device);
        if (!mountPoint.empty())
            return true;
        if (waited >= services.mountWait)
            break;
        if (services.sleep)
            services.sleep(kPollStep);
        else
            std::this_thread::sleep_for(kPollStep);
    }
    // The loop device stays attached, so a later Insert of the same image finds it and goes
    // straight to mounting.
    Fail(kMountFailed, device);
    return false;
}

}  // namespace vdrive
