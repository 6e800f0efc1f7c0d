#pragma once
// The drive of this platform itself: the image becomes a loop device that udisks mounts, so an
// assistant document does something real without an emulator. Only images whose ISO9660 volume
// lies in 2048-byte sectors with its sector 16 at or after byte 32768 qualify (plain ISO, and the
// containers whose header the loop device can skip with an offset); raw 2352-byte images cannot
// be read by the file system through a loop device and are refused.
//
// A second run of the same image (same file, same offset) reuses its loop device and its mount.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vdrive/Vdriver.h"

namespace vdrive {

class CVdriverLoop final : public CVdriver {
public:
    using CVdriver::CVdriver;
    // Sets the loop device up (or finds it), mounts it (or finds its mount) and waits for the
    // mount. The drive letter and autorun do not apply. False with failureMessage set when the
    // image does not qualify or udisks could not set it up or mount it.
    [[nodiscard]] bool Insert(std::string_view imagePath, char letter, bool allowAutorun) override;
    // The mount point after a successful Insert.
    std::string DiscDirectory() const override { return mountPoint; }

    // The loop device's offset for the image at path: where its sector 0 would lie. None (with
    // failureMessage set) when it does not qualify.
    std::optional<std::uint64_t> LoopOffset(std::string_view path);

private:
    // "/dev/loopN" already backed by the file at canonicalPath from offset; empty when none is.
    std::string FindLoopDevice(const std::string& canonicalPath, std::uint64_t offset) const;
    // Where device (or, for a hybrid image, its first partition) is mounted; empty when it is not.
    std::string MountPointOf(const std::string& device) const;
    void Fail(std::uint32_t message, std::string_view argument);

    std::string mountPoint;
};

// One line of the mount table: "\040" and the other octal escapes of a field undone.
std::string UnescapeMountField(std::string_view field);

}  // namespace vdrive
