/*
 * Exercises the tool bar, link, tip window and menu helpers as real widgets, through their
 * properties, simulated clicks and grabbed pixels. Square supplies plain icons, and EdgeColours
 * turns a grabbed picture into a set of colours, so that a border shows as more than one colour
 * whatever the style's palette. The link tests replace the process-wide opener with a recording
 * one, which cleanup removes after every test.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "components/MenuImages.h"
#include "components/StaticLink.h"
#include "components/TipWnd.h"
#include "components/ToolBarEx.h"

using components::CStaticLink;
using components::CToolBarEx;

namespace {

// The colours found along the edges of rect in picture.
QSet<QRgb> EdgeColours(const QImage& picture, QRect rect)
{
    // One entry means the whole outline has a single colour. Corners are visited twice, which a
    // set ignores. The rectangle must lie inside the picture, since pixel() needs valid
    // coordinates.
    QSet<QRgb> colours;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        colours.insert(picture.pixel(x, rect.top()));
        colours.insert(picture.pixel(x, rect.bottom()));
    }
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        colours.insert(picture.pixel(rect.left(), y));
        colours.insert(picture.pixel(rect.right(), y));
    }
    return colours;
}

QIcon Square(QColor colour)
{
    QPixmap picture(16, 16);
    picture.fill(colour);
    return QIcon(picture);
}

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The opener is static and the link test's lambda refers to that test's local variables, so it
    // must not outlive the test.
    void cleanup() { CStaticLink::SetOpener({}); }

    // Tool bar

    void toolBarStartsFlatAndSwitches()
    {
        CToolBarEx bar;
        QAction* plain = bar.addAction(Square(Qt::red), QStringLiteral("A"));
        QVERIFY(bar.IsFlat());
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(plain));
        QVERIFY(button);
        QVERIFY(button->autoRaise());
        // The switch has to reach buttons that already exist, not just those created afterwards.
        bar.SetFlat(false);
        QVERIFY(!bar.IsFlat());
        QVERIFY(!button->autoRaise());
        // an action added later follows the look the bar has
        QAction* later = bar.addAction(Square(Qt::blue), QStringLiteral("B"));
        QVERIFY(!qobject_cast<QToolButton*>(bar.widgetForAction(later))->autoRaise());
        bar.SetFlat(true);
        QVERIFY(button->autoRaise());
        QVERIFY(qobject_cast<QToolButton*>(bar.widgetForAction(later))->autoRaise());
    }

    void sameLookChangesNothing()
    {
        // The bar starts flat, so SetFlat(true) is no change. Clearing autoRaise by hand leaves a
        // mark that would vanish if the call updated the buttons anyway.
        CToolBarEx bar;
        QAction* action = bar.addAction(Square(Qt::red), QStringLiteral("A"));
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
        button->setAutoRaise(false);  // only SetFlat with a new look touches the buttons
        bar.SetFlat(true);
        QVERIFY(!button->autoRaise());
    }

    void flatButtonsHaveNoBorderUntilChecked()
    {
        CToolBarEx bar;
        QAction* plain = bar.addAction(Square(Qt::red), QStringLiteral("A"));
        QAction* checked = bar.addAction(Square(Qt::blue), QStringLiteral("B"));
        checked->setCheckable(true);
        checked->setChecked(true);
        bar.resize(bar.sizeHint());
        bar.move(QCursor::pos() + QPoint(200, 200));  // away from the mouse, which would raise a button
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Grabs the bar afresh on each call, so the same lambda serves before and after the look
        // changes.
        const auto edges = [&bar](QAction* action) {
            const QImage picture = bar.grab().toImage();
            return EdgeColours(picture, bar.widgetForAction(action)->geometry());
        };
        // flat: an unchecked button is just the bar; a checked one has its sunken border
        QCOMPARE(edges(plain).size(), 1);
        QVERIFY(edges(checked).size() > 1);
        // Kept for comparison: a checked button must have the same border colours in both looks.
        const QSet<QRgb> flatChecked = edges(checked);
        // raised: every button has a border
        bar.SetFlat(false);
        QVERIFY(edges(plain).size() > 1);
        QCOMPARE(edges(checked), flatChecked);
    }

    void smallFontFromTheGuiFont()
    {
        CToolBarEx bar;
        // Not larger rather than strictly smaller, so a bar that keeps the application's size also
        // passes.
        QVERIFY(bar.font().pointSizeF() <= QApplication::font().pointSizeF());
        QCOMPARE(bar.font().family(), QApplication::font().family());
    }

    // Link

    void linkLooksLikeALink()
    {
        CStaticLink link(QStringLiteral("https://zintrax.example/"), nullptr);
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(link.font().underline());
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!link.IsVisited());
    }

    void linkOpensItsTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("expected");
        // With an empty target the link falls back to its own text as the address.
        QTest::newRow("own text") << QString() << true << "https://zintrax.example/";
        QTest::newRow("set target") << "mailto:support@zintrax.example" << true << "mailto:support@zintrax.example";
        QTest::newRow("desktop refuses") << QString() << false << "https://zintrax.example/";
    }
    void linkOpensItsTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, opens);
        QFETCH(QString, expected);
        QStringList opened;
        // Records the address and answers as the desktop would; the return value tells the link
        // whether opening succeeded.
        CStaticLink::SetOpener([&](const QString& where) {
            opened << where;
            return opens;
        });
        CStaticLink link(QStringLiteral("https://zintrax.example/"), nullptr);
        link.SetTarget(target);
        // The link is given its full size before showing, so that the click at its centre lands on
        // it.
        link.resize(link.sizeHint());
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(opened, QStringList{expected});
        // Only a successful opening marks the link as visited; in the row where the desktop
        // refuses, it stays unvisited although the opener was called.
        QCOMPARE(link.IsVisited(), opens);
        // the colour stays the same once visited
        QCOMPARE(link.palette().color(QPalette::WindowText), CStaticLink::LinkColour());
        // a right click opens nothing
        QTest::mouseClick(&link, Qt::RightButton, {}, link.rect().center());
        QCOMPARE(opened.size(), 1);
    }

    // Tip window

    void tipWindowFitsItsTextWithMargins()
    {
        components::CTipWnd tip;
        QVERIFY(tip.windowFlags().testFlag(Qt::ToolTip));
        QVERIFY(tip.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(tip.palette().color(QPalette::Window), QApplication::palette().color(QPalette::ToolTipBase));
        tip.ShowTip(QStringLiteral("two\nlines"), QPoint(40, 50));
        QVERIFY(tip.isVisible());
        QCOMPARE(tip.pos(), QPoint(40, 50));
        const QFontMetrics metrics(tip.font());
        // The 20 pixels are both margins together. With a line height of 15, for example, the two
        // lines need a height of at least 2 * 15 + 20 = 50.
        QVERIFY(tip.width() >= metrics.horizontalAdvance(QStringLiteral("lines")) + 20);
        QVERIFY(tip.height() >= 2 * metrics.height() + 20);
        tip.HideTip();
        QVERIFY(!tip.isVisible());
        // An empty text must not bring up an empty window.
        tip.ShowTip(QString(), QPoint(0, 0));
        QVERIFY(!tip.isVisible());
    }

    // Menus

    void actionCommandFromDataOrName()
    {
        QAction byData;
        // The number may come from the action's data or, when there is none, from an object name
        // that reads as a number. A name such as "open" gives 0, as does a null action.
        byData.setData(32771);
        QCOMPARE(components::ActionCommand(&byData), 32771);
        QAction byName;
        byName.setObjectName(QStringLiteral("57664"));
        QCOMPARE(components::ActionCommand(&byName), 57664);
        QAction none;
        none.setObjectName(QStringLiteral("open"));
        QCOMPARE(components::ActionCommand(&none), 0);
        QCOMPARE(components::ActionCommand(nullptr), 0);
        QVERIFY(!components::SetCommandImage(&none, 0));
    }

    void menuStyleReachesSubMenusAndDraws()
    {
        QMenu menu;
        // The tab separates the label from the shortcut text, and with the check mark, disabled
        // item and submenu the menu covers several drawing paths in one grab.
        QAction* checked = menu.addAction(Square(Qt::blue), QStringLiteral("&Checked\tCtrl+K"));
        checked->setCheckable(true);
        checked->setChecked(true);
        QAction* disabled = menu.addAction(Square(Qt::black), QStringLiteral("&Disabled"));
        disabled->setEnabled(false);
        QMenu* sub = menu.addMenu(QStringLiteral("&More"));
        sub->addAction(QStringLiteral("Plain"));
        components::AttachCommandImages(&menu);
        components::UseMenuStyle(&menu);
        QVERIFY(dynamic_cast<components::CMenuStyle*>(menu.style()));
        // The submenu must share the very same style object, not merely one of the same class.
        QCOMPARE(sub->style(), menu.style());
        QCOMPARE(checked->icon().isNull(), false);  // no command image replaces an image it has
        menu.resize(menu.sizeHint());
        // Grabbing forces the style to paint. Only the existence of a picture is checked, not its
        // look.
        QVERIFY(!menu.grab().isNull());
    }

    void embossedImageIsLightUnderGrey()
    {
        QPixmap image(16, 16);
        // The surround must be transparent, because the shape to emboss is what remains opaque:
        // the square from 4 to 11 in both directions.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.fillRect(4, 4, 8, 8, Qt::black);
        }
        const QPalette colours = QApplication::palette();
        const QImage embossed = components::CMenuStyle::Embossed(image, colours).toImage();
        // One pixel larger each way, making room for a light copy shifted by (1, 1) under the grey
        // one.
        QCOMPARE(embossed.size(), QSize(17, 17));
        // Pixel (4, 4) belongs to the grey square alone, as the light copy covers 5 to 12. Pixel
        // (12, 12) is past the grey square's end at 11, so the light shows there.
        QCOMPARE(embossed.pixelColor(4, 4).rgb(), colours.color(QPalette::Mid).rgb());
        QCOMPARE(embossed.pixelColor(12, 12).rgb(), colours.color(QPalette::Light).rgb());
        QCOMPARE(embossed.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
