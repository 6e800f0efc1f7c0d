// Edits a project of a whole disk tree, read completely, in the builder's real main window on the
// offscreen platform, and prints the best and the worst time of each step over several rounds:
// Update with nothing changed (the command, and the core walk alone) next to `find TREE -printf`,
// which stats every entry once and is the floor for it; Statistics of the read project; deleting
// the whole root's contents in the window and undoing and redoing that; one small edit and its undo.
// Each window step includes the views showing the result (the events it leaves are processed).
//
//   project_editing TREE [ROUNDS]      e.g. the "many" tree of make-tree.py

#include <QAbstractItemView>
#include <QApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/MainApp.h"
#include "app/UndoCommands.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/AddContent.h"
#include "core/Document.h"
#include "core/Editing.h"
#include "core/ItemStatistics.h"
#include "core/Settings.h"
#include "platform/Registry.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CTimes {
    double best = 1e30;
    double worst = 0;
};

double Ms(const std::function<void()>& step)
{
    const auto from = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void Note(CTimes& times, double ms)
{
    times.best = std::min(times.best, ms);
    times.worst = std::max(times.worst, ms);
}

void Print(const char* what, const CTimes& times)
{
    std::printf("%-52s %9.1f ms %9.1f ms\n", what, times.best, times.worst);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: project_editing TREE [ROUNDS]\n");
        return 2;
    }
    const std::string treePath = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char registry[] = "/tmp/zintrax-bench-registry-XXXXXX";
    if (!mkdtemp(registry))
        return 1;
    qputenv("ZINTRAX_REGISTRY_DIR", registry);
    QApplication qt(argc, argv);
    platform::CRegistry::Instance().CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
    platform::CRegistry::Instance().SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "Startup", 0);

    app::CMainApp application(shell::CStartChoice{shell::StartMode::Builder, {}}, {});
    if (!application.Start())
        return 1;
    app::CFrameX& frame = *application.Frame();
    core::CDocumentX& doc = *application.Document();
    doc.settings.NoConfirm = 1;
    frame.resize(1000, 700);
    frame.show();
    auto settle = [] { QCoreApplication::processEvents(); };

    // The project: the tree's contents in the root, every directory read (by counting them).
    CTimes readByStatistics;
    Note(readByStatistics, Ms([&] {
        (void)core::AddDirectoryContents(doc, treePath);
        core::CItemStatistics(doc.Tree()).CountThrough(0);
    }));
    frame.UpdateAllViews();
    frame.DocumentWindow().Undo().Clear();
    settle();
    std::printf("project: %d directories, %d files, pool of %u slots\n\n", doc.Tree().DirectoryCount(),
                doc.Tree().FileCount(), doc.Tree().Capacity());
    std::printf("%-52s %12s %12s\n", "step", "best", "worst");

    auto listActive = [&] {
        frame.List()->CurrentView()->setFocus();
        frame.SetActiveView(frame.List());
    };
    auto treeActive = [&] {
        frame.Tree()->SelectDirectory(0);
        frame.Tree()->setFocus();
        frame.SetActiveView(frame.Tree());
    };

    CTimes find, update, updateCore, statistics, selectAll, remove, undo, redo, record, smallEdit, smallUndo;
    const std::string findCommand = "find '" + treePath + "' -printf '%s %T@\\n' > /dev/null";
    for (int round = 0; round < rounds; ++round) {
        Note(find, Ms([&] { (void)std::system(findCommand.c_str()); }));
        Note(updateCore, Ms([&] { (void)core::CUpdater(doc.Tree()).Update(0, true); }));
        treeActive();
        Note(update, Ms([&] {
            frame.Commands().Trigger(32859);
            settle();
        }));
        Note(statistics, Ms([&] { core::CItemStatistics(doc.Tree()).CountThrough(0); }));

        listActive();
        Note(selectAll, Ms([&] {
            frame.Commands().Trigger(32786);
            settle();
        }));
        Note(remove, Ms([&] {
            frame.Commands().Trigger(32778);
            settle();
        }));
        Note(undo, Ms([&] {
            frame.Commands().Trigger(app::CUndoCommands::kUndo);
            settle();
        }));
        Note(redo, Ms([&] {
            frame.Commands().Trigger(app::CUndoCommands::kRedo);
            settle();
        }));
        Note(undo, Ms([&] {
            frame.Commands().Trigger(app::CUndoCommands::kUndo);
            settle();
        }));

        // One small edit: the label of the disc, as editing the root's label sets it; first the
        // recording alone (the pool compared with the history's copy), then with the views.
        Note(record, Ms([&] {
            doc.volumeLabel = "RECORD" + std::to_string(round);
            frame.DocumentWindow().Undo().Record();
        }));
        frame.Commands().Trigger(app::CUndoCommands::kUndo);
        settle();
        Note(smallEdit, Ms([&] {
            doc.volumeLabel = "ROUND" + std::to_string(round);
            frame.DocumentWindow().Undo().Record();
            frame.UpdateAllViews();
            settle();
        }));
        Note(smallUndo, Ms([&] {
            frame.Commands().Trigger(app::CUndoCommands::kUndo);
            settle();
        }));
    }

    Print("find TREE -printf '%s %T@\\n' (stat floor)", find);
    Print("Update, nothing changed: the walk alone", updateCore);
    Print("Update, nothing changed: the command in the window", update);
    Print("Statistics of the read project (counting)", statistics);
    Print("select all in the list", selectAll);
    Print("delete the root's contents in the window", remove);
    Print("undo of that in the window", undo);
    Print("redo of that in the window", redo);
    Print("recording a small edit (the history's comparison)", record);
    Print("a small edit recorded, views refreshed", smallEdit);
    Print("undo of a small edit in the window", smallUndo);
    std::printf("\nreading the tree from the disk (Statistics, once): %.1f ms\n", readByStatistics.best);

    doc.SetModified(false);
    frame.close();
    const std::string clean = std::string("rm -rf '") + registry + "'";
    (void)std::system(clean.c_str());
    return 0;
}
