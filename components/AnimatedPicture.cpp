/*
 * Splits GIF data into pixmaps with delays and plays them by restarting a one-shot timer for each
 * frame, so that every frame can have its own time. LoadGif fills the frames and shows the first
 * one still; Start then sets the timer, and each timeout goes through Advance and ShowFrame until
 * Stop.
 */
#include "components/AnimatedPicture.h"

#include <QImage>

#include <span>

#include "res/gif/GifFrames.h"

namespace components {

CAnimatedPicture::CAnimatedPicture(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &CAnimatedPicture::Advance);
}

CAnimatedPicture::~CAnimatedPicture() = default;

bool CAnimatedPicture::LoadGif(const QByteArray& picture)
{
    // A reload during play leaves the new picture still on its first frame until Start is called
    // again.
    Stop();
    frames.clear();
    current = -1;
    clear();
    gif::CGifSplit split;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(picture.constData()),
                                              static_cast<std::size_t>(picture.size()));
    if (!gif::SplitGif(bytes, split))
        return false;
    for (const gif::CGifFrame& cut : split.frames) {
        const QImage image = QImage::fromData(cut.bytes.data(), static_cast<int>(cut.bytes.size()), "GIF");
        // A frame the decoder refuses is left out; the others still play.
        if (image.isNull())
            continue;
        // GIF counts delays in hundredths of a second: 7 becomes 70 ms, and 0 becomes the default
        // 100 ms.
        frames.push_back({QPixmap::fromImage(image), cut.delay == 0 ? kDefaultDelay : cut.delay * 10});
    }
    if (frames.empty())
        return false;
    ShowFrame(0);
    return true;
}

void CAnimatedPicture::Start()
{
    // A second Start must not restart the delay already running.
    if (frames.size() < 2 || timer.isActive())
        return;
    timer.start(FrameDelay(current));
}

void CAnimatedPicture::Stop()
{
    timer.stop();
}

int CAnimatedPicture::FrameDelay(int frame) const
{
    return frame >= 0 && frame < FrameCount() ? frames[static_cast<std::size_t>(frame)].delay : kDefaultDelay;
}

QPixmap CAnimatedPicture::Frame(int frame) const
{
    return frame >= 0 && frame < FrameCount() ? frames[static_cast<std::size_t>(frame)].picture : QPixmap();
}

void CAnimatedPicture::ShowFrame(int frame)
{
    current = frame;
    setPixmap(frames[static_cast<std::size_t>(frame)].picture);
    Q_EMIT FrameShown(frame);
}

void CAnimatedPicture::Advance()
{
    if (frames.size() < 2)
        return;
    // The remainder wraps round: with 3 frames, frame 2 is followed by (2 + 1) % 3 = 0.
    ShowFrame((current + 1) % FrameCount());
    timer.start(FrameDelay(current));
}

}  // namespace components
