// Lists a directory of 20,000 entries (2,000 directories, 18,000 files of a dozen types) in the
// builder's list pane on the offscreen platform and prints the best time of each step over several
// rounds: listing it and painting the first screen, sorting by each column, sorting with every
// other entry selected, and switching through the four modes.
//
//   views_list

#include <QApplication>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/views/ListView.h"
#include "core/Document.h"
#include "tests/support/ScriptedHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Raising this needs care in Fill, where the products made from i are plain int.
constexpr int kEntries = 20000;
constexpr int kRounds = 5;

void Fill(core::CDiscTreeX& tree)
{
    static const char* const kTypes[] = {"txt", "html", "png", "jpg", "exe", "dll", "pdf", "zip", "doc", "c", "h", "ini"};
    std::vector<std::uint32_t> added;
    for (int i = 0; i < kEntries; ++i) {
        core::CDiscItem item{};
        const bool directory = i % 10 == 0;
        // Names in no order, so that sorting has work to do.
        const std::string stem = "entry" + std::to_string((i * 7919) % kEntries);
        // 7919 shares no factor with 20,000, so the stems are a permutation of 0 to 19,999 and no
        // two entries share a name. For i = 1 this gives "entry7919.html"; for i = 10, a
        // directory, 79190 % 20000 gives "entry19190".
        const std::string name = directory ? stem : stem + "." + kTypes[i % std::size(kTypes)];
        item.SetName(name);
        item.longName = 1;
        (void)item.SetSourcePath("/home/user/data/" + name);
        // The int product peaks at 2,094,475,271 for i = 19,999, just under the limit of
        // 2,147,483,647. A kEntries much larger needs a wider type here.
        item.size = static_cast<std::uint32_t>((i * 104729) % 5000000);
        // The year counts from 1900, so 100 to 123 stand for 2000 to 2023. Days stop at 28 to be
        // valid in any month.
        item.dateTime[0] = static_cast<std::uint8_t>(100 + i % 24);
        item.dateTime[1] = static_cast<std::uint8_t>(1 + i % 12);
        item.dateTime[2] = static_cast<std::uint8_t>(1 + i % 28);
        item.dirCounter = directory ? 1 : 0;
        item.scanState = directory ? core::kRead : core::kUnread;
        added.push_back(tree.AddUnlinked(0, item));
    }
    // The items were added without links; this joins them under the root, index 0, in one call.
    tree.LinkChildren(0, added);
}

// Runs prepare outside the clock before each timed step. The minimum is kept because interference
// from the system can make a round slower but not faster.
double BestMs(const std::function<void()>& prepare, const std::function<void()>& step)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        prepare();
        const auto from = Clock::now();
        step();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - from).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::CScriptedHost host;
    core::CDocumentX document{host};
    core::CBuilderSettings settings;
    Fill(document.Tree());

    views::CListViewX list(views::BuilderSource(document, settings));
    list.resize(900, 700);
    list.show();
    // The screen as the user sees it: laid out and painted.
    auto shown = [&list] {
        // Handles pending events, layout included, before the grab renders the viewport.
        QApplication::processEvents();
        (void)list.CurrentView()->viewport()->grab();
    };

    std::printf("%d entries, best of %d rounds\n", kEntries, kRounds);
    // Preparing with the same listing keeps the first, cold one out of the times.
    std::printf("  list and paint (details)   %8.1f ms\n", BestMs(
        [&] { list.SetDirectory(0); shown(); },
        [&] { list.SetDirectory(0); shown(); }));
    static const char* const kColumns[] = {"name", "size", "type", "date", "source"};
    // The preparation clicks a different heading, so the timed click changes the sort column: 1
    // before column 0, otherwise 0.
    for (int column = 0; column < 5; ++column)
        std::printf("  sort by %-6s and paint   %8.1f ms\n", kColumns[column], BestMs(
            [&] { list.ClickHeading(column == 0 ? 1 : 0); shown(); },
            [&] { list.ClickHeading(column); shown(); }));
    list.InvertSelection();
    std::printf("  sort, all selected         %8.1f ms\n", BestMs(
        [&] { list.SelectAll(); shown(); },
        [&] { list.ClickHeading(1); shown(); }));
    std::printf("  sort, every other selected %8.1f ms\n", BestMs(
        [&] {
            list.SelectAll();
            // Clearing the even rows leaves 10,000 selected rows with no two adjacent, so they
            // cannot be held as one range.
            for (int row = 0; row < kEntries; row += 2)
                list.CurrentView()->selectionModel()->select(list.Model()->index(row, 0),
                                                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            shown();
        },
        [&] { list.ClickHeading(1); shown(); }));
    list.SetDirectory(0);
    static const char* const kModes[] = {"large icons", "details", "small icons", "list"};
    // The numbers index kModes. Details, mode 1, is the starting point for the other three and is
    // itself entered from large icons.
    for (const int mode : {0, 2, 3, 1})
        std::printf("  switch to %-11s      %8.1f ms\n", kModes[mode], BestMs(
            [&] { list.SetMode(mode == 1 ? 0 : 1); shown(); },
            [&] { list.SetMode(mode); shown(); }));
    return 0;
}
