#pragma once
// Drive controllers: each puts an image into the virtual drive of one emulator family by running
// that emulator's own command-line tool, and can list the images the emulator knows. A controller
// is made for one insertion and dropped right after it; it keeps nothing between calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vdrive/DriveServices.h"

namespace vdrive {

class CVdriver {
public:
    explicit CVdriver(const CDriveServices& services);
    virtual ~CVdriver() = default;
    CVdriver(const CVdriver&) = delete;
    CVdriver& operator=(const CVdriver&) = delete;

    // Inserts the image at imagePath (system code page) into drive letter ('A'-'Z'; the Logicraft
    // tool ignores it). allowAutorun false holds the desktop's autorun back for the new disc.
    // Blocks until the tools have run plus the pause. False when the image or the emulator's tool
    // is missing; then nothing was run. A tool that fails is not noticed: the result is still true.
    // This base version only checks that the image exists.
    [[nodiscard]] virtual bool Insert(std::string_view imagePath, char letter, bool allowAutorun);
    // The controller's name: empty in every family.
    virtual std::string Name() const { return {}; }
    // A query without a use so far; 0 in every family.
    virtual int Query() const { return 0; }
    // Fills images with the images the emulator has registered and returns their number.
    virtual std::size_t ImageList();
    // The folder that holds the inserted disc's files, when the controller knows it (a mount
    // point); empty otherwise.
    virtual std::string DiscDirectory() const { return {}; }

    std::vector<std::string> images;  // system code page
    // Why Insert failed, when the controller knows better than the caller's general message: a
    // string number and its "%1" argument (system code page); 0 otherwise.
    std::uint32_t failureMessage = 0;
    std::string failureArgument;

protected:
    // Runs each argument vector in turn, each on a worker thread that signals the end of its run,
    // with the Shift key down from just before the last run until after the pause. afterLastRun,
    // when set, runs between the last run and the pause.
    void RunTools(const std::vector<std::vector<std::string>>& runs, bool allowAutorun,
                  const std::function<void()>& afterLastRun = {});
    // The default value (name empty) or the named string value of a local-machine key, when it
    // exists and fits the 260-byte buffer the emulators' installers count on.
    std::string ToolSetting(std::string_view key, std::string_view name) const;

    CDriveServices services;
};

// Logicraft, IMSI and Microtest Virtual CD-ROM: the manager program takes the image path alone,
// and must not be running while it does.
class CVdriverLogicraft final : public CVdriver {
public:
    using CVdriver::CVdriver;
    [[nodiscard]] bool Insert(std::string_view imagePath, char letter, bool allowAutorun) override;
    std::size_t ImageList() override;
};

// Fantom CD: FCDCMD.EXE unmounts the drive, then mounts the image.
class CVdriverFantom final : public CVdriver {
public:
    using CVdriver::CVdriver;
    [[nodiscard]] bool Insert(std::string_view imagePath, char letter, bool allowAutorun) override;
    std::size_t ImageList() override;
};

// Paragon CD emulator: CDMAN.EXE ejects the drive, then inserts the image.
class CVdriverParagon final : public CVdriver {
public:
    using CVdriver::CVdriver;
    [[nodiscard]] bool Insert(std::string_view imagePath, char letter, bool allowAutorun) override;
};

// Where the emulators keep what the controllers look up.
inline constexpr const char* kLogicraftAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\zintra.exe";
inline constexpr const char* kFantomAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\fcdm.exe";
inline constexpr const char* kParagonAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\cdman.exe";
inline constexpr const char* kFantomImagesKey = "Software\\Copystar\\Fantom CD\\1.0\\Images\\Location";
inline constexpr const char* kLogicraftListKeys[] = {"Software\\Logicraft\\Virtual CD-ROM",
                                                     "Software\\Microtest\\Virtual CD-ROM", "Software\\IMSI\\CD Copier"};
// Titles of a running Logicraft manager, in the order they are looked for.
inline constexpr const char* kLogicraftWindowTitles[] = {"Virtual CD", "Virtual CD-ROM", "IMSI CD Copier Gamers' Edition"};

}  // namespace vdrive
