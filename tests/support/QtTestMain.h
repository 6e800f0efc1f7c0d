#pragma once
// The start of a Qt Test executable over one test object: the offscreen platform and a registry
// folder of its own, so that a run never reads or changes the settings of the user running it.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace testing_support {

template <class Test>
int RunQtTest(int argc, char** argv)
{
    QTemporaryDir registry;
    qputenv("ZINTRAX_REGISTRY_DIR", registry.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace testing_support
