/*
 * Turns the bytes of an icon source into pictures for Qt. KindOf looks at the first bytes, IconsOf
 * uses its answer to split the file into icons, each a list of images, and IconOf decodes such a
 * list through PictureOf into one QIcon. An image that cannot be decoded is left out, so an icon
 * may end up with no picture at all.
 */
#include "vdrive/ui/IconPictures.h"

#include <QByteArray>

#include <filesystem>

#include "platform/Process.h"

namespace vdrive::ui {

QImage PictureOf(const CIconImage& image)
{
    static const std::uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (image.data.size() >= 4 && std::equal(kPng, kPng + 4, image.data.begin()))
        return QImage::fromData(image.data.data(), static_cast<int>(image.data.size()), "PNG");
    // A bitmap image alone has no file format of its own: wrapped as a one-image icon file.
    const std::vector<std::uint8_t> file = BuildIconFile({image});
    return QImage::fromData(file.data(), static_cast<int>(file.size()), "ICO");
}

QIcon IconOf(const std::vector<CIconImage>& images)
{
    QIcon icon;
    for (const CIconImage& image : images) {
        const QImage picture = PictureOf(image);
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

IconSourceKind KindOf(std::span<const std::uint8_t> file)
{
    if (file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0)
        return IconSourceKind::IconFile;
    if (file.size() >= 4 && file[0] == 'M' && file[1] == 'Z')
        return IconSourceKind::Program;
    return IconSourceKind::Other;
}

bool IconsOf(std::span<const std::uint8_t> file, std::vector<std::vector<CIconImage>>& icons)
{
    // Cleared first, so a caller's earlier icons never survive a failure.
    icons.clear();
    switch (KindOf(file)) {
    case IconSourceKind::IconFile: {
        std::vector<CIconImage> images;
        if (!ParseIconFile(file, images))
            return false;
        // A parsed file without images offers no icon, not one empty icon.
        if (!images.empty())
            icons.push_back(std::move(images));
        return true;
    }
    case IconSourceKind::Program: {
        const auto groups = CountPeIconGroups(file);
        if (!groups)
            return false;
        for (std::size_t i = 0; i < *groups; ++i) {
            // A group whose images cannot be read keeps its place, empty: the numbers stay StoreIcon's.
            std::vector<CIconImage> images;
            // With three groups and the second unreadable, the third still has index 2.
            if (ReadPeIconGroup(file, static_cast<int>(i), images) != PeIconResult::Ok)
                images.clear();
            icons.push_back(std::move(images));
        }
        return true;
    }
    case IconSourceKind::Other: return true;
    }
    return true;
}

std::string DefaultIconSource(std::string_view programPath)
{
    const std::string program = programPath.empty() ? platform::ExecutablePath() : std::string(programPath);
    if (program.empty())
        return {};
    // The first parent_path drops the executable's name, the second its folder.
    const std::filesystem::path file =
        std::filesystem::path(program).parent_path().parent_path() / "share" / "zintrax" / "zintrax-icons.ico";
    std::error_code error;
    // The overload with an error code does not throw when the path cannot be examined; the answer
    // is then empty.
    return std::filesystem::is_regular_file(file, error) ? file.string() : std::string();
}

}  // namespace vdrive::ui
