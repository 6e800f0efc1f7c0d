// The explorer's real main window on the offscreen platform (with a scratch registry): opening an
// image and painting its root, opening a directory of many entries, sorting it by each column,
// and extracting the whole image through the window's command (select all, extract) next to
// `7z x` of the same image. Prints the best and the worst time of each over ROUNDS rounds, and the
// longest time the user's thread went without handling its events during the extraction.
//
//   explorer_window MANY.iso FLAT.iso [ROUNDS]
//
// FLAT.iso holds one directory "flat" of many entries (bench/README.md says how both are made).

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/DocumentEWindow.h"
#include "app/DocumentXWindow.h"
#include "app/ExplorerApp.h"
#include "app/FrameE.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/DialogBase.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CFigure {
    double best = 1e30, worst = 0;
    void Add(double ms)
    {
        best = std::min(best, ms);
        worst = std::max(worst, ms);
    }
};

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The window laid out and painted, as the user sees it.
void Painted(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
}

std::uint32_t EntrySlot(app::CFrameE& frame, const QString& name)
{
    const auto* model = frame.List()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().compare(name, Qt::CaseInsensitive) == 0)
            return model->index(row, 0).data(views::IndexRole).toUInt();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: explorer_window MANY.iso FLAT.iso [ROUNDS]\n");
        return 2;
    }
    const QTemporaryDir registry;
    qputenv("ZINTRAX_REGISTRY_DIR", registry.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    components::DialogEnvironment().animate = false;
    const std::string many = argv[1], flat = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    CFigure open, expand, extract, sevenZip, stall;
    CFigure sorts[5];
    int entries = 0, files = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            // Opening the image and painting its root.
            const auto from = Clock::now();
            app::CExplorerApp application({shell::StartMode::Explorer, flat});
            if (!application.Start())
                return 1;
            app::CFrameE& frame = *application.Frame();
            frame.resize(1000, 700);
            frame.show();
            Painted(frame);
            open.Add(Ms(from));
            frame.List()->SetMode(views::CListViewA::Details);
            Painted(frame);

            // The directory of many entries, read, listed and painted.
            const std::uint32_t slot = EntrySlot(frame, QStringLiteral("flat"));
            const auto opened = Clock::now();
            frame.Tree()->OpenChild(slot);
            Painted(frame);
            expand.Add(Ms(opened));
            entries = frame.List()->Model()->rowCount();
            for (int column = 0; column < 5; ++column) {
                const auto sorting = Clock::now();
                frame.List()->ClickHeading(column);
                Painted(frame);
                sorts[column].Add(Ms(sorting));
            }
            frame.close();
        }
        {
            // Everything extracted through the command: select all in the root's list, extract.
            QTemporaryDir out;
            app::Choosers().folder = [&out](QWidget*, const QString&) { return out.path(); };
            app::CExplorerApp application({shell::StartMode::Explorer, many});
            if (!application.Start())
                return 1;
            app::CFrameE& frame = *application.Frame();
            frame.show();
            Painted(frame);
            frame.List()->SelectAll();
            frame.SetActiveView(frame.List());
            // The longest the user's thread goes without its timers meanwhile.
            QElapsedTimer sinceTick;
            qint64 longest = 0;
            QTimer ticker;
            ticker.setTimerType(Qt::PreciseTimer);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, sinceTick.restart());
            });
            ticker.start(2);
            sinceTick.start();
            const auto from = Clock::now();
            frame.Commands().Trigger(32880);
            extract.Add(Ms(from));
            longest = std::max(longest, sinceTick.elapsed());
            ticker.stop();
            stall.Add(static_cast<double>(longest));
            files = 0;
            for (QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
                ++files;
            frame.close();
        }
        {
            QTemporaryDir out;
            const auto from = Clock::now();
            QProcess sevenZ;
            sevenZ.setStandardOutputFile(QProcess::nullDevice());
            sevenZ.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bd"),
                                               QStringLiteral("-o") + out.path(), QString::fromStdString(many)});
            sevenZ.waitForFinished(-1);
            sevenZip.Add(Ms(from));
        }
    }
    std::printf("%d rounds; the flat directory lists %d entries; extraction wrote %d files\n\n", rounds, entries, files);
    std::printf("| step | best | worst |\n|---|---:|---:|\n");
    const auto row = [](const char* name, const CFigure& f) { std::printf("| %s | %.1f ms | %.1f ms |\n", name, f.best, f.worst); };
    row("open the image, paint its root", open);
    row("open the directory of many entries, paint it", expand);
    const char* const names[] = {"sort by name", "sort by size", "sort by type", "sort by date", "sort by replacement"};
    for (int column = 0; column < 5; ++column)
        row(names[column], sorts[column]);
    row("extract everything (select all, extract)", extract);
    row("`7z x` of the same image", sevenZip);
    row("longest wait of the user's thread during the extraction", stall);
    return 0;
}
