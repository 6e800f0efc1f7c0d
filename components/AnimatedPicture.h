#pragma once
// A picture that plays a GIF: the stream is cut into its frames (res/gif), Qt decodes each
// one, and a timer on the window's own thread shows them in turn, each for its delay, until the
// picture is stopped or destroyed. Showing from the window's thread keeps every widget call on the
// thread that owns the widget, as Qt requires.

#include <QByteArray>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <vector>

namespace components {

class CAnimatedPicture : public QLabel {
    Q_OBJECT
public:
    explicit CAnimatedPicture(QWidget* parent = nullptr);
    ~CAnimatedPicture() override;

    // Replaces the frames with those of a GIF and shows the first; stops playing. False, with the
    // picture left empty, when data is not a GIF or none of its frames decodes.
    bool LoadGif(const QByteArray& picture);

    // Shows the frames in turn from the one on view, over and over; a single frame just stays.
    void Start();
    void Stop();
    bool IsPlaying() const { return timer.isActive(); }

    int FrameCount() const { return static_cast<int>(frames.size()); }
    int CurrentFrame() const { return current; }
    // How long frame stays on view, in milliseconds; a frame without a delay stays kDefaultDelay.
    int FrameDelay(int frame) const;
    QPixmap Frame(int frame) const;

    static constexpr int kDefaultDelay = 100;

Q_SIGNALS:
    void FrameShown(int frame);

private:
    void ShowFrame(int frame);
    void Advance();

    struct CFrame {
        QPixmap picture;
        int delay = kDefaultDelay;
    };
    std::vector<CFrame> frames;
    int current = -1;
    QTimer timer;
};

}  // namespace components
