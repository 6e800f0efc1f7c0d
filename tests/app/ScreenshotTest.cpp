// Pictures of the main windows (the builder's and the explorer's), of the builder's dialogs, the converter's and the assistant's (with
// the icon chooser) on the offscreen platform, for a person to look at: Chinese text, cut-off
// captions and missing icons show at a glance. Written to $ZINTRAX_SCREENSHOTS when set (scripts/screenshots), else to a temporary
// folder; the test itself only checks that each picture could be taken.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMainWindow>
#include <QPushButton>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>

#include <atomic>

#include "app/DocumentEWindow.h"
#include "app/DocumentXWindow.h"
#include "app/ExplorerApp.h"
#include "app/ExtractProgressDlg.h"
#include "app/FileDlgEx.h"
#include "app/FrameE.h"
#include "app/FrameX.h"
#include "app/MainApp.h"
#include "app/options/OptionsDialog.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/AboutDlg.h"
#include "components/IconComboBox.h"
#include "components/QtText.h"
#include "convert/ui/ConvertDlg.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "core/ui/NewDiscDlg.h"
#include "core/ui/PropertiesDlg.h"
#include "core/ui/RenameDlg.h"
#include "core/ui/StatisticsDlg.h"
#include "explore/ExplorerDocument.h"
#include "image/ImageTypeList.h"
#include "image/ui/BuildProgressDlg.h"
#include "platform/Registry.h"
#include "res/ui/Images.h"
#include "tests/app/FrameFixture.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/ui/IconFixture.h"
#include "vdrive/ui/AssistantDlg.h"
#include "vdrive/ui/IconChooserDlg.h"
#include "tests/support/QtTestMain.h"

using namespace frametest;

// Builds a small folder of files once, then opens each window or dialog on it and saves a PNG
// through Save. Dialogs are mostly opened with show(), which returns at once, so the test can fill
// them in and grab them; work that runs on, such as a build or a count, is awaited through the
// event loop first. The folder from initTestCase feeds the builder, the disc image for the
// explorer, the converter's source and the item dialogs. Choosers and hooks are process-wide, so a
// test sets its own before use.
class ScreenshotTest : public QObject {
    Q_OBJECT

private:
    // Holds the source files and the images made by the tests, and is removed with the test
    // object; pictures saved without the environment variable go with it.
    QTemporaryDir work;
    QString folder;
    CAnswers answers;

    // Grabs the widget and writes it to folder as name.png, replacing an earlier picture of that
    // name. A failed QVERIFY returns only from here: the test is marked failed, but its caller
    // carries on.
    void Save(QWidget* widget, const QString& name)
    {
        // Lets pending layout, show and paint events run first, so the picture has the widget's
        // final state.
        QApplication::processEvents();
        const QPixmap picture = widget->grab();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        answers.Install();
        // The fallback applies only when the variable is not set.
        folder = qEnvironmentVariable("ZINTRAX_SCREENSHOTS", work.filePath(QStringLiteral("shots")));
        QDir().mkpath(folder);
        platform::CRegistry::Instance().CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
        platform::CRegistry::Instance().SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "Startup", 0);
        // A small tree with Chinese and Latin names, a hidden file and an excluded one.
        const QString src = work.filePath(QStringLiteral("光盘资料"));
        // Makes the parent folder as well. The inner one gets no files, and neither does Programs,
        // so the tree also has empty directories.
        QDir().mkpath(src + QStringLiteral("/文档/旧版"));
        QDir().mkpath(src + QStringLiteral("/Programs"));
        // The only file longer than 327680 bytes; all the others together come to 229197. The
        // explorer test relies on this to pause the extraction inside this file.
        WriteFile(src + QStringLiteral("/说明.txt"), 1536000);
        WriteFile(src + QStringLiteral("/README.TXT"), 1);
        WriteFile(src + QStringLiteral("/.hidden.cfg"), 300);
        WriteFile(src + QStringLiteral("/setup.exe"), 204800);
        WriteFile(src + QStringLiteral("/图片.png"), 4096);
        WriteFile(src + QStringLiteral("/文档/报告.doc"), 20000);
    }

    void mainWindow()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        frame.resize(900, 600);
        Save(&frame, QStringLiteral("main-empty"));

        const QString src = work.filePath(QStringLiteral("光盘资料"));
        // Answers the folder question without opening a dialog that would wait for a user. src is
        // captured by value because the chooser stays installed after this test returns.
        app::Choosers().folder = [src](QWidget*, const QString&) { return src; };
        application.Document()->volumeLabel = components::ToSystem(QStringLiteral("资料盘"));
        QVERIFY(frame.Commands().Trigger(32776));
        // Two levels open in the tree, so its lines show.
        for (int pass = 0; pass < 3; ++pass)
            frame.Tree()->expandRecursively(frame.Tree()->Model()->index(0, 0));
        const char* names[] = {"large-icons", "details", "small-icons", "list"};
        // Matched with names by position: at i = 1, command 32782 is triggered and the picture
        // becomes main-details.png. A new view needs an entry in both arrays and a higher loop
        // limit.
        const std::uint32_t modes[] = {32771, 32782, 32772, 59410};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(frame.Commands().Trigger(modes[i]));
            Save(&frame, QStringLiteral("main-") + QLatin1String(names[i]));
        }
        // The File and Edit menus with their images, disabled items and shortcuts.
        const QList<QMenu*> menus = frame.Commands().Menus();
        for (int i = 0; i < 2 && i < menus.size(); ++i) {
            frame.Commands().UpdateAll();
            // popup() returns at once, where exec() would hold the test until the menu closed, so
            // the menu can be grabbed and then hidden before the next one.
            menus[i]->popup(frame.mapToGlobal(QPoint(10, 30)));
            Save(menus[i], QStringLiteral("menu-") + QString::number(i));
            menus[i]->hide();
        }
        // The added folder is not to be saved, so the modified mark is taken off before closing.
        application.Document()->SetModified(false);
        frame.close();
    }

    // The explorer on an image of the same tree, as opened and with pending changes showing their
    // marks, and its replacement dialog.
    void explorerWindow()
    {
        const QString image = work.filePath(QStringLiteral("shot.iso"));
        QProcess mkisofs;
        // -J adds Joliet names, which can hold the Chinese ones, and -V sets the volume label.
        mkisofs.start(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-V"),
                                                      QStringLiteral("SHOTDISC"), QStringLiteral("-o"), image,
                                                      work.filePath(QStringLiteral("光盘资料"))});
        // waitForFinished is also false when the program could not be started, so a machine
        // without genisoimage fails here instead of going on without an image.
        QVERIFY(mkisofs.waitForFinished(60000) && mkisofs.exitCode() == 0);
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        frame.resize(900, 600);
        QVERIFY(application.DocumentWindow()->OpenPath(image.toStdString(), false));
        frame.Tree()->expandRecursively(frame.Tree()->Model()->index(0, 0));
        Save(&frame, QStringLiteral("explorer"));

        explore::CDocumentE& document = *application.Document();
        const auto* model = frame.List()->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The document's edits address an item by its slot, not by its row in the list, so the
            // slot is taken from the row's data.
            const std::uint32_t slot = model->index(row, 0).data(views::IndexRole).toUInt();
            // Lowered so that the match does not depend on case: README.TXT on the disk is
            // compared as readme.txt.
            const QString name = model->index(row, 0).data().toString().toLower();
            if (name == QLatin1String("readme.txt"))
                document.EmptyItem(slot);
            else if (name == QLatin1String("setup.exe"))
                document.Replace(slot, components::ToSystem(work.filePath(QStringLiteral("光盘资料/图片.png"))), false, 4096);
        }
        // The edits went straight to the document and not through a command, so the modified mark
        // and the refresh of the views are done here by hand.
        document.SetModified(true);
        frame.UpdateAllViews();
        Save(&frame, QStringLiteral("explorer-pending"));

        // 204800 is the length given to setup.exe in initTestCase.
        app::CFileDlgEx replace(&frame, {QStringLiteral("应用程序 (*.exe)"), QStringLiteral("全部文件 (*)")}, 204800);
        replace.setDirectory(work.filePath(QStringLiteral("光盘资料")));
        replace.resize(640, 420);
        replace.show();
        Save(&replace, QStringLiteral("replace"));
        replace.reject();
        document.SetModified(false);

        // The extraction's progress dialog, held inside the large file while its picture is taken.
        app::CExtractProgressDlg::ShowDelay() = 0;
        // The gate of the paused extraction, null until the hook has caught one. Atomic because
        // the reporting job and the timer's code both use it.
        std::atomic<core::CJobGate*> held{nullptr};
        app::CExtractProgressDlg::ReportHook() = [&held](core::CJobGate& gate, const std::string&, std::uint64_t written) {
            // Has to start as null on each call, since a failed exchange overwrites it with the
            // pointer it found.
            core::CJobGate* none = nullptr;
            // The first report of at least 327680 bytes stores its gate and pauses. Later reports
            // find held already set and go through, so the extraction is not stopped again after
            // the Resume below.
            if (written >= 5 * 65536 && held.compare_exchange_strong(none, &gate))
                gate.Pause();
        };
        const QString out = work.filePath(QStringLiteral("extracted"));
        QDir().mkpath(out);
        app::Choosers().folder = [out](QWidget*, const QString&) { return out; };
        QTimer shoot;
        // Runs inside the modal dialog's own event loop, while the command that opened it has not
        // yet returned. Until the job is held, the dialog is the active one and its bar has moved,
        // a tick does nothing and the next one tries again.
        QObject::connect(&shoot, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<app::CExtractProgressDlg*>(QApplication::activeModalWidget());
            if (!held.load() || !dialog || dialog->findChild<QProgressBar*>()->value() <= 0)
                return;
            // Stopped before Save, whose processEvents could otherwise fire the timer again in the
            // middle of the picture.
            shoot.stop();
            Save(dialog, QStringLiteral("extract-progress"));
            // Without this the extraction stays paused and the command below does not come back.
            held.load()->Resume();
        });
        shoot.start(20);
        frame.List()->SelectAll();
        frame.SetActiveView(frame.List());
        QVERIFY(frame.Commands().Trigger(32880));
        // Proves that the pause happened; with no gate held, the timer would have taken no
        // picture.
        QVERIFY(held.load());
        // The hook refers to the local held, so it must be gone before this function ends.
        app::CExtractProgressDlg::ReportHook() = {};
        // The delay is shared by the whole process, so it goes back from 0 for code that runs
        // later.
        app::CExtractProgressDlg::ShowDelay() = 300;
        frame.close();
    }

    void dialogs()
    {
        testing_support::CScriptedHost host;
        core::CDocumentX doc(host);
        doc.settings.CDType = "FCD";
        const image::CImageTypeList types;
        {
            // Each dialog has a block of its own, so it is destroyed before the next one opens.
            core::ui::CNewDiscDlg dialog(doc, types, core::ui::CNewDiscDlg::Form::NewProject);
            dialog.show();
            Save(&dialog, QStringLiteral("new-disc"));
        }
        {
            app::COptionsDialog dialog(doc.settings, doc.Tree(), nullptr);
            dialog.show();
            Save(&dialog, QStringLiteral("options"));
        }
        {
            host::CRenameRequest request;
            // The proposed name is also the last part of both source paths, so the dialog shows
            // two files competing for one name.
            request.proposedName = components::ToSystem(QStringLiteral("报告.doc"));
            request.newSource = components::ToSystem(QStringLiteral("/home/user/新资料/报告.doc"));
            request.existingSource = components::ToSystem(QStringLiteral("/home/user/光盘资料/文档/报告.doc"));
            core::ui::CRenameDlg dialog(request);
            dialog.show();
            Save(&dialog, QStringLiteral("rename"));
        }
        {
            components::CAboutDlg dialog(nullptr);
            dialog.show();
            Save(&dialog, QStringLiteral("about"));
        }
    }

    // The items' properties (one directory; several entries) and the statistics once counted.
    void itemDialogs()
    {
        testing_support::CScriptedHost host;
        core::CDocumentX doc(host);
        core::CDiscItem record{};
        // The path goes in first: FillFromDisk gets only the record and the host, so the record is
        // where it finds what to look up.
        record.SetSourcePath(components::ToSystem(work.filePath(QStringLiteral("光盘资料"))));
        (void)core::FillFromDisk(record, host);
        const std::uint32_t shown = doc.Tree().Insert(0, record, false);
        // Slot 0 is the root, so it cannot be the number of a new item; here it means that nothing
        // was inserted.
        QVERIFY(shown != 0);
        {
            const std::uint32_t items[] = {shown};
            core::ui::CPropertiesDlg dialog(doc.Tree(), items, true, doc.settings.DateFormat);
            dialog.show();
            dialog.Control<QCheckBox>(core::ui::CPropertiesDlg::kChangeDate)->setChecked(true);
            Save(&dialog, QStringLiteral("properties"));
        }
        // Insert added the directory alone. Its entries have to be read from the disk before the
        // loop below can find children for the second dialog.
        core::ScanDirectory(doc.Tree(), shown, doc.Tree().GetItem(shown)->SourcePath(), false);
        std::vector<std::uint32_t> files;
        // Follows the sibling chain, which ends at 0, and so gathers the direct children only, not
        // what lies in deeper directories.
        for (std::uint32_t c = doc.Tree().GetItem(shown)->firstChild; c != 0; c = doc.Tree().GetItem(c)->nextSibling)
            files.push_back(c);
        {
            core::ui::CPropertiesDlg dialog(doc.Tree(), files, false, doc.settings.DateFormat);
            dialog.show();
            Save(&dialog, QStringLiteral("properties-several"));
        }
        core::ui::CStatisticsDlg dialog(doc.Tree(), {0, {}}, QStringLiteral("资料盘 (X:)"));
        dialog.show();
        // Keeps events running until the count is complete; a picture taken straight after show()
        // could have unfinished figures.
        QTRY_VERIFY(dialog.Finished());
        Save(&dialog, QStringLiteral("statistics"));
    }

    void converterDialog()
    {
        // Idle with both files chosen, then after a conversion with its progress row.
        testing_support::CScriptedHost host;
        const image::CImageTypeList types;
        const QString source = work.filePath(QStringLiteral("光盘.fcd"));
        {
            // Builds the source image in a block of its own, so the engine and its document are
            // gone before the converter opens the file.
            testing_support::CScriptedHost buildHost;
            core::CDocumentX doc(buildHost);
            core::CDiscItem record{};
            record.SetSourcePath(components::ToSystem(work.filePath(QStringLiteral("光盘资料"))));
            (void)core::FillFromDisk(record, buildHost);
            doc.Tree().Insert(0, record, false);
            // The engine is chosen from the path alone, here by the .fcd ending. The check below
            // tests the pointer before using it.
            auto engine = types.CreateEngine(components::ToSystem(source), buildHost);
            QVERIFY(engine && engine->OpenFile(platform::OpenMode::Create, false, {}));
            QVERIFY(engine->Build(doc.Tree(), "SHOT", true, nullptr));
            QVERIFY(engine->CloseFile(true, true));
        }
        convert::ui::CConvertDlg dialog(host);
        // Picks a type as a user would. The extension leads to the table row, and the row's
        // description to the combo's item, so the two need not be in the same order.
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand.
        const auto choose = [&](int id, const char* extension) {
            auto* combo = dialog.Control<components::CIconComboBox>(id);
            for (const image::CImageType& row : types.Rows())
                if (row.extension == extension) {
                    const int item = combo->findText(components::FromSystem(row.description));
                    combo->setCurrentIndex(item);
                    Q_EMIT combo->activated(item);
                }
        };
        dialog.show();
        choose(convert::ui::CConvertDlg::kSourceType, "FCD");
        dialog.Control<QLineEdit>(convert::ui::CConvertDlg::kSourceName)->setText(source);
        // setText does not count as typing and sends no textEdited, so the dialog is told directly
        // that the name changed.
        dialog.SourceNameUpdate();
        choose(convert::ui::CConvertDlg::kTargetType, "ISO");
        dialog.Control<QLineEdit>(convert::ui::CConvertDlg::kTargetName)->setText(work.filePath(QStringLiteral("光盘")));
        dialog.TargetNameUpdate();
        Save(&dialog, QStringLiteral("convert"));
        QSignalSpy ended(&dialog, &convert::ui::CConvertDlg::Ended);
        dialog.Control<QPushButton>(convert::ui::CConvertDlg::kConvert)->click();
        // wait() counts only a signal that comes while it runs, so click() has to return with the
        // conversion still going; Ended then has 20 s to arrive.
        QVERIFY(ended.wait(20000));
        Save(&dialog, QStringLiteral("convert-done"));
    }

    void assistantDialogs()
    {
        // The assistant with a document's fields and an icon, and the icon chooser on a program
        // whose groups are the program's own pictures.
        testing_support::CScriptedHost host;
        std::vector<std::vector<QImage>> groups;
        // One group for each icon, holding the 32 and the 16 pixel picture. A group's index is its
        // place in this list, so icon 131 is group 0.
        for (int icon : {131, 128, 129, 130, 155, 156, 158, 162, 163})
            groups.push_back({res::ui::Icon(icon).pixmap(32, 32).toImage(), res::ui::Icon(icon).pixmap(16, 16).toImage()});
        const std::string program = work.filePath(QStringLiteral("icons.dll")).toStdString();
        fixture::WriteAll(program, fixture::PictureProgram(groups));
        // Replaces the icon chooser and picks group 0 of the program just written. It captures
        // locals by reference, so it is taken out again right after ChooseIcon has used it.
        vdrive::ui::CAssistantDlg::SetIconHook([&](QWidget*, const std::string&, int) {
            return std::optional(std::make_pair(program, 0));
        });
        vdrive::ui::CAssistantDlg dialog(host, platform::CRegistry::Instance());
        dialog.show();
        auto* types = dialog.Control<components::CIconComboBox>(vdrive::ui::CAssistantDlg::kType);
        types->setCurrentIndex(3);
        // The index is set from code, so the activated signal of a real choice has to be sent as
        // well.
        Q_EMIT types->activated(3);
        dialog.Control<QLineEdit>(vdrive::ui::CAssistantDlg::kImage)->setText(QStringLiteral("/srv/光盘/游戏.iso"));
        dialog.Control<QComboBox>(vdrive::ui::CAssistantDlg::kDrive)->setEditText(QStringLiteral("L"));
        dialog.Control<QLineEdit>(vdrive::ui::CAssistantDlg::kCommand)->setText(QStringLiteral("./setup.sh --安装"));
        dialog.ChooseIcon();
        vdrive::ui::CAssistantDlg::SetIconHook({});
        Save(&dialog, QStringLiteral("assistant"));
        // Declared after its parent dialog, so it is destroyed first and the parent does not try
        // to delete an object on the stack.
        vdrive::ui::CIconChooserDlg chooser(host, program, 4, {}, &dialog);
        chooser.show();
        Save(&chooser, QStringLiteral("icon-chooser"));
        chooser.reject();
        // Set before reject(), so that a question about the filled-in fields finds its answer
        // waiting.
        host.answers = {host::Answer::No};
        dialog.reject();
    }

    void progressDialog()
    {
        testing_support::CScriptedHost host;
        core::CDocumentX doc(host);
        const QString src = work.filePath(QStringLiteral("光盘资料"));
        app::Choosers().folder = [src](QWidget*, const QString&) { return src; };
        const image::CImageTypeList types;
        image::CBuildJob job;
        const std::string target = work.filePath(QStringLiteral("shot.fcd")).toStdString();
        job.engine = types.CreateEngine(target, host);
        QVERIFY(job.engine);
        // The job only points at the tree, so doc has to outlive it; doc is declared first and
        // therefore destroyed last.
        job.tree = &doc.Tree();
        job.imagePath = target;
        core::CDiscItem record{};
        record.SetSourcePath(src.toStdString());
        (void)core::FillFromDisk(record, host);
        doc.Tree().Insert(0, record, false);
        QMainWindow owner;
        owner.setWindowTitle(QStringLiteral("ZINTRA Extension - 无标题"));
        image::ui::CBuildProgressDlg dialog(job, &owner);
        dialog.show();
        // The dialog's buttons are found by object name, which here is the control's number
        // written as text.
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        QVERIFY(close);
        // The button's appearance is taken as the end of the build. The limit is 20 s in place of
        // Qt's usual 5, as a whole image is written meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), 20000);
        Save(&dialog, QStringLiteral("progress-done"));
        close->click();
    }
};

int main(int argc, char** argv)
{
    return testing_support::RunQtTest<ScreenshotTest>(argc, argv);
}

#include "ScreenshotTest.moc"
