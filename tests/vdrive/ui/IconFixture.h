#pragma once
// Icons that Qt can show: square pictures of one colour written by Qt's own icon writer, and a
// program whose icon groups are made of them.

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <span>
#include <vector>

#include "tests/vdrive/PeFixture.h"
#include "vdrive/Icon.h"

namespace fixture {

// One bitmap icon image of picture, as Qt's icon writer writes it.
inline vdrive::CIconImage ImageOf(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "ICO");
    std::vector<vdrive::CIconImage> images;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (!vdrive::ParseIconFile(std::span(data, static_cast<std::size_t>(bytes.size())), images) || images.empty())
        return {};
    return images.front();
}

// One bitmap icon image of size pixels, filled with colour.
inline vdrive::CIconImage SolidImage(int size, QColor colour)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(colour);
    return ImageOf(picture);
}

// An icon file of images.
inline Bytes SolidIconFile(const std::vector<vdrive::CIconImage>& images)
{
    return vdrive::BuildIconFile(images);
}

// A program with one icon group per entry of groups, in this order, each image an icon resource;
// the first group has a name, so that resource order (named first, then numbered) is what counts.
inline Bytes PictureProgram(const std::vector<std::vector<QImage>>& groups)
{
    std::vector<CResource> resources, groupResources;
    std::uint16_t id = 1;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<CGroupMember> members;
        for (const QImage& picture : groups[g]) {
            const auto image = ImageOf(picture);
            resources.push_back({kRtIcon, "", id, image.data});
            members.push_back({static_cast<std::uint8_t>(picture.width()), static_cast<std::uint8_t>(picture.height()),
                               image.bitCount, static_cast<std::uint32_t>(image.data.size()), id});
            ++id;
        }
        groupResources.push_back(
            {kRtGroupIcon, g == 0 ? "MAINICON" : "", static_cast<std::uint16_t>(100 + g), IconGroup(members)});
    }
    resources.insert(resources.end(), groupResources.begin(), groupResources.end());
    return Program(resources);
}

// One group per colour, 32 x 32 and 16 x 16 each.
inline Bytes ColourProgram(const std::vector<QColor>& colours)
{
    std::vector<std::vector<QImage>> groups;
    for (const QColor& colour : colours) {
        std::vector<QImage> group;
        for (int size : {32, 16}) {
            QImage picture(size, size, QImage::Format_ARGB32);
            picture.fill(colour);
            group.push_back(picture);
        }
        groups.push_back(group);
    }
    return PictureProgram(groups);
}

}  // namespace fixture
