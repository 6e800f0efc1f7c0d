/*
 * Exercises the dialog base class with real Qt dialogs: caption, tips, the notices on opening and
 * closing, and placement over an owner. DialogEnvironment() is state the tests share, so init()
 * sets it before each run and cleanup() puts it back. The counters opened and closed grow only
 * through the two hooks that init() installs.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "components/DialogBase.h"
#include "components/QtText.h"

using components::CDialogBase;
using components::DialogEnvironment;

namespace {

constexpr std::uint32_t kTip = 61310;

}  // namespace

class DialogBaseTest : public QObject {
    Q_OBJECT
    int opened = 0;
    int closed = 0;

private Q_SLOTS:
    void init()
    {
        DialogEnvironment().noTips = false;
        DialogEnvironment().animate = false;
        DialogEnvironment().opened = [this] { ++opened; };
        DialogEnvironment().closed = [this] { ++closed; };
        // One test object serves every test function and data row, so counts left by the run
        // before are cleared here.
        opened = closed = 0;
    }
    void cleanup()
    {
        // The hooks capture this; emptying them keeps a later dialog from calling into the test
        // object.
        DialogEnvironment().opened = {};
        DialogEnvironment().closed = {};
        DialogEnvironment().animate = true;
        DialogEnvironment().noTips = false;
    }

    void titleFromTheCaptionTable()
    {
        CDialogBase dialog(100, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("关于 ZintraX"));
        QCOMPARE(dialog.ResourceId(), 100);
    }

    void tips_data()
    {
        QTest::addColumn<bool>("noTips");
        QTest::newRow("tips on") << false;
        QTest::newRow("NoTips") << true;
    }
    void tips()
    {
        QFETCH(bool, noTips);
        DialogEnvironment().noTips = noTips;
        CDialogBase dialog(100, nullptr);
        auto* edit = CDialogBase::Numbered(new QLineEdit(&dialog), 1001);
        QCOMPARE(dialog.Control<QLineEdit>(1001), edit);
        // With noTips set the tip is withheld but its text is kept: SetTipsActive(true) below
        // shows it without a second SetTip.
        dialog.SetTip(edit, kTip);
        QCOMPARE(dialog.TipsActive(), !noTips);
        QCOMPARE(edit->toolTip(), noTips ? QString() : components::Text(kTip));
        dialog.SetTipsActive(true);
        QCOMPARE(edit->toolTip(), components::Text(kTip));
        dialog.SetTipsActive(false);
        QCOMPARE(edit->toolTip(), QString());
        // a control that went away before the dialog does is passed by
        delete edit;
        dialog.SetTipsActive(true);
    }

    void toldOnceWhenOpenedAndOnceWhenClosed()
    {
        {
            CDialogBase dialog(100, nullptr);
            QCOMPARE(opened, 0);
            dialog.show();
            QCOMPARE(opened, 1);
            dialog.hide();
            dialog.show();
            QCOMPARE(opened, 1);
            dialog.accept();
            QCOMPARE(closed, 1);
        }
        // Destroying a dialog that accept() has already closed adds no second notice.
        QCOMPARE(closed, 1);
        {
            CDialogBase dialog(100, nullptr);
            dialog.show();
        }
        // This dialog was destroyed while still open, which counts as a closing too.
        QCOMPARE(opened, 2);
        QCOMPARE(closed, 2);
        {
            CDialogBase never(100, nullptr);
        }
        QCOMPARE(closed, 2);
    }

    void centredOnAVisibleOwner_data()
    {
        QTest::addColumn<bool>("animate");
        QTest::addColumn<bool>("fixedSize");
        QTest::newRow("still") << false << false;
        QTest::newRow("animated") << true << false;
        QTest::newRow("animated, fixed size") << true << true;
    }
    void centredOnAVisibleOwner()
    {
        QFETCH(bool, animate);
        QFETCH(bool, fixedSize);
        DialogEnvironment().animate = animate;
        QWidget owner;
        owner.setGeometry(100, 120, 640, 480);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        CDialogBase dialog(100, &owner);
        if (fixedSize)
            dialog.setFixedSize(300, 200);
        else
            dialog.resize(300, 200);
        dialog.show();
        // Runs the event loop until the size is reached, as an animated dialog may not have it
        // when show() returns.
        QTRY_COMPARE(dialog.size(), QSize(300, 200));
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        // Leaves room for rounding: an offset of (1, -1) has length 2 and passes, (2, -1) has 3
        // and fails.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        if (fixedSize)
            QCOMPARE(dialog.minimumSize(), QSize(300, 200));
    }
};

QTEST_MAIN(DialogBaseTest)
#include "DialogBaseTest.moc"
