#pragma once
// A small GIF89a writer for the animated pictures: one global colour table shared by every frame,
// a looping animation, full-size frames, LZW data with clear codes.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace drawimages {

struct CGifFrame {
    QImage image;             // every frame has the size of the first one
    int delay = 10;           // hundredths of a second
};

// Pixels whose alpha is below half become the transparent colour; all others are taken as opaque.
// The colours of all frames are reduced to at most 255 (one index stays for transparency).
QByteArray EncodeGif(const QList<CGifFrame>& frames);

// The LZW code stream of 8-bit indices, minimum code size 8, as it goes into the image's data
// sub-blocks (without the sub-block framing).
QByteArray CompressLzw(const QByteArray& indices);

}  // namespace drawimages
