// The explorer's main window driven as a person would: started with and without an image, images
// made by the batch tool and by genisoimage (with and without Joliet) and a raw one, browsing,
// the open dialog's read-only box and remembered type, recent images, closing and saving.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>

#include <cstring>

#include "app/DocumentEWindow.h"
#include "app/DocumentXWindow.h"
#include "app/EditCommandsE.h"
#include "app/FileDlgEx.h"
#include "app/ExplorerApp.h"
#include "app/FrameE.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/Settings.h"
#include "explore/ExplorerDocument.h"
#include "platform/Registry.h"
#include "tests/app/FrameFixture.h"
#include "tests/support/QtTestMain.h"

using namespace frametest;

namespace {

platform::CRegistry& Registry()
{
    return platform::CRegistry::Instance();
}

// Runs a program; its standard output, or a null string when it failed.
QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

QString RootLabel(app::CFrameE& frame)
{
    const auto* model = frame.Tree()->Model();
    return model->data(model->index(0, 0)).toString();
}

QStringList ListNames(app::CFrameE& frame)
{
    QStringList names;
    for (int row = 0; row < frame.List()->Model()->rowCount(); ++row)
        names << frame.List()->Model()->index(row, 0).data().toString();
    return names;
}

// The slot of the entry shown under name in the list (the batch tool records names in lower case,
// genisoimage in upper case), 0 when there is none.
std::uint32_t ListSlot(app::CFrameE& frame, const QString& name)
{
    for (int row = 0; row < frame.List()->Model()->rowCount(); ++row) {
        const QModelIndex at = frame.List()->Model()->index(row, 0);
        if (at.data().toString().compare(name, Qt::CaseInsensitive) == 0)
            return at.data(views::IndexRole).toUInt();
    }
    return 0;
}

// Selects the list's directory entry name in the tree, as activating it does.
bool OpenDirectory(app::CFrameE& frame, const QString& name)
{
    const std::uint32_t slot = ListSlot(frame, name);
    if (slot == 0)
        return false;
    frame.Tree()->OpenChild(slot);
    return frame.Tree()->CurrentDirectory() == slot;
}

bool Enabled(app::CFrameE& frame, std::uint32_t id)
{
    frame.Commands().UpdateAll();
    QAction* action = frame.Commands().Action(id);
    return action && action->isEnabled();
}

bool Checked(app::CFrameE& frame, std::uint32_t id)
{
    frame.Commands().UpdateAll();
    QAction* action = frame.Commands().Action(id);
    return action && action->isChecked();
}

QStringList RecentEntries(app::CFrameE& frame)
{
    QMenu* file = frame.Commands().FileMenu();
    Q_EMIT file->aboutToShow();
    QStringList texts;
    for (QAction* action : file->actions())
        if (action->objectName().startsWith(QLatin1String("576")) && action->objectName().toInt() >= 57616 &&
            action->objectName().toInt() <= 57631)
            texts << action->text();
    return texts;
}

// Selects the list's entries of these names and makes the list the active view.
void SelectInList(app::CFrameE& frame, const QStringList& names)
{
    QAbstractItemView* view = frame.List()->CurrentView();
    view->selectionModel()->clearSelection();
    for (const QString& name : names) {
        const auto* model = frame.List()->Model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().compare(name, Qt::CaseInsensitive) == 0)
                view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    frame.SetActiveView(frame.List());
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ExplorerWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work;
    CAnswers answers;
    QString source;      // the tree every image is made of
    QString cliImage;    // zintrax-cli mkimage
    QString jolietImage; // genisoimage -J
    QString plainImage;  // genisoimage without Joliet
    QString rawImage;    // the plain image in 2352-byte sectors

    QString Path(const QString& name) const { return work.filePath(name); }

    // An image copy of its own for a test that changes it.
    QString Copy(const QString& image, const QString& name)
    {
        const QString copy = Path(name);
        QFile::remove(copy);
        return QFile::copy(image, copy) ? copy : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        answers.Install();
        source = Path(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/deep/er/still/deepest")));
        WriteFile(source + QStringLiteral("/readme.txt"), 3000, 'r');
        WriteFile(source + QStringLiteral("/big.bin"), 70000, 'b');
        WriteFile(source + QStringLiteral("/deep/er/still/deepest/bottom.txt"), 5000, 'd');
        WriteFile(source + QStringLiteral("/deep/mid.txt"), 10, 'm');

        cliImage = Path(QStringLiteral("cli.iso"));
        QVERIFY(!Output(QStringLiteral(ZINTRAX_CLI), {QStringLiteral("mkimage"), QStringLiteral("-o"), cliImage,
                                                      QStringLiteral("-V"), QStringLiteral("CLIDISC"), QStringLiteral("-q"),
                                                      source})
                     .isNull());
        jolietImage = Path(QStringLiteral("joliet.iso"));
        QVERIFY(!Output(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-V"),
                                                        QStringLiteral("JOLIET"), QStringLiteral("-o"), jolietImage, source})
                     .isNull());
        plainImage = Path(QStringLiteral("plain.iso"));
        QVERIFY(!Output(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("PLAIN"),
                                                        QStringLiteral("-o"), plainImage, source})
                     .isNull());
        // Mode 1 sectors: 16 bytes of header before each sector's 2048 bytes, 288 after.
        const QByteArray cooked = Contents(plainImage);
        QByteArray raw(cooked.size() / 2048 * 2352, '\0');
        for (qsizetype s = 0; s < cooked.size() / 2048; ++s)
            std::memcpy(raw.data() + s * 2352 + 16, cooked.constData() + s * 2048, 2048);
        rawImage = Path(QStringLiteral("raw.bin"));
        QFile out(rawImage);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(raw);
    }

    void init()
    {
        Registry().DeleteKey(platform::Hive::CurrentUser, core::kBuilderKey);
        Registry().DeleteKey(platform::Hive::CurrentUser, core::kExplorerKey);
        answers.answers.clear();
        answers.texts.clear();
        app::ImageChoosers().openImage = [](QWidget*, const QStringList&, const QString&, bool&) { return QString(); };
    }

    void startsWithoutAnImage()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer[*]"));
        QCOMPARE(frame.objectName(), QStringLiteral("ZintraEClass"));
        QCOMPARE(RootLabel(frame), QStringLiteral(" (X:)"));
        QCOMPARE(frame.List()->Model()->rowCount(), 0);
        // The explorer's own columns and commands.
        QCOMPARE(frame.List()->Model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("替换为"));
        QVERIFY(Enabled(frame, 57601));
        for (const std::uint32_t id : {57602u, 57603u, 32892u})
            QVERIFY2(!Enabled(frame, id), qPrintable(QString::number(id)));
        QVERIFY(Checked(frame, 32892));
        QVERIFY(answers.texts.isEmpty());
        frame.close();
    }

    // Each image opens read-only from the command line, shows its label and root, and is browsed
    // down to its deepest directory; the names are the Joliet tree's where there is one, else the
    // primary directory's.
    void commandLineImagesOpenAndBrowse_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("label");
        QTest::addRow("zintrax-cli") << cliImage << QStringLiteral("CLIDISC");
        QTest::addRow("genisoimage -J") << jolietImage << QStringLiteral("JOLIET");
        QTest::addRow("genisoimage") << plainImage << QStringLiteral("PLAIN");
        QTest::addRow("raw") << rawImage << QStringLiteral("PLAIN");
    }

    void commandLineImagesOpenAndBrowse()
    {
        QFETCH(QString, image);
        QFETCH(QString, label);
        app::CExplorerApp application({shell::StartMode::Explorer, image.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QCOMPARE(answers.texts, QStringList());
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer - ") + image + QStringLiteral("[*]"));
        QCOMPARE(RootLabel(frame), label + QStringLiteral(" (X:)"));
        QVERIFY(application.Document()->readOnly);
        QStringList names = ListNames(frame);
        names.sort(Qt::CaseInsensitive);
        // Short names show with their first character as stored and the rest in lower case; the
        // Joliet tree's names show as they were written.
        const QStringList expected = image == cliImage || image == jolietImage
                                         ? QStringList{QStringLiteral("big.bin"), QStringLiteral("deep"), QStringLiteral("readme.txt")}
                                         : QStringList{QStringLiteral("Big.bin"), QStringLiteral("Deep"), QStringLiteral("Readme.txt")};
        QCOMPARE(names, expected);
        auto* status = frame.statusBar()->findChild<QLabel*>(QStringLiteral("104"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("共有3个对象"));
        auto* imagePane = frame.statusBar()->findChild<QLabel*>(QStringLiteral("106"));
        QCOMPARE(imagePane->text(), image);
        // The expand button of the root's directory comes from the probe, before it is read.
        const QModelIndex deepNode = frame.Tree()->Model()->IndexOf(ListSlot(frame, QStringLiteral("Deep")));
        QVERIFY(deepNode.isValid());
        QVERIFY(frame.Tree()->Model()->hasChildren(deepNode));
        for (const char* name : {"Deep", "Er", "Still", "Deepest"})
            QVERIFY2(OpenDirectory(frame, QString::fromLatin1(name)), name);
        QCOMPARE(ListNames(frame).value(0).toLower(), QStringLiteral("bottom.txt"));
        QCOMPARE(ListNames(frame).size(), 1);
        // The raw image's read-only mode cannot be turned off; the others' can while unchanged.
        QCOMPARE(Enabled(frame, 32892), image != rawImage);
        QVERIFY(Enabled(frame, 57602));
        QCOMPARE(RecentEntries(frame).size(), 1);
        frame.close();
    }

    // Whatever cannot be opened is named with its reason, and the window stays without an image:
    // nothing is taken for a project of the builder.
    void unopenableImagesAreNamedAndLeaveTheWindowEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addRow("missing") << QStringLiteral("missing.iso") << QByteArray() << QString();
        QTest::addRow("no volume") << QStringLiteral("junk.iso") << QByteArray(40000, 'x')
                                   << QStringLiteral("不是有效的（或者是压缩格式的）虚拟光盘");
        QTest::addRow("unknown type") << QStringLiteral("disc.txt") << QByteArray(40000, 'x')
                                      << QStringLiteral("从文件的扩展名看不出");
        QTest::addRow("project") << QStringLiteral("project.XCD") << QByteArray(40000, 'x')
                                 << QStringLiteral("从文件的扩展名看不出");
    }

    void unopenableImagesAreNamedAndLeaveTheWindowEmpty()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = Path(name);
        if (!bytes.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        app::CExplorerApp application({shell::StartMode::Explorer, path.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].contains(path), qPrintable(answers.texts[0]));
        if (!reason.isEmpty())
            QVERIFY2(answers.texts[0].contains(reason), qPrintable(answers.texts[0]));
        QVERIFY(frame.isVisible());
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer[*]"));
        QCOMPARE(frame.List()->Model()->rowCount(), 0);
        QVERIFY(!Enabled(frame, 57602));
        QVERIFY(RecentEntries(frame).isEmpty());
        frame.close();
    }

    // The open dialog: every type of the list, the last type chosen first (also after a failed
    // open), the read-only box deciding the mode; a raw image stays read-only whatever the box says.
    void openDialogTakesTheReadOnlyBoxAndRemembersTheType()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QStringList offered;
        QString first;
        QString chosen = Copy(cliImage, QStringLiteral("open.iso"));
        bool boxOnEntry = false;
        app::ImageChoosers().openImage = [&](QWidget*, const QStringList& filters, const QString& selected, bool& readOnly) {
            offered = filters;
            first = selected;
            boxOnEntry = readOnly;
            readOnly = false;
            return chosen;
        };
        QVERIFY(frame.Commands().Trigger(57601));
        QCOMPARE(offered.size(), 8);
        QVERIFY2(offered[0].contains(QLatin1String("*.FCD *.fcd")), qPrintable(offered[0]));
        QCOMPARE(first, offered[0]);  // FCD, the type of a first start
        QVERIFY(boxOnEntry);
        QVERIFY(!application.Document()->readOnly);
        QVERIFY(Checked(frame, 32892) == false);
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer - ") + chosen + QStringLiteral("[*]"));

        // Read-only again by its command, and back.
        QVERIFY(frame.Commands().Trigger(32892));
        QVERIFY(application.Document()->readOnly);
        QVERIFY(frame.Commands().Trigger(32892));
        QVERIFY(!application.Document()->readOnly);

        chosen = rawImage;
        QVERIFY(frame.Commands().Trigger(57601));
        QVERIFY2(first.contains(QLatin1String("*.ISO")), qPrintable(first));
        QVERIFY(application.Document()->readOnly);
        QVERIFY(!Enabled(frame, 32892));
        QVERIFY(Checked(frame, 32892));

        chosen = Path(QStringLiteral("gone.VDI"));
        QVERIFY(frame.Commands().Trigger(57601));
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer[*]"));
        QVERIFY(frame.Commands().Trigger(57601));
        QVERIFY2(first.contains(QLatin1String("*.VDI")), qPrintable(first));
        frame.close();

        // The type outlives the window.
        app::CExplorerApp again({shell::StartMode::Explorer, {}});
        QVERIFY(again.Start());
        QCOMPARE(again.Document()->lastImageType, std::string("VDI"));
        again.Frame()->close();
    }

    // Recent images open read-only, whatever mode they were opened in before.
    void recentImagesOpenReadOnly()
    {
        const QString image = Copy(cliImage, QStringLiteral("recent.iso"));
        {
            app::CExplorerApp application({shell::StartMode::Explorer, {}});
            QVERIFY(application.Start());
            app::ImageChoosers().openImage = [&](QWidget*, const QStringList&, const QString&, bool& readOnly) {
                readOnly = false;
                return image;
            };
            QVERIFY(application.Frame()->Commands().Trigger(57601));
            QVERIFY(!application.Document()->readOnly);
            application.Frame()->close();
        }
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QCOMPARE(RecentEntries(frame).size(), 1);
        QVERIFY(frame.Commands().Trigger(57616));
        QCOMPARE(application.Document()->imagePath, image.toStdString());
        QVERIFY(application.Document()->readOnly);
        frame.close();
    }

    // Close and the save question; a save writes the pending changes into the image, one that
    // fails keeps them pending and says so.
    void closeAsksAndSaveWritesIntoTheImage()
    {
        const QString image = Copy(cliImage, QStringLiteral("save.iso"));
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QVERIFY(application.DocumentWindow()->OpenPath(image.toStdString(), false));
        explore::CDocumentE& document = *application.Document();
        QVERIFY(!Enabled(frame, 57603));
        document.EmptyItem(ListSlot(frame, QStringLiteral("Readme.txt")));
        document.SetModified(true);
        frame.UpdateAllViews();
        QVERIFY(Enabled(frame, 57603));
        QVERIFY(!Enabled(frame, 32892));  // the mode stays while a change is pending
        QTRY_VERIFY(frame.isWindowModified());

        answers.answers = {host::Answer::Cancel};
        QVERIFY(frame.Commands().Trigger(57602));
        QCOMPARE(answers.texts.value(0), QStringLiteral("文件已修改，是否保存？"));
        QCOMPARE(document.imagePath, image.toStdString());

        QVERIFY(frame.Commands().Trigger(57603));
        QCOMPARE(frame.MessageText(), QStringLiteral("文件已经保存！"));
        QVERIFY(!document.IsModified());
        QTRY_VERIFY(!frame.isWindowModified());
        const QString readme = Output(QStringLiteral("isoinfo"), {QStringLiteral("-i"), image, QStringLiteral("-x"),
                                                                  QStringLiteral("/readme.txt")});
        QCOMPARE(readme.toLatin1(), QByteArray(3000, '\0'));

        // A replacement that cannot be read: the change stays, and so does the mark.
        document.Replace(ListSlot(frame, QStringLiteral("Big.bin")), Path(QStringLiteral("no such file")).toStdString(),
                         true, 0);
        frame.UpdateAllViews();
        answers.texts.clear();
        QVERIFY(frame.Commands().Trigger(57603));
        QCOMPARE(frame.MessageText(), QStringLiteral("有些修改未能写入虚拟光盘，它们仍然等待保存。"));
        QVERIFY(document.IsModified());
        QTRY_VERIFY(frame.isWindowModified());

        answers.answers = {host::Answer::No};
        QVERIFY(frame.Commands().Trigger(57602));
        QVERIFY(document.imagePath.empty());
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Explorer[*]"));
        QCOMPARE(RootLabel(frame), QStringLiteral(" (X:)"));
        QCOMPARE(frame.List()->Model()->rowCount(), 0);
        const QString listing = Output(QStringLiteral(ZINTRAX_CLI), {QStringLiteral("ls"), image});
        QVERIFY2(listing.contains(QLatin1String("-\t70000\t")) && listing.contains(QLatin1String("/big.bin\n")),
                 qPrintable(listing));
        const QString big = Output(QStringLiteral("isoinfo"), {QStringLiteral("-i"), image, QStringLiteral("-x"),
                                                               QStringLiteral("/big.bin")});
        QCOMPARE(big.toLatin1(), QByteArray(70000, 'b'));
        frame.close();
    }

    // Read-only mode greys every command that changes the image, in both views; extracting stays.
    void readOnlyGreysTheChangingCommands()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, cliImage.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        SelectInList(frame, {QStringLiteral("readme.txt")});
        for (const std::uint32_t id : {57641u, 32839u, 57643u, 57603u})
            QVERIFY2(!Enabled(frame, id), qPrintable(QString::number(id)));
        QVERIFY(Enabled(frame, 32880));
        frame.SetActiveView(frame.Tree());
        QVERIFY(!Enabled(frame, 32839));
        QVERIFY(!Enabled(frame, 57643));
        QVERIFY(Enabled(frame, 32880));
        // Written to: the same commands come alive.
        QVERIFY(frame.Commands().Trigger(32892));
        QVERIFY(Enabled(frame, 32839));
        SelectInList(frame, {QStringLiteral("readme.txt")});
        QVERIFY(Enabled(frame, 57641));
        SelectInList(frame, {QStringLiteral("deep")});
        QVERIFY(!Enabled(frame, 57641));  // a directory is not replaced
        QVERIFY(Enabled(frame, 32839));
        frame.close();
    }

    // The replacement dialog's size rules: the largest size is the file's sectors; a size typed
    // above it is cut to it, text gives the current size back, and OK refuses text.
    void replaceDialogSizeRules()
    {
        app::CFileDlgEx dialog(nullptr, {QStringLiteral("All (*)")}, 3000);
        dialog.setDirectory(source);
        dialog.selectFile(source + QStringLiteral("/readme.txt"));
        auto* keep = ControlOf<QCheckBox>(&dialog, 1309);
        auto* size = ControlOf<QLineEdit>(&dialog, 1310);
        auto* largest = ControlOf<QLineEdit>(&dialog, 1311);
        QVERIFY(keep && size && largest);
        QVERIFY(keep->isChecked());
        QVERIFY(size->isReadOnly());
        QCOMPARE(size->text(), QStringLiteral("3000 字节"));
        QCOMPARE(largest->text(), QStringLiteral("4096 字节"));
        keep->click();
        QVERIFY(!size->isReadOnly());
        for (const auto& [typed, shown] : {std::pair{"5000", "4096 字节"}, std::pair{"abc", "3000 字节"}, std::pair{"100", "100 字节"}}) {
            size->setText(QString::fromLatin1(typed));
            Q_EMIT size->editingFinished();
            QCOMPARE(size->text(), QString::fromUtf8(shown));
        }
        size->setText(QStringLiteral("x"));
        dialog.accept();
        QCOMPARE(answers.texts.value(0), QStringLiteral("请键入一个整数。"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        size->setText(QStringLiteral("1000 字节"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.KeepSize());
        QCOMPARE(dialog.Size(), 1000L);
        keep->click();
        QCOMPARE(size->text(), QStringLiteral("3000 字节"));
    }

    // Empty a file and a directory, restore, replace keeping the size and with a new one, save,
    // and read the image back with isoinfo and the batch tool.
    void emptyRestoreReplaceAndSave()
    {
        const QString image = Copy(jolietImage, QStringLiteral("edit.iso"));
        const QString replacement = Path(QStringLiteral("new.bin"));
        WriteFile(replacement, 6000, 'n');
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QVERIFY(application.DocumentWindow()->OpenPath(image.toStdString(), false));
        explore::CDocumentE& document = *application.Document();
        const auto state = [&](const QString& name) {
            return int(document.Tree().Fields(ListSlot(frame, name)).changeState);
        };

        answers.answers = {host::Answer::Cancel};
        SelectInList(frame, {QStringLiteral("readme.txt")});
        QVERIFY(frame.Commands().Trigger(32839));
        QCOMPARE(answers.texts.value(0), QStringLiteral("确实要清空所选择的文件/目录吗？"));
        QCOMPARE(state(QStringLiteral("readme.txt")), 0);
        QVERIFY(!document.IsModified());

        SelectInList(frame, {QStringLiteral("readme.txt"), QStringLiteral("deep")});
        QVERIFY(frame.Commands().Trigger(32839));
        QCOMPARE(state(QStringLiteral("readme.txt")), 1);
        QVERIFY(document.IsModified());
        QTRY_VERIFY(frame.isWindowModified());
        // The directory was read with its whole subtree, and everything in it emptied.
        QVERIFY(OpenDirectory(frame, QStringLiteral("deep")));
        QCOMPARE(state(QStringLiteral("mid.txt")), 1);
        SelectInList(frame, {QStringLiteral("mid.txt")});
        QVERIFY(frame.Commands().Trigger(57643));
        QCOMPARE(state(QStringLiteral("mid.txt")), 0);
        frame.Tree()->SelectDirectory(0);

        // Replacing, keeping the size and with a new one.
        long offered = 0;
        app::ReplaceChooser() = [&](QWidget*, const QStringList&, long size, const QString&) {
            offered = size;
            return app::CReplaceChoice{replacement, true, size};
        };
        SelectInList(frame, {QStringLiteral("big.bin")});
        QVERIFY(frame.Commands().Trigger(57641));
        QCOMPARE(offered, 70000L);
        QCOMPARE(state(QStringLiteral("big.bin")), 2);
        const int row = [&] {
            for (int r = 0; r < frame.List()->Model()->rowCount(); ++r)
                if (frame.List()->Model()->index(r, 0).data().toString() == QLatin1String("big.bin"))
                    return r;
            return -1;
        }();
        QCOMPARE(frame.List()->Model()->index(row, 4).data().toString(), replacement);
        app::ReplaceChooser() = [&](QWidget*, const QStringList&, long, const QString&) {
            return app::CReplaceChoice{replacement, false, 2000};
        };
        SelectInList(frame, {QStringLiteral("readme.txt")});
        QVERIFY(frame.Commands().Trigger(57641));
        QCOMPARE(state(QStringLiteral("readme.txt")), 2);
        QCOMPARE(document.Tree().GetItem(ListSlot(frame, QStringLiteral("readme.txt")))->size, 2000u);

        QVERIFY(frame.Commands().Trigger(57603));
        QCOMPARE(frame.MessageText(), QStringLiteral("文件已经保存！"));
        QVERIFY(!document.IsModified());
        // Closed, so that the batch tool may open the image too.
        QVERIFY(frame.Commands().Trigger(57602));
        frame.close();

        const auto extracted = [&](const QString& path) {
            return Output(QStringLiteral("isoinfo"), {QStringLiteral("-i"), image, QStringLiteral("-x"), path}).toLatin1();
        };
        QCOMPARE(extracted(QStringLiteral("/README.TXT;1")), QByteArray(2000, 'n'));
        // Keeping the size: the replacement's bytes, then zeros; nothing of the old data stays.
        QCOMPARE(extracted(QStringLiteral("/BIG.BIN;1")), QByteArray(6000, 'n') + QByteArray(64000, '\0'));
        QCOMPARE(extracted(QStringLiteral("/DEEP/MID.TXT;1")), QByteArray(10, 'm'));
        QCOMPARE(extracted(QStringLiteral("/DEEP/ER/STILL/DEEPEST/BOTTOM.TXT;1")), QByteArray(5000, '\0'));
        const QString listing = Output(QStringLiteral(ZINTRAX_CLI), {QStringLiteral("ls"), image});
        QVERIFY2(listing.contains(QRegularExpression(QStringLiteral("-\\t2000\\t[^\\n]*/readme.txt"))), qPrintable(listing));
        // The Joliet record of the resized file says the same.
        const QString joliet = Output(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), image});
        QVERIFY2(joliet.contains(QRegularExpression(QStringLiteral("\\b2000 [^\\n]*readme.txt"))), qPrintable(joliet));
    }

    // Extraction of a file and a directory from the list, and of a directory from the tree (its
    // content straight into the folder), byte for byte.
    void extractionFromListAndTree()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, plainImage.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        const QString fromList = Path(QStringLiteral("out-list"));
        const QString fromTree = Path(QStringLiteral("out-tree"));
        QDir().mkpath(fromList);
        QDir().mkpath(fromTree);
        QString folder = fromList;
        app::Choosers().folder = [&](QWidget*, const QString& title) {
            return title == QStringLiteral("将提取出来的文件保存到什么地方？") ? folder : QString();
        };
        SelectInList(frame, {QStringLiteral("readme.txt"), QStringLiteral("deep")});
        QVERIFY(frame.Commands().Trigger(32880));
        QCOMPARE(frame.MessageText(), QStringLiteral("共提取了3个文件！"));
        QCOMPARE(Contents(fromList + QStringLiteral("/README.TXT")), Contents(source + QStringLiteral("/readme.txt")));
        QCOMPARE(Contents(fromList + QStringLiteral("/DEEP/ER/STILL/DEEPEST/BOTTOM.TXT")),
                 Contents(source + QStringLiteral("/deep/er/still/deepest/bottom.txt")));

        folder = fromTree + QStringLiteral("/");
        QVERIFY(OpenDirectory(frame, QStringLiteral("deep")));
        frame.SetActiveView(frame.Tree());
        QVERIFY(frame.Commands().Trigger(32880));
        QCOMPARE(frame.MessageText(), QStringLiteral("共提取了2个文件！"));
        QCOMPARE(Contents(fromTree + QStringLiteral("/MID.TXT")), Contents(source + QStringLiteral("/deep/mid.txt")));
        QCOMPARE(Contents(fromTree + QStringLiteral("/ER/STILL/DEEPEST/BOTTOM.TXT")),
                 Contents(source + QStringLiteral("/deep/er/still/deepest/bottom.txt")));
        frame.close();
    }

    // The volume's label, by editing the disc's node: its suffix goes, a text that differs only in
    // case changes nothing, and the saved label reaches both descriptors.
    void relabelTheRoot()
    {
        const QString image = Copy(jolietImage, QStringLiteral("label.iso"));
        app::CExplorerApp application({shell::StartMode::Explorer, image.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        frame.SetActiveView(frame.Tree());
        QVERIFY(!Enabled(frame, 32834));  // read-only
        QVERIFY(frame.Commands().Trigger(32892));
        QVERIFY(Enabled(frame, 32834));
        auto* model = frame.Tree()->Model();
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(model->data(root, Qt::EditRole).toString(), QStringLiteral("JOLIET (X:)"));
        QVERIFY(frame.Commands().Trigger(32834));
        QVERIFY(frame.Tree()->findChild<QLineEdit*>());  // the label's editor is open
        QVERIFY(!model->setData(root, QStringLiteral("joliet (X:)")));
        QVERIFY(!model->setData(root, QString()));
        QVERIFY(!application.Document()->IsModified());
        QVERIFY(model->setData(root, QStringLiteral("NEW LABEL  (Y:)")));
        QCOMPARE(RootLabel(frame), QStringLiteral("NEW LABEL (X:)"));
        QVERIFY(application.Document()->IsModified());
        // Other nodes keep their names.
        QVERIFY(!model->setData(model->IndexOf(ListSlot(frame, QStringLiteral("deep"))), QStringLiteral("X")));
        QVERIFY(frame.Commands().Trigger(57603));
        QVERIFY(frame.Commands().Trigger(57602));
        frame.close();
        const QString primary = Output(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), image});
        QVERIFY2(primary.contains(QLatin1String("Volume id: NEW LABEL\n")), qPrintable(primary));
        const QString joliet = Output(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-d"), QStringLiteral("-i"), image});
        QVERIFY2(joliet.contains(QLatin1String("Volume id: NEW LABEL")), qPrintable(joliet));
    }

    // Options opens the explorer's own form (dialog 213); a date format chosen there reaches the list.
    void optionsOpenTheExplorersForm()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, cliImage.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QString caption;
        bool builderOnly = true;
        OnNextModal([&](QDialog* dialog) {
            caption = dialog->windowTitle();
            builderOnly = ControlOf(dialog, 1033) != nullptr;  // the builder's Startup box
            ControlOf<QAbstractButton>(dialog, 1028)->click();
            Click(dialog, 1);
        });
        QVERIFY(frame.Commands().Trigger(32788));
        QCOMPARE(caption, QStringLiteral("选项"));
        QVERIFY(!builderOnly);
        QCOMPARE(application.DocumentWindow()->Settings().DateFormat, core::kYearMonthDay);
        QVERIFY(frame.List()->Model()->index(0, 3).data().toString().startsWith(QLatin1String("20")));
        frame.close();
    }
};

int main(int argc, char** argv)
{
    return testing_support::RunQtTest<ExplorerWindowTest>(argc, argv);
}

#include "ExplorerWindowTest.moc"
