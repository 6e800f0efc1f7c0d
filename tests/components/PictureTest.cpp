/*
 * Feeds generated GIFs to the animated picture widget and checks the about box that holds two such
 * widgets. Picture tests pass bytes through ToBytes into LoadGif and recognise a frame by its
 * centre colour, so a wrong order or a stale pixmap shows at once. Playing is observed through the
 * FrameShown signal while QTRY_VERIFY and qWait keep events running. The about box tests reach
 * controls by number and check their texts, link targets and layout.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "components/AboutDlg.h"
#include "components/AnimatedPicture.h"
#include "components/StaticLink.h"
#include "tests/res/GifBytes.h"

using components::CAnimatedPicture;

namespace {

// The QByteArray constructor copies, so the result outlives the temporary vector that callers
// pass. The size is given explicitly because GIF data may hold zero bytes, which would end a plain
// C string early.
QByteArray ToBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A 2 by 2 frame is read at (1, 1). A null pixmap gives an invalid colour, which equals none of
// the colours expected here.
QColor Centre(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The box must hold its texts in the Chinese font the users have.
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    }

    void framesDecodeInOrderWithTheirDelays()
    {
        CAnimatedPicture picture;
        QVERIFY(picture.LoadGif(ToBytes(giftest::MakeGif(giftest::ThreeFrames()))));
        QCOMPARE(picture.FrameCount(), 3);
        QCOMPARE(picture.CurrentFrame(), 0);
        QCOMPARE(Centre(picture.Frame(0)), QColor(255, 0, 0));
        QCOMPARE(Centre(picture.Frame(1)), QColor(0, 255, 0));
        QCOMPARE(Centre(picture.Frame(2)), QColor(0, 0, 255));
        QCOMPARE(picture.FrameDelay(0), 100);
        QCOMPARE(picture.FrameDelay(1), CAnimatedPicture::kDefaultDelay);
        QCOMPARE(picture.FrameDelay(2), 250);
        // Loading alone already shows the first frame; Start has not been called.
        QCOMPARE(Centre(picture.pixmap()), QColor(255, 0, 0));
    }

    void playsInTurnUntilStopped()
    {
        CAnimatedPicture picture;
        // Every delay is cut to 1 so that four frame changes arrive well within the time
        // QTRY_VERIFY waits.
        giftest::CStreamSpec spec = giftest::ThreeFrames();
        for (auto& frame : spec.frames)
            frame.delay = 1;
        QVERIFY(picture.LoadGif(ToBytes(giftest::MakeGif(spec))));
        // The spy must be connected before Start, or the first changes could go uncounted and
        // shift the sequence checked below.
        QSignalSpy shown(&picture, &CAnimatedPicture::FrameShown);
        picture.Start();
        QVERIFY(picture.IsPlaying());
        QTRY_VERIFY(shown.size() >= 4);
        // Frame 0 is on show before playing starts, so the signals carry 1, 2, 0, 1. The third one
        // proves that playing wraps round.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(shown.at(i).at(0).toInt(), (i + 1) % 3);
        picture.Stop();
        QVERIFY(!picture.IsPlaying());
        // Counted after Stop; the wait then gives a timer left running the chance to add a signal.
        const qsizetype stoppedAt = shown.size();
        QTest::qWait(50);
        QCOMPARE(shown.size(), stoppedAt);
        QCOMPARE(Centre(picture.pixmap()), Centre(picture.Frame(picture.CurrentFrame())));
    }

    void destroyedWhilePlaying()
    {
        auto* picture = new CAnimatedPicture;
        QVERIFY(picture->LoadGif(ToBytes(giftest::MakeGif(giftest::ThreeFrames()))));
        picture->Start();
        // There is nothing to compare afterwards: the wait runs events, and one still aimed at the
        // deleted picture would crash the test.
        delete picture;
        QTest::qWait(20);
    }

    void singleFrameJustStays()
    {
        CAnimatedPicture picture;
        giftest::CStreamSpec spec;
        spec.frames = {{2, 2, 2, 5}};
        QVERIFY(picture.LoadGif(ToBytes(giftest::MakeGif(spec))));
        // With one frame there is nothing to advance to, so Start leaves the picture not playing,
        // yet its pixmap stays.
        picture.Start();
        QVERIFY(!picture.IsPlaying());
        QCOMPARE(Centre(picture.pixmap()), QColor(0, 255, 0));
    }

    void notAGifLeavesThePictureEmpty_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n", 8);
        QByteArray cut = ToBytes(giftest::MakeGif(giftest::ThreeFrames()));
        // The stream still begins as a valid GIF and only its end is lost, so checking the
        // signature alone would not reject it.
        cut.chop(5);
        QTest::newRow("truncated") << cut;
    }
    void notAGifLeavesThePictureEmpty()
    {
        QFETCH(QByteArray, data);
        CAnimatedPicture picture;
        // A good GIF is loaded and started first, so that the failing load has frames, a pixmap
        // and playing to clear. On a fresh picture the checks below would prove nothing.
        QVERIFY(picture.LoadGif(ToBytes(giftest::MakeGif(giftest::ThreeFrames()))));
        picture.Start();
        QVERIFY(!picture.LoadGif(data));
        QCOMPARE(picture.FrameCount(), 0);
        QVERIFY(!picture.IsPlaying());
        QVERIFY(picture.pixmap().isNull());
    }

    void aboutBoxHasItsControls()
    {
        components::CAboutDlg about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于 ZintraX"));
        QVERIFY(about.Control<CAnimatedPicture>(1043));
        QVERIFY(about.Control<CAnimatedPicture>(1048));
        auto* description = about.Control<QLabel>(1049);
        QVERIFY(description);
        // The line breaks on both sides require this text to stand on a line of its own.
        QVERIFY(description->text().contains(QStringLiteral("\n专门制作虚拟光盘文件\n")));
        // It names the system it runs on here.
        QVERIFY(description->text().startsWith(QStringLiteral("中文版  适用于 Linux\n")));
        QVERIFY(description->alignment().testFlag(Qt::AlignRight));
        auto* support = about.Control<components::CStaticLink>(1103);
        auto* webPage = about.Control<components::CStaticLink>(1104);
        QVERIFY(support && webPage);
        QVERIFY(support->Target().startsWith(QStringLiteral("mailto:")));
        QVERIFY(webPage->Target().startsWith(QStringLiteral("https://")));
        auto* ok = about.Control<QPushButton>(1);
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        // The box may grow beyond its dialog units to fit the font, but must not become narrower.
        QVERIFY(about.size().width() >= about.FromDialogUnits(215, 156).width());
    }

    void aboutBoxCutsNothingOff()
    {
        components::CAboutDlg about;
        const QRect inside = about.rect();
        // Geometry is relative to the parent, and rect() starts at (0, 0), so the two compare
        // directly. Each failure prints the control's number, since the line alone would not tell
        // which one it was.
        for (int id : {1043, 1048, 1049, 1103, 1104, 1}) {
            QWidget* control = about.Control(id);
            QVERIFY2(inside.contains(control->geometry()), qPrintable(QString::number(id)));
            // The size hint follows the font in use, so a control smaller than it would clip its
            // text.
            QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(QString::number(id)));
            QVERIFY2(control->height() >= control->sizeHint().height(), qPrintable(QString::number(id)));
        }
        // the texts stand one below the other
        QVERIFY(about.Control(1103)->geometry().top() > about.Control(1049)->geometry().bottom());
        QVERIFY(about.Control(1104)->geometry().top() > about.Control(1103)->geometry().bottom());
        QVERIFY(about.Control(1)->geometry().top() > about.Control(1104)->geometry().bottom());
    }

    void aboutBoxClosesWithOk()
    {
        components::CAboutDlg about;
        about.show();
        // The click is delivered before mouseClick returns, so the result can be read at once
        // without exec().
        QTest::mouseClick(about.Control<QPushButton>(1), Qt::LeftButton);
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
