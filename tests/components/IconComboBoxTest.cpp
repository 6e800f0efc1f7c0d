/*
 * Drives the icon combo box through its model, keyboard, mouse and delegate, mainly to pin down
 * how disabled items behave: they stay visible and have tips, but cannot remain the choice. Most
 * tests start from the four items that Fill() inserts and then compare the current index with the
 * signals recorded by a QSignalSpy. Some reactions come only once the event loop runs, so checks
 * are often preceded by processEvents() or made with a QTRY macro.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "components/IconComboBox.h"
#include "components/TipWnd.h"

using components::CIconComboBox;

namespace {

// Items "Alpha", "Beta", "Bravo", "Charlie" with tips "tip Alpha" and so on; the indexes in
// disabled are greyed.
void Fill(CIconComboBox& combo, const QList<int>& disabled = {})
{
    // Index -1 appends, so the rows are 0 to 3 in this order. The first insertion into an empty
    // combo box also makes row 0 the current one, which several tests rely on as their start.
    for (const char* text : {"Alpha", "Beta", "Bravo", "Charlie"}) {
        const QString name = QString::fromLatin1(text);
        combo.InsertItem(-1, QIcon(), name, QStringLiteral("tip ") + name);
    }
    for (int index : disabled)
        combo.EnableItem(index, false);
}

// Sends a move with no button held straight to the widget. sendEvent() returns after the event is
// handled, so the tip can be checked on the next line without waiting.
void MoveMouse(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

int LastIndex(const QSignalSpy& spy)
{
    // -2 means that no signal came; -1 would be ambiguous, being the index a combo box reports
    // when nothing is chosen.
    return spy.isEmpty() ? -2 : spy.last().at(0).toInt();
}

}  // namespace

class IconComboBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertsAtPositionWithTip()
    {
        CIconComboBox combo;
        Fill(combo);
        QCOMPARE(combo.InsertItem(1, QIcon(), QStringLiteral("First B"), QStringLiteral("tip")), 1);
        // The list holds five items by now, so 99 lies past the end and the item is appended at
        // index 5.
        QCOMPARE(combo.InsertItem(99, QIcon(), QStringLiteral("Last"), QString()), 5);
        QCOMPARE(combo.itemText(1), QStringLiteral("First B"));
        // The insertion at 1 moved Beta from 1 to 2, and its tip must move along with it.
        QCOMPARE(combo.ItemTip(2), QStringLiteral("tip Beta"));
        QVERIFY(combo.IsItemEnabled(0));
        QVERIFY(!combo.IsItemEnabled(-1));
        // Six items give the valid indexes 0 to 5, so 6 is the first one outside; such an index
        // counts as not enabled.
        QVERIFY(!combo.IsItemEnabled(6));
        QVERIFY(combo.view()->sizeHintForRow(0) >= 18);
    }

    void disabledItemCannotStayChosen()
    {
        CIconComboBox combo;
        Fill(combo, {1});
        combo.setCurrentIndex(2);
        // The spies are made after index 2 is set, so they record only what follows: the change to
        // 1 and the change back to 2.
        QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
        QSignalSpy activated(&combo, &QComboBox::activated);
        combo.setCurrentIndex(1);
        QCOMPARE(combo.currentIndex(), 1);  // put back once the change has been heard
        QTRY_COMPARE(combo.currentIndex(), 2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(LastIndex(changed), 2);
        // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so this
        // signal comes from the put-back, which announces the index finally in force.
        QCOMPARE(LastIndex(activated), 2);
        // It was only a disabled item: enabled again, it can be chosen.
        combo.EnableItem(1, true);
        combo.setCurrentIndex(1);
        // Gives a delayed put-back its chance to run; without this the next check would pass even
        // if the item were still refused.
        QCoreApplication::processEvents();
        QCOMPARE(combo.currentIndex(), 1);
    }

    void disabledChoiceWithoutPreviousClearsTheChoice()
    {
        CIconComboBox combo;
        Fill(combo, {3});
        // Clears the row 0 that Fill() left current, so that there is no earlier choice to return
        // to.
        combo.setCurrentIndex(-1);
        combo.setCurrentIndex(3);
        QTRY_COMPARE(combo.currentIndex(), -1);
    }

    void clickOnDisabledItemInTheListChoosesNothing()
    {
        CIconComboBox combo;
        Fill(combo, {1});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(combo.model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        // Lets any delayed change happen first, so that index 0 is known to be the settled choice.
        QCoreApplication::processEvents();
        QCOMPARE(combo.currentIndex(), 0);
        // while an enabled item is chosen as usual
        combo.showPopup();
        QTRY_VERIFY(list->isVisible());
        QSignalSpy activated(&combo, &QComboBox::activated);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(combo.model()->index(2, 0)).center());
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(LastIndex(activated), 2);
    }

    void arrowKeysPassDisabledItemsBy()
    {
        CIconComboBox combo;
        Fill(combo, {1, 2});
        QTest::keyClick(&combo, Qt::Key_Down);
        // Down from 0 passes the disabled 1 and 2 and lands on 3; Up takes the same way back.
        QCOMPARE(combo.currentIndex(), 3);
        QTest::keyClick(&combo, Qt::Key_Up);
        QCOMPARE(combo.currentIndex(), 0);
    }

    void typedCharacter_data()
    {
        QTest::addColumn<QList<int>>("disabled");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        QTest::newRow("enabled match") << QList<int>{} << 0 << "c" << 3;
        // Beta at 1 is current and matches too, yet the search begins after it and finds Bravo at
        // 2.
        QTest::newRow("next match after the current") << QList<int>{} << 1 << "b" << 2;
        QTest::newRow("wraps around") << QList<int>{} << 3 << "a" << 0;
        // Beta is disabled and Bravo at 2 is enabled, but the first match decides: the search does
        // not go on to Bravo.
        QTest::newRow("disabled match selects nothing") << QList<int>{1} << 0 << "b" << 0;
        QTest::newRow("upper case matches") << QList<int>{} << 0 << "C" << 3;
        QTest::newRow("no match") << QList<int>{} << 2 << "z" << 2;
    }
    void typedCharacter()
    {
        QFETCH(QList<int>, disabled);
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        CIconComboBox combo;
        Fill(combo, disabled);
        combo.setCurrentIndex(start);
        QSignalSpy activated(&combo, &QComboBox::activated);
        QTest::keyClicks(&combo, typed);
        QCoreApplication::processEvents();
        QCOMPARE(combo.currentIndex(), chosen);
        // Where the choice stays at the start index, activated must not be emitted at all;
        // otherwise it comes exactly once.
        QCOMPARE(activated.size(), chosen == start ? 0 : 1);
    }

    void typedCharacterInTheOpenList()
    {
        CIconComboBox combo;
        Fill(combo, {1});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_B);
        // As with the closed box, B meets the disabled Beta first and the highlight stays on row 0
        // instead of going on to Bravo.
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_C);
        QCOMPARE(list->currentIndex().row(), 3);
        combo.hidePopup();
    }

    void tipFollowsTheMouseWhileTheListIsOpen()
    {
        CIconComboBox combo;
        Fill(combo, {1});
        combo.InsertItem(-1, QIcon(), QStringLiteral("No tip"), QString());
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        QTRY_VERIFY(list->isVisible());
        components::CTipWnd* tip = combo.TipWindow();
        QVERIFY(!tip->isVisible());

        // A disabled item has its tip too: the tip tells why it cannot be chosen.
        for (int row : {2, 1}) {
            const QRect item = list->visualRect(combo.model()->index(row, 0));
            MoveMouse(list->viewport(), item.center());
            QVERIFY(tip->isVisible());
            QCOMPARE(combo.TipItem(), row);
            QCOMPARE(tip->TipText(), combo.ItemTip(row));
            // The tip's left edge is counted from the item's left edge, and its top is the first
            // pixel row below the item: QRect::bottom() is top + height - 1, so a top of 20 and a
            // height of 18 give 37, and the tip starts at 38.
            const QPoint expected = list->viewport()->mapToGlobal(
                QPoint(item.left() + CIconComboBox::kIconLeft + 16 + CIconComboBox::kTipGap, item.bottom() + 1));
            QCOMPARE(tip->pos(), expected);
        }
        // Row 4 has an empty tip, so moving onto it must hide the tip still showing for the row
        // before.
        MoveMouse(list->viewport(), list->visualRect(combo.model()->index(4, 0)).center());
        QVERIFY(!tip->isVisible());
        MoveMouse(list->viewport(), list->visualRect(combo.model()->index(0, 0)).center());
        QVERIFY(tip->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list->viewport(), &leave);
        QVERIFY(!tip->isVisible());
        QCOMPARE(combo.TipItem(), -1);

        // Brings the tip back after the leave event, so that hidePopup() has a visible tip to take
        // down.
        MoveMouse(list->viewport(), list->visualRect(combo.model()->index(0, 0)).center());
        QVERIFY(tip->isVisible());
        combo.hidePopup();
        QVERIFY(!tip->isVisible());
    }

    void itemColours_data()
    {
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        const QPalette colours = QApplication::palette();
        QTest::newRow("enabled item") << true << 0 << false << colours.color(QPalette::Active, QPalette::Base)
                                      << colours.color(QPalette::Active, QPalette::Text);
        QTest::newRow("highlighted item") << true << 0 << true << colours.color(QPalette::Active, QPalette::Highlight)
                                          << colours.color(QPalette::Active, QPalette::HighlightedText);
        QTest::newRow("disabled item") << true << 1 << false << colours.color(QPalette::Active, QPalette::Base)
                                       << QColor(192, 192, 192);
        // When the whole box is disabled, the item takes the palette's disabled text colour, not
        // the fixed grey used for a disabled item in an enabled box.
        QTest::newRow("disabled item of a disabled box")
            << false << 1 << false << colours.color(QPalette::Button)
            << colours.color(QPalette::Disabled, QPalette::Text);
    }
    void itemColours()
    {
        QFETCH(bool, boxEnabled);
        QFETCH(int, row);
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        CIconComboBox combo;
        combo.InsertItem(-1, QIcon(), QStringLiteral("MMMMMMMM"), QString());
        combo.InsertItem(-1, QIcon(), QStringLiteral("MMMMMMMM"), QString());
        combo.EnableItem(1, false);
        combo.setEnabled(boxEnabled);
        QImage picture(200, 24, QImage::Format_ARGB32);
        // Magenta marks pixels the delegate never touched, so a background left unpainted shows up
        // in the check at (1, 1).
        picture.fill(Qt::magenta);
        QStyleOptionViewItem option;
        option.initFrom(combo.view());
        option.rect = picture.rect();
        // State_Enabled is set in every row, also for the disabled item and box, so the delegate
        // has to learn of those from something other than this flag.
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        option.font = combo.font();
        option.fontMetrics = combo.fontMetrics();
        {
            // The inner scope ends the painter before the picture's pixels are read.
            QPainter painter(&picture);
            combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
        }
        QCOMPARE(picture.pixelColor(1, 1), background);
        bool hasText = false;
        // Looks for one pixel of exactly the text colour, since antialiased edges are blends; the
        // wide strokes of the M's make a full-coloured pixel likely.
        for (int y = 0; y < picture.height() && !hasText; ++y)
            for (int x = 0; x < picture.width() && !hasText; ++x)
                hasText = picture.pixelColor(x, y) == text;
        QVERIFY(hasText);
    }
};

QTEST_MAIN(IconComboBoxTest)
#include "IconComboBoxTest.moc"
