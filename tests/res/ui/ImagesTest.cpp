/*
 * Checks the pictures that res::ui hands out by number, by command and as animations. Qt Test
 * pairs a slot ending in _data with the slot of the same name and runs the latter once per row, so
 * the numbers sit in tables and the checks in the bodies. The small icon tests go through
 * VerifySmallIcon, which relies on HasVisiblePixels to tell a drawn picture from an empty one. The
 * test for doubled pictures walks the resource tree itself, and the animation test decodes the
 * bytes frame by frame.
 */
#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QtTest>

#include "res/ui/Images.h"

namespace {

// One pixel with nonzero alpha is enough, and the scan stops there. A null image has height 0, so
// it gives false.
bool HasVisiblePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// A 16 x 16 picture that really loaded: a missing resource file still gives a non-null icon, but
// its pixmap is null.
void VerifySmallIcon(const QIcon& icon, bool blank = false)
{
    // QVERIFY and QCOMPARE return from this helper alone, not from the slot that called it. The
    // callers are unaffected because this call is their last statement.
    QVERIFY(!icon.isNull());
    const QPixmap pixmap = icon.pixmap(16, 16);
    QVERIFY(!pixmap.isNull());
    // An icon may hand back a smaller pixmap than asked for when it holds nothing that large, so
    // the size is checked as well.
    QCOMPARE(pixmap.size(), QSize(16, 16));
    // The comparison works both ways: with blank set, a picture that shows anything fails too.
    QCOMPARE(HasVisiblePixels(pixmap.toImage()), !blank);
}

}  // namespace

class ImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iconsByNumber_data();
    void iconsByNumber();
    void programIconsHaveThreeSizes_data();
    void programIconsHaveThreeSizes();
    void commandImages_data();
    void commandImages();
    void discIcon();
    void everyPictureHasItsTwiceSizeTwin();
    void unknownNumbersGiveNothing();
    void gifsPlay_data();
    void gifsPlay();
};

void ImagesTest::iconsByNumber_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("blank");
    for (int id : {128, 129, 130, 131, 148, 149, 155, 156, 157, 158, 159, 160, 165, 206, 207, 222})
        QTest::addRow("%d", id) << id << false;
    // The unchanged mark holds the state list's first place and shows nothing.
    QTest::addRow("205") << 205 << true;
}

void ImagesTest::iconsByNumber()
{
    QFETCH(int, id);
    QFETCH(bool, blank);
    VerifySmallIcon(res::ui::Icon(id), blank);
}

void ImagesTest::programIconsHaveThreeSizes_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("builder") << 128;
    QTest::addRow("explorer") << 129;
    QTest::addRow("converter") << 130;
    QTest::addRow("assistant") << 131;
}

void ImagesTest::programIconsHaveThreeSizes()
{
    QFETCH(int, id);
    const QIcon icon = res::ui::Icon(id);
    // The lists are compared in order, so the sizes have to come smallest first.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    // Size 16 is left out because iconsByNumber already covers it for 128 to 131.
    for (int size : {32, 48}) {
        const QPixmap pixmap = icon.pixmap(size, size);
        QCOMPARE(pixmap.size(), QSize(size, size));
        QVERIFY(HasVisiblePixels(pixmap.toImage()));
    }
}

void ImagesTest::commandImages_data()
{
    QTest::addColumn<int>("command");
    // Toolbar 128, toolbar 129's own buttons, then the images only the menus use (toolbar 170).
    for (int command : {57600, 57601, 57603, 32780, 32776, 32775, 32774, 32835, 32836, 32778, 32794, 32840, 32806,
                        32788, 32771, 32772, 59410, 32782, 57664, 57665, 57602, 32880, 57641, 32839, 57643, 32837,
                        32843, 32842, 32864, 32777, 32859, 57670, 32865})
        QTest::addRow("%d", command) << command;
}

void ImagesTest::commandImages()
{
    QFETCH(int, command);
    // The blank argument keeps its default, so each command in the table has to show something.
    VerifySmallIcon(res::ui::CommandIcon(command));
}

void ImagesTest::discIcon()
{
    VerifySmallIcon(res::ui::DiscIcon());
}

// Screens scaled by 1.5 or 2 take "name@2x.png" in place of "name.png": it must be there for every
// picture, at twice the size, and blank exactly where the small one is.
void ImagesTest::everyPictureHasItsTwiceSizeTwin()
{
    (void)res::ui::DiscIcon();  // registers the resources
    // Counted so that a wrong resource path cannot pass: the loop would then run zero times
    // without a failure.
    int pictures = 0;
    QDirIterator files(QStringLiteral(":/zintrax/images"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The "*.png" filter matches the twins too, and they must not be asked for twins of their
        // own.
        if (path.endsWith(QLatin1String("@2x.png")))
            continue;
        ++pictures;
        // Needs no null check: a picture that failed to load has size 0 x 0, which doubled cannot
        // match a loaded twin.
        const QImage small(path);
        const QImage twin(path.chopped(4) + QStringLiteral("@2x.png"));
        QVERIFY2(!twin.isNull(), qPrintable(path));
        QCOMPARE(twin.size(), small.size() * 2);
        QCOMPARE(HasVisiblePixels(twin), HasVisiblePixels(small));
    }
    QVERIFY(pictures > 40);
}

void ImagesTest::unknownNumbersGiveNothing()
{
    QVERIFY(res::ui::Icon(0).isNull());
    // The number just past the program icons 128 to 131.
    QVERIFY(res::ui::Icon(132).isNull());
    QVERIFY(res::ui::CommandIcon(57604).isNull());  // save as has no button
    // 128 is a valid number for Icon, so this line and the last one show that the lookups keep
    // their numbers apart.
    QVERIFY(res::ui::CommandIcon(128).isNull());
    QVERIFY(res::ui::Gif(215).isEmpty());
    QVERIFY(res::ui::Gif(128).isEmpty());
}

void ImagesTest::gifsPlay_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::addRow("disc") << 216 << QSize(43, 43);
    QTest::addRow("banner") << 217 << QSize(166, 17);
}

void ImagesTest::gifsPlay()
{
    QFETCH(int, id);
    QFETCH(QSize, size);
    // A named array, because the buffer reads from it in place and it has to outlive the reader.
    QByteArray bytes = res::ui::Gif(id);
    QVERIFY(bytes.startsWith("GIF89a"));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.size(), size);
    QCOMPARE(reader.loopCount(), -1);  // for ever
    int frames = 0;
    QImage first;
    bool changes = false;
    while (reader.canRead()) {
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(frame.size(), size);
        // A delay of 0 would give the frame no time on screen.
        QVERIFY(reader.nextImageDelay() > 0);
        // Frames are compared with the first one in a common pixel format, so that a difference in
        // format is not taken for a change in the picture.
        if (frames++ == 0)
            first = frame.convertToFormat(QImage::Format_ARGB32);
        else if (frame.convertToFormat(QImage::Format_ARGB32) != first)
            changes = true;
    }
    QVERIFY(frames > 1);
    // Several frames are not enough: a file repeating one picture would have frames > 1 but never
    // set this.
    QVERIFY(changes);
}

// Supplies main with the Qt application object that pixmaps need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ImagesTest)
#include "ImagesTest.moc"
