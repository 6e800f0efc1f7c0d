// The options dialogs driven by their control numbers: what opening shows, the rules while they
// are open, what OK stores and what Cancel puts back.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <map>

#include "app/options/OptionsDialog.h"
#include "components/QtText.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/ScriptedHost.h"

using app::COptionsDialog;

namespace {

// Members are destroyed in reverse order, so the dialog goes before the settings and the tree it
// was built with; keep it last. A test fills settings before Open(), because the controls take
// their opening state from them, and reads them again after accept() or reject().
struct CBuilderFixture {
    testing_support::CScriptedHost host;
    core::CDiscTreeX tree{host};
    core::CBuilderSettings settings;
    std::unique_ptr<COptionsDialog> dialog;

    // A second call destroys the earlier dialog and builds a new one from whatever the settings
    // hold by then, so references from the first call dangle.
    COptionsDialog& Open()
    {
        dialog = std::make_unique<COptionsDialog>(settings, tree);
        return *dialog;
    }
    // Checked() and Enabled() use the result without a null check, so the id must belong to a
    // control of the builder's form.
    QAbstractButton* Button(int id) const { return dialog->Control<QAbstractButton>(id); }
    bool Checked(int id) const { return Button(id)->isChecked(); }
    bool Enabled(int id) const { return dialog->Control(id)->isEnabled(); }
    // QAbstractButton::click() does nothing on a disabled button, so the check keeps a step that
    // had no effect from passing unnoticed. A failing QVERIFY2 returns from this helper only; the
    // calling test goes on with its next line.
    void Click(int id) const
    {
        QAbstractButton* button = Button(id);
        QVERIFY2(button && button->isEnabled(), qPrintable(QString::number(id)));
        button->click();
    }
    // The enabled states of ids as "1" and "0", in order.
    QString EnabledStates(std::initializer_list<int> ids) const
    {
        // With 1309 and 1319 enabled and 1320 disabled the result is "110", so one comparison
        // covers the group and a failure shows which control differs.
        QString states;
        for (int id : ids)
            states += Enabled(id) ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
};

// The builder's fields that OK may change, by name.
std::map<QString, long long> Fields(const core::CBuilderSettings& s)
{
    // Widening to long long lets fields of different types share one map and keeps the -1 of
    // EmptySize. ExtFilter is text and not part of the map, so tests that touch it compare it
    // separately.
    return {{"NoTips", s.NoTips}, {"NoConfirm", s.NoConfirm}, {"FlatToolBar", s.FlatToolBar},
            {"WinXY", s.WinXY}, {"Startup", s.Startup}, {"SendFCD", s.SendFCD},
            {"EmptyPrompt", s.EmptyPrompt}, {"EmptySize", s.EmptySize}, {"ScanHide", s.ScanHide},
            {"ScanSys", s.ScanSys}, {"KeepNormal", s.KeepNormal}, {"DateFormat", s.DateFormat},
            {"JolietRR", s.JolietRR}, {"VerifyBuild", s.VerifyBuild}};
}

}  // namespace

// Qt Test runs a slot once per row of the table that its namesake ending in _data fills. Each test
// builds its own settings and dialog, so no row sees what another one clicked.
class COptionsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // This setting and the font below are global to the process and set once before the first
        // test, so they hold for every dialog built here.
        components::DialogEnvironment().animate = false;
        // The Chinese font at the program's size: its Latin letters are wider than the default's.
        QFont font = QApplication::font();
        // Only the families change; the copy of the application font keeps its size.
        // nothingCutOff() measures captions with this font.
        font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
        QApplication::setFont(font);
    }

    void keepNormalAtOpening_data()
    {
        QTest::addColumn<int>("scanHide");
        QTest::addColumn<int>("scanSys");
        QTest::addColumn<int>("keepNormal");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // The include boxes show the opposite of ScanHide and ScanSys. KeepNormal is disabled only
        // when both are 1, and a disabled box is shown unticked even though the setting is 1, as
        // in this row.
        QTest::newRow("both excluded") << 1 << 1 << 1 << false << false;
        QTest::newRow("only hidden excluded") << 1 << 0 << 1 << true << true;
        QTest::newRow("only system excluded, not kept") << 0 << 1 << 0 << true << false;
        QTest::newRow("all included") << 0 << 0 << 1 << true << true;
    }
    void keepNormalAtOpening()
    {
        QFETCH(int, scanHide);
        QFETCH(int, scanSys);
        QFETCH(int, keepNormal);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        CBuilderFixture f;
        f.settings.ScanHide = scanHide;
        f.settings.ScanSys = scanSys;
        f.settings.KeepNormal = keepNormal;
        f.Open();
        QCOMPARE(f.Checked(COptionsDialog::kIncludeHidden), scanHide == 0);
        QCOMPARE(f.Checked(COptionsDialog::kIncludeSystem), scanSys == 0);
        QCOMPARE(f.Enabled(COptionsDialog::kKeepNormal), enabled);
        QCOMPARE(f.Checked(COptionsDialog::kKeepNormal), checked);
        // OK on an untouched dialog must not write the displayed state back blindly: with both
        // kinds excluded the box is unticked, yet KeepNormal has to stay 1.
        f.dialog->accept();
        QCOMPARE(f.settings.KeepNormal, std::uint32_t(keepNormal));
        QVERIFY(!f.dialog->ScanOptionsChanged());
    }

    void emptyingAtOpening_data()
    {
        QTest::addColumn<int>("prompt");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("enabled");  // 1309, 1319, 1320
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        // An EmptySize of -1 selects "keep size" and leaves the text empty; 0 and 100 both count
        // as a cap. While the prompt is on, all three controls are disabled whatever the size is.
        QTest::newRow("prompt, keep size") << 1 << -1 << "000" << COptionsDialog::kKeepSize << "";
        QTest::newRow("prompt, cap") << 1 << 100 << "000" << COptionsDialog::kCapSize << "100";
        QTest::newRow("no prompt, keep size") << 0 << -1 << "110" << COptionsDialog::kKeepSize << "";
        QTest::newRow("no prompt, cap") << 0 << 100 << "111" << COptionsDialog::kCapSize << "100";
        QTest::newRow("no prompt, cap 0") << 0 << 0 << "111" << COptionsDialog::kCapSize << "0";
    }
    void emptyingAtOpening()
    {
        QFETCH(int, prompt);
        QFETCH(int, size);
        QFETCH(QString, enabled);
        QFETCH(int, selected);
        QFETCH(QString, text);
        CBuilderFixture f;
        f.settings.EmptyPrompt = prompt;
        f.settings.EmptySize = size;
        f.Open();
        QCOMPARE(f.Checked(COptionsDialog::kEmptyPrompt), prompt != 0);
        QCOMPARE(f.EnabledStates({COptionsDialog::kKeepSize, COptionsDialog::kCapSize, COptionsDialog::kEmptySize}),
                 enabled);
        // The stored choice is selected even when the prompt disables the radio buttons, so it is
        // there again as soon as the prompt is switched off.
        QVERIFY(f.Checked(selected));
        QCOMPARE(f.dialog->Control<QLineEdit>(COptionsDialog::kEmptySize)->text(), text);
    }

    void liveRules()
    {
        CBuilderFixture f;
        // A cap at opening makes the first step below give "111"; with -1 the edit field would
        // stay disabled.
        f.settings.EmptySize = 100;
        f.Open();
        const auto sizes = [&] {
            return f.EnabledStates({COptionsDialog::kKeepSize, COptionsDialog::kCapSize, COptionsDialog::kEmptySize});
        };
        // The steps build on each other, so their order matters. The prompt starts ticked: the
        // first click unticks it and frees the size controls. Ticking and unticking it again after
        // kKeepSize gives "110", not "111", which shows that the choice survives being disabled.
        // In the last three steps KeepNormal is disabled only while both include boxes are
        // unticked.
        const struct {
            int click;
            const char* sizes;   // 1309, 1319, 1320 enabled
            bool keepNormal;     // 1317 enabled
        } steps[] = {
            {COptionsDialog::kEmptyPrompt, "111", true},
            {COptionsDialog::kKeepSize, "110", true},
            {COptionsDialog::kEmptyPrompt, "000", true},
            {COptionsDialog::kEmptyPrompt, "110", true},
            {COptionsDialog::kCapSize, "111", true},
            {COptionsDialog::kIncludeHidden, "111", true},
            {COptionsDialog::kIncludeSystem, "111", false},
            {COptionsDialog::kIncludeHidden, "111", true},
        };
        for (const auto& step : steps) {
            f.Click(step.click);
            QCOMPARE(sizes(), QString::fromLatin1(step.sizes));
            QCOMPARE(f.Enabled(COptionsDialog::kKeepNormal), step.keepNormal);
        }
        // The hidden box was clicked twice and is back where it began, but the system box is still
        // changed. No date button was clicked.
        QVERIFY(f.dialog->ScanOptionsChanged());
        QVERIFY(!f.dialog->DateFormatClicked());
    }

    void whatOkStores_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("sizeText");  // typed into 1320 after the clicks unless null
        QTest::addColumn<QString>("expected");  // "Field=value ..."; the other fields keep their values
        using D = COptionsDialog;
        QTest::newRow("nothing touched") << QList<int>{} << QString() << "";
        // Each click toggles a default, so boxes that start ticked, such as FlatToolBar and WinXY,
        // end at 0 and the others at 1.
        QTest::newRow("plain options")
            << QList<int>{D::kNoTips, D::kNoConfirm, D::kFlatToolBar, D::kWinXY, D::kStartup, D::kSendFCD}
            << QString() << "NoTips=1 NoConfirm=1 FlatToolBar=0 WinXY=0 Startup=0 SendFCD=1";
        QTest::newRow("cap typed") << QList<int>{D::kEmptyPrompt} << "250" << "EmptyPrompt=0 EmptySize=250";
        // Leading blanks and trailing letters are ignored around the number. Text without a
        // leading number, as in the "no number" row, leaves the 100 that the test put into
        // EmptySize.
        QTest::newRow("leading number") << QList<int>{D::kEmptyPrompt} << " 42KB" << "EmptyPrompt=0 EmptySize=42";
        QTest::newRow("negative number") << QList<int>{D::kEmptyPrompt} << "-5" << "EmptyPrompt=0 EmptySize=-5";
        QTest::newRow("no number") << QList<int>{D::kEmptyPrompt} << "KB" << "EmptyPrompt=0 EmptySize=100";
        QTest::newRow("keep size") << QList<int>{D::kEmptyPrompt, D::kKeepSize} << QString() << "EmptyPrompt=0 EmptySize=-1";
        // setText() works on a disabled field too, so the 7 is in the control, but with the prompt
        // still on OK must not store it.
        QTest::newRow("prompt kept, size ignored") << QList<int>{} << "7" << "EmptyPrompt=1 EmptySize=100";
        QTest::newRow("hidden excluded") << QList<int>{D::kIncludeHidden} << QString()
                                         << "ScanHide=1 ScanSys=0 KeepNormal=1";
        QTest::newRow("attributes kept") << QList<int>{D::kIncludeHidden, D::kKeepNormal} << QString()
                                         << "ScanHide=1 KeepNormal=0";
        // KeepNormal has to be clicked first, since it is disabled once both kinds are excluded.
        // Its unticking is then not stored: the setting remains 1, whereas the row before, with
        // only hidden items excluded, stores 0.
        QTest::newRow("both excluded") << QList<int>{D::kKeepNormal, D::kIncludeHidden, D::kIncludeSystem}
                                       << QString() << "ScanHide=1 ScanSys=1 KeepNormal=1";
        QTest::newRow("date") << QList<int>{D::kDayMonthYear} << QString() << "DateFormat=2";
        QTest::newRow("Joliet and Rock Ridge") << QList<int>{D::kJolietRR} << QString() << "JolietRR=1";
        QTest::newRow("verify") << QList<int>{D::kVerifyBuild} << QString() << "VerifyBuild=1";
    }
    void whatOkStores()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, sizeText);
        QFETCH(QString, expected);
        CBuilderFixture f;
        f.settings.EmptySize = 100;
        // Starting from the values before opening means a field that OK changes without being
        // listed in the row fails the comparison too.
        auto want = Fields(f.settings);
        for (const QString& item : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto parts = item.split(QLatin1Char('='));
            // A misspelt field name stops here; otherwise the assignment would add a new key and
            // the mismatch would show only at the end.
            QVERIFY(want.count(parts[0]) == 1);
            want[parts[0]] = parts[1].toLongLong();
        }
        f.Open();
        for (int id : clicks)
            f.Click(id);
        if (!sizeText.isNull())
            f.dialog->Control<QLineEdit>(COptionsDialog::kEmptySize)->setText(sizeText);
        f.dialog->accept();
        QCOMPARE(Fields(f.settings), want);
        // OK also hands the exclusions to the tree: ScanHide 1 with ScanSys 0 must leave just the
        // hidden bit in the mask.
        QCOMPARE(f.tree.ExclusionMask(),
                 std::uint8_t((f.settings.ScanHide ? core::kAttrHidden : 0) | (f.settings.ScanSys ? core::kAttrSystem : 0)));
    }

    void liveOptionsAndCancel()
    {
        CBuilderFixture f;
        f.settings.ScanHide = 1;
        f.Open();
        QSignalSpy dateChanged(f.dialog.get(), &COptionsDialog::DateFormatChanged);
        QSignalSpy flatChanged(f.dialog.get(), &COptionsDialog::FlatToolBarChanged);
        QVERIFY(f.dialog->TipsActive());
        QCOMPARE(f.dialog->Control(COptionsDialog::kKeepNormal)->toolTip(), components::Text(61371));

        f.Click(COptionsDialog::kYearMonthDay);
        QCOMPARE(f.settings.DateFormat, core::kYearMonthDay);
        // Selecting one radio button unticks another, yet one change of format must give one
        // signal. The setting already holds the new format before OK.
        QCOMPARE(dateChanged.count(), 1);
        f.Click(COptionsDialog::kFlatToolBar);
        // takeFirst() removes the signal from the spy, so the later takeFirst() reads the one that
        // Cancel sends to restore the tool bar.
        QCOMPARE(flatChanged.takeFirst().at(0).toBool(), false);
        f.Click(COptionsDialog::kNoTips);
        QVERIFY(!f.dialog->TipsActive());
        QVERIFY(f.dialog->Control(COptionsDialog::kKeepNormal)->toolTip().isEmpty());
        f.Click(COptionsDialog::kIncludeHidden);
        f.Click(COptionsDialog::kNoConfirm);
        f.dialog->Control<QPlainTextEdit>(COptionsDialog::kExtFilter)->setPlainText(QStringLiteral("bak"));

        // Copied after the clicks, with only DateFormat set back to its opening value: Cancel must
        // undo the format that was applied at once and change no other listed field.
        const core::CBuilderSettings before = [&] {
            core::CBuilderSettings s = f.settings;
            s.DateFormat = core::kMonthDayYear;
            return s;
        }();
        f.dialog->reject();
        QCOMPARE(Fields(f.settings), Fields(before));
        QCOMPARE(f.settings.ExtFilter, std::string());
        QCOMPARE(flatChanged.takeFirst().at(0).toBool(), true);
        // ScanHide was 1 from the start, yet the mask is still 0: neither opening nor cancelling
        // passes the exclusions to the tree.
        QCOMPARE(f.tree.ExclusionMask(), std::uint8_t(0));
        QVERIFY(f.tree.ExcludedExtensions().empty());
    }

    void extensionsReachTheTree()
    {
        CBuilderFixture f;
        auto bak = testing_support::FileRecord("old.bak", 10);
        auto txt = testing_support::FileRecord("notes.txt", 10);
        // Both items are in the tree before the dialog opens, so the test shows that OK applies
        // the new filter to existing items and not just to later ones.
        const std::uint32_t bakItem = f.tree.Insert(0, bak, false);
        const std::uint32_t txtItem = f.tree.Insert(0, txt, false);
        f.Open();
        f.dialog->Control<QPlainTextEdit>(COptionsDialog::kExtFilter)->setPlainText(QStringLiteral("bak,tmp"));
        QVERIFY(f.dialog->ScanOptionsChanged());
        f.dialog->accept();
        QCOMPARE(f.settings.ExtFilter, std::string("bak,tmp"));
        QVERIFY(f.tree.IsExcluded(bakItem));
        QVERIFY(!f.tree.IsExcluded(txtItem));
    }

    void explorerForm()
    {
        core::CSettings settings;
        settings.NoTips = 1;
        settings.DateFormat = core::kDayMonthYear;
        // Without a tree the constructor builds the shorter form, where Control() gives null for
        // builder controls such as 1317 and 1320.
        COptionsDialog dialog(settings);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("选项"));
        for (int id : {1028, 1029, 1030, 1086, 1085, 1084, 1044, 1, 2})
            QVERIFY2(dialog.Control(id), qPrintable(QString::number(id)));
        for (int id : {1031, 1032, 1317, 1111, 1323, 1309, 1319, 1320, 1033, 1045})
            QVERIFY2(!dialog.Control(id), qPrintable(QString::number(id)));
        QVERIFY(!dialog.TipsActive());
        QVERIFY(dialog.Control<QRadioButton>(COptionsDialog::kDayMonthYear)->isChecked());
        QVERIFY(dialog.Control<QCheckBox>(COptionsDialog::kNoTips)->isChecked());
        QVERIFY(dialog.Control<QCheckBox>(COptionsDialog::kFlatToolBar)->isChecked());

        QSignalSpy dateChanged(&dialog, &COptionsDialog::DateFormatChanged);
        dialog.Control<QRadioButton>(COptionsDialog::kYearMonthDay)->click();
        // As in the builder, the format is written on the click; accept() below keeps it.
        QCOMPARE(settings.DateFormat, core::kYearMonthDay);
        QCOMPARE(dateChanged.count(), 1);
        dialog.Control<QCheckBox>(COptionsDialog::kNoTips)->click();
        QVERIFY(dialog.TipsActive());
        QCOMPARE(dialog.Control(COptionsDialog::kFlatToolBar)->toolTip(), components::Text(61293));
        dialog.Control<QCheckBox>(COptionsDialog::kWinXY)->click();
        dialog.accept();
        // The casts give both sides of QCOMPARE the same type as the field.
        QCOMPARE(settings.NoTips, std::uint8_t(0));
        QCOMPARE(settings.WinXY, std::uint32_t(0));
        QCOMPARE(settings.DateFormat, core::kYearMonthDay);
        QVERIFY(dialog.DateFormatClicked());
    }

    // With the Chinese font every caption fits its control and every control lies inside the
    // dialog, in both forms.
    void nothingCutOff()
    {
        CBuilderFixture f;
        core::CSettings explorerSettings;
        COptionsDialog explorer(explorerSettings);
        for (COptionsDialog* dialog : {&f.Open(), &explorer}) {
            // Child widgets count as visible only once their dialog is shown, so without this the
            // loop below would skip them all.
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            const QRect inside = dialog->rect();
            for (QWidget* child : dialog->findChildren<QWidget*>()) {
                if (!child->isVisible())
                    continue;
                // A child's position is relative to its own parent, which may be a nested widget;
                // mapTo() turns it into dialog coordinates, in which rect() starts at 0,0.
                const QRect place(child->mapTo(dialog, QPoint(0, 0)), child->size());
                QVERIFY2(inside.contains(place), qPrintable(child->objectName()));
                // sizeHint() is the room that the caption needs in the current font. Check boxes,
                // radio buttons and push buttons all pass through this test.
                if (auto* button = qobject_cast<QAbstractButton*>(child))
                    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
        }
    }
};

QTEST_MAIN(COptionsDialogTest)
#include "OptionsDialogTest.moc"
