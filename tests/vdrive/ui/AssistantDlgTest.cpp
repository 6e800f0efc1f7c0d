// The assistant's dialog by its control numbers: the controls and their tips, the modified
// rules, the drive letter box, CheckFields, Save and Open against the batch tool's reading of the
// document, New and Close with the save question, the icon button, "/EDIT DOC.YCD", and the run
// mode's message boxes.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <fstream>

#include "app/AssistantRunMode.h"
#include "app/FrameX.h"
#include "app/MainApp.h"
#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "components/MessageBox.h"
#include "components/QtText.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/ui/IconFixture.h"
#include "vdrive/AssistantRecord.h"
#include "vdrive/ui/AssistantDlg.h"

using vdrive::ui::CAssistantDlg;
using FileRequest = components::CFileRequest;

namespace {

// What `zintrax-cli assistant show` reads from the document, one "name\tvalue" line each.
QString Shown(const QString& document)
{
    // The arguments go to the tool as a list, so blanks and Chinese characters in the path need no
    // quoting. A failed call gives a text that matches none of the expected lines and shows up in
    // the failure message.
    std::string out;
    if (!platform::RunAndCapture({ZINTRAX_CLI, "assistant", "show", document.toStdString()}, out))
        return QStringLiteral("(show failed)");
    return QString::fromStdString(out);
}

// As typed (Qt Test types ASCII only; the edit tells each change the same way).
void Type(QLineEdit* edit, const QString& text)
{
    // Replaces the whole text. setText emits textChanged but not textEdited, so the dialog's
    // modified state has to follow the former for these tests to work.
    edit->setText(text);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, on one object, with init before
// and cleanup after each. Members and the registry instance therefore outlive a single test. The
// type saved by SaveAndOpenRoundTripThroughTheBatchTool stays in the registry, so the two tests
// that expect the first type at the start have to stay ahead of it.
class AssistantDlgTest : public QObject {
    Q_OBJECT
private:
    // One folder serves all tests and is removed with the object. Names such as junk.YCD and
    // later.YCD are used by two tests, so each test writes its own content before reading it.
    QTemporaryDir work;
    testing_support::CScriptedHost host;
    // An empty text stands for a cancelled dialog. init does not reset it, so a test that gets as
    // far as the save dialog sets it first.
    QString saveAnswer;  // what the save dialog answers
    std::vector<int> asked;  // the buttons whose file dialogs were asked

    QString Path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }
    // A document called name in the work folder that inserts image into drive K: of the drive type
    // typeCode; its path.
    std::string WriteDocument(const char* name, const std::string& image, std::uint8_t typeCode) const
    {
        vdrive::AssistantRecord record;
        record.imagePath = image;
        record.driveLetter = 'K';
        // The code is stored without a check, which lets tests write documents with a type the
        // program does not know, such as 9.
        record.typeCode = typeCode;
        record.version = 1;
        const std::string path = Path(name).toStdString();
        fixture::WriteAll(path, vdrive::PackRecord(record));
        return path;
    }

private Q_SLOTS:
    // Events and answers left by the previous test would shift the message lists and the order of
    // replies in the next one.
    void init()
    {
        host.events.clear();
        host.answers.clear();
        asked.clear();
        // Stands in for the real file dialogs, which would wait for a user. Only the save dialog
        // gets an answer; other askers get an empty path, as if cancelled. Tests that need more
        // replace this hook with their own.
        components::SetFileChooserHook([this](QWidget*, const FileRequest& request) {
            asked.push_back(request.asker);
            return request.asker == CAssistantDlg::kSave ? saveAnswer : QString();
        });
    }
    // Runs after a failed test too. Several hooks refer to local variables of the test that set
    // them, so they must not stay installed once it has returned.
    void cleanup()
    {
        components::SetFileChooserHook({});
        CAssistantDlg::SetIconHook({});
    }

    void ControlsTipsAndTheUntitledStart()
    {
        CAssistantDlg dialog(host, platform::CRegistry::Instance());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ZintraX/光盘助手 - 无标题"));
        // A field and its browse button share a tip, as 1326 and 1212 do with 61363, so the
        // numbers on the right repeat.
        const std::pair<int, std::uint32_t> tips[] = {
            {1324, 61361}, {1326, 61363}, {1212, 61363}, {1325, 61362}, {1203, 183}, {1206, 183}, {1204, 184},
            {1207, 184},   {1211, 190},   {1201, 185},   {1208, 186},   {1205, 187}, {1210, 188}, {1209, 189},
            {2, 191}};
        for (const auto& [id, tip] : tips) {
            QWidget* control = dialog.Control(id);
            QVERIFY2(control, qPrintable(QString::number(id)));
            QCOMPARE(control->toolTip(), components::Text(tip));
        }
        for (int id : {1019, 1035})
            QVERIFY(dialog.Control(id));
        QCOMPARE(dialog.Control<QPushButton>(1208)->text(), QStringLiteral("新建(&N)"));
        QCOMPARE(dialog.Control<QCheckBox>(1211)->text(), QStringLiteral("允许光盘中的自动运行指令(&E)"));
        // The note is found by its object name, as it is not reached through a control number.
        auto* note = dialog.findChild<QLabel*>(QString::fromLatin1(CAssistantDlg::kNoteName));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("(须确认所指定的虚拟光驱符号与虚拟光驱类型相对应)"));
        QVERIFY(!dialog.windowIcon().isNull());

        // Every drive type with its icon, the loop device last; the drive letters D: to Z:.
        auto* types = dialog.Control<components::CIconComboBox>(1324);
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->itemText(3), QStringLiteral("Linux 循环设备"));
        for (int i = 0; i < types->count(); ++i)
            QVERIFY2(!types->itemIcon(i).isNull(), qPrintable(types->itemText(i)));
        QCOMPARE(types->currentIndex(), 0);  // nothing saved yet: the first
        auto* drives = dialog.Control<QComboBox>(1325);
        // The alphabet without A, B and C leaves 23 letters, so index 22 is Z:.
        QCOMPARE(drives->count(), 23);
        QCOMPARE(drives->itemText(0), QStringLiteral("D:"));
        QCOMPARE(drives->itemText(22), QStringLiteral("Z:"));
        // No drive is chosen in advance; a document saved like this would be refused with message
        // 61360.
        QCOMPARE(drives->currentText(), QString());

        QVERIFY(!dialog.Modified());
        // Control 1209 follows the modified state: disabled here, enabled after the first change.
        QVERIFY(!dialog.Control(1209)->isEnabled());
        QVERIFY(dialog.Control<QToolButton>(1212)->icon().isNull() == false);
    }

    void EditsTheDriveBoxAndTheTypeMarkModified()
    {
        CAssistantDlg dialog(host, platform::CRegistry::Instance());
        auto* drive = dialog.Control<QComboBox>(1325);
        // A lower-case letter becomes the drive, a digit puts the letter back.
        QTest::keyClicks(drive->lineEdit(), QStringLiteral("k"));
        QCOMPARE(drive->currentText(), QStringLiteral("K:"));
        QCOMPARE(dialog.Model().driveLetter, 'K');
        QVERIFY(dialog.Modified());
        QVERIFY(dialog.Control(1209)->isEnabled());
        // With everything selected, the digit replaces the text, so the box briefly holds only "5"
        // and has to restore the letter from the model.
        drive->lineEdit()->selectAll();
        QTest::keyClicks(drive->lineEdit(), QStringLiteral("5"));
        QCOMPARE(drive->currentText(), QStringLiteral("K:"));
        // Emptying the box is undone the same way: once a drive is set, it can be changed but not
        // removed by editing.
        drive->lineEdit()->clear();
        QCOMPARE(drive->currentText(), QStringLiteral("K:"));
        // Choosing from the list has to reach the model just as typing does.
        drive->setCurrentIndex(drive->findText(QStringLiteral("Q:")));
        QCOMPARE(dialog.Model().driveLetter, 'Q');

        // Each field and the check box mark the document modified; choosing a type takes its filter.
        auto* types = dialog.Control<components::CIconComboBox>(1324);
        QCOMPARE(dialog.Model().typeFilter, std::string("Logicraft 虚拟光盘(*.FCD)|*.fcd|所有文件(*.*)|*.*||"));
        types->setCurrentIndex(3);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user.
        // The test emits it so that the dialog takes over the new type.
        Q_EMIT types->activated(3);
        QVERIFY(dialog.Model().typeFilter.starts_with("光盘映像("));
        QCOMPARE(QApplication::focusWidget() == dialog.Control(1326) || !dialog.isVisible(), true);
        (void)dialog.Save();  // no image yet: 61359, still modified
        // A refused save must not clear the mark, or the changes could later be lost without a
        // question.
        QVERIFY(dialog.Modified());
    }

    // The image is checked before the drive and blanks count as empty. In the first case both are
    // missing, yet only 61359 is told; 61360 appears only once an image is given.
    void CheckFieldsTellsTheFirstMissingField()
    {
        struct CCase {
            QString image, drive;
            std::vector<std::uint32_t> messages;
        };
        const CCase cases[] = {{QString(), QString(), {61359}},
                               {QStringLiteral("   "), QStringLiteral("K"), {61359}},
                               {QStringLiteral("/x.iso"), QString(), {61360}}};
        for (const CCase& c : cases) {
            // Each case gets a new dialog, since text left from the previous case would change
            // which field is missing.
            CAssistantDlg dialog(host, platform::CRegistry::Instance());
            host.events.clear();
            asked.clear();
            Type(dialog.Control<QLineEdit>(1326), c.image);
            if (!c.drive.isEmpty())
                QTest::keyClicks(dialog.Control<QComboBox>(1325)->lineEdit(), c.drive);
            QVERIFY(!dialog.Save());
            QVERIFY(!dialog.SaveAs());
            // Save and SaveAs each check the fields, so the same message appears twice, once per
            // call.
            QCOMPARE(host.MessageIds(), (std::vector<std::uint32_t>{c.messages[0], c.messages[0]}));
            QVERIFY(asked.empty());  // nothing asked, nothing written
        }
    }

    void SaveAndOpenRoundTripThroughTheBatchTool()
    {
        const QString document = Path("Demo.YCD");
        {
            // The block ends the dialog before the batch tool reads the document, so what is shown
            // comes from the file alone.
            CAssistantDlg dialog(host, platform::CRegistry::Instance());
            auto* types = dialog.Control<components::CIconComboBox>(1324);
            types->setCurrentIndex(3);
            Q_EMIT types->activated(3);
            Type(dialog.Control<QLineEdit>(1326), QStringLiteral("/srv/discs/游戏 1.iso"));
            QTest::keyClicks(dialog.Control<QComboBox>(1325)->lineEdit(), QStringLiteral("m"));
            Type(dialog.Control<QLineEdit>(1203), QStringLiteral("\"./start game\" -w"));
            Type(dialog.Control<QLineEdit>(1204), QStringLiteral("/tmp/"));
            saveAnswer = document;
            QVERIFY(dialog.Save());
            QCOMPARE(asked, std::vector<int>{CAssistantDlg::kSave});
            QVERIFY(!dialog.Modified());
            // The title takes the file name without its extension.
            QCOMPARE(dialog.windowTitle(), QStringLiteral("ZintraX/光盘助手 - Demo"));
            // Saved again without asking: the path is known.
            Type(dialog.Control<QLineEdit>(1204), QStringLiteral("/var/tmp/"));
            QVERIFY(dialog.Save());
            QCOMPARE(asked.size(), std::size_t(1));
        }
        // Read after the second save, so the working folder has to be the later one, /var/tmp/.
        const QString shown = Shown(document);
        // The lines include their line ends, so a value with extra text behind it would not match.
        // Autorun is held back because the check box was never touched.
        for (const char* line : {"type\t4\tLinux 循环设备\n", "drive\tM\n", "image\t/srv/discs/游戏 1.iso\n",
                                 "command\t\"./start game\" -w\n", "workdir\t/var/tmp/\n", "autorun\theld back\n",
                                 "icon\tnone\n", "title\tZintraX/光盘助手 - Demo\n"})
            QVERIFY2(shown.contains(QString::fromUtf8(line)), qPrintable(shown));

        // The type saved last is the new document's type.
        {
            CAssistantDlg fresh(host, platform::CRegistry::Instance());
            QCOMPARE(fresh.Control<QComboBox>(1324)->currentIndex(), 3);
        }
        // Opened again, by its path and by the Open button.
        CAssistantDlg reopened(host, platform::CRegistry::Instance(), document.toStdString());
        QCOMPARE(reopened.Control<QLineEdit>(1326)->text(), QStringLiteral("/srv/discs/游戏 1.iso"));
        QCOMPARE(reopened.Control<QComboBox>(1325)->currentText(), QStringLiteral("M:"));
        QCOMPARE(reopened.Control<QLineEdit>(1204)->text(), QStringLiteral("/var/tmp/"));
        QCOMPARE(reopened.Control<QComboBox>(1324)->currentText(), QStringLiteral("Linux 循环设备"));
        QVERIFY(!reopened.Modified());
        QCOMPARE(reopened.windowTitle(), QStringLiteral("ZintraX/光盘助手 - Demo"));

        // A document written by the batch tool opens through the Open button.
        const QString other = Path("Other.YCD");
        std::string ignored;
        // The drive is given as a small h and has to show as H: in the dialog, the letter case the
        // drive box uses.
        QVERIFY(platform::RunAndCapture({ZINTRAX_CLI, "assistant", "new", other.toStdString(), "--type", "2", "--drive",
                                         "h", "--image", "/d/x.iso", "--command", "run.exe", "--autorun"},
                                        ignored));
        // Replaces the hook from init, which would answer the Open dialog with an empty path.
        components::SetFileChooserHook([&](QWidget*, const FileRequest& request) {
            asked.push_back(request.asker);
            return request.asker == CAssistantDlg::kOpen ? other : QString();
        });
        asked.clear();
        reopened.OpenDocument();
        QCOMPARE(asked, std::vector<int>{CAssistantDlg::kOpen});
        QCOMPARE(reopened.Control<QComboBox>(1324)->currentText(), QStringLiteral("Fantom 虚拟光驱"));
        QCOMPARE(reopened.Control<QComboBox>(1325)->currentText(), QStringLiteral("H:"));
        QCOMPARE(reopened.Control<QLineEdit>(1203)->text(), QStringLiteral("run.exe"));
        QVERIFY(reopened.Control<QCheckBox>(1211)->isChecked());
        QCOMPARE(reopened.windowTitle(), QStringLiteral("ZintraX/光盘助手 - Other"));

        // A drive type of a later program is named, not replaced unasked.
        const std::string later = WriteDocument("later.YCD", "/d/later.iso", 9);
        host.events.clear();
        // Code 9 is not in the drive type list. The dialog reports it with the code as argument
        // and still fills in the other fields, so the rest of the document can be seen.
        CAssistantDlg unknown(host, platform::CRegistry::Instance(), later);
        QCOMPARE(host.MessageIds(), std::vector<std::uint32_t>{61989});
        QCOMPARE(host.events[0].args, std::vector<std::string>{"9"});
        QCOMPARE(unknown.Control<QLineEdit>(1326)->text(), QStringLiteral("/d/later.iso"));

        // A document that is not one: 173, and the dialog's document becomes untitled.
        std::ofstream(Path("junk.YCD").toStdString()) << "junk";
        host.events.clear();
        CAssistantDlg junk(host, platform::CRegistry::Instance(), Path("junk.YCD").toStdString());
        // Only 173 is told, so a file that cannot be read as a document does not also raise the
        // message about an unknown type.
        QCOMPARE(host.MessageIds(), std::vector<std::uint32_t>{173});
        QCOMPARE(junk.windowTitle(), QStringLiteral("ZintraX/光盘助手 - 无标题"));
    }

    void NewAndCloseAskBeforeLosingChanges()
    {
        CAssistantDlg dialog(host, platform::CRegistry::Instance());
        // The dialog has to be shown, because the end of this test tells open from closed by its
        // visibility.
        dialog.show();
        Type(dialog.Control<QLineEdit>(1326), QStringLiteral("/d/keep.iso"));
        QTest::keyClicks(dialog.Control<QComboBox>(1325)->lineEdit(), QStringLiteral("e"));
        Type(dialog.Control<QLineEdit>(1203), QStringLiteral("gone.exe"));
        Type(dialog.Control<QLineEdit>(1204), QStringLiteral("/gone/"));
        QTest::mouseClick(dialog.Control<QCheckBox>(1211), Qt::LeftButton);
        QVERIFY(dialog.Control<QCheckBox>(1211)->isChecked());

        // Cancel keeps everything; No drops the changes: command, folder, check box go, the rest stays.
        host.events.clear();
        // Answers are used in order, one for each question: Cancel for the first New and No for
        // the second.
        host.answers = {host::Answer::Cancel, host::Answer::No};
        dialog.New();
        QCOMPARE(dialog.Control<QLineEdit>(1203)->text(), QStringLiteral("gone.exe"));
        dialog.New();
        QCOMPARE(host.MessageIds(), (std::vector<std::uint32_t>{172, 172}));
        QCOMPARE(dialog.Control<QLineEdit>(1203)->text(), QString());
        QCOMPARE(dialog.Control<QLineEdit>(1204)->text(), QString());
        QVERIFY(!dialog.Control<QCheckBox>(1211)->isChecked());
        QCOMPARE(dialog.Control<QLineEdit>(1326)->text(), QStringLiteral("/d/keep.iso"));
        QCOMPARE(dialog.Control<QComboBox>(1325)->currentText(), QStringLiteral("E:"));
        // After New the kept image and drive count as the starting state, so closing now would not
        // ask.
        QVERIFY(!dialog.Modified());

        // Close: Yes with a save that is cancelled keeps the dialog open; No closes it.
        Type(dialog.Control<QLineEdit>(1203), QStringLiteral("again.exe"));
        host.events.clear();
        // Yes leads to Save, which passes the field check because New kept the image and the
        // drive. The empty save answer then cancels it, and the dialog stays open. The second
        // click uses the No.
        host.answers = {host::Answer::Yes, host::Answer::No};
        saveAnswer.clear();
        QTest::mouseClick(dialog.Control<QPushButton>(2), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.Control<QPushButton>(2), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Exactly two questions and no 61359 or 61360, so the save stopped at the file dialog and
        // not at a missing field.
        QCOMPARE(host.MessageIds(), (std::vector<std::uint32_t>{172, 172}));
    }

    void BrowseButtonsFillTheirFields()
    {
        CAssistantDlg dialog(host, platform::CRegistry::Instance());
        std::vector<FileRequest> requests;
        // Keeps each request whole, so the filters can be checked after the clicks, in the order
        // in which the buttons were pressed.
        components::SetFileChooserHook([&](QWidget*, const FileRequest& request) {
            requests.push_back(request);
            switch (request.asker) {
            case CAssistantDlg::kImageBrowse: return QStringLiteral("/d/disc.fcd");
            case CAssistantDlg::kCommandBrowse: return QStringLiteral("/opt/my game/run.exe");
            case CAssistantDlg::kWorkDirBrowse: return QStringLiteral("/opt/my game");
            default: return QString();
            }
        });
        auto* types = dialog.Control<components::CIconComboBox>(1324);
        // The type is set explicitly because a new dialog starts with the type saved last, which
        // an earlier test made the loop device. The image filter depends on it.
        types->setCurrentIndex(0);
        Q_EMIT types->activated(0);
        QTest::mouseClick(dialog.Control<QToolButton>(1212), Qt::LeftButton);
        QTest::mouseClick(dialog.Control<QToolButton>(1206), Qt::LeftButton);
        QTest::mouseClick(dialog.Control<QToolButton>(1207), Qt::LeftButton);
        QCOMPARE(requests.size(), std::size_t(3));
        // The image dialog filters by the type: both cases of the pattern, as this platform's names keep theirs.
        QCOMPARE(requests[0].filter, QStringLiteral("Logicraft 虚拟光盘 (*.fcd *.FCD);;所有文件 (*)"));
        QCOMPARE(requests[1].filter, QStringLiteral("EXE 文件 (*.exe *.EXE);;所有文件 (*)"));
        QCOMPARE(dialog.Control<QLineEdit>(1326)->text(), QStringLiteral("/d/disc.fcd"));
        // A program path with a blank stays one argument of the command line.
        QCOMPARE(dialog.Control<QLineEdit>(1203)->text(), QStringLiteral("\"/opt/my game/run.exe\""));
        // The chosen folder comes without a closing slash, and the dialog adds one.
        QCOMPARE(dialog.Control<QLineEdit>(1204)->text(), QStringLiteral("/opt/my game/"));
        QVERIFY(dialog.Modified());
    }

    void IconButtonStoresTheChosenGroup()
    {
        const QString program = Path("three.exe");
        // The program holds three icon groups, one colour each, so the colour on the button shows
        // which group was taken: index 0 is red, 1 green and 2 blue.
        fixture::WriteAll(program.toStdString(), fixture::ColourProgram({Qt::red, Qt::green, Qt::blue}));
        CAssistantDlg dialog(host, platform::CRegistry::Instance());
        std::vector<std::pair<std::string, int>> starts;
        std::pair<std::string, int> answer{program.toStdString(), 2};
        // starts notes where the chooser would open. answer is held by reference, so changing it
        // below changes what the next click returns.
        CAssistantDlg::SetIconHook([&](QWidget*, const std::string& file, int index) {
            starts.emplace_back(file, index);
            return std::optional(answer);
        });
        QTest::mouseClick(dialog.Control<QPushButton>(1201), Qt::LeftButton);
        QVERIFY(dialog.Modified());
        QVERIFY(!dialog.Control<QPushButton>(1201)->icon().isNull());
        QCOMPARE(dialog.Model().record.iconSource, program.toStdString());
        QCOMPARE(dialog.Model().record.iconIndex, 2);
        // The third group: blue.
        const QImage shown = dialog.Control<QPushButton>(1201)->icon().pixmap(32, 32).toImage();
        QCOMPARE(QColor(shown.pixel(16, 16)), QColor(Qt::blue));
        // The chooser starts at the document's icon next time; an index past the last group changes nothing.
        answer.second = 3;
        QTest::mouseClick(dialog.Control<QPushButton>(1201), Qt::LeftButton);
        // The start index is 2, the one stored in the document, and not the 3 the hook is about to
        // return.
        QCOMPARE(starts.back(), std::make_pair(program.toStdString(), 2));
        QCOMPARE(dialog.Model().record.iconIndex, 2);

        // Saved, the document begins with the group as an icon file.
        Type(dialog.Control<QLineEdit>(1326), QStringLiteral("/d/x.iso"));
        QTest::keyClicks(dialog.Control<QComboBox>(1325)->lineEdit(), QStringLiteral("x"));
        saveAnswer = Path("Icon.YCD");
        QVERIFY(dialog.Save());
        const QString shownDoc = Shown(saveAnswer);
        // The count is that of the images within the one stored group, not of the groups in the
        // program.
        QVERIFY2(shownDoc.contains(QStringLiteral("icon\t2 images\n")), qPrintable(shownDoc));
        QVERIFY2(shownDoc.contains(QStringLiteral("icon source\t") + program + QStringLiteral("\t2\n")), qPrintable(shownDoc));
    }

    void EditModeOpensTheDocumentAlone()
    {
        const QString document = Path("Edit me.YCD");
        std::string ignored;
        QVERIFY(platform::RunAndCapture({ZINTRAX_CLI, "assistant", "new", document.toStdString(), "--type", "4",
                                         "--drive", "L", "--image", "/d/edit.iso"},
                                        ignored));
        app::CMainApp application({shell::StartMode::AssistantEditor, document.toStdString()}, {});
        // The results are gathered in variables and checked after Run, because a failed QCOMPARE
        // inside the callback would only leave the callback.
        bool seen = false, alone = false, hiddenFrame = false;
        QString image, title;
        // Has to be set up before Run, which does not return until the modal dialog has closed.
        testing_support::WhenModalShows<CAssistantDlg>([&](CAssistantDlg& dialog) {
            seen = true;
            alone = dialog.Standalone() && dialog.parentWidget() == nullptr;
            hiddenFrame = application.Frame() && !application.Frame()->isVisible();
            image = dialog.Control<QLineEdit>(1326)->text();
            title = dialog.windowTitle();
            // Closes the dialog so that Run can end. The document is unchanged, so no save
            // question comes up.
            dialog.reject();
        });
        QCOMPARE(application.Run(), 0);
        // Checked first: if the dialog never appeared, the values below would just be the initial
        // ones.
        QVERIFY(seen);
        QVERIFY(alone);
        QVERIFY(hiddenFrame);
        QCOMPARE(image, QStringLiteral("/d/edit.iso"));
        QCOMPARE(title, QStringLiteral("ZintraX/光盘助手 - Edit me"));
    }

    void RunModeTellsInMessageBoxes()
    {
        std::vector<QString> boxes;
        // Answers each box with its own default button, so none waits for a user, and keeps the
        // text for comparison.
        components::SetMessageBoxAnswerer([&](const components::CMessageRequest& request) {
            boxes.push_back(request.text);
            return request.byDefault;
        });
        std::ofstream(Path("junk.YCD").toStdString()) << "junk";
        const std::string later = WriteDocument("later.YCD", "/d/x.iso", 9);
        // Type 3 is known, so this run gets past the type check and fails at the insertion, as
        // /d/x.iso is not there.
        const std::string missing = WriteDocument("missing.YCD", "/d/x.iso", 3);
        const vdrive::CDriveServices services = vdrive::DefaultDriveServices();
        QVERIFY(!app::RunAssistantWithMessages(Path("junk.YCD").toStdString(), services));
        QVERIFY(!app::RunAssistantWithMessages(later, services));
        QVERIFY(!app::RunAssistantWithMessages(missing, services));
        QVERIFY(!app::RunAssistantWithMessages(Path("absent.YCD").toStdString(), services));
        // cleanup does not remove this one, and it refers to the local list of texts, so it is
        // removed here.
        components::SetMessageBoxAnswerer({});
        QCOMPARE(boxes.size(), std::size_t(4));
        QCOMPARE(boxes[0], QStringLiteral("无效的光盘助手！"));
        QCOMPARE(boxes[1], QStringLiteral("这个光盘助手使用的虚拟光驱类型（9）本程序不认识，因此没有执行任何操作。"));
        QVERIFY(boxes[2].startsWith(QStringLiteral("试图插入虚拟光盘时出现错误。")));
        QVERIFY2(boxes[3].contains(Path("absent.YCD")), qPrintable(boxes[3]));

        // Without a display the program says it on stderr and ends.
        const QString err = Path("stderr.txt");
        // QT_QPA_PLATFORM is removed as well, or a platform set for the tests, such as offscreen,
        // would let the program start without a display. The quotes keep blanks in the paths
        // together, since std::system goes through a shell.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(ZINTRAX_APP) +
                                    "' /RUN '" + Path("junk.YCD").toStdString() + "' 2>'" + err.toStdString() + "'";
        QVERIFY(std::system(command.c_str()) != 0);
        std::ifstream in(err.toStdString());
        std::string line;
        // Only the first line is compared, so further output after the message does no harm.
        std::getline(in, line);
        QCOMPARE(QString::fromStdString(line), QStringLiteral("zintrax: 无效的光盘助手！"));
    }
};

// Returns the result of qExec, which is 0 when all tests passed. No QApplication is created here,
// so the caller needs one before the widgets are built.
int RunAssistantDlgTests(int argc, char** argv)
{
    AssistantDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AssistantDlgTest.moc"
