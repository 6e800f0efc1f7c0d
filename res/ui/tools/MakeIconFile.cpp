// zintrax_make_iconfile OUTPUT.ico PICTURE.png...: one icon file holding the pictures as its
// images, each kept as the PNG stream it is (the icon format allows that since the 256-pixel
// images came). The icon chooser offers this file first: the program's own icon for documents.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Icon files store numbers low byte first; the casts drop the higher bits.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// PNG stores numbers high byte first. The caller must make sure that at + 3 is inside b.
std::uint32_t Big32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zintrax_make_iconfile OUTPUT.ico PICTURE.png...\n");
        return 2;
    }
    std::vector<Bytes> pictures;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        Bytes b((std::istreambuf_iterator<char>(in)), {});
        static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The length test comes first because the later ones read up to byte 23. Width and height
        // stand at 16 and 20, behind the signature and the first chunk's length and type. A file
        // that cannot be read arrives here empty and is refused too.
        if (b.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin()) ||
            Big32(b, 16) == 0 || Big32(b, 16) > 256 || Big32(b, 20) == 0 || Big32(b, 20) > 256) {
            std::fprintf(stderr, "%s is not a PNG picture of at most 256 x 256 pixels\n", argv[i]);
            return 1;
        }
        pictures.push_back(std::move(b));
    }
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(pictures.size()));
    // The picture data begins after the 6-byte header and one 16-byte entry for each picture. With
    // two pictures the first starts at 38; if it is 1000 bytes long, the second starts at 1038.
    // The data must therefore follow in the same order as the entries.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (const Bytes& p : pictures) {
        out.push_back(static_cast<std::uint8_t>(Big32(p, 16) & 0xFF));  // 256 is written as 0
        out.push_back(static_cast<std::uint8_t>(Big32(p, 20) & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(p.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(p.size());
    }
    for (const Bytes& p : pictures)
        out.insert(out.end(), p.begin(), p.end());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open also ends up here, because the stream keeps its error state through the write
    // and the flush.
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
