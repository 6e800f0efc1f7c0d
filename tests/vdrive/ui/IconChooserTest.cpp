// The icon chooser by its control numbers: an icon file is one icon, a program one icon per group
// in resource order (as StoreIcon counts them), the document's icon or the installed icon file to
// start with, browsing to another file, and the files that offer none.

#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "components/FileChooser.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/ui/IconFixture.h"
#include "vdrive/ui/IconChooserDlg.h"
#include "vdrive/ui/IconPictures.h"

using vdrive::ui::CIconChooserDlg;

namespace {

QColor CentreOf(const QListWidget* grid, int row)
{
    const QImage picture = grid->item(row)->icon().pixmap(32, 32).toImage();
    return picture.isNull() ? QColor() : QColor(picture.pixel(16, 16));
}

}  // namespace

class IconChooserTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;
    testing_support::CScriptedHost host;
    std::string Path(const char* name) const { return work.filePath(QString::fromLatin1(name)).toStdString(); }

private Q_SLOTS:
    void init() { host.events.clear(); }
    void cleanup() { components::SetFileChooserHook({}); }

    void ProgramShowsEveryGroupInResourceOrder()
    {
        const std::string program = Path("colours.dll");
        fixture::WriteAll(program, fixture::ColourProgram({Qt::red, Qt::green, Qt::blue, Qt::yellow}));
        CIconChooserDlg chooser(host, program, 2);
        auto* grid = chooser.Control<QListWidget>(CIconChooserDlg::kIcons);
        QCOMPARE(grid->count(), 4);
        // The named group first, then the numbered ones as the resource directory lists them.
        const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(CentreOf(grid, i), expected[i]);
        QCOMPARE(chooser.Selected(), 2);  // the document's icon
        QCOMPARE(chooser.Control<QLineEdit>(CIconChooserDlg::kFile)->text(), QString::fromStdString(program));
        QVERIFY(chooser.Control(CIconChooserDlg::kOk)->isEnabled());
        chooser.Select(3);
        chooser.accept();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.Selected(), 3);
        QCOMPARE(chooser.File(), program);
        QVERIFY(host.MessageIds().empty());

        // Each cell is what StoreIcon stores for its number.
        std::vector<std::vector<vdrive::CIconImage>> icons;
        const auto bytes = fixture::ReadAll(program);
        QVERIFY(vdrive::ui::IconsOf(bytes, icons));
        QCOMPARE(icons.size(), std::size_t(4));
        std::vector<vdrive::CIconImage> stored;
        QVERIFY(vdrive::StoreIcon(program, 3, Path("stored.ico"), host, &stored));
        QCOMPARE(stored.size(), icons[3].size());
        QCOMPARE(stored[0].data, icons[3][0].data);
    }

    void IconFileIsOneIconAndTheInstalledOneIsTheFallback()
    {
        const std::string icon = Path("one.ico");
        fixture::WriteAll(icon, fixture::SolidIconFile({fixture::SolidImage(16, Qt::cyan), fixture::SolidImage(32, Qt::cyan)}));
        {
            CIconChooserDlg chooser(host, icon, 0);
            QCOMPARE(chooser.IconCount(), 1);
            QCOMPARE(CentreOf(chooser.Control<QListWidget>(CIconChooserDlg::kIcons), 0), QColor(Qt::cyan));
            QCOMPARE(chooser.Selected(), 0);
        }
        // No icon of the document's (none yet, a source that is gone, an index past the last): the fallback.
        for (const auto& [start, index] : {std::pair{std::string(), 0}, {Path("gone.exe"), 0}, {icon, 1}}) {
            CIconChooserDlg chooser(host, start, index, icon);
            QCOMPARE(chooser.File(), icon);
            QCOMPARE(chooser.Selected(), 0);
        }
        // The program's own icon file lies where the program finds it, in the build tree as installed.
        const std::string installed = vdrive::ui::DefaultIconSource(ZINTRAX_APP);
        QVERIFY(!installed.empty());
        CIconChooserDlg chooser(host, {}, 0, installed);
        QCOMPARE(chooser.IconCount(), 1);
        const QIcon shown = chooser.Control<QListWidget>(CIconChooserDlg::kIcons)->item(0)->icon();
        QVERIFY(shown.availableSizes().contains(QSize(32, 32)));
        QVERIFY(shown.availableSizes().contains(QSize(48, 48)));
    }

    void BrowsingAndFilesWithoutIcons()
    {
        const std::string program = Path("two.exe");
        fixture::WriteAll(program, fixture::ColourProgram({Qt::red, Qt::green}));
        std::ofstream(Path("plain.txt")) << "just text";
        fixture::Bytes noResources = fixture::Program({});
        noResources.resize(0x40);  // a program cut before its headers
        fixture::WriteAll(Path("cut.exe"), noResources);
        CIconChooserDlg chooser(host, {}, 0, Path("plain.txt"));
        QCOMPARE(chooser.IconCount(), 0);
        QVERIFY(!chooser.Control(CIconChooserDlg::kOk)->isEnabled());
        chooser.accept();
        QCOMPARE(chooser.result(), int(QDialog::Rejected));  // nothing to choose: OK does nothing

        QString filter;
        components::SetFileChooserHook([&](QWidget*, const components::CFileRequest& request) {
            filter = request.filter;
            return QString::fromStdString(program);
        });
        QTest::mouseClick(chooser.Control<QToolButton>(CIconChooserDlg::kBrowse), Qt::LeftButton);
        QCOMPARE(filter, QStringLiteral("图标文件 (*.ico *.ICO *.exe *.EXE *.dll *.DLL);;所有文件 (*)"));
        QCOMPARE(chooser.IconCount(), 2);
        QCOMPARE(chooser.Selected(), 0);

        // Typed into the file field: a cut program (175), an unreadable file (176), text (no icons).
        host.events.clear();
        for (const auto& name : {Path("cut.exe"), Path("absent.ico"), Path("plain.txt")}) {
            auto* edit = chooser.Control<QLineEdit>(CIconChooserDlg::kFile);
            edit->setText(QString::fromStdString(name));
            Q_EMIT edit->editingFinished();
            QCOMPARE(chooser.IconCount(), 0);
        }
        QCOMPARE(host.MessageIds(), (std::vector<std::uint32_t>{175, 176, 61998}));
    }
};

int RunIconChooserTests(int argc, char** argv)
{
    IconChooserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "IconChooserTest.moc"
