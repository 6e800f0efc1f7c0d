// Draws the program's pictures and writes them, with the resource list, into res/ui/:
//
//     cmake --build build --target zintrax_drawimages
//     build/res/ui/zintrax_drawimages res/ui [--preview sheet.png]
//
// The output is committed; the build only compiles what is there. Every small glyph is made of
// pixel masks: a mask is filled with its colour and its edge pixels take the darker ink of the
// same tone, which gives all pictures the same one-pixel outline and a small palette.
//
// Every picture is also drawn at twice its size for screens that scale by 1.5 or 2 ("name@2x.png",
// which Qt's icons pick up by themselves): the drawing code keeps its coordinates in the pixels of
// the small picture, and a mask at scale 2 tests the centres of the finer pixels against the same
// shapes, so curves come out smooth instead of doubled, and outlines stay one small pixel thick.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <numbers>
#include <vector>

#include "res/ui/tools/GifWriter.h"

namespace {

// Device pixels per picture pixel of the picture being drawn: 1, or 2 for the "@2x" files.
int gScale = 1;

// fill colours the inside of a shape, ink its edge pixels, and light the highlights that some
// drawing functions add afterwards.
struct Tone {
    QRgb fill, ink, light;
};

constexpr Tone kBlue{0xFF3B82D6, 0xFF1D4F91, 0xFF9CC8F4};
constexpr Tone kGreen{0xFF45B04B, 0xFF1F7A2A, 0xFFA6E0A3};
constexpr Tone kRed{0xFFE0483E, 0xFF9A2018, 0xFFF5A39C};
constexpr Tone kOrange{0xFFF39C27, 0xFFA35F00, 0xFFFCD08E};
constexpr Tone kPurple{0xFF9063CD, 0xFF57338F, 0xFFCDB5EE};
constexpr Tone kTeal{0xFF22A7A0, 0xFF0E625D, 0xFF8FDCD6};
constexpr Tone kGrey{0xFFA3ACB6, 0xFF505A66, 0xFFD8DDE3};
constexpr Tone kYellow{0xFFF5C342, 0xFFA87A0B, 0xFFFFE8A3};
// Shares its ink with kYellow, so the back and the front of an open folder have the same outline
// colour.
constexpr Tone kFolderBack{0xFFE0A630, 0xFFA87A0B, 0xFFF5C342};
constexpr Tone kPaper{0xFFFFFFFF, 0xFF66717F, 0xFFDCE2E9};
constexpr Tone kDisc{0xFFDFE4EB, 0xFF56616F, 0xFFFFFFFF};
constexpr Tone kBrown{0xFFB07A45, 0xFF6B4421, 0xFFD9AB7A};
constexpr Tone kPink{0xFFF28FA5, 0xFFA23A52, 0xFFFBD0DA};
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kLines = 0xFFA9B4C2;
constexpr QRgb kShineBlue = 0xFFA9D4F7;
constexpr QRgb kShinePink = 0xFFF1CDEB;
constexpr QRgb kHubInk = 0xFF8A94A3;
constexpr QRgb kArrowGrey = 0xFF8C9096;
constexpr QRgb kGlass = 0xFFCFE8FB;

// A set of device pixels that shapes are added to and cut from before it is coloured. The scale is
// taken from gScale when the mask is made. The methods return the mask for chaining, and their
// order counts: a cut removes what is set so far, and a later shape can set it again.
class CMask {
public:
    // w and h in device pixels; the shapes below take picture pixels.
    CMask(int w, int h) : width(w), height(h), scale(gScale), bits(std::size_t(w * h), 0) {}

    // Pixels outside the mask read as unset, so a shape that touches the picture's border gets its
    // ink edge there too, and Grown can look past the border.
    bool At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && bits[std::size_t(y * width + x)];
    }
    int Width() const { return width; }
    int Height() const { return height; }

    // One device pixel.
    void Set(int x, int y)
    {
        // Pixels outside are ignored, so a pattern may hang over the border.
        if (x >= 0 && y >= 0 && x < width && y < height)
            bits[std::size_t(y * width + x)] = 1;
    }

    // Sets every pixel whose centre lies inside.
    CMask& Add(const std::function<bool(double, double)>& inside)
    {
        // Turns a device pixel into picture coordinates at its centre: pixel 3 is tested at 3.5 at
        // scale 1 and at 1.75 at scale 2.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inside((x + 0.5) / scale, (y + 0.5) / scale))
                    bits[std::size_t(y * width + x)] = 1;
        return *this;
    }
    CMask& Cut(const std::function<bool(double, double)>& inside)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inside((x + 0.5) / scale, (y + 0.5) / scale))
                    bits[std::size_t(y * width + x)] = 0;
        return *this;
    }
    // Rect(1, 0, 4, 1) sets columns 1 to 4 at scale 1 and 2 to 9 at scale 2. Pixel centres do not
    // fall on whole numbers, so the strict comparisons lose nothing.
    CMask& Rect(int x, int y, int w, int h)
    {
        return Add([=](double px, double py) { return px > x && px < x + w && py > y && py < y + h; });
    }
    CMask& CutRect(int x, int y, int w, int h)
    {
        return Cut([=](double px, double py) { return px > x && px < x + w && py > y && py < y + h; });
    }
    CMask& Circle(double cx, double cy, double r)
    {
        return Add([=](double px, double py) { return Hypot(px - cx, py - cy) <= r; });
    }
    CMask& CutCircle(double cx, double cy, double r)
    {
        return Cut([=](double px, double py) { return Hypot(px - cx, py - cy) <= r; });
    }
    CMask& Polygon(std::initializer_list<QPointF> points)
    {
        // Capturing the polygon by reference is enough, as Add calls the test before it returns.
        const QPolygonF polygon(points);
        return Add([&](double px, double py) { return polygon.containsPoint(QPointF(px, py), Qt::OddEvenFill); });
    }
    // A thick line: the pixels whose centres lie within thickness / 2 of the segment.
    CMask& Stroke(QPointF a, QPointF b, double thickness)
    {
        // The distance is to the segment and not to the endless line, so the stroke gets round
        // ends that reach thickness / 2 beyond a and b.
        return Add([=](double px, double py) { return SegmentDistance(QPointF(px, py), a, b) <= thickness / 2; });
    }
    // Rows of text, '#' setting a picture pixel, placed with their top left corner at (x, y).
    CMask& Pattern(int x, int y, std::initializer_list<const char*> rows)
    {
        // Converting to a vector selects the overload below, which also serves patterns kept in
        // tables.
        return Pattern(x, y, std::vector<const char*>(rows));
    }
    // A '#' becomes a block of scale x scale device pixels, so patterns keep their square steps at
    // scale 2, unlike the shapes above.
    CMask& Pattern(int x, int y, const std::vector<const char*>& rows)
    {
        int row = 0;
        for (const char* line : rows) {
            // A row ends at its terminating zero, so rows may differ in length, and an empty
            // string just moves on by one row.
            for (int col = 0; line[col]; ++col)
                if (line[col] == '#')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            Set((x + col) * scale + dx, (y + row) * scale + dy);
            ++row;
        }
        return *this;
    }
    // This and the two methods below walk both masks by the same index, so other must have the
    // same size.
    CMask& Unite(const CMask& other)
    {
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = char(bits[i] | other.bits[i]);
        return *this;
    }
    CMask& Subtract(const CMask& other)
    {
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (other.bits[i])
                bits[i] = 0;
        return *this;
    }
    CMask& Intersect(const CMask& other)
    {
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = char(bits[i] & other.bits[i]);
        return *this;
    }
    // The mask grown by one picture pixel in all eight directions.
    CMask Grown() const
    {
        CMask out(width, height);
        // Looks scale device pixels in each direction. At scale 2 that is a 5 x 5 neighbourhood,
        // which still makes one picture pixel.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int dy = -scale; dy <= scale; ++dy)
                    for (int dx = -scale; dx <= scale; ++dx)
                        if (At(x + dx, y + dy))
                            out.bits[std::size_t(y * width + x)] = 1;
        return out;
    }
    // Within one device pixel of the outside: the outline is one fine pixel at any scale.
    bool IsEdge(int x, int y) const
    {
        // Just the four direct neighbours count. A pixel that touches the outside by a corner
        // alone stays in the fill colour, which keeps the outline thin at inner corners.
        return At(x, y) && (!At(x - 1, y) || !At(x + 1, y) || !At(x, y - 1) || !At(x, y + 1));
    }

    static double Hypot(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }
    static double SegmentDistance(QPointF p, QPointF a, QPointF b)
    {
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        // t is the place of the nearest point along the line, 0 at a and 1 at b. When a and b
        // coincide the division is skipped and the distance to a is returned.
        double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
        // Limits the nearest point to the segment. With a = (0, 0), b = (4, 0) and p = (6, 0), t
        // is 24 / 16 = 1.5, becomes 1, and the distance is 2.
        t = std::clamp(t, 0.0, 1.0);
        const QPointF d = p - (a + t * ab);
        return Hypot(d.x(), d.y());
    }

private:
    int width, height, scale;
    std::vector<char> bits;
};

// A picture of size x size picture pixels.
QImage Canvas(int size)
{
    // Size and gScale together fix the device size, so gScale must be set before a picture is
    // begun and stay unchanged until it is done.
    QImage image(size * gScale, size * gScale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// An empty mask with the device size of the image, ready to be combined with its other masks and
// painted onto it.
CMask Blank(const QImage& image)
{
    return CMask(image.width(), image.height());
}

// setPixel replaces the pixel instead of blending, so filling with colour 0 erases to
// transparency. The rings around badges and the hole of the disc depend on that.
void Fill(QImage& image, const CMask& mask, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mask.At(x, y))
                image.setPixel(x, y, colour);
}

// The mask in its fill colour with its edge in ink.
void Stamp(QImage& image, const CMask& mask, QRgb fill, QRgb ink)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mask.At(x, y))
                image.setPixel(x, y, mask.IsEdge(x, y) ? ink : fill);
}

void Stamp(QImage& image, const CMask& mask, const Tone& tone)
{
    Stamp(image, mask, tone.fill, tone.ink);
}

// A badge on top of a glyph is set apart from it by a ring of clear pixels.
void StampBadge(QImage& image, const CMask& mask, const Tone& tone)
{
    // Growing the mask and taking the mask away leaves a border one picture pixel wide. Erasing it
    // cuts into whatever is drawn below, so a badge has to come after its glyph.
    CMask ring = mask.Grown();
    ring.Subtract(mask);
    Fill(image, ring, 0);
    Stamp(image, mask, tone);
}

// Pixels of the mask's inside (its edge left out).
CMask Inside(const CMask& mask)
{
    // Used to keep highlights and markings off the ink, which they would otherwise overwrite.
    CMask inner(mask.Width(), mask.Height());
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask.At(x, y) && !mask.IsEdge(x, y))
                inner.Set(x, y);
    return inner;
}

// Degrees counter-clockwise from the right, from 0 up to 360. Picture rows grow downwards, hence
// the minus: a point straight above, (0, -1), gives 90, and one straight below gives -90 and then
// 270.
double AngleOf(double dx, double dy)
{
    double a = std::atan2(-dy, dx) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// ---- the building blocks -------------------------------------------------------------------

// A compact disc: silver face, two opposite reflections starting at the angle, a hub with a hole.
void DrawDisc(QImage& image, double cx, double cy, double r, double angle = 35)
{
    // Painted from back to front: face, reflections, hub, hole. The hub covers nothing of the
    // reflections, which start beyond it, and the hole must come last to break through the hub.
    CMask face = Blank(image);
    face.Circle(cx, cy, r);
    Stamp(image, face, kDisc);
    // The lower limit keeps the hub visible on small discs: a radius of 6.1 would give 2.07 and
    // gets 2.2, while 20.8 gives 7.07.
    const double hub = std::max(2.2, r * 0.34);
    auto reflection = [&](double from, double to) {
        CMask wedge = Blank(image);
        wedge.Add([=](double px, double py) {
            const double d = CMask::Hypot(px - cx, py - cy);
            // Stays clear of the hub and of the outermost pixel, where the face has its ink
            // outline.
            if (d <= hub + 0.6 || d >= r - 1.0)
                return false;
            // Taking the angle modulo 180 makes two opposite wedges at once: with the start at 35,
            // both 35 and 215 degrees give 0. Adding 720 keeps the value positive, since fmod
            // keeps the sign of a negative one.
            const double a = std::fmod(AngleOf(px - cx, py - cy) - angle + 720, 180);
            return a >= from && a < to;
        });
        return wedge;
    };
    Fill(image, reflection(0, 38), kShineBlue);
    // The second colour is for larger discs; the 16-pixel icon has a radius of 7.04 and goes
    // without it, the 32-pixel one has 14.08 and gets it.
    if (r >= 9)
        Fill(image, reflection(38, 58), kShinePink);
    CMask hubMask = Blank(image);
    hubMask.Circle(cx, cy, hub);
    Stamp(image, hubMask, kWhite, kHubInk);
    CMask hole = Blank(image);
    hole.Circle(cx, cy, std::max(1.0, r * 0.13));
    Fill(image, hole, 0);
}

CMask PlusMask(const QImage& image, int x, int y, int size)
{
    // Arms a third of the size wide, at least four pixels so the inside keeps two, and of the
    // size's parity so that they sit exactly in the middle.
    int arm = std::max(4, (size + 1) / 3);
    // Size 9 starts with an arm of 4, which would leave 5 pixels to share out; with 5 it leaves 2
    // on either side. Size 8 keeps its 4, also with 2 on either side.
    if ((size - arm) % 2)
        ++arm;
    const int at = (size - arm) / 2;
    CMask plus = Blank(image);
    plus.Rect(x + at, y, arm, size).Rect(x, y + at, size, arm);
    return plus;
}

// x and y are the top left corner of the plus's box, so the ring reaches one pixel beyond it.
void DrawPlusBadge(QImage& image, int x, int y, int size = 8)
{
    StampBadge(image, PlusMask(image, x, y, size), kGreen);
}

// Arrow pointing right inside a w x h box; the others are made by turning the image.
CMask ArrowRightMask(const QImage& image, int x, int y, int w, int h, int shaft)
{
    CMask arrow = Blank(image);
    const int head = (h + 1) / 2;
    const double mid = y + h / 2.0;
    // The shaft runs under the head so that no gap opens between them. In a 9 x 7 box the head is
    // 4 long and starts at 4.5, while a shaft of 3 covers columns 0 to 5 and rows 2 to 4.
    arrow.Rect(x, int(mid - shaft / 2.0), w - head + 1, shaft);
    arrow.Polygon({QPointF(x + w - head - 0.5, y - 0.01), QPointF(x + w + 0.01, mid), QPointF(x + w - head - 0.5, y + h + 0.01)});
    return arrow;
}

// The same construction as ArrowRightMask with the axes exchanged. Upward arrows are made from it
// with Mirrored.
CMask ArrowDownMask(const QImage& image, int x, int y, int w, int h, int shaft)
{
    CMask arrow = Blank(image);
    const int head = (w + 1) / 2;
    const double mid = x + w / 2.0;
    arrow.Rect(int(mid - shaft / 2.0), y, shaft, h - head + 1);
    arrow.Polygon({QPointF(x - 0.01, y + h - head - 0.5), QPointF(mid, y + h + 0.01), QPointF(x + w + 0.01, y + h - head - 0.5)});
    return arrow;
}

// Flips across the whole picture, not across the shape's own box. A shape off the middle therefore
// changes place, and callers choose their coordinates with that in mind.
CMask Mirrored(const CMask& mask, bool horizontal, bool vertical)
{
    CMask out(mask.Width(), mask.Height());
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask.At(horizontal ? mask.Width() - 1 - x : x, vertical ? mask.Height() - 1 - y : y))
                out.Set(x, y);
    return out;
}

void DrawFolder(QImage& image, int x, int y, int w, int h, const Tone& tone = kYellow)
{
    CMask folder = Blank(image);
    // Two fifths of the width, but at least 5 pixels so that the tab keeps some fill between its
    // edges.
    const int tab = std::max(5, w * 2 / 5);
    // The tab is three rows high and the body begins on its third row, so the two overlap and get
    // one common outline.
    folder.Rect(x, y, tab, 3).Rect(x, y + 2, w, h - 2);
    Stamp(image, folder, tone);
    CMask shine = Blank(image);
    // The row just below the body's top edge, a pixel short at both ends to spare the outline.
    shine.Rect(x + 1, y + 3, w - 2, 1);
    Fill(image, shine, tone.light);
}

void DrawOpenFolder(QImage& image, int x, int y, int w, int h)
{
    DrawFolder(image, x, y, w - 1, h, kFolderBack);
    CMask front = Blank(image);
    const double top = y + h * 0.42, bottom = y + h;
    // The front is moved 3 pixels to the right at its top against its bottom, which makes it lean
    // towards the viewer and leaves the back showing behind it.
    front.Polygon({QPointF(x + 3, top), QPointF(x + w + 0.01, top), QPointF(x + w - 3, bottom), QPointF(x, bottom)});
    Stamp(image, front, kYellow);
    CMask shine = Blank(image);
    shine.Rect(int(x + 3), int(top) + 1, w - 4, 1);
    // The front's sides are slanted, so the straight highlight is cut to its inside or it would
    // paint over the ink.
    shine.Intersect(Inside(front));
    Fill(image, shine, kYellow.light);
}

// A sheet of paper with a folded corner, optionally written on.
void DrawPage(QImage& image, int x, int y, int w, int h, bool lines)
{
    // A third of the width but not below 3, so a page 8 wide gets 3 instead of 2.
    const int fold = std::max(3, w / 3);
    const int right = x + w;
    CMask page = Blank(image);
    page.Rect(x, y, w, h);
    // Cuts the corner along a diagonal. Pixel centres can lie exactly on that line, and the 0.01
    // keeps them: with a fold of 3, the fold's middle column loses its first row and keeps its
    // second.
    page.Cut([=](double px, double py) { return px - (right - fold) > py - y + 0.01; });
    Stamp(image, page, kPaper);
    CMask corner = Blank(image);
    // The turned-over flap fills the lower left half of the square that the cut has opened;
    // stamped later, it puts its outline over the page's.
    corner.Polygon({QPointF(right - fold, y), QPointF(right - fold, y + fold + 0.01), QPointF(right + 0.01, y + fold + 0.01)});
    Stamp(image, corner, kPaper.light, kPaper.ink);
    if (lines) {
        CMask text = Blank(image);
        // Every other line a pixel shorter, for a ragged right edge.
        for (int ly = y + fold + 2; ly < y + h - 2; ly += 2)
            text.Rect(x + 2, ly, w - 4 - (ly == y + fold + 2 ? 0 : (ly / 2) % 2), 1);
        // The top line stops a pixel before the fold; the lines below the fold may use nearly the
        // full width.
        text.Rect(x + 2, y + 2, w - fold - 3, 1);
        Fill(image, text, kLines);
    }
}

void DrawLens(QImage& image, double cx, double cy, double r, double handle)
{
    // The handle is drawn first: the rim is stamped over its upper end, and the ring that
    // StampBadge clears separates the two.
    CMask stick = Blank(image);
    const double reach = r + handle;
    // Cosine and sine of 45 degrees, so the handle leaves the rim towards the lower right and ends
    // handle pixels beyond it.
    const double d = std::numbers::sqrt2 / 2;
    stick.Stroke(QPointF(cx + r * d, cy + r * d), QPointF(cx + reach * d, cy + reach * d), std::max(3.0, r * 0.9));
    Stamp(image, stick, kBrown);
    CMask rim = Blank(image);
    rim.Circle(cx, cy, r);
    StampBadge(image, rim, kGrey);
    CMask glass = Blank(image);
    // Leaves a rim at least 1.5 pixels wide: a radius of 3.5 gives a glass of radius 2.
    glass.Circle(cx, cy, r - std::max(1.5, r * 0.28));
    Fill(image, glass, kGlass);
    CMask glint = Blank(image);
    glint.Circle(cx - r * 0.3, cy - r * 0.3, std::max(0.6, r * 0.2));
    glint.Intersect(glass);
    Fill(image, glint, kWhite);
}

// The pattern starts at the picture's corner, so its leading empty rows and dots place the sign
// within the circle. It is filled without an outline and is therefore made for 16 x 16 pictures.
void DrawCircleSign(QImage& image, const Tone& tone, const std::vector<const char*>& sign)
{
    CMask round = Blank(image);
    round.Circle(8, 8, 7.6);
    Stamp(image, round, tone);
    CMask glyph = Blank(image);
    glyph.Pattern(0, 0, sign);
    Fill(image, glyph, kWhite);
}

// 5 x 5 letters for the image-type badges.
const std::map<char, std::vector<const char*>> kLetters = {
    {'I', {".###.", "..#..", "..#..", "..#..", ".###."}},
    {'F', {"####.", "#....", "###..", "#....", "#...."}},
    {'V', {"#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'C', {".####", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "####."}},
    {'P', {"####.", "#...#", "####.", "#....", "#...."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#.."}},
    {'L', {"#....", "#....", "#....", "#....", "#####"}},
};

// The badge covers pixels 7 to 15 both ways with its corners taken off, and the 5 x 5 letter at 9
// leaves two pixels around it. letter must be in kLetters, since at() throws for an unknown one.
void DrawTypeBadge(QImage& image, const Tone& tone, char letter)
{
    CMask badge = Blank(image);
    badge.Rect(7, 7, 9, 9);
    badge.CutRect(7, 7, 1, 1).CutRect(15, 7, 1, 1).CutRect(7, 15, 1, 1).CutRect(15, 15, 1, 1);
    StampBadge(image, badge, tone);
    CMask glyph = Blank(image);
    glyph.Pattern(9, 9, kLetters.at(letter));
    Fill(image, glyph, kWhite);
}

CMask CrossMask(const QImage& image, double x0, double y0, double x1, double y1, double thickness)
{
    CMask cross = Blank(image);
    cross.Stroke(QPointF(x0, y0), QPointF(x1, y1), thickness).Stroke(QPointF(x1, y0), QPointF(x0, y1), thickness);
    return cross;
}

// Two arrows, the upper pointing right and the lower left.
void DrawSwapArrows(QImage& image, int x, int y, int w, int each, int gap, int shaft, const Tone& tone)
{
    const CMask upper = ArrowRightMask(image, x, y, w, each, shaft);
    // Mirrored flips across the whole picture, so the arrow is first built at the mirror image of
    // its place. For x = 6 and w = 10 in a 16-pixel picture it starts at 0, covers columns 0 to 9
    // and lands on 6 to 15.
    const CMask lower =
        Mirrored(ArrowRightMask(image, image.width() / gScale - x - w, y + each + gap, w, each, shaft), true, false);
    StampBadge(image, upper, tone);
    // Stamped second, so its cleared ring takes away whatever it touches of the upper arrow.
    StampBadge(image, lower, tone);
}

// A ring of the circle with a gap between the angles gapFrom and gapTo (degrees, counter-clockwise
// from the right), the end at gapTo carrying an arrow head that points clockwise into the gap.
void DrawCircularArrow(QImage& image, double cx, double cy, double r, double thickness, double gapFrom, double gapTo,
                       const Tone& tone)
{
    CMask arrow = Blank(image);
    arrow.Add([=](double px, double py) {
        const double d = CMask::Hypot(px - cx, py - cy);
        const double a = AngleOf(px - cx, py - cy);
        // Keeps the ring except for the gap. The angles are compared without wrapping round, so
        // gapFrom must be below gapTo and the gap cannot cross 0 degrees.
        return d <= r && d >= r - thickness && !(a > gapFrom && a < gapTo);
    });
    const double end = gapTo * std::numbers::pi / 180;
    // Unit vectors at the end of the ring: outwards from the centre, and along the circle
    // clockwise. At 90 degrees they are (0, -1) and (1, 0), up and to the right in the picture.
    const QPointF radial(std::cos(end), -std::sin(end));
    const QPointF clockwise(std::sin(end), std::cos(end));
    // The middle of the ring's end, set back by half a pixel so that the head overlaps the ring
    // and both share one outline.
    const QPointF base = QPointF(cx, cy) + radial * (r - thickness / 2) - clockwise * 0.5;
    // Half the width of the head, at least 1.5 pixels more than the ring on either side: a
    // thickness of 2.6 gives 1.3 + 1.5 = 2.8. The tip lies 1.3 times that ahead.
    const double half = thickness / 2 + std::max(1.5, thickness * 0.5);
    arrow.Polygon({base + radial * half, base - radial * half, base + clockwise * (half * 1.3)});
    Stamp(image, arrow, tone);
}

// ---- the pictures --------------------------------------------------------------------------

QImage AppIcon(int size, bool explorer)
{
    QImage image = Canvas(size);
    const double r = size * 0.44;
    // The disc sits in the upper left and is smaller than the picture, which leaves the lower
    // right corner for the lens or the plus.
    DrawDisc(image, r + 0.5, r + 0.5, r);
    if (explorer) {
        // At 16 pixels the proportions of the larger sizes would be too fine, so the lens has
        // measures of its own. At 32 its radius is 7.04 and its centre 32 - 7.04 - 8 = 16.96.
        const double lens = size == 16 ? 3.6 : size * 0.22;
        const double at = size == 16 ? 9.0 : size - lens - size * 0.25;
        DrawLens(image, at, at, lens, size == 16 ? 4.6 : size * 0.2);
    } else {
        // The plus ends in the lower right corner. The formula gives 14 at 32 pixels and 21 at 48;
        // at 16 it would give 7, and 8 is used instead.
        const int plus = size == 16 ? 8 : size / 2 - size / 16;
        DrawPlusBadge(image, size - plus, size - plus, plus);
    }
    return image;
}

QImage SortArrow(bool ascending)
{
    QImage image = Canvas(16);
    CMask arrow = Blank(image);
    arrow.Pattern(4, 6, {"...#...", "..###..", ".#####.", "#######"});
    // The pattern fills rows 6 to 9, which lie evenly about the middle of 16 rows, so the mirrored
    // arrow stays on the same rows.
    Fill(image, ascending ? arrow : Mirrored(arrow, false, true), kArrowGrey);
    return image;
}

QImage TypeIcon(const Tone& tone, char letter)
{
    QImage image = Canvas(16);
    DrawDisc(image, 7, 7, 6.6);
    DrawTypeBadge(image, tone, letter);
    return image;
}

QImage DriveIcon()
{
    QImage image = Canvas(16);
    DrawDisc(image, 8, 6.5, 6.1);
    CMask body = Blank(image);
    // Stamped over the lower part of the disc, which then looks half inserted into the drive.
    body.Rect(0, 9, 16, 6);
    Stamp(image, body, kGrey);
    CMask slot = Blank(image);
    slot.Rect(2, 11, 9, 1);
    Fill(image, slot, kGrey.ink);
    CMask lamp = Blank(image);
    lamp.Rect(12, 11, 2, 2);
    Fill(image, lamp, kGreen.fill);
    return image;
}

QImage Browse()
{
    QImage image = Canvas(16);
    DrawOpenFolder(image, 0, 2, 16, 13);
    return image;
}

QImage BrowseFolder()
{
    QImage image = Canvas(16);
    DrawFolder(image, 0, 1, 14, 12);
    DrawLens(image, 10.5, 10.5, 3.5, 2.5);
    return image;
}

// Fully transparent: the mark still has a file and an icon of the usual size, but shows nothing.
QImage MarkUnchanged()
{
    return Canvas(16);
}

QImage MarkEmptied()
{
    QImage image = Canvas(16);
    CMask square = Blank(image);
    // Leaves a frame three pixels thick. Its inner border counts as an edge as well, so at scale 1
    // one pixel of red remains between two lines of ink.
    square.Rect(2, 2, 12, 12).CutRect(5, 5, 6, 6);
    Stamp(image, square, kRed);
    return image;
}

QImage MarkReplaced()
{
    QImage image = Canvas(16);
    // Two arrows of 7 rows with 1 between them fill rows 1 to 15.
    DrawSwapArrows(image, 0, 1, 16, 7, 1, 3, kGreen);
    return image;
}

QImage Glyph(const std::function<void(QImage&)>& draw)
{
    QImage image = Canvas(16);
    draw(image);
    return image;
}

// name is the path below images/ without its ending; main adds ".png" or "@2x.png".
struct CNamedImage {
    QString name;
    QImage image;
};

// The toolbar and menu pictures at the scale in force. Their names must agree with the command
// table in res/ui/Images.cpp, where a command number leads to the file of that name.
std::vector<CNamedImage> Commands()
{
    std::vector<CNamedImage> out;
    auto add = [&](const char* name, const std::function<void(QImage&)>& draw) { out.push_back({name, Glyph(draw)}); };

    add("new", [](QImage& i) {
        DrawPage(i, 3, 1, 11, 14, false);
        CMask spark = Blank(i);
        spark.Pattern(0, 0, {"..#..", "..#..", "#####", "..#..", "..#.."});
        // The block fills the inner corners of the cross, which turns the thin plus into a small
        // star with room for fill inside its outline.
        spark.Pattern(1, 1, {"###", "###", "###"});
        StampBadge(i, spark, kOrange);
    });
    add("open", [](QImage& i) {
        DrawOpenFolder(i, 0, 4, 16, 11);
        // The downward arrow on rows 0 to 6 is flipped to an upward one on rows 9 to 15.
        StampBadge(i, Mirrored(ArrowDownMask(i, 8, 0, 7, 7, 3), false, true), kGreen);
    });
    add("close", [](QImage& i) {
        DrawDisc(i, 7, 7, 6.6);
        StampBadge(i, CrossMask(i, 9.5, 9.5, 14.5, 14.5, 2.6), kRed);
    });
    add("save", [](QImage& i) {
        CMask body = Blank(i);
        body.Rect(1, 1, 14, 14).CutRect(14, 1, 1, 1);
        Stamp(i, body, kBlue);
        CMask shutter = Blank(i);
        shutter.Rect(4, 1, 8, 5);
        Stamp(i, shutter, kGrey.light, kBlue.ink);
        CMask slot = Blank(i);
        slot.Rect(9, 2, 2, 3);
        Fill(i, slot, kBlue.ink);
        CMask label = Blank(i);
        label.Rect(3, 8, 10, 7);
        Stamp(i, label, kWhite, kBlue.ink);
        CMask writing = Blank(i);
        writing.Rect(5, 10, 6, 1).Rect(5, 12, 4, 1);
        Fill(i, writing, kLines);
    });
    add("build", [](QImage& i) {
        DrawDisc(i, 6.5, 6.5, 6.1);
        CMask handle = Blank(i);
        handle.Stroke(QPointF(7, 15), QPointF(12.5, 9.5), 2.3);
        CMask head = Blank(i);
        head.Stroke(QPointF(9.6, 6.6), QPointF(14.4, 11.4), 4.2);
        head.CutRect(15, 0, 1, 16);
        // Handle and head share one cleared ring. Two calls of StampBadge would let the ring of
        // the head cut a gap into the handle.
        CMask both = handle;
        both.Unite(head);
        CMask ring = both.Grown();
        ring.Subtract(both);
        Fill(i, ring, 0);
        Stamp(i, handle, kBrown);
        Stamp(i, head, kGrey);
    });
    add("add-contents", [](QImage& i) {
        // The back is drawn first, then the page and last the front, so that the page seems to
        // stick out of the open folder.
        DrawFolder(i, 0, 3, 14, 12, kFolderBack);
        DrawPage(i, 3, 0, 8, 10, true);
        CMask front = Blank(i);
        front.Polygon({QPointF(3, 8), QPointF(15.01, 8), QPointF(12, 15), QPointF(0, 15)});
        Stamp(i, front, kYellow);
        DrawPlusBadge(i, 8, 8);
    });
    add("add-directory", [](QImage& i) {
        DrawFolder(i, 0, 2, 14, 12);
        DrawPlusBadge(i, 8, 8);
    });
    add("add-files", [](QImage& i) {
        DrawPage(i, 4, 0, 10, 12, true);
        // The second page is moved to the lower left and covers most of the first, which shows as
        // a sheet behind it.
        DrawPage(i, 1, 3, 10, 12, true);
        DrawPlusBadge(i, 8, 8);
    });
    add("add-empty-directory", [](QImage& i) {
        // light equals fill here, so the highlight that DrawFolder adds does not show and the
        // folder stays evenly pale.
        DrawFolder(i, 0, 2, 14, 12, Tone{0xFFFFF6D6, kYellow.ink, 0xFFFFF6D6});
        DrawPlusBadge(i, 8, 8);
    });
    add("add-empty-file", [](QImage& i) {
        DrawPage(i, 2, 0, 11, 15, false);
        DrawPlusBadge(i, 8, 8);
    });
    add("delete", [](QImage& i) { Stamp(i, CrossMask(i, 2.5, 2.5, 13.5, 13.5, 3.6), kRed); });
    add("properties", [](QImage& i) {
        DrawPage(i, 1, 0, 11, 15, true);
        CMask pencil = Blank(i);
        pencil.Stroke(QPointF(7.5, 14.5), QPointF(14, 8), 3.4);
        CMask ring = pencil.Grown();
        ring.Subtract(pencil);
        Fill(i, ring, 0);
        Stamp(i, pencil, kYellow);
        CMask tip = Blank(i);
        tip.Pattern(6, 13, {"##.", "#..", "..."});
        Fill(i, tip, kBrown.ink);
        CMask rubber = Blank(i);
        // The rubber's stroke is cut to the pencil's shape, so its round end cannot spill beyond
        // the outline already drawn.
        rubber.Stroke(QPointF(13.2, 8.8), QPointF(15, 7), 3.4).Intersect(pencil);
        Stamp(i, rubber, kPink.fill, kYellow.ink);
    });
    add("up", [](QImage& i) {
        DrawFolder(i, 0, 4, 14, 11);
        // The arrow is built on rows 6 to 14 and lands on rows 1 to 9 after the vertical flip.
        StampBadge(i, Mirrored(ArrowDownMask(i, 7, 6, 9, 9, 3), false, true), kGreen);
    });
    add("statistics", [](QImage& i) {
        CMask a = Blank(i), b = Blank(i), c = Blank(i);
        // The bars differ in their top rows, 8, 2 and 5, and all end on row 14.
        a.Rect(1, 8, 4, 7);
        b.Rect(6, 2, 4, 13);
        c.Rect(11, 5, 4, 10);
        Stamp(i, a, kBlue);
        Stamp(i, b, kGreen);
        Stamp(i, c, kOrange);
    });
    add("options", [](QImage& i) {
        CMask gear = Blank(i);
        gear.Circle(8, 8, 5.2);
        gear.Add([](double px, double py) {
            const double d = CMask::Hypot(px - 8, py - 8);
            // Repeats every 45 degrees, which gives eight teeth. A tooth is 27 degrees wide, and
            // the added 22.5 centres the first one on 0: that direction gives 22.5, inside 9 to
            // 36, while 22.5 degrees gives 0 and falls in a gap.
            const double a = std::fmod(AngleOf(px - 8, py - 8) + 22.5, 45);
            return d <= 7.6 && a > 9 && a < 36;
        });
        gear.CutCircle(8, 8, 2.1);
        Stamp(i, gear, kGrey);
    });
    add("large-icons", [](QImage& i) {
        CMask squares = Blank(i);
        squares.Rect(1, 1, 6, 6);
        CMask s2 = Blank(i), s3 = Blank(i), s4 = Blank(i);
        s2.Rect(9, 1, 6, 6);
        s3.Rect(1, 9, 6, 6);
        s4.Rect(9, 9, 6, 6);
        for (const CMask* m : {&squares, &s2, &s3, &s4})
            Stamp(i, *m, kBlue);
    });
    add("small-icons", [](QImage& i) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                CMask s = Blank(i);
                // Squares of 4 at a step of 5 leave one clear pixel between them and end on pixel
                // 14.
                s.Rect(1 + col * 5, 1 + row * 5, 4, 4);
                Stamp(i, s, kBlue);
            }
    });
    add("list", [](QImage& i) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 2; ++col) {
                CMask s = Blank(i), line = Blank(i);
                s.Rect(1 + col * 8, 1 + row * 4, 3, 3);
                line.Rect(5 + col * 8, 2 + row * 4, 3, 1);
                Stamp(i, s, kBlue);
                Fill(i, line, kGrey.ink);
            }
    });
    add("details", [](QImage& i) {
        CMask header = Blank(i);
        header.Rect(0, 1, 16, 3);
        Stamp(i, header, kGrey.light, kGrey.ink);
        for (int row = 0; row < 3; ++row) {
            CMask s = Blank(i), line = Blank(i);
            s.Rect(1, 5 + row * 4, 3, 3);
            line.Rect(5, 6 + row * 4, 5, 1).Rect(12, 6 + row * 4, 3, 1);
            Stamp(i, s, kBlue);
            Fill(i, line, kGrey.ink);
        }
    });
    add("about", [](QImage& i) {
        // The strings are rows of the 16 x 16 picture from the top, so the three empty ones push
        // the sign down to row 3.
        DrawCircleSign(i, kBlue, {"", "", "", ".......##", ".......##", "", "......###", ".......##", ".......##",
                                   ".......##", ".......##", "......####"});
    });
    add("exit", [](QImage& i) {
        CMask frame = Blank(i);
        frame.Rect(1, 0, 10, 16);
        Stamp(i, frame, kGrey.light, kGrey.ink);
        CMask door = Blank(i);
        // The left side keeps nearly the frame's height and the right side starts and ends lower,
        // so the door looks swung open.
        door.Polygon({QPointF(2, 1), QPointF(8.01, 3), QPointF(8.01, 16.01), QPointF(2, 15.01)});
        Stamp(i, door, kBrown);
        CMask knob = Blank(i);
        knob.Rect(6, 8, 1, 2);
        Fill(i, knob, kYellow.fill);
        StampBadge(i, ArrowRightMask(i, 7, 4, 9, 7, 3), kGreen);
    });
    add("extract", [](QImage& i) {
        DrawDisc(i, 7, 7, 6.6);
        StampBadge(i, ArrowDownMask(i, 8, 6, 7, 10, 3), kGreen);
    });
    add("replace", [](QImage& i) {
        DrawPage(i, 1, 0, 11, 14, true);
        DrawSwapArrows(i, 6, 6, 10, 5, 0, 1, kGreen);
    });
    add("empty", [](QImage& i) {
        DrawPage(i, 1, 0, 11, 15, false);
        CMask eraser = Blank(i);
        eraser.Stroke(QPointF(8, 13), QPointF(13, 8), 5.2);
        CMask ring = eraser.Grown();
        ring.Subtract(eraser);
        Fill(i, ring, 0);
        Stamp(i, eraser, kRed);
        CMask sleeve = Blank(i);
        // Cut to the inside of the eraser, so the white part leaves the red shape's ink outline
        // whole.
        sleeve.Stroke(QPointF(7, 14), QPointF(9.8, 11.2), 5.2).Intersect(Inside(eraser));
        Fill(i, sleeve, kWhite);
    });
    add("restore", [](QImage& i) {
        CMask arrow = Blank(i);
        // The upper half of a ring around (9, 10). The two shapes below extend its right end
        // downwards and put a downward head under its left end, all in one mask so that no outline
        // runs between the parts.
        arrow.Add([](double px, double py) {
            const double d = CMask::Hypot(px - 9, py - 10);
            return py <= 10 && d <= 6.6 && d >= 3.1;
        });
        arrow.Rect(12, 10, 4, 3);
        arrow.Polygon({QPointF(0.2, 9.6), QPointF(9.3, 9.6), QPointF(4.75, 14.6)});
        Stamp(i, arrow, kOrange);
    });
    add("refresh", [](QImage& i) { DrawCircularArrow(i, 7.5, 8.5, 7.0, 3.4, 0, 80, kBlue); });
    add("move", [](QImage& i) {
        DrawFolder(i, 5, 3, 11, 11);
        StampBadge(i, ArrowRightMask(i, 0, 6, 10, 7, 3), kBlue);
    });
    add("update", [](QImage& i) {
        DrawPage(i, 1, 0, 11, 14, true);
        CMask clear = Blank(i);
        // Clears a disc somewhat larger than the arrow's radius of 4.5, so the page's lines show
        // neither around the arrow nor through its middle.
        clear.Circle(11.5, 11.5, 5.4);
        Fill(i, clear, 0);
        DrawCircularArrow(i, 11.5, 11.5, 4.5, 2.6, 0, 80, kBlue);
    });
    // Replaces the canvas that Glyph passed in with the explorer's own 16-pixel icon, which has
    // the same size.
    add("image-editor", [](QImage& i) { i = AppIcon(16, true); });
    add("converter", [](QImage& i) {
        DrawDisc(i, 7, 6, 5.8);
        CMask arrows = ArrowRightMask(i, 7, 9, 9, 7, 3);
        // The right arrow covers columns 7 to 15 and its mirror image 0 to 8. United before
        // stamping, they become a single double-headed arrow.
        arrows.Unite(Mirrored(ArrowRightMask(i, 7, 9, 9, 7, 3), true, false));
        StampBadge(i, arrows, kOrange);
    });
    add("assistant", [](QImage& i) {
        DrawDisc(i, 7, 7, 6.6);
        CMask star = Blank(i);
        const double cx = 11.5, cy = 11.8, outer = 4.6, inner = 1.9;
        QPolygonF points;
        for (int k = 0; k < 10; ++k) {
            // Ten corners 36 degrees apart, alternately at the outer and the inner radius. Rows
            // grow downwards, so -90 puts the first one at the top, at (11.5, 7.2).
            const double a = (-90 + k * 36) * std::numbers::pi / 180;
            const double rr = k % 2 ? inner : outer;
            points << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        star.Add([&](double px, double py) { return points.containsPoint(QPointF(px, py), Qt::OddEvenFill); });
        StampBadge(i, star, kYellow);
    });
    add("help", [](QImage& i) {
        DrawCircleSign(i, kBlue, {"", "", "", "......###", ".....##.##", "........##", ".......##", "......##",
                                   "......##", "", "......##", "......##"});
    });
    add("forum", [](QImage& i) {
        CMask back = Blank(i);
        back.Rect(5, 5, 11, 8).Polygon({QPointF(11, 12.5), QPointF(14, 12.5), QPointF(14.01, 15.5)});
        back.CutRect(5, 5, 1, 1).CutRect(15, 5, 1, 1);
        Stamp(i, back, kGreen);
        CMask front = Blank(i);
        front.Rect(0, 1, 11, 8).Polygon({QPointF(2, 8.5), QPointF(5, 8.5), QPointF(1.99, 11.5)});
        front.CutRect(0, 1, 1, 1).CutRect(10, 1, 1, 1);
        // The front bubble is stamped as a badge, so a clear line separates it from the one
        // behind.
        StampBadge(i, front, kBlue);
        CMask dots = Blank(i);
        dots.Rect(3, 4, 1, 2).Rect(5, 4, 1, 2).Rect(7, 4, 1, 2);
        Fill(i, dots, kWhite);
    });
    return out;
}

// ---- the animated pictures -----------------------------------------------------------------

// A disc turning on the window's face: its reflections go round, half a turn in eight frames,
// which is a whole turn of the picture since the reflections come in opposite pairs.
QByteArray SpinningDisc()
{
    QList<drawimages::CGifFrame> frames;
    for (int f = 0; f < 8; ++f) {
        QImage image = Canvas(43);
        // Eight steps of 22.5 make 180 degrees, so a ninth frame would equal the first and the
        // loop has no jump. Angles count counter-clockwise, and the falling angle turns the disc
        // clockwise.
        DrawDisc(image, 21.5, 21.5, 20.8, 35 - f * 22.5);
        frames.append({image, 10});
    }
    return drawimages::EncodeGif(frames);
}

// The name on a blue bar with a light band crossing it, then a rest.
QByteArray Banner()
{
    constexpr int kWidth = 166, kHeight = 17, kSteps = 16;
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QList<drawimages::CGifFrame> frames;
    // Frames 0 to 15 carry the band and frame 16 shows the bar without it.
    for (int f = 0; f <= kSteps; ++f) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bar(0, 0, kWidth, 0);
        bar.setColorAt(0, QColor(0x1D, 0x4F, 0x91));
        bar.setColorAt(0.6, QColor(0x3B, 0x82, 0xD6));
        bar.setColorAt(1, QColor(0x9C, 0xC8, 0xF4));
        p.fillRect(image.rect(), bar);
        p.fillRect(QRect(0, kHeight - 1, kWidth, 1), QColor(0x1D, 0x4F, 0x91));
        if (f < kSteps) {
            // Moves the band's middle from -30 to 196, which is 30 past either end of the
            // 166-pixel bar. The band reaches 14 to each side, so it starts and ends out of sight.
            const double at = -30 + f * (kWidth + 60.0) / (kSteps - 1);
            QLinearGradient shine(at - 14, 0, at + 14, 0);
            shine.setColorAt(0, QColor(255, 255, 255, 0));
            shine.setColorAt(0.5, QColor(255, 255, 255, 110));
            shine.setColorAt(1, QColor(255, 255, 255, 0));
            // The shear must not reach the text drawn below, so the painter's state is restored
            // after the band.
            p.save();
            // Slanted; the shear moves the band's middle 5 pixels left, which the 6 gives back.
            p.setTransform(QTransform().shear(-0.6, 0), true);
            p.fillRect(QRectF(at - 14 + 6, 0, 28, kHeight), shine);
            p.restore();
        }
        p.setFont(font);
        const QRect textBox(8, 0, kWidth - 16, kHeight);
        // The name is drawn twice: first dark and one pixel to the lower right as a shadow, then
        // white on top.
        p.setPen(QColor(0x10, 0x2E, 0x57));
        p.drawText(textBox.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, "ZintraX");
        p.setPen(Qt::white);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, "ZintraX");
        p.end();
        frames.append({image, f < kSteps ? 6 : 150});
    }
    return drawimages::EncodeGif(frames);
}

// ---- output --------------------------------------------------------------------------------

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage PreviewSheet(const std::vector<CNamedImage>& images)
{
    constexpr int kScale = 6, kCell = 16 * kScale + 8, kColumns = 8;
    // Rounds up, so a last row that is not full still gets its space.
    const int rows = int(images.size() + kColumns - 1) / kColumns;
    const int stripTop = rows * kCell;
    QImage sheet(kColumns * kCell, stripTop + 2 * 56, QImage::Format_ARGB32);
    sheet.fill(0xFFF0F0F0);
    QPainter p(&sheet);
    for (std::size_t n = 0; n < images.size(); ++n) {
        const QImage& image = images[n].image;
        const int x = int(n % kColumns) * kCell + 4, y = int(n / kColumns) * kCell + 4;
        // Enlarges by a whole factor so that pixels stay square: 16-pixel pictures by 6, 32 by 3,
        // 48 by 2. The lower limit of 1 keeps larger ones from vanishing.
        const int scale = std::max(1, 16 * kScale / std::max(image.width(), image.height()));
        p.drawImage(QRect(x, y, image.width() * scale, image.height() * scale), image);
        // At their own size too, on a light and on a dark ground.
        const int sx = int(n % 28) * 26 + 4, sy = stripTop + int(n / 28) * 56;
        p.fillRect(QRect(sx - 2, sy + 26, 24, 28), QColor(0x40, 0x40, 0x48));
        // Pictures wider than 16 are reduced here, because the strip has a step of 26 pixels from
        // one to the next.
        p.drawImage(QPoint(sx, sy + 4), image.width() > 16 ? image.scaled(16, 16) : image);
        p.drawImage(QPoint(sx, sy + 30), image.width() > 16 ? image.scaled(16, 16) : image);
    }
    return sheet;
}

// The program's icons in the desktop's hicolor theme, at the sizes desktops ask for: the builder's
// and the explorer's drawn for each size, the converter's and the assistant's command pictures
// enlarged pixel for pixel as their window icons are.
bool WriteHicolor(const QDir& hicolor)
{
    // Drawn at the scale in force, which main has set back to 1 by then; at another scale the
    // files would not have the size their directory names.
    std::vector<CNamedImage> commands = Commands();
    auto command = [&](const char* name) {
        for (const CNamedImage& c : commands)
            if (c.name == name)
                return c.image;
        // A null image for an unknown name; it stays null when scaled, and the test before saving
        // turns it into an error.
        return QImage();
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QString("%1x%1/apps").arg(size);
        hicolor.mkpath(dir);
        const std::pair<const char*, QImage> icons[] = {
            {"zintrax", AppIcon(size, false)},
            {"zintrax-explorer", AppIcon(size, true)},
            {"zintrax-converter", command("converter").scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)},
            {"zintrax-assistant", command("assistant").scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)}};
        for (const auto& [name, image] : icons)
            if (image.isNull() || !image.save(hicolor.filePath(dir + "/" + name + ".png"), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(hicolor.filePath(dir + "/" + name + ".png")));
                return false;
            }
    }
    return true;
}

// Every picture of the resource list, at the scale in force.
std::vector<CNamedImage> Pictures()
{
    std::vector<CNamedImage> images;
    // These sizes and the names built from them are what ProgramIcon in res/ui/Images.cpp loads.
    for (int size : {16, 32, 48}) {
        images.push_back({QString("builder-%1").arg(size), AppIcon(size, false)});
        images.push_back({QString("explorer-%1").arg(size), AppIcon(size, true)});
    }
    images.push_back({"sort-ascending", SortArrow(true)});
    images.push_back({"sort-descending", SortArrow(false)});
    images.push_back({"type-iso", TypeIcon(kGrey, 'I')});
    images.push_back({"type-fcd", TypeIcon(kRed, 'F')});
    images.push_back({"type-vcd", TypeIcon(kGreen, 'V')});
    images.push_back({"type-cdi", TypeIcon(kOrange, 'C')});
    images.push_back({"type-vdi", TypeIcon(kPurple, 'D')});
    images.push_back({"type-vaporcd", TypeIcon(kTeal, 'P')});
    // The assistant's drive types without an image type of their own: Fantom CD and the loop device.
    images.push_back({"drive-fantom", TypeIcon(kBlue, 'T')});
    images.push_back({"drive-loop", TypeIcon(kBrown, 'L')});
    images.push_back({"browse", Browse()});
    images.push_back({"browse-folder", BrowseFolder()});
    images.push_back({"mark-unchanged", MarkUnchanged()});
    images.push_back({"mark-emptied", MarkEmptied()});
    images.push_back({"mark-replaced", MarkReplaced()});
    // The file is called disc although a drive is drawn; DiscIcon loads it by that name.
    images.push_back({"disc", DriveIcon()});
    for (CNamedImage& command : Commands()) {
        // The converter's and the assistant's window icons (130, 131) are their commands' pictures,
        // enlarged pixel for pixel for the task bar and the desktop.
        const char* program = command.name == "converter" ? "converter" : command.name == "assistant" ? "assistant" : nullptr;
        // The target size takes gScale into account, so an "@2x" file really has twice the pixels:
        // the 48-pixel icon is then scaled from 32 to 96.
        if (program)
            for (int size : {16, 32, 48})
                images.push_back({QString("%1-%2").arg(program).arg(size),
                                  command.image.scaled(size * gScale, size * gScale, Qt::IgnoreAspectRatio,
                                                       Qt::FastTransformation)});
        images.push_back({"commands/" + command.name, command.image});
    }
    return images;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must happen before the application object is made, which is when Qt chooses its platform.
    // The program then also runs without a display, while a platform set by the caller is
    // respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zintrax_drawimages RES_UI_DIR [--preview FILE.png] [--hicolor DIR]\n");
        return 2;
    }
    const QDir root(args[1]);
    // Creates the missing directories in between as well; saving a picture would fail without
    // them.
    root.mkpath("images/commands");

    QStringList files;
    std::vector<CNamedImage> images;
    for (const int scale : {1, 2}) {
        // The drawing functions read gScale, so it has to be set before Pictures runs.
        gScale = scale;
        images = Pictures();
        const QString suffix = scale == 1 ? QString(".png") : QString("@%1x.png").arg(scale);
        for (const CNamedImage& named : images) {
            const QString file = "images/" + named.name + suffix;
            if (!named.image.save(root.filePath(file), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(root.filePath(file)));
                return 1;
            }
            files << file;
        }
    }
    // The animated pictures, the preview and the desktop's icons are drawn at their own size.
    gScale = 1;
    // Drawn again because images still holds the set at scale 2 from the loop.
    images = Pictures();
    if (!WriteFile(root.filePath("images/about-disc.gif"), SpinningDisc()) ||
        !WriteFile(root.filePath("images/about-banner.gif"), Banner()))
        return 1;
    files << "images/about-disc.gif" << "images/about-banner.gif";

    // Sorting makes the resource list independent of the order in which the pictures are drawn.
    files.sort();
    // The prefix and the files' relative paths together give ":/zintrax/images/...", the path that
    // res/ui/Images.cpp builds.
    QByteArray qrc = "<!-- Written by tools/DrawImages.cpp. -->\n<RCC>\n    <qresource prefix=\"/zintrax\">\n";
    for (const QString& file : files)
        qrc += "        <file>" + file.toUtf8() + "</file>\n";
    qrc += "    </qresource>\n</RCC>\n";
    if (!WriteFile(root.filePath("zintrax_pictures.qrc"), qrc))
        return 1;

    const int preview = int(args.indexOf("--preview"));
    // indexOf gives -1 for a missing option. An option without a value behind it is ignored.
    if (preview > 0 && preview + 1 < args.size()) {
        // Decodes the finished animation again, so the sheet shows a frame as it comes out of the
        // encoder.
        images.push_back({"disc-frame", QImage::fromData(SpinningDisc(), "GIF")});
        if (!PreviewSheet(images).save(args[preview + 1]))
            return 1;
    }
    const int hicolor = int(args.indexOf("--hicolor"));
    if (hicolor > 0 && hicolor + 1 < args.size() && !WriteHicolor(QDir(args[hicolor + 1])))
        return 1;
    return 0;
}
