// The items' properties dialog driven by its control numbers: what each form shows and enables,
// the date check, and the request OK makes; and that request applied behind the wait dialog.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "core/ui/PropertiesDlg.h"
#include "core/ui/WaitDlg.h"
#include "tests/core/TreeHelpers.h"
#include "tests/core/ui/DialogChecks.h"
#include "tests/support/ScriptedHost.h"

using core::ui::CPropertiesDlg;

namespace {

// dir/ (from the disk, hidden, 2001-02-03 04:05:06) holding file.txt (from the disk, 1234 bytes)
// and empty.txt (made in the project, 77 bytes), and other.txt beside it.
struct CItems {
    testing_support::CScriptedHost host;
    core::CDiscTreeX tree{host};
    std::uint32_t dir = 0, file = 0, empty = 0, other = 0;
    CItems()
    {
        auto d = testing_support::DirRecord("dir", core::kAttrHidden);
        static_cast<void>(d.SetSourcePath("/disk/dir"));
        core::SetDateTime(d, 2001, 2, 3, 4, 5, 6);
        dir = tree.Insert(0, d, false);
        auto f = testing_support::FileRecord("file.txt", 1234);
        static_cast<void>(f.SetSourcePath("/disk/dir/file.txt"));
        file = tree.Insert(dir, f, false);
        auto e = testing_support::FileRecord("empty.txt", 77);
        empty = tree.Insert(dir, e, false);
        auto o = testing_support::FileRecord("other.txt", 5);
        other = tree.Insert(dir, o, false);
    }
};

// Holds the worker when it starts reading the first subdirectory of big/, until released, and
// counts the subdirectories it started.
class CHoldingHost : public testing_support::CScriptedHost {
public:
    std::atomic<int> subdirectories{0};
    std::atomic<bool> holding{false};
    std::promise<void> release;

    void ShowStatus(host::Status which, std::string_view text) override
    {
        if (which != host::Status::Processing || text.find("/big/") == std::string_view::npos)
            return;
        if (subdirectories.fetch_add(1) == 0) {
            holding = true;
            release.get_future().wait();
        }
    }
};

template <class T>
T* Get(const CPropertiesDlg& dialog, int id)
{
    T* control = dialog.Control<T>(id);
    if (!control)
        qFatal("control %d missing", id);
    return control;
}

}  // namespace

class PropertiesDlgTest : public QObject {
    Q_OBJECT
private:
    QStringList told;

    // The dialog shown and active, so that the focus moves as it does for the user.
    static void Show(CPropertiesDlg& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::QuietDialogs();
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) {
            told << r.text;
            return r.byDefault;
        });
    }
    void init() { told.clear(); }

    void CheckedDateText_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");  // empty: refused
        QTest::newRow("written back with two digits") << 0 << "2002-3-4 5:6:7" << "2002-03-04 05:06:07";
        QTest::newRow("month 13 is kept") << 0 << "2002-13-45 10:00:00" << "2002-13-45 10:00:00";
        QTest::newRow("month first") << 1 << "12-31-1998 23:59:59" << "12-31-1998 23:59:59";
        QTest::newRow("day first") << 2 << "31-12-1998 0:0:0" << "31-12-1998 00:00:00";
        QTest::newRow("blanks and a tail") << 0 << " 2002-1-2   3:4:5 pm" << "2002-01-02 03:04:05";
        QTest::newRow("no blank needed") << 0 << "2002-1-2 3:4:5" << "2002-01-02 03:04:05";
        QTest::newRow("five numbers") << 0 << "2002-1-2 3:4" << "";
        QTest::newRow("no date") << 0 << "yesterday" << "";
        QTest::newRow("slashes") << 0 << "2002/1/2 3:4:5" << "";
        QTest::newRow("blank before a dash") << 0 << "2002 -1-2 3:4:5" << "";
        // A number that the date's byte cannot hold would come back as another date.
        QTest::newRow("year past 2155") << 0 << "2200-01-01 00:00:00" << "";
        QTest::newRow("year before 1900") << 0 << "1899-12-31 00:00:00" << "";
        QTest::newRow("year where the format has the day") << 1 << "2002-01-02 00:00:00" << "";
        QTest::newRow("negative minute") << 0 << "2002-01-02 00:-1:00" << "";
        QTest::newRow("second 256") << 0 << "2002-01-02 00:00:256" << "";
        QTest::newRow("a huge number") << 0 << "99999999999999999999-1-1 0:0:0" << "";
    }
    void CheckedDateText()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const auto checked = core::ui::CheckedDateText(format, typed.toStdString());
        QCOMPARE(checked ? QString::fromStdString(*checked) : QString(), kept);
    }

    // Tree mode on a directory: its texts, its hidden radio, a size never, subdirectories ticked
    // but only offered with the date; nothing ticked and every field disabled at first.
    void TreeModeShowsTheDirectory()
    {
        CItems items;
        const std::uint32_t dir[] = {items.dir};
        CPropertiesDlg dialog(items.tree, dir, true, core::kYearMonthDay);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("属性"));
        QCOMPARE(Get<QLineEdit>(dialog, 1014)->text(), QStringLiteral("/disk/dir"));
        QVERIFY(Get<QLineEdit>(dialog, 1014)->isReadOnly());
        QCOMPARE(Get<QLineEdit>(dialog, 1010)->text(), QStringLiteral("dir"));
        QCOMPARE(Get<QLineEdit>(dialog, 1011)->text(), QStringLiteral("2001-02-03 04:05:06"));
        QVERIFY(Get<QRadioButton>(dialog, 1316)->isChecked());
        QVERIFY(Get<QCheckBox>(dialog, 1012)->isChecked());
        QVERIFY(Get<QCheckBox>(dialog, 1026)->isEnabled());
        QVERIFY(!Get<QCheckBox>(dialog, 1079)->isEnabled());
        for (int id : {1026, 1027, 1079, 1081})
            QVERIFY(!Get<QCheckBox>(dialog, id)->isChecked());
        for (int id : {1010, 1011, 1012, 1080, 1315, 1316})
            QVERIFY2(!dialog.Control<QWidget>(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!dialog.IsFile());

        Get<QCheckBox>(dialog, 1026)->setChecked(true);
        QVERIFY(Get<QLineEdit>(dialog, 1010)->isEnabled());
        Get<QCheckBox>(dialog, 1081)->setChecked(true);
        QVERIFY(Get<QRadioButton>(dialog, 1315)->isEnabled() && Get<QRadioButton>(dialog, 1316)->isEnabled());
        Get<QCheckBox>(dialog, 1027)->setChecked(true);
        QVERIFY(Get<QLineEdit>(dialog, 1011)->isEnabled() && Get<QCheckBox>(dialog, 1012)->isEnabled());
        Get<QCheckBox>(dialog, 1027)->setChecked(false);
        QVERIFY(!Get<QLineEdit>(dialog, 1011)->isEnabled() && !Get<QCheckBox>(dialog, 1012)->isEnabled());
    }

    // One file of the list: its size shows; only a file without a disk source takes a new one,
    // and the date never offers the subdirectories.
    void OneFileOffersItsSizeOnlyWhenEmpty()
    {
        CItems items;
        {
            const std::uint32_t file[] = {items.file};
            CPropertiesDlg dialog(items.tree, file, false, core::kMonthDayYear);
            QVERIFY(dialog.IsFile());
            QCOMPARE(Get<QLineEdit>(dialog, 1080)->text(), QStringLiteral("1234"));
            QVERIFY(!Get<QCheckBox>(dialog, 1079)->isEnabled());
            QVERIFY(!Get<QCheckBox>(dialog, 1012)->isChecked());
            Get<QCheckBox>(dialog, 1027)->setChecked(true);
            QVERIFY(Get<QLineEdit>(dialog, 1011)->isEnabled());
            QVERIFY(!Get<QCheckBox>(dialog, 1012)->isEnabled());
            QVERIFY(Get<QRadioButton>(dialog, 1315)->isChecked());
        }
        const std::uint32_t empty[] = {items.empty};
        CPropertiesDlg dialog(items.tree, empty, false, core::kMonthDayYear);
        QVERIFY(Get<QLineEdit>(dialog, 1014)->text().isEmpty());
        QVERIFY(Get<QCheckBox>(dialog, 1079)->isEnabled());
        Get<QCheckBox>(dialog, 1079)->setChecked(true);
        QVERIFY(Get<QLineEdit>(dialog, 1080)->isEnabled());
        Get<QLineEdit>(dialog, 1080)->setText(QStringLiteral("4096"));
        Get<QPushButton>(dialog, 1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.Request().changeSize);
        QCOMPARE(QString::fromStdString(dialog.Request().sizeText), QStringLiteral("4096"));
        QVERIFY(!dialog.Request().changeName && !dialog.Request().changeDate);
        QCOMPARE(dialog.Request().attributeChange, 0);
    }

    // Several entries: no texts, no name, the date and time of now, normal, no subdirectories.
    // Only the attribute ticked, hidden chosen: the request asks for that alone.
    void SeveralEntriesTakeAnAttributeAndADate()
    {
        CItems items;
        const std::uint32_t several[] = {items.file, items.other};
        CPropertiesDlg dialog(items.tree, several, false, core::kYearMonthDay);
        QVERIFY(Get<QLineEdit>(dialog, 1014)->text().isEmpty());
        QVERIFY(Get<QLineEdit>(dialog, 1010)->text().isEmpty());
        QVERIFY(Get<QLineEdit>(dialog, 1080)->text().isEmpty());
        QVERIFY(!Get<QCheckBox>(dialog, 1026)->isEnabled());
        QVERIFY(!Get<QCheckBox>(dialog, 1079)->isEnabled());
        QVERIFY(!Get<QCheckBox>(dialog, 1012)->isChecked());
        QVERIFY(Get<QRadioButton>(dialog, 1315)->isChecked());
        std::uint8_t now[6];
        QVERIFY(core::ParseDate(core::kYearMonthDay, Get<QLineEdit>(dialog, 1011)->text().toStdString(), now));
        QVERIFY(core::ui::CheckedDateText(core::kYearMonthDay, Get<QLineEdit>(dialog, 1011)->text().toStdString()));

        Get<QCheckBox>(dialog, 1081)->setChecked(true);
        Get<QRadioButton>(dialog, 1316)->setChecked(true);
        Get<QPushButton>(dialog, 1)->click();
        QCOMPARE(dialog.Request().attributeChange, -1);
        QVERIFY(!dialog.Request().changeName && !dialog.Request().changeDate && !dialog.Request().changeSize);
        QVERIFY(told.isEmpty());
    }

    // Leaving the date edit checks it: a date comes back in its written form, anything else is
    // told and the last good text returns. OK checks an edit left by Enter the same way, staying
    // open on a bad one; a good one reaches the request through ParseDate in the date format.
    void TheDateIsCheckedWhenLeftAndOnOk()
    {
        CItems items;
        const std::uint32_t dir[] = {items.dir};
        CPropertiesDlg dialog(items.tree, dir, true, core::kDayMonthYear);
        Show(dialog);
        auto* date = Get<QLineEdit>(dialog, 1011);
        QCOMPARE(date->text(), QStringLiteral("03-02-2001 04:05:06"));
        Get<QCheckBox>(dialog, 1027)->setChecked(true);
        Get<QCheckBox>(dialog, 1012)->setChecked(false);

        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->setText(QStringLiteral("4-5-2003 6:7:8"));
        Get<QCheckBox>(dialog, 1027)->setFocus();
        QTRY_COMPARE(date->text(), QStringLiteral("04-05-2003 06:07:08"));
        QVERIFY(told.isEmpty());

        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->setText(QStringLiteral("4-5-2003"));
        Get<QCheckBox>(dialog, 1027)->setFocus();
        QTRY_COMPARE(told, QStringList{QStringLiteral("无效的日期和时间！")});
        QCOMPARE(date->text(), QStringLiteral("04-05-2003 06:07:08"));

        told.clear();
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->setText(QStringLiteral("31-12-2300 0:0:0"));
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(told, QStringList{QStringLiteral("无效的日期和时间！")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(date->text(), QStringLiteral("04-05-2003 06:07:08"));

        date->setText(QStringLiteral("31-12-1999 23:59:58"));
        QTest::keyClick(date, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const core::CPropertiesRequest& request = dialog.Request();
        QVERIFY(request.changeDate);
        QVERIFY(!request.includeSubdirectories);
        const std::uint8_t expected[6] = {99, 12, 31, 23, 59, 58};
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(request.date), 6),
                 QByteArray(reinterpret_cast<const char*>(expected), 6));
        QCOMPARE(dialog.DateText(), QStringLiteral("31-12-1999 23:59:58"));
    }

    // A new name goes into the request as typed; a name no disc can hold (an empty one too) is
    // told and the dialog stays open. Cancel asks for nothing.
    void NamesAndCancel()
    {
        CItems items;
        const std::uint32_t file[] = {items.file};
        {
            CPropertiesDlg dialog(items.tree, file, false, core::kYearMonthDay);
            Show(dialog);
            Get<QCheckBox>(dialog, 1026)->setChecked(true);
            Get<QLineEdit>(dialog, 1010)->setText(QStringLiteral("a/b.txt"));
            Get<QPushButton>(dialog, 1)->click();
            QCOMPARE(told.size(), 1);
            QVERIFY(told[0].contains(QStringLiteral("a/b.txt")));
            QVERIFY(dialog.isVisible());
            Get<QLineEdit>(dialog, 1010)->clear();
            Get<QPushButton>(dialog, 1)->click();
            QCOMPARE(told.size(), 2);
            QVERIFY(dialog.isVisible());
            Get<QLineEdit>(dialog, 1010)->setText(QStringLiteral("新名.txt"));
            Get<QPushButton>(dialog, 1)->click();
            QVERIFY(!dialog.isVisible());
            QVERIFY(dialog.Request().changeName);
            QCOMPARE(components::FromSystem(dialog.Request().name), QStringLiteral("新名.txt"));
        }
        CPropertiesDlg dialog(items.tree, file, false, core::kYearMonthDay);
        Get<QCheckBox>(dialog, 1026)->setChecked(true);
        Get<QCheckBox>(dialog, 1081)->setChecked(true);
        Get<QLineEdit>(dialog, 1010)->setText(QStringLiteral("x.txt"));
        Get<QPushButton>(dialog, 2)->click();
        QVERIFY(dialog.Cancelled());
        QVERIFY(!dialog.Request().changeName);
        QCOMPARE(dialog.Request().attributeChange, 0);
    }

    // The request applied behind the wait dialog: Cancel while the worker dates a directory of
    // many unread subdirectories holds it there (no further subdirectory is read while the
    // question is open); Yes stops it, and each directory it read holds all of its entries.
    void TheWaitDialogsQuestionHoldsTheWorkerInsideADirectory()
    {
        QTemporaryDir disk;
        const std::filesystem::path big = std::filesystem::path(disk.path().toStdString()) / "big";
        for (int i = 0; i < 30; ++i) {
            std::filesystem::create_directories(big / ("s" + std::to_string(100 + i)));
            std::ofstream(big / ("s" + std::to_string(100 + i)) / "f.txt") << "f";
        }
        CHoldingHost host;
        core::CDocumentX doc(host);
        core::ScanDirectory(doc.Tree(), 0, disk.path().toStdString(), false);
        const std::uint32_t node = testing_support::ChildNamed(doc.Tree(), 0, "big");
        QVERIFY(node != 0);
        core::CPropertiesRequest request;
        request.changeDate = true;
        request.includeSubdirectories = true;
        const std::uint8_t date[6] = {103, 4, 5, 6, 7, 8};
        std::copy(std::begin(date), std::end(date), request.date);
        core::ui::CWaitDlg dialog(QStringLiteral("更改属性"), [&](core::CJobGate& gate) {
            core::ChangeNodeProperties(doc, node, false, request, gate, {});
        }, nullptr);
        bool held = true;
        components::SetMessageBoxAnswerer([&](const components::CMessageRequest& r) {
            told << r.text;
            host.release.set_value();  // the worker reads its subdirectory and waits at the next entry
            QTest::qWait(50);
            held = held && host.subdirectories.load() == 1 && !dialog.Finished();
            return host::Answer::Yes;
        });
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(host.holding.load());
            dialog.Control<QPushButton>(2)->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(held);
        QCOMPARE(told, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QCOMPARE(host.subdirectories.load(), 1);
        int read = 0;
        for (std::uint32_t c = doc.Tree().GetItem(node)->firstChild; c != 0; c = doc.Tree().GetItem(c)->nextSibling)
            if (doc.Tree().GetItem(c)->scanState == core::kRead) {
                ++read;
                QVERIFY(testing_support::ChildNamed(doc.Tree(), c, "f.txt") != 0);
            }
        QCOMPARE(read, 1);
        QCOMPARE(testing_support::ChildNames(doc.Tree(), node).size(), std::size_t{30});
        QVERIFY(doc.Tree().CheckInvariants());
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) {
            told << r.text;
            return r.byDefault;
        });
    }

    void TipsAndNothingCutOff()
    {
        CItems items;
        const std::uint32_t file[] = {items.empty};
        CPropertiesDlg dialog(items.tree, file, false, core::kYearMonthDay);
        Show(dialog);
        QCOMPARE(Get<QCheckBox>(dialog, 1026)->toolTip(), QStringLiteral("决定是否修改指定对象的名称"));
        QCOMPARE(Get<QLineEdit>(dialog, 1080)->toolTip(), QStringLiteral("文件的大小。对于空文件可以输入新的字节数"));
        QCOMPARE(Get<QCheckBox>(dialog, 1012)->toolTip(),
                 QStringLiteral("决定是否修改包含在指定对象之内的文件和子目录的日期及时间"));
        QCOMPARE(testing_support::CutOffTexts(dialog), QStringList{});
    }
};

QTEST_MAIN(PropertiesDlgTest)
#include "PropertiesDlgTest.moc"
