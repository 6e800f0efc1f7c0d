// The assistant's windows on the offscreen platform, with a registry of their own.

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "components/DialogBase.h"

int RunAssistantDlgTests(int argc, char** argv);
int RunIconChooserTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QTemporaryDir registry;
    qputenv("ZINTRAX_REGISTRY_DIR", registry.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    components::DialogEnvironment().animate = false;
    int failed = RunAssistantDlgTests(argc, argv);
    failed += RunIconChooserTests(argc, argv);
    return failed;
}
