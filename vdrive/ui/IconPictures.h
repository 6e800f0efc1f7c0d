#pragma once
// The icons of icon files and programs as pictures on the screen, and the icon file the program
// offers first when a document's icon is chosen.

#include <QIcon>
#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vdrive/Icon.h"

namespace vdrive::ui {

// The picture of one icon image: a PNG stream as it is, a bitmap image through the icon format's
// reader. A null picture when it cannot be decoded.
QImage PictureOf(const CIconImage& image);
// All images of one icon, each size once, for buttons and lists.
QIcon IconOf(const std::vector<CIconImage>& images);

enum class IconSourceKind { IconFile, Program, Other };
// What the first bytes of file say it is, as StoreIcon decides it.
IconSourceKind KindOf(std::span<const std::uint8_t> file);

// The icons file offers, as StoreIcon numbers them: an icon file is one icon (index 0), a program
// or library one icon per group-icon resource in resource order. False when the file is a
// program whose resources cannot be read, or an icon file that does not parse; a file of another
// kind offers none.
[[nodiscard]] bool IconsOf(std::span<const std::uint8_t> file, std::vector<std::vector<CIconImage>>& icons);

// The icon file installed with the program (share/zintrax/zintrax-icons.ico beside the
// executable's folder, in a build tree as in an installation); empty when it is not there.
// programPath: the executable; empty for the running one.
std::string DefaultIconSource(std::string_view programPath = {});

}  // namespace vdrive::ui
