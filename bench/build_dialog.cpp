// Builds one image of a directory tree twice, on the offscreen platform: through the progress
// dialog with the windowed host (every report crosses to the user's thread, as in the program) and
// with the build job alone reporting nowhere; prints the best time of each over several rounds, so
// the cost of showing progress is seen against the build itself.
//
//   build_dialog TREE OUT.iso [ROUNDS]

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/QtHost.h"
#include "components/DialogBase.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "image/BuildJob.h"
#include "image/ImageTypeList.h"
#include "image/ui/BuildProgressDlg.h"
#include "platform/CodePage.h"

namespace {

using Clock = std::chrono::steady_clock;

class CNoProgress final : public host::IProgressSink {
public:
    void SetJobText(std::uint32_t) override {}
    void SetJobText(std::string_view) override {}
    void SetTotal(std::uint64_t) override {}
    void Advance(std::uint64_t) override {}
};

void Fill(core::CDocumentX& doc, const std::string& tree)
{
    doc.Tree().conflictPolicy = 0;
    core::ScanDirectory(doc.Tree(), 0, platform::ToSystem(tree), false);
}

image::CBuildJob MakeJob(core::CDocumentX& doc, host::IHost& host, const std::string& out)
{
    static const image::CImageTypeList types;
    image::CBuildJob job;
    job.engine = types.CreateEngine(platform::ToSystem(out), host);
    job.tree = &doc.Tree();
    job.imagePath = platform::ToSystem(out);
    return job;
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: build_dialog TREE OUT.iso [ROUNDS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    components::DialogEnvironment().animate = false;
    const std::string tree = argv[1], out = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    double dialogBest = 1e9, aloneBest = 1e9;
    QMainWindow window;
    for (int round = 0; round < rounds; ++round) {
        {
            app::CQtHost host;
            host.SetHooks({[](const QString&) {}, nullptr});
            core::CDocumentX doc(host);
            Fill(doc, tree);
            image::CBuildJob job = MakeJob(doc, host, out);
            const auto start = Clock::now();
            image::ui::CBuildProgressDlg dialog(job, &window);
            // Close the dialog as soon as its Close button shows.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* close = dialog.findChild<QPushButton*>(QStringLiteral("1")); close && close->isVisible())
                    close->click();
            });
            poll.start(1);
            const bool built = dialog.exec() == QDialog::Accepted;
            dialogBest = std::min(dialogBest, Seconds(start));
            if (!built)
                return 1;
        }
        {
            app::CQtHost host;
            core::CDocumentX doc(host);
            Fill(doc, tree);
            image::CBuildJob job = MakeJob(doc, host, out);
            CNoProgress progress;
            const auto start = Clock::now();
            if (!image::BuildThreadProc(job, progress))
                return 1;
            aloneBest = std::min(aloneBest, Seconds(start));
        }
    }
    std::printf("through the progress dialog  %.3f s\nbuild job alone              %.3f s\n", dialogBest, aloneBest);
    return 0;
}
