// The converter's dialog driven by its control numbers, over real conversions of small images that
// the test builds itself: the rules of the fields, the busy and idle states, pause, the cancel
// question (also in place, and for a raw image that cannot stop halfway) and the failures.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

#include "components/AboutDlg.h"
#include "components/DialogBase.h"
#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "components/MessageBox.h"
#include "components/QtText.h"
#include "convert/ui/ConvertDlg.h"
#include "core/DiscTree.h"
#include "core/DiskContent.h"
#include "image/ImageTypeList.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/QtTestMain.h"

using convert::ui::CConvertDlg;
using testing_support::CHostEvent;

namespace {

// A file that cannot be opened gives an empty array, just like an empty file. The failure test
// relies on this: for its missing source, the empty result equals the case's empty sourceBytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here returns from this helper only. The failure is recorded, but the calling
// test goes on to its next line.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each 2048-byte sector of a cooked image inside a 2352-byte raw one, its data 16 bytes in.
QByteArray ToRaw(const QByteArray& iso)
{
    // The division counts whole sectors, so a partial one at the end would be dropped. Everything
    // outside the data keeps the 0xEE filler: 16 bytes before it and 2352 - 16 - 2048 = 288 after
    // it. A converter reading at a wrong offset would therefore produce bytes that differ from the
    // reference image.
    QByteArray raw(iso.size() / 2048 * 2352, char(0xEE));
    // The data of sector 1, for example, goes from offset 2048 of the cooked image to 2352 + 16 =
    // 2368 of the raw one.
    for (qsizetype s = 0; s < iso.size() / 2048; ++s)
        std::memcpy(raw.data() + s * 2352 + 16, iso.constData() + s * 2048, 2048);
    return raw;
}

// The default QWidget is enough for visibility, enabling, focus and tooltips. Callers name the
// real class where they need its own members, such as click() or text().
template <class T = QWidget>
T* Control(const CConvertDlg& dialog, int id)
{
    return dialog.Control<T>(id);
}

components::CIconComboBox* Combo(const CConvertDlg& dialog, int id)
{
    return Control<components::CIconComboBox>(dialog, id);
}

QLineEdit* Field(const CConvertDlg& dialog, int id)
{
    return Control<QLineEdit>(dialog, id);
}

QString Shown(const CConvertDlg& dialog, int id)
{
    return Field(dialog, id)->text();
}

// The combo's item of the type with extension.
int ItemOf(const CConvertDlg& dialog, int combo, const char* extension)
{
    // The list is built once and shared by later calls. It links an extension to its description,
    // and the description is the text by which the combo's item is found, so a test does not
    // depend on the order of the items.
    static const image::CImageTypeList types;
    for (const image::CImageType& row : types.Rows())
        if (row.extension == extension)
            return Combo(dialog, combo)->findText(components::FromSystem(row.description));
    // An extension unknown to the list ends here. A known type that the combo does not offer also
    // gives -1, through findText.
    return -1;
}

// The user picks the type with extension from the combo's list.
void Choose(CConvertDlg& dialog, int combo, const char* extension)
{
    components::CIconComboBox* box = Combo(dialog, combo);
    const int item = ItemOf(dialog, combo, extension);
    QVERIFY(item >= 0);
    // Setting the index from code does not emit activated, which QComboBox keeps for a choice made
    // by the user. Both steps are therefore needed to imitate a pick from the list.
    box->setCurrentIndex(item);
    Q_EMIT box->activated(item);
}

// The user types text into the name field and leaves it.
void Type(CConvertDlg& dialog, int field, const QString& text)
{
    QLineEdit* edit = Field(dialog, field);
    QVERIFY(edit->isEnabled());
    // The field must hold the focus before it can lose it, and losing it is what makes the dialog
    // update the name. Focus changes like this need an active window, so the tests that type call
    // ShowActive first.
    edit->setFocus();
    edit->setText(text);
    // Leaving the field: the focus goes to the About button.
    Control(dialog, CConvertDlg::kAbout)->setFocus();
}

// isVisible is also false for a child of a window that is not shown, so the dialog has to be on
// screen before this says anything about a single control.
bool Visible(const CConvertDlg& dialog, int id)
{
    return Control(dialog, id)->isVisible();
}

bool Enabled(const CConvertDlg& dialog, int id)
{
    return Control(dialog, id)->isEnabled();
}

}  // namespace

// Each test builds its own dialog but shares the work folder, the source tree and the scripted
// message box answers. Expected bytes come from building the same tree directly into the target
// container, so a conversion is right only when its file equals that build byte for byte.
class ConvertDlgTest : public QObject {
    Q_OBJECT
private:
    // Holds the source tree as a subfolder and the images directly inside it, which lets Files and
    // Clean deal with the images without touching the tree.
    QTemporaryDir work;
    QString tree;
    // The reply to Yes/No questions; other message boxes get their own default. A test may change
    // it up to the moment the question is asked, since the answerer reads it then.
    host::Answer answer = host::Answer::No;
    // The texts of the message boxes in the order they came. Comparing the whole list checks both
    // the wording and that nothing was asked twice.
    QStringList asked;

    QString Path(const QString& name) const { return work.filePath(name); }

    // The test tree built directly into path's container: what a conversion into it must give.
    QByteArray Built(const QString& path)
    {
        testing_support::CScriptedHost host;
        host.recordStatus = false;
        core::CDiscTreeX discTree(host);
        core::ScanDirectory(discTree, 0, components::ToSystem(tree), false);
        // The engine is chosen from the path, so the name's extension decides which container is
        // built. The tests pass both "iso" and "ISO" for the same type.
        auto engine = image::CImageTypeList().CreateEngine(components::ToSystem(path), host);
        if (!engine || !engine->OpenFile(platform::OpenMode::Create, false, {}))
            return {};
        const bool built = engine->Build(discTree, "LABEL", true, nullptr);
        // CloseFile stands on the left so that it runs even after a failed build, and it is told
        // through built how the build went. The image is read back only after a successful close.
        if (!engine->CloseFile(built, true) || !built)
            return {};
        return ReadAll(path);
    }
    QByteArray Make(const QString& name)
    {
        const QByteArray bytes = Built(Path(name));
        // QVERIFY contains a return without a value, which does not fit a function that returns
        // bytes. The lambda gives it a void function to leave; the failure is still recorded, and
        // the caller receives the empty array.
        [&] { QVERIFY(!bytes.isEmpty()); }();
        return bytes;
    }
    // The reference image of a container, built aside and removed again.
    QByteArray Reference(const QString& extension)
    {
        // The separate base name keeps this build from overwriting an image the test is working
        // on, and removing it afterwards keeps it out of the lists that Files returns.
        const QString path = Path(QStringLiteral("reference.") + extension);
        const QByteArray bytes = Built(path);
        QFile::remove(path);
        return bytes;
    }
    // The files in the work folder besides the tree: what a conversion left behind.
    QStringList Files() const
    {
        // Hidden files are included so that a leftover with a leading dot would be noticed too.
        // Folders are not, which leaves out the tree.
        QStringList names = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    // Runs after every test function and data row through cleanup, and between the cases of the
    // failure test, which all run inside one function.
    void Clean()
    {
        for (const QString& name : Files())
            QFile::remove(Path(name));
    }

    // The dialog set up for source -> target (types by extension, names as typed).
    void Prepare(CConvertDlg& dialog, const char* sourceType, const QString& source, const char* targetType,
                 const QString& target, bool inPlace)
    {
        // The order matters. A name field is disabled until its type is chosen, and Type refuses a
        // disabled field. In place, the target's name is derived from the source's, so target is
        // ignored and nothing is typed there.
        Choose(dialog, CConvertDlg::kSourceType, sourceType);
        Type(dialog, CConvertDlg::kSourceName, source);
        // A click toggles the box, so this expects it to be unchecked, as it is in a new dialog.
        if (inPlace)
            Control<QCheckBox>(dialog, CConvertDlg::kOverwrite)->click();
        Choose(dialog, CConvertDlg::kTargetType, targetType);
        if (!inPlace)
            Type(dialog, CConvertDlg::kTargetName, target);
        QVERIFY(Enabled(dialog, CConvertDlg::kConvert));
    }
    // Starts the conversion and waits for its end; the result.
    static bool ConvertAndWait(CConvertDlg& dialog)
    {
        // The spy is attached before the click so that even a conversion that ends very quickly is
        // counted.
        QSignalSpy ended(&dialog, &CConvertDlg::Ended);
        Control<QPushButton>(dialog, CConvertDlg::kConvert)->click();
        // wait looks for a signal arriving after it starts and returns false if Ended came
        // earlier; the isEmpty check covers that. After 20 seconds without an end the result is
        // false, the same as for a conversion that failed or was cancelled.
        if (!ended.wait(20000) && ended.isEmpty())
            return false;
        return ended.constFirst().constFirst().toBool();
    }
    // Does action once, at the first percentage the dialog shows: the worker waits in that report
    // meanwhile, so whatever action does takes effect before the conversion moves on.
    static void AtFirstPercent(CConvertDlg& dialog, std::function<void()> action)
    {
        // The flag is shared because the connection outlives this function. It is set before
        // action runs, so a further percentage arriving while action is still at work cannot start
        // it again. Each call has its own flag, so a second call on the same dialog gets its own
        // single run.
        auto done = std::make_shared<bool>(false);
        QObject::connect(&dialog, &CConvertDlg::PercentChanged, &dialog, [done, action](int) {
            if (!std::exchange(*done, true))
                action();
        });
    }
    void ShowActive(CConvertDlg& dialog)
    {
        // The dialog must be the active window for setFocus to move the focus between fields, and
        // the name rules depend on that movement.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        // Message boxes are answered here without a user, so a conversion that asks something can
        // go on by itself. The answerer stays in place for the whole run and captures this test
        // object.
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& request) {
            asked << request.text;
            return request.buttons == host::Buttons::YesNo ? answer : request.byDefault;
        });
        // A tree of several transfer chunks (64 sectors each), with sectors unlike each other.
        QDir().mkpath(work.filePath(QStringLiteral("tree/子目录")));
        tree = work.filePath(QStringLiteral("tree"));
        QByteArray data(1200000, '\0');
        // Within a sector the bytes step by 7, and 7 * 2048 is a multiple of 256, so that part
        // alone would be the same in every sector. Adding the sector number changes it: sector 0
        // starts with 0 and sector 1 with (2048 * 7 + 1) mod 256 = 1. A sector copied to its
        // neighbour's place therefore shows up in the comparison.
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char(i * 7 + i / 2048);
        WriteAll(tree + QStringLiteral("/DATA.BIN"), data);
        // The Chinese folder and file names take non-ASCII text through the scan of the tree and
        // into the images.
        WriteAll(tree + QStringLiteral("/子目录/说明.txt"), QByteArray("small"));
    }
    void init()
    {
        asked.clear();
        answer = host::Answer::No;
        // The environment is shared by all dialogs, and the first test switches the tips off, so
        // the setting has to be put back before the next one.
        components::DialogEnvironment().noTips = false;
        // The browse test installs a hook that refers to its own local variables. It must not
        // remain once that test has returned.
        components::SetFileChooserHook({});
    }
    void cleanup() { Clean(); }

    void OpensIdleWithTipsAndEveryWritableType()
    {
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), components::Caption(CConvertDlg::kDialog, 0));
        QVERIFY(!dialog.windowIcon().isNull());
        for (int id : {CConvertDlg::kSourceType, CConvertDlg::kTargetType}) {
            components::CIconComboBox* combo = Combo(dialog, id);
            QCOMPARE(combo->count(), 6);  // FCD, VCD, CDI, VDI, VaporCD, ISO; never the raw types
            QCOMPARE(combo->currentIndex(), -1);
            QCOMPARE(ItemOf(dialog, id, "BIN"), -1);
            QVERIFY(Enabled(dialog, id));
        }
        // Without a type there is no extension to give a name, so the names, their browse buttons
        // and Convert stay disabled until one is chosen.
        for (int id : {CConvertDlg::kSourceName, CConvertDlg::kSourceBrowse, CConvertDlg::kTargetName,
                       CConvertDlg::kTargetBrowse, CConvertDlg::kConvert})
            QVERIFY2(!Enabled(dialog, id), qPrintable(QString::number(id)));
        for (int id : {CConvertDlg::kConvert, CConvertDlg::kClose, CConvertDlg::kAbout, CConvertDlg::kHelp,
                       CConvertDlg::kOverwrite})
            QVERIFY2(Visible(dialog, id), qPrintable(QString::number(id)));
        for (int id : {CConvertDlg::kPause, CConvertDlg::kResume, CConvertDlg::kCancel, CConvertDlg::kProgress,
                       CConvertDlg::kPercent})
            QVERIFY2(!Visible(dialog, id), qPrintable(QString::number(id)));
        QCOMPARE(Control<QLabel>(dialog, CConvertDlg::kPercent)->text(), QStringLiteral("0%"));
        QCOMPARE(Control<QPushButton>(dialog, CConvertDlg::kConvert)->text(),
                 components::Caption(CConvertDlg::kDialog, CConvertDlg::kConvert));
        // Pairs of a control's number and the number of its tip text. They are written out instead
        // of taken from the dialog's constants, so renumbering a control or a text shows up here.
        const std::pair<int, std::uint32_t> tips[] = {{1120, 61310}, {1118, 61311}, {1119, 61308}, {1003, 61309},
                                                      {1082, 61312}, {1121, 61313}, {1122, 61314}, {1106, 61315},
                                                      {1130, 61325}, {1131, 61326}};
        for (const auto& [id, text] : tips)
            QCOMPARE(Control(dialog, id)->toolTip(), components::Text(text));

        // The setting is changed before the second dialog is built, and that new dialog is the one
        // examined.
        components::DialogEnvironment().noTips = true;
        CConvertDlg quiet(host);
        QVERIFY(Control(quiet, CConvertDlg::kSourceType)->toolTip().isEmpty());
    }

    // Each row is tried on both the source and the target field, since the two follow the same
    // rule.
    void NamesFollowTheirTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("another type's extension goes") << "FCD" << "disc.iso" << "disc.FCD";
        // Image extensions are taken off one after another from the end: .cdi, then .fcd, then
        // .iso. That leaves "disc", which gets the type's own extension.
        QTest::newRow("every image extension goes") << "VCD" << "disc.iso.fcd.cdi" << "disc.VCD";
        // The last extension already belongs to the type and keeps its lower case, but the .iso
        // before it still goes.
        QTest::newRow("the type's own, as typed") << "FCD" << "disc.iso.fcd" << "disc.fcd";
        QTest::newRow("trailing dots and blanks") << "ISO" << "  disc.fcd. " << "disc.ISO";
        QTest::newRow("another extension stays") << "VCD" << "disc.txt" << "disc.txt.VCD";
        QTest::newRow("Chinese path, case as typed") << "VaporCD" << "/tmp/光盘.vaporcd" << "/tmp/光盘.vaporcd";
        QTest::newRow("nothing stays nothing") << "CDI" << "" << "";
        // Taking .iso off would leave no name at all, so it is kept as the name and the type's
        // extension is added after it.
        QTest::newRow("only an extension") << "VDI" << ".iso" << ".iso.VDI";
    }
    void NamesFollowTheirTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        // The source's name when its field loses the focus.
        Choose(dialog, CConvertDlg::kSourceType, type.toLatin1().constData());
        QVERIFY(Enabled(dialog, CConvertDlg::kSourceName) && Enabled(dialog, CConvertDlg::kSourceBrowse));
        // Choosing a type moves the focus into its name field, ready for typing.
        QCOMPARE(QApplication::focusWidget(), Control(dialog, CConvertDlg::kSourceName));
        Type(dialog, CConvertDlg::kSourceName, typed);
        QCOMPARE(Shown(dialog, CConvertDlg::kSourceName), shown);
        // The target's the same way, with another type chosen as source.
        Choose(dialog, CConvertDlg::kSourceType, type == QLatin1String("ISO") ? "FCD" : "ISO");
        // The source was moved to another type first because its own type is greyed in the target
        // list, where the tested type could not have stayed chosen.
        Choose(dialog, CConvertDlg::kTargetType, type.toLatin1().constData());
        QCOMPARE(QApplication::focusWidget(), Control(dialog, CConvertDlg::kTargetName));
        Type(dialog, CConvertDlg::kTargetName, typed);
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), shown);
    }

    void TheSourcesTypeIsGreyedInTheTargetList()
    {
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        components::CIconComboBox* target = Combo(dialog, CConvertDlg::kTargetType);
        Choose(dialog, CConvertDlg::kSourceType, "FCD");
        for (int i = 0; i < target->count(); ++i)
            QCOMPARE(target->IsItemEnabled(i), i != ItemOf(dialog, CConvertDlg::kTargetType, "FCD"));
        Type(dialog, CConvertDlg::kSourceName, QStringLiteral("a.fcd"));
        Choose(dialog, CConvertDlg::kTargetType, "VCD");
        Type(dialog, CConvertDlg::kTargetName, QStringLiteral("b"));
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("b.VCD"));
        QVERIFY(Enabled(dialog, CConvertDlg::kConvert) && Enabled(dialog, CConvertDlg::kTargetBrowse));

        // The greyed item cannot be chosen: the previous choice comes back.
        target->setCurrentIndex(ItemOf(dialog, CConvertDlg::kTargetType, "FCD"));
        // The previous choice need not be back as soon as the index is set, so this check keeps
        // the event loop running until it is.
        QTRY_COMPARE(target->currentIndex(), ItemOf(dialog, CConvertDlg::kTargetType, "VCD"));

        // The source takes the target's type: the target is cleared, and its item greyed instead.
        Choose(dialog, CConvertDlg::kSourceType, "VCD");
        // Source and target may not have the same type, and here the source wins. The target loses
        // both its type and its name, which disables its controls and Convert again.
        QCOMPARE(target->currentIndex(), -1);
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QString());
        for (int id : {CConvertDlg::kTargetName, CConvertDlg::kTargetBrowse, CConvertDlg::kConvert})
            QVERIFY2(!Enabled(dialog, id), qPrintable(QString::number(id)));
        // The name changes together with the type, without the field having to gain and lose the
        // focus: a.fcd under FCD becomes a.VCD.
        QCOMPARE(Shown(dialog, CConvertDlg::kSourceName), QStringLiteral("a.VCD"));
        QVERIFY(target->IsItemEnabled(ItemOf(dialog, CConvertDlg::kTargetType, "FCD")));
        QVERIFY(!target->IsItemEnabled(ItemOf(dialog, CConvertDlg::kTargetType, "VCD")));
    }

    void OverwriteBoxMakesTheTargetFollowTheSource()
    {
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        Choose(dialog, CConvertDlg::kSourceType, "ISO");
        Type(dialog, CConvertDlg::kSourceName, QStringLiteral("/data/盘.iso"));
        Choose(dialog, CConvertDlg::kTargetType, "FCD");
        Type(dialog, CConvertDlg::kTargetName, QStringLiteral("/elsewhere/other"));
        auto* box = Control<QCheckBox>(dialog, CConvertDlg::kOverwrite);
        // Checking the box replaces the name typed before. The target takes the source's folder
        // and base name, with the extension of the target's type.
        box->click();
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("/data/盘.FCD"));
        QVERIFY(Field(dialog, CConvertDlg::kTargetName)->isReadOnly());
        QVERIFY(!Enabled(dialog, CConvertDlg::kTargetBrowse));
        QVERIFY(Enabled(dialog, CConvertDlg::kConvert));
        // A new source name carries the target with it.
        Type(dialog, CConvertDlg::kSourceName, QStringLiteral("/data/新.iso"));
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("/data/新.FCD"));
        // Enter in the target's field presses nothing.
        QTest::keyClick(Field(dialog, CConvertDlg::kTargetName), Qt::Key_Return);
        // Enter in a dialog normally goes to its default button. Close would have hidden the
        // dialog and Convert would have started a run, so both outcomes are ruled out.
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.Running());

        // Clearing the box gives the field back to the user but keeps the derived name; the one
        // typed earlier does not return.
        box->click();
        QVERIFY(!Field(dialog, CConvertDlg::kTargetName)->isReadOnly());
        QVERIFY(Enabled(dialog, CConvertDlg::kTargetBrowse));
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("/data/新.FCD"));
    }

    void BrowseButtonsAskWithTheTypesFilter()
    {
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        QList<components::CFileRequest> requests;
        // The hook reads this variable when it is called, so assigning a new value decides the
        // answer to the next browse click.
        QString answerName = QStringLiteral("/picked/源.fcd");
        components::SetFileChooserHook([&](QWidget*, const components::CFileRequest& request) {
            requests << request;
            return answerName;
        });
        Choose(dialog, CConvertDlg::kSourceType, "FCD");
        Type(dialog, CConvertDlg::kSourceName, QStringLiteral("start"));
        Control<QToolButton>(dialog, CConvertDlg::kSourceBrowse)->click();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].mode, components::CFileRequest::Mode::Open);
        QCOMPARE(requests[0].filter, QStringLiteral("Logicraft/IMSI/Microtest ZINTRA (*.FCD *.fcd)"));
        QCOMPARE(requests[0].defaultSuffix, QStringLiteral("FCD"));
        QCOMPARE(requests[0].initialName, QStringLiteral("start.FCD"));
        QCOMPARE(Shown(dialog, CConvertDlg::kSourceName), answerName);

        Choose(dialog, CConvertDlg::kTargetType, "VaporCD");
        answerName = QStringLiteral("/picked/目标.iso");
        Control<QToolButton>(dialog, CConvertDlg::kTargetBrowse)->click();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].mode, components::CFileRequest::Mode::Save);
        QCOMPARE(requests[1].filter, QStringLiteral("NounName Vapor CDROM (*.VaporCD *.vaporcd)"));
        // The chosen name is normalised when its field next loses the focus.
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), answerName);
        // click() does not give the target's field the focus, so the field is entered and left
        // explicitly to have its name updated.
        Field(dialog, CConvertDlg::kTargetName)->setFocus();
        Control(dialog, CConvertDlg::kAbout)->setFocus();
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("/picked/目标.VaporCD"));

        // Cancelling the file dialog changes nothing.
        answerName.clear();
        // An empty name from the chooser stands for a cancelled dialog, so the field must keep
        // what it had.
        Control<QToolButton>(dialog, CConvertDlg::kTargetBrowse)->click();
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), QStringLiteral("/picked/目标.VaporCD"));
    }

    void AboutAndHelp()
    {
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        dialog.show();
        int helps = 0;
        // The opener is replaced by a counter, so the click on Help can be checked by the count
        // alone.
        dialog.SetHelpOpener([&helps] { ++helps; });
        Control<QPushButton>(dialog, CConvertDlg::kHelp)->click();
        QCOMPARE(helps, 1);
        bool sawAbout = false;
        // The click on About does not return until the modal dialog is closed. The timer is
        // therefore set beforehand and fires inside that dialog's own event loop, where it checks
        // the dialog's class and accepts it.
        QTimer::singleShot(0, [&sawAbout] {
            auto* about = qobject_cast<components::CAboutDlg*>(QApplication::activeModalWidget());
            sawAbout = about != nullptr;
            if (about)
                about->accept();
        });
        Control<QPushButton>(dialog, CConvertDlg::kAbout)->click();
        QVERIFY(sawAbout);
    }

    void ConvertsIntoANewFile()
    {
        const QByteArray source = Make(QStringLiteral("源.fcd"));
        const QByteArray expected = Reference(QStringLiteral("iso"));
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        Prepare(dialog, "FCD", Path(QStringLiteral("源.fcd")), "ISO", Path(QStringLiteral("结果")), false);
        // The source keeps its extension as typed; the target gets the list's.
        QCOMPARE(Shown(dialog, CConvertDlg::kSourceName), Path(QStringLiteral("源.fcd")));
        QCOMPARE(Shown(dialog, CConvertDlg::kTargetName), Path(QStringLiteral("结果.ISO")));

        // The busy state, seen while the worker waits in its first report.
        QStringList busy;
        // The wrong states are collected instead of verified on the spot, because a failing
        // QVERIFY would leave only this lambda. The comparison with an empty list after the
        // conversion then names each control that was wrong.
        AtFirstPercent(dialog, [&] {
            for (int id : {1120, 1118, 1082, 1119, 1121, 1003, 1122, 1106})
                if (Enabled(dialog, id))
                    busy << QStringLiteral("enabled %1").arg(id);
            for (int id : {1106, 1131, 1})
                if (Visible(dialog, id))
                    busy << QStringLiteral("shown %1").arg(id);
            for (int id : {1130, 2, 1005, 1096, 1019, 1035})
                if (!Visible(dialog, id))
                    busy << QStringLiteral("hidden %1").arg(id);
        });
        QSignalSpy percents(&dialog, &CConvertDlg::PercentChanged);
        QVERIFY(ConvertAndWait(dialog));
        QCOMPARE(busy, QStringList());
        QCOMPARE(ReadAll(Path(QStringLiteral("结果.ISO"))), expected);
        QCOMPARE(ReadAll(Path(QStringLiteral("源.fcd"))), source);
        // Files sorts by character code, and 源 (U+6E90) comes before 结 (U+7ED3), so the source is
        // listed first.
        QCOMPARE(Files(), (QStringList{QStringLiteral("源.fcd"), QStringLiteral("结果.ISO")}));
        QVERIFY(percents.size() > 2);
        QCOMPARE(percents.constLast().constFirst().toInt(), 100);

        // Idle again: the bar shows how far it went; Convert waits for the target name's update.
        QCOMPARE(Control<QLabel>(dialog, CConvertDlg::kPercent)->text(), QStringLiteral("100%"));
        QCOMPARE(Control<QProgressBar>(dialog, CConvertDlg::kProgress)->value(), 100);
        QVERIFY(Visible(dialog, CConvertDlg::kProgress));
        for (int id : {1120, 1118, 1082, 1119, 1121, 1003, 1122})
            QVERIFY2(Enabled(dialog, id), qPrintable(QString::number(id)));
        // The finished target is still named in the field. Convert stays disabled until that field
        // is entered and left again, so a second click cannot repeat the conversion at once.
        QVERIFY(Visible(dialog, CConvertDlg::kConvert) && !Enabled(dialog, CConvertDlg::kConvert));
        QVERIFY(Visible(dialog, CConvertDlg::kClose));
        for (int id : {1130, 1131, 2})
            QVERIFY2(!Visible(dialog, id), qPrintable(QString::number(id)));
        QVERIFY(host.events.empty());
        QVERIFY(asked.isEmpty());
        Field(dialog, CConvertDlg::kTargetName)->setFocus();
        Control(dialog, CConvertDlg::kAbout)->setFocus();
        QVERIFY(Enabled(dialog, CConvertDlg::kConvert));
        QVERIFY(!Visible(dialog, CConvertDlg::kProgress));
    }

    void ConvertsInPlaceAndRenames_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // When data moves within one file, the copy must begin at the end it is moving towards, or
        // it would overwrite sectors not yet read. The first two rows therefore cover both
        // directions, and the third a conversion in which the data stays where it is.
        QTest::newRow("data moves towards the end") << "fcd" << "ISO";
        QTest::newRow("data moves towards the start") << "iso" << "FCD";
        QTest::newRow("same header length: only the header") << "vcd" << "VDI";
    }
    void ConvertsInPlaceAndRenames()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString source = QStringLiteral("原盘.") + from;
        (void)Make(source);
        const QByteArray expected = Reference(to);
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        // The types are looked up by the list's spelling, hence the upper case for the source. The
        // temporary byte arrays live until the call is over, which keeps the constData pointers
        // valid inside Prepare.
        Prepare(dialog, from.toUpper().toLatin1().constData(), Path(source), to.toLatin1().constData(), {}, true);
        // Starts as true so that the test also fails if Started never arrives.
        bool cancelShown = true;
        dialog.connect(&dialog, &CConvertDlg::Started, &dialog,
                       [&] { cancelShown = Visible(dialog, CConvertDlg::kCancel); });
        QVERIFY(ConvertAndWait(dialog));
        QVERIFY(!cancelShown);
        // A single file is left: the source itself under its new name, with no second copy beside
        // it.
        QCOMPARE(Files(), QStringList{QStringLiteral("原盘.") + to});
        QCOMPARE(ReadAll(Path(QStringLiteral("原盘.") + to)), expected);
        QCOMPARE(Control<QLabel>(dialog, CConvertDlg::kPercent)->text(), QStringLiteral("100%"));
        // In place the target stays as the source's follower.
        QVERIFY(!Enabled(dialog, CConvertDlg::kTargetName));
        QVERIFY(!Enabled(dialog, CConvertDlg::kTargetBrowse));
        QVERIFY(Control<QCheckBox>(dialog, CConvertDlg::kOverwrite)->isChecked());
    }

    void PauseHoldsTheConversionUntilResume()
    {
        (void)Make(QStringLiteral("a.cdi"));
        const QByteArray expected = Reference(QStringLiteral("VaporCD"));
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        Prepare(dialog, "CDI", Path(QStringLiteral("a.cdi")), "VaporCD", Path(QStringLiteral("b")), false);
        // Stays negative until the first percentage has been handled, which is how the wait below
        // knows that Pause was pressed.
        int pausedAt = -1;
        AtFirstPercent(dialog, [&] {
            Control<QPushButton>(dialog, CConvertDlg::kPause)->click();
            pausedAt = dialog.Percent();
        });
        // The spy and the click are separate here, unlike in ConvertAndWait, because the test has
        // to act between the start and the end.
        QSignalSpy ended(&dialog, &CConvertDlg::Ended);
        Control<QPushButton>(dialog, CConvertDlg::kConvert)->click();
        QTRY_VERIFY(pausedAt >= 0);
        QVERIFY(!Visible(dialog, CConvertDlg::kPause));
        QVERIFY(Visible(dialog, CConvertDlg::kResume));
        // Held: however long the event loop runs, no further step is reported.
        QTest::qWait(300);
        QCOMPARE(dialog.Percent(), pausedAt);
        QVERIFY(ended.isEmpty() && dialog.Running());
        Control<QPushButton>(dialog, CConvertDlg::kResume)->click();
        QVERIFY(Visible(dialog, CConvertDlg::kPause));
        QVERIFY(!Visible(dialog, CConvertDlg::kResume));
        // Nothing had ended just before Resume, and the worker's end reaches the dialog through
        // the event loop, so this wait is sure to see it.
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.constFirst().constFirst().toBool(), true);
        QCOMPARE(ReadAll(Path(QStringLiteral("b.VaporCD"))), expected);
    }

    void CancelAsksAndStops_data()
    {
        // The answer travels as an int and is turned back into host::Answer in the test, so the
        // enum need not be registered with the meta-type system.
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("how");  // 0 Cancel button, 1 Esc, 2 the close box
        QTest::newRow("new file, Yes") << false << int(host::Answer::Yes) << 0;
        QTest::newRow("new file, No") << false << int(host::Answer::No) << 1;
        // The Cancel button is hidden during a conversion in place, so these rows ask through Esc
        // or the close box.
        QTest::newRow("in place, Yes by Esc") << true << int(host::Answer::Yes) << 1;
        QTest::newRow("in place, Yes by the close box") << true << int(host::Answer::Yes) << 2;
        QTest::newRow("in place, No") << true << int(host::Answer::No) << 2;
    }
    void CancelAsksAndStops()
    {
        QFETCH(bool, inPlace);
        QFETCH(int, reply);
        QFETCH(int, how);
        answer = host::Answer(reply);
        const bool yes = answer == host::Answer::Yes;
        const QByteArray source = Make(QStringLiteral("s.fcd"));
        const QByteArray converted = Reference(QStringLiteral("ISO"));
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        Prepare(dialog, "FCD", Path(QStringLiteral("s.fcd")), "ISO", Path(QStringLiteral("t")), inPlace);
        // All three ways are used while the worker waits in its first report, so the answer is
        // known before more data is moved.
        AtFirstPercent(dialog, [&] {
            if (how == 0)
                Control<QPushButton>(dialog, CConvertDlg::kCancel)->click();
            else if (how == 1)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        const bool result = ConvertAndWait(dialog);
        QCOMPARE(asked, QStringList{components::Text(CConvertDlg::kReallyAbort)});
        // Closing during a conversion only leads to the question. The dialog stays open whatever
        // the answer is.
        QVERIFY(dialog.isVisible());
        QCOMPARE(result, !yes);
        // This holds in place as well, where the file being stopped is the source itself. Its
        // bytes are compared, not just its name, because an interrupted move has to be undone
        // completely.
        if (yes) {
            // Stopped: the source as it was, under its name, and nothing else.
            QCOMPARE(Files(), QStringList{QStringLiteral("s.fcd")});
            QCOMPARE(ReadAll(Path(QStringLiteral("s.fcd"))), source);
            QVERIFY(Control<QLabel>(dialog, CConvertDlg::kPercent)->text() != QStringLiteral("100%"));
        } else {
            QCOMPARE(ReadAll(Path(inPlace ? QStringLiteral("s.ISO") : QStringLiteral("t.ISO"))), converted);
            // A new file leaves the source beside it, while in place the source has been renamed
            // to s.ISO.
            QCOMPARE(QFile::exists(Path(QStringLiteral("s.fcd"))), !inPlace);
        }
        QVERIFY(!dialog.Running());
        QVERIFY(Visible(dialog, CConvertDlg::kClose));
        // Idle, Esc closes the dialog without a question.
        asked.clear();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(asked.isEmpty());
    }

    void RawImageInPlaceSaysItCannotStop()
    {
        // The cooked image serves only to make the raw one and is then removed, so that the list
        // of files at the end holds nothing but the result.
        const QByteArray cooked = Make(QStringLiteral("cooked.iso"));
        QFile::remove(Path(QStringLiteral("cooked.iso")));
        WriteAll(Path(QStringLiteral("raw.iso")), ToRaw(cooked));
        const QByteArray expected = Reference(QStringLiteral("FCD"));
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        // The raw image is chosen as a plain ISO, since the type lists do not offer the raw types.
        // What it really is comes out when the file is read.
        Prepare(dialog, "ISO", Path(QStringLiteral("raw.iso")), "FCD", {}, true);
        answer = host::Answer::Yes;
        AtFirstPercent(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        // The question tells before the answer that the conversion goes on; it does, to a whole image.
        QVERIFY(ConvertAndWait(dialog));
        QCOMPARE(asked, QStringList{components::Text(CConvertDlg::kReallyAbortRawInPlace)});
        QCOMPARE(Files(), QStringList{QStringLiteral("raw.FCD")});
        QCOMPARE(ReadAll(Path(QStringLiteral("raw.FCD"))), expected);

        // The next conversion of a cooked image asks the usual question again.
        (void)Make(QStringLiteral("next.fcd"));
        asked.clear();
        // This second click clears the box set by Prepare. Choosing FCD as source next also clears
        // the target, which was FCD until then, so both the target's type and name are given anew.
        Control<QCheckBox>(dialog, CConvertDlg::kOverwrite)->click();
        Choose(dialog, CConvertDlg::kSourceType, "FCD");
        Type(dialog, CConvertDlg::kSourceName, Path(QStringLiteral("next.fcd")));
        Choose(dialog, CConvertDlg::kTargetType, "ISO");
        Type(dialog, CConvertDlg::kTargetName, Path(QStringLiteral("next")));
        // The first action has already had its single run, so only this one presses Esc now.
        AtFirstPercent(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QVERIFY(!ConvertAndWait(dialog));
        QCOMPARE(asked, QStringList{components::Text(CConvertDlg::kReallyAbort)});
    }

    void CancelBeforeTheSourceIsOpenAsksTheRightQuestion_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::newRow("raw: it runs to its end") << true;
        QTest::newRow("cooked: it stops") << false;
    }
    void CancelBeforeTheSourceIsOpenAsksTheRightQuestion()
    {
        // Esc at once after Convert, before the worker has opened the source: the question waits
        // until the worker knows what the source is, and says what Yes will do.
        QFETCH(bool, raw);
        const QByteArray cooked = Make(QStringLiteral("disc.iso"));
        // The raw version replaces the cooked image under the same name, so the two rows look
        // alike to the dialog until the file is opened.
        if (raw)
            WriteAll(Path(QStringLiteral("disc.iso")), ToRaw(cooked));
        const QByteArray source = ReadAll(Path(QStringLiteral("disc.iso")));
        testing_support::CScriptedHost host;
        CConvertDlg dialog(host);
        ShowActive(dialog);
        Prepare(dialog, "ISO", Path(QStringLiteral("disc.iso")), "FCD", {}, true);
        answer = host::Answer::Yes;
        QSignalSpy ended(&dialog, &CConvertDlg::Ended);
        // The click only starts the worker and returns. Esc follows directly, before the dialog
        // has handled any report from it.
        Control<QPushButton>(dialog, CConvertDlg::kConvert)->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // No question yet. It is asked and answered while the wait below runs the event loop.
        QVERIFY(asked.isEmpty());
        QVERIFY(ended.wait(20000));
        QCOMPARE(asked, QStringList{components::Text(raw ? CConvertDlg::kReallyAbortRawInPlace : CConvertDlg::kReallyAbort)});
        // Yes was answered in both rows, yet the raw conversion succeeds because it runs to its
        // end; the cooked one stops and gives false.
        QCOMPARE(ended.constFirst().constFirst().toBool(), raw);
        if (raw) {
            QCOMPARE(Files(), QStringList{QStringLiteral("disc.FCD")});
            QCOMPARE(ReadAll(Path(QStringLiteral("disc.FCD"))), Reference(QStringLiteral("FCD")));
        } else {
            QCOMPARE(Files(), QStringList{QStringLiteral("disc.iso")});
            QCOMPARE(ReadAll(Path(QStringLiteral("disc.iso"))), source);
        }
    }

    void FailuresEndIdleAndLeaveNothing()
    {
        // One failing conversion. targetFolder is put before "out" inside the work folder, told is
        // the kind of the first event the host must receive, and a message of 0 means that the
        // event's number is not compared.
        struct CCase {
            const char* name;
            QByteArray sourceBytes;  // empty: no source file
            const char* targetFolder;
            bool inPlace;
            CHostEvent::Kind told;
            std::uint32_t message;
        };
        const QByteArray image = Built(Path(QStringLiteral("good.fcd")));
        QFile::remove(Path(QStringLiteral("good.fcd")));
        // The last case lacks 4096 bytes, two sectors of 2048, so its start is a proper image and
        // the loss lies at the end. It runs in place, where the shortened source must survive
        // unchanged.
        const CCase cases[] = {
            {"missing source", {}, "", false, CHostEvent::Kind::FileError, 0},
            {"not an image", QByteArray(40000, 'x'), "", false, CHostEvent::Kind::Message, 61305},
            {"not an image, in place", QByteArray(40000, 'x'), "", true, CHostEvent::Kind::Message, 61305},
            {"target folder missing", image, "no such folder/", false, CHostEvent::Kind::FileError, 0},
            {"cut short", image.left(image.size() - 4096), "", true, CHostEvent::Kind::Message, 61952},
        };
        for (const CCase& c : cases) {
            const QString source = Path(QStringLiteral("in.fcd"));
            if (!c.sourceBytes.isEmpty())
                WriteAll(source, c.sourceBytes);
            // A new host for every case makes the first event in its list belong to this case.
            testing_support::CScriptedHost host;
            CConvertDlg dialog(host);
            ShowActive(dialog);
            // Prepare still finds Convert enabled for a missing source or folder. Such names are
            // accepted by the fields, and the failure comes when the conversion runs.
            Prepare(dialog, "FCD", source, "ISO", Path(QLatin1String(c.targetFolder) + QStringLiteral("out")),
                    c.inPlace);
            QVERIFY2(!ConvertAndWait(dialog), c.name);
            // This also guards the lines below, since front() must not be called on an empty list.
            QVERIFY2(!host.events.empty(), c.name);
            QVERIFY2(host.events.front().kind == c.told, c.name);
            if (c.message != 0)
                QCOMPARE(host.events.front().id, c.message);
            // The source as it was and no target, and the dialog idle for the next try.
            QCOMPARE(ReadAll(source), c.sourceBytes);
            QCOMPARE(Files(), c.sourceBytes.isEmpty() ? QStringList() : QStringList{QStringLiteral("in.fcd")});
            QVERIFY(!dialog.Running());
            QVERIFY(Enabled(dialog, CConvertDlg::kSourceType) && Visible(dialog, CConvertDlg::kClose));
            QVERIFY(asked.isEmpty());
            // cleanup runs only after the whole function, so in.fcd has to go here, or the next
            // case would start with it.
            Clean();
        }
    }

    void ClosingDuringAConversionStopsIt()
    {
        const QByteArray source = Make(QStringLiteral("s.vcd"));
        testing_support::CScriptedHost host;
        // Held by pointer so that the test can destroy the dialog in the middle of a conversion
        // instead of at the end of the scope.
        auto dialog = std::make_unique<CConvertDlg>(host);
        ShowActive(*dialog);
        Prepare(*dialog, "VCD", Path(QStringLiteral("s.vcd")), "FCD", Path(QStringLiteral("t")), false);
        // Held at its next step, the conversion goes with the dialog: it stops and leaves nothing.
        bool paused = false;
        AtFirstPercent(*dialog, [&] {
            Control<QPushButton>(*dialog, CConvertDlg::kPause)->click();
            paused = true;
        });
        Control<QPushButton>(*dialog, CConvertDlg::kConvert)->click();
        QTRY_VERIFY(paused);
        QVERIFY(dialog->Running());
        // The checks follow with no event loop in between, so the destructor itself must release
        // the paused worker, wait for it to finish and have the partial target removed before it
        // returns.
        dialog.reset();
        QCOMPARE(Files(), QStringList{QStringLiteral("s.vcd")});
        QCOMPARE(ReadAll(Path(QStringLiteral("s.vcd"))), source);
    }
};

int main(int argc, char** argv)
{
    return testing_support::RunQtTest<ConvertDlgTest>(argc, argv);
}

#include "ConvertDlgTest.moc"
