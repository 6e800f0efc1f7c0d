/*
 * Checks the dialog that asks for a disc image's name, label and type, in its three forms. Each
 * test opens it on a document made afresh by init and drives the controls by number: 1001 is the
 * name, 1000 the label, 1117 the type list, 1004 the box stored as Startup, 1002 the browse button
 * and 1 is OK. The document takes the fields on OK and stays as it was on cancel, so tests read it
 * after the dialog closes.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "core/ui/NewDiscDlg.h"
#include "tests/core/ui/DialogChecks.h"
#include "tests/support/ScriptedHost.h"

using core::ui::CNewDiscDlg;
using Form = CNewDiscDlg::Form;

// Lets QVariant carry the form, which addColumn and QFETCH need for the test data.
Q_DECLARE_METATYPE(CNewDiscDlg::Form)

class NewDiscDlgTest : public QObject {
    Q_OBJECT
private:
    // The document is built on the host, so the host is declared first and destroyed last.
    testing_support::CScriptedHost host;
    std::unique_ptr<core::CDocumentX> doc;
    image::CImageTypeList types;

    // show returns at once, unlike exec, so the test goes on with the dialog open. OK writes into
    // *doc, so the dialog must be gone before init replaces the document.
    std::unique_ptr<CNewDiscDlg> Open(Form form = Form::NewProject)
    {
        auto dialog = std::make_unique<CNewDiscDlg>(*doc, types, form);
        dialog->show();
        return dialog;
    }
    static QLineEdit* Name(const CNewDiscDlg& d) { return d.Control<QLineEdit>(1001); }
    static components::CIconComboBox* TypeList(const CNewDiscDlg& d) { return d.Control<components::CIconComboBox>(1117); }
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its next
    // lines still run.
    static void Choose(const CNewDiscDlg& d, const char* extension)
    {
        auto* list = TypeList(d);
        // Matches the end of the row's text: "VCD" looks for "(*.VCD)" and finds "Farstone Virtual
        // Drive (*.VCD)".
        list->setCurrentIndex(list->findText(QStringLiteral("(*.%1)").arg(QLatin1String(extension)), Qt::MatchEndsWith));
        QVERIFY(list->currentIndex() >= 0);
    }

private Q_SLOTS:
    void initTestCase() { testing_support::QuietDialogs(); }
    // QtTest calls this before each test function and each data row. NameTakesTheChosenExtension
    // also calls it by hand for each pass of its loop.
    void init()
    {
        doc = std::make_unique<core::CDocumentX>(host);
        doc->settings.CDType = "FCD";
        doc->settings.Startup = 1;
        // The document holds text as GBK, two bytes to a Chinese character, while the controls
        // show Unicode.
        doc->targetImage = "/img/\xB9\xE2\xC5\xCC.VCD";  // "光盘.VCD"
        doc->volumeLabel = "\xB1\xEA\xC7\xA9";            // "标签"
    }
    // Takes the hook out after each test, because the one set in BrowseAsksForTheChosenType refers
    // to that test's local variables.
    void cleanup() { components::SetFileChooserHook({}); }

    void ThreeForms_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("title");
        QTest::newRow("new project") << Form::NewProject << QStringLiteral("新建虚拟光盘");
        QTest::newRow("properties") << Form::Properties << QStringLiteral("光盘属性");
        QTest::newRow("build prompt") << Form::BuildPrompt << QStringLiteral("输入虚拟光盘文件名称");
    }
    void ThreeForms()
    {
        QFETCH(Form, form);
        QFETCH(QString, title);
        const auto dialog = Open(form);
        // A new project offers the startup box and leaves name and label blank. The other two
        // forms hide the box and show what the document holds.
        const bool fresh = form == Form::NewProject;
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->Control(1004)->isVisible(), fresh);
        QVERIFY(dialog->Control<QCheckBox>(1004)->isChecked());
        QCOMPARE(Name(*dialog)->text(), fresh ? QString() : QStringLiteral("/img/光盘.VCD"));
        QCOMPARE(dialog->Control<QLineEdit>(1000)->text(), fresh ? QString() : QStringLiteral("标签"));
        // The type comes from the target's .VCD and not from CDType, which is FCD, even where the
        // name itself is not shown.
        QCOMPARE(TypeList(*dialog)->currentText(), QStringLiteral("Farstone Virtual Drive (*.VCD)"));
        QCOMPARE(dialog->Control(1117)->toolTip(), QStringLiteral("选择虚拟光驱类型"));
        // Needs a dialog that has been shown, since hidden controls are skipped and the layout has
        // to have given out its sizes.
        const QStringList cut = testing_support::CutOffTexts(*dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // The row numbers in the next test count from 0 in this order, so VaporCD is 4 and ISO is 5.
    void ListsTheWritableTypesInOrder()
    {
        const auto dialog = Open();
        const QStringList expected{
            "Logicraft/IMSI/Microtest ZINTRA (*.FCD)", "Farstone Virtual Drive (*.VCD)",
            "Paragon CD Emulator (*.CDI)",             "Virtuo CD Manager (*.VDI)",
            "NounName Vapor CDROM (*.VaporCD)",        "ISO9660 CDROM Image (*.ISO)",
        };
        QStringList shown;
        for (int i = 0; i < TypeList(*dialog)->count(); ++i)
            shown << TypeList(*dialog)->itemText(i);
        QCOMPARE(shown, expected);
    }

    // The target's extension goes before the stored type: old.iso gives row 5 although CDType is
    // FCD. What matches no row falls back to 0, as BIN does, and "disc" does so even though CDType
    // is CDI.
    void ProposedNameSelectsTheType_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("discType");
        QTest::addColumn<int>("row");
        QTest::newRow("FCD.FCD") << "" << "FCD" << 0;
        QTest::newRow("VaporCD.VaporCD") << "" << "VaporCD" << 4;
        QTest::newRow("target decides") << "old.iso" << "FCD" << 5;
        QTest::newRow("raw type: first row") << "" << "BIN" << 0;
        QTest::newRow("no extension: first row") << "disc" << "CDI" << 0;
    }
    void ProposedNameSelectsTheType()
    {
        QFETCH(QString, target);
        QFETCH(QString, discType);
        QFETCH(int, row);
        doc->targetImage = target.toStdString();
        doc->settings.CDType = discType.toStdString();
        const auto dialog = Open();
        QCOMPARE(TypeList(*dialog)->currentIndex(), row);
        QVERIFY(Name(*dialog)->text().isEmpty());  // the proposal only picks the type
    }

    // VCD is chosen in each row. Endings of known image types are taken off, repeatedly if need
    // be, and .VCD is added, so disc.iso.iso becomes disc.VCD. The ending .txt is no image type
    // and stays, giving disc.txt.VCD.
    void NameTakesTheChosenExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("disc.iso") << "disc.iso" << "disc.VCD";
        QTest::newRow("disc") << "disc" << "disc.VCD";
        QTest::newRow("disc.iso.iso") << "disc.iso.iso" << "disc.VCD";
        QTest::newRow("disc.txt") << "disc.txt" << "disc.txt.VCD";
        // The type's own extension keeps the case it was typed in.
        QTest::newRow("disc.vcd") << "disc.vcd" << "disc.vcd";
        QTest::newRow("disc.Vcd") << "disc.Vcd" << "disc.Vcd";
        // The .iso inside goes, while the last .vcd stays as typed.
        QTest::newRow("disc.iso.vcd") << "disc.iso.vcd" << "disc.vcd";
        // After a trailing dot the typed case is not kept, and the name gets the list's own
        // capitals.
        QTest::newRow("disc.vcd.") << "disc.vcd." << "disc.VCD";
        QTest::newRow("empty") << "" << "";
    }
    void NameTakesTheChosenExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // The name is put right at three moments, and each must give the same result. Every pass
        // starts with a new document and dialog, so none sees a name already corrected by another.
        for (const char* trigger : {"ok", "focus out", "list closed"}) {
            init();
            const auto dialog = Open();
            Choose(*dialog, "VCD");
            Name(*dialog)->setText(typed);
            // With a string_view on one side the text is compared; two char pointers would be
            // compared by address.
            if (trigger == std::string_view("ok")) {
                dialog->Control<QPushButton>(1)->click();
                QCOMPARE(QString::fromStdString(doc->targetImage), result);
            } else if (trigger == std::string_view("focus out")) {
                // Sent straight to the field, so the result does not depend on the window having
                // the real focus.
                QFocusEvent out(QEvent::FocusOut);
                QCoreApplication::sendEvent(Name(*dialog), &out);
            } else {
                TypeList(*dialog)->showPopup();
                TypeList(*dialog)->hidePopup();
                // Closing the list hands the focus to the name field.
                QCOMPARE(dialog->focusWidget(), Name(*dialog));
            }
            QVERIFY2(Name(*dialog)->text() == result, trigger);
        }
    }

    void OkStoresEveryField()
    {
        const auto dialog = Open();
        // Typed with .fcd, but ISO is chosen below, so the stored name ends in .ISO and its
        // Chinese characters become GBK bytes.
        Name(*dialog)->setText(QStringLiteral("/out/新盘.fcd"));
        dialog->Control<QLineEdit>(1000)->setText(QStringLiteral("DATA"));
        dialog->Control<QCheckBox>(1004)->setChecked(false);
        Choose(*dialog, "ISO");
        dialog->Control<QPushButton>(1)->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(doc->targetImage, std::string("/out/\xD0\xC2\xC5\xCC.ISO"));
        QCOMPARE(doc->volumeLabel, std::string("DATA"));
        QCOMPARE(doc->settings.Startup, 0u);
        QCOMPARE(doc->settings.CDType, std::string("ISO"));
    }

    void CancelStoresNothing()
    {
        const auto dialog = Open(Form::Properties);
        Name(*dialog)->setText(QStringLiteral("other.cdi"));
        dialog->Control<QLineEdit>(1000)->setText(QStringLiteral("X"));
        Choose(*dialog, "CDI");
        // Escape rejects a QDialog. Name, label and type were all changed first, so a write to any
        // of them would show.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(doc->targetImage, std::string("/img/\xB9\xE2\xC5\xCC.VCD"));
        QCOMPARE(doc->volumeLabel, std::string("\xB1\xEA\xC7\xA9"));
        QCOMPARE(doc->settings.Startup, 1u);
        QCOMPARE(doc->settings.CDType, std::string("FCD"));
    }

    void BrowseAsksForTheChosenType()
    {
        QList<components::CFileRequest> asked;
        QString answer = QStringLiteral("/chosen/a.CDI");
        // Answers in place of the file chooser and records what was asked. It holds answer by
        // reference, so clearing answer later changes what the next click gets.
        components::SetFileChooserHook([&](QWidget*, const components::CFileRequest& r) {
            asked << r;
            return answer;
        });
        const auto dialog = Open(Form::Properties);
        Choose(*dialog, "CDI");
        dialog->Control<QAbstractButton>(1002)->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].mode, components::CFileRequest::Mode::Save);
        QCOMPARE(asked[0].filter, QStringLiteral("Paragon CD Emulator (*.CDI)"));
        QCOMPARE(asked[0].defaultSuffix, QStringLiteral("CDI"));
        // Still the old .VCD name although CDI is chosen: Choose sets the row in code, without
        // opening and closing the list, so the extension has not been changed yet.
        QCOMPARE(asked[0].initialName, QStringLiteral("/img/光盘.VCD"));
        QCOMPARE(Name(*dialog)->text(), answer);

        answer.clear();  // cancelled: the name stays
        dialog->Control<QAbstractButton>(1002)->click();
        QCOMPARE(Name(*dialog)->text(), QStringLiteral("/chosen/a.CDI"));
    }
};

QTEST_MAIN(NewDiscDlgTest)
#include "NewDiscDlgTest.moc"
