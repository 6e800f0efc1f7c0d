// The program's converter mode: "/CONVERT" shows the converter's dialog as the only window, over
// the builder's hidden frame with its settings loaded, and the builder's menu item starts the
// program again with that switch.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/FrameX.h"
#include "app/MainApp.h"
#include "components/DialogBase.h"
#include "convert/ui/ConvertDlg.h"
#include "core/Settings.h"
#include "platform/Registry.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/QtTestMain.h"

using convert::ui::CConvertDlg;

namespace {

constexpr const char* kMarkerVariable = "ZINTRAX_CONVERT_UI_MARKER";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ConvertModeTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;

private Q_SLOTS:
    void initTestCase() { components::DialogEnvironment().animate = false; }

    void ConvertModeShowsTheDialogAlone()
    {
        platform::CRegistry& registry = platform::CRegistry::Instance();
        registry.CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
        registry.SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "NoTips", 1);
        app::CMainApp application({shell::StartMode::Converter, {}}, {});
        bool seen = false, alone = false, hiddenFrame = false, quiet = false;
        testing_support::WhenModalShows<CConvertDlg>([&](CConvertDlg& dialog) {
            seen = true;
            alone = dialog.Standalone() && dialog.isWindow() && dialog.parentWidget() == nullptr;
            hiddenFrame = application.Frame() && !application.Frame()->isVisible();
            quiet = dialog.Control(CConvertDlg::kSourceType)->toolTip().isEmpty();
            dialog.reject();
        });
        QCOMPARE(application.Run(), 0);
        QVERIFY(seen);
        QVERIFY(alone);
        QVERIFY(hiddenFrame);
        QVERIFY(quiet);
        QVERIFY(!application.Frame()->isVisible());
        registry.SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "NoTips", 0);
        components::DialogEnvironment().noTips = false;
    }

    void BuildersMenuItemStartsTheConverter()
    {
        // The builder starts this program again with "/CONVERT"; this test program then only
        // notes the switch it was given (see main).
        const QString marker = work.filePath(QStringLiteral("started"));
        qputenv(kMarkerVariable, marker.toUtf8());
        platform::CRegistry::Instance().SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "Startup", 0);
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        QVERIFY(application.Frame()->Commands().Trigger(32842));
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(marker), QByteArray("/CONVERT\n"), 20000);
        qunsetenv(kMarkerVariable);
        application.Frame()->close();
    }
};

int main(int argc, char** argv)
{
    // Started again by the builder's menu item: note the switch, and end.
    if (argc == 2 && std::strcmp(argv[1], "/CONVERT") == 0) {
        if (const char* marker = std::getenv(kMarkerVariable)) {
            if (FILE* file = std::fopen(marker, "w")) {
                std::fputs("/CONVERT\n", file);
                std::fclose(file);
            }
        }
        return 0;
    }
    return testing_support::RunQtTest<ConvertModeTest>(argc, argv);
}

#include "ConvertModeTest.moc"
