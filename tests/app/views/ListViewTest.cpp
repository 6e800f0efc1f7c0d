/*
 * Drives views::CListViewX the way a user does, with synthetic clicks and drops, and checks the
 * rows, selection, signals and pixels that result. CShownList sets the stage: it fills a
 * directory, shows the list and waits until it is on the screen, since click positions and grabbed
 * images are taken from the shown view. Expected selections are written as file names and turned
 * into tree slots by SlotsOf, to be compared with SelectedSlots. One list holds both an icon view
 * and a details view, and CurrentView follows the mode.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include "app/views/ListView.h"
#include "tests/app/views/ModelFixture.h"
#include "tests/app/views/ViewHelpers.h"

using testing_support::RowNames;
using Model = views::CDirectoryContentsModel;

namespace {

// A made-up directory of two subdirectories and three files, shown in a list on the screen.
struct CShownList {
    // The filter is switched off so that hidden entries are listed too, which the drawing case
    // needs. The directory is filled before SetDirectory, because the listing is made there;
    // entries added later need a Refresh.
    CShownList()
    {
        project.tree().SetScanFilter(false, false);
        Add("B_DIR", true, 2048);
        Add("a_dir", true, 4096);
        Add("Y.TXT", false, 0);
        Add("z.txt", false, 1);
        Add("x.txt", false, 10);
        list.SetDirectory(project.emptyDir);
        list.resize(700, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }

    void Add(const char* name, bool directory, std::uint32_t size, std::uint8_t attributes = 0)
    {
        auto record = directory ? testing_support::DirRecord(name, attributes)
                                : testing_support::FileRecord(name, size, attributes);
        // Marks the name as long so that it is shown as stored: B_DIR would otherwise appear as
        // B_dir and no longer match the expected names.
        record.longName = 1;
        record.size = size;
        slots[name] = project.tree().Insert(project.emptyDir, record, false);
    }

    QListView& icons() { return *list.IconView(); }
    views::CDetailsView& details() { return *list.DetailsView(); }
    // The point is in the coordinates of the current view's viewport, so it has to be taken after
    // the mode is set.
    QPoint Row(int row) { return list.CurrentView()->visualRect(list.Model()->index(row, 0)).center(); }
    void ClickHeading(int column)
    {
        views::CSortHeader& header = *list.Header();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + 10, header.height() / 2));
    }

    // Declared before the list, whose source refers to it: members are built in this order and
    // destroyed in reverse, so the project outlives the list.
    testing_support::CProjectOnDisk project;
    views::CListViewX list{project.Source()};
    std::map<std::string, std::uint32_t> slots;
};

// The result keeps the order of the names, so callers give them in row order to match
// SelectedSlots. A name that was never added makes at() throw.
std::vector<std::uint32_t> SlotsOf(CShownList& shown, const QStringList& names)
{
    std::vector<std::uint32_t> result;
    for (const QString& name : names)
        result.push_back(shown.slots.at(name.toStdString()));
    return result;
}

}  // namespace

class ListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headingClicksSort_data();
    void headingClicksSort();
    void modesKeepTheSelection();
    void columnWidthsAndOrder();
    void largeIconsFlowAcrossAfterList();
    void defaultWidthsFitTheFont();
    void selectAllAndInvert();
    void rightClickMenus();
    void droppedFilesInOrder();
    void activatingDirectories();
    void drawing_data();
    void drawing();
};

void ListViewTest::headingClicksSort_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("arrowColumn");
    QTest::newRow("as listed") << QList<int>{} << QStringList{"a_dir", "B_DIR", "x.txt", "Y.TXT", "z.txt"} << 0;
    // A click on the column already sorted by reverses the whole order, so the files now come
    // before the directories.
    QTest::newRow("name again") << QList<int>{0} << QStringList{"z.txt", "Y.TXT", "x.txt", "B_DIR", "a_dir"} << 0;
    // Directories stay in front even though 2048 and 4096 exceed the file sizes 0, 1 and 10.
    QTest::newRow("size") << QList<int>{1} << QStringList{"B_DIR", "a_dir", "Y.TXT", "z.txt", "x.txt"} << 1;
    QTest::newRow("size again") << QList<int>{1, 1} << QStringList{"x.txt", "z.txt", "Y.TXT", "a_dir", "B_DIR"} << 1;
    // The first click turns the name order round, but coming back from size starts ascending again
    // rather than resuming the reversed order.
    QTest::newRow("back to name") << QList<int>{0, 1, 0} << QStringList{"a_dir", "B_DIR", "x.txt", "Y.TXT", "z.txt"} << 0;
}

void ListViewTest::headingClicksSort()
{
    QFETCH(QList<int>, clicks);
    CShownList shown;
    for (const int column : clicks)
        shown.ClickHeading(column);
    QFETCH(QStringList, names);
    QCOMPARE(RowNames(*shown.list.Model()), names);
    QFETCH(int, arrowColumn);
    // One heading has an icon as its sort arrow and the others have none; Qt's own indicator stays
    // off, so the arrow is not drawn twice.
    for (int column = 0; column < Model::ColumnCount; ++column)
        QCOMPARE(shown.list.Header()->SortIcon(column).isNull(), column != arrowColumn);
    QVERIFY(!shown.list.Header()->isSortIndicatorShown());
    // A new directory keeps the sort.
    shown.list.SetDirectory(shown.project.emptyDir);
    QCOMPARE(RowNames(*shown.list.Model()), names);
}

void ListViewTest::modesKeepTheSelection()
{
    CShownList shown;
    QTest::mouseClick(shown.details().viewport(), Qt::LeftButton, {}, shown.Row(1));
    QTest::mouseClick(shown.details().viewport(), Qt::LeftButton, Qt::ControlModifier, shown.Row(3));
    const std::vector<std::uint32_t> picked = SlotsOf(shown, {"B_DIR", "Y.TXT"});
    QCOMPARE(shown.list.SelectedSlots(), picked);
    // Mode 7 does not exist and falls back to 1, the details. The selection has to survive each
    // change, including the swap between the two views.
    for (const int mode : {0, 2, 3, 1, 7}) {
        shown.list.SetMode(mode);
        QCOMPARE(shown.list.Mode(), mode == 7 ? 1 : mode);
        QCOMPARE(shown.list.SelectedSlots(), picked);
        QCOMPARE(shown.details().isVisible(), shown.list.Mode() == 1);
        QCOMPARE(shown.icons().isVisible(), shown.list.Mode() != 1);
    }
    shown.list.SetMode(0);
    QCOMPARE(shown.icons().iconSize(), QSize(32, 32));
    QCOMPARE(shown.icons().viewMode(), QListView::IconMode);
    shown.list.SetMode(3);
    QCOMPARE(shown.icons().iconSize(), QSize(16, 16));
    QCOMPARE(shown.icons().flow(), QListView::TopToBottom);
    // A click in the icons selects through the same selection.
    QTest::mouseClick(shown.icons().viewport(), Qt::LeftButton, {}, shown.Row(4));
    shown.list.SetMode(1);
    QCOMPARE(shown.list.SelectedSlots(), SlotsOf(shown, {"z.txt"}));
}

void ListViewTest::columnWidthsAndOrder()
{
    CShownList shown;
    std::array<int, 5> defaults{};
    for (int column = 0; column < Model::ColumnCount; ++column)
        defaults[static_cast<std::size_t>(column)] = shown.list.DefaultWidth(column);
    QCOMPARE(shown.list.ColumnWidths(), defaults);
    // A width of 0 asks for the column's default; other values are taken as they are, even 10.
    shown.list.SetColumnWidths({0, 150, 0, 77, 10});
    const std::array<int, 5> set{defaults[0], 150, defaults[2], 77, 10};
    QCOMPARE(shown.list.ColumnWidths(), set);

    QCOMPARE(shown.list.ColumnOrder(), (std::array<int, 5>{0, 1, 2, 3, 4}));
    const std::array<int, 5> order{3, 0, 4, 2, 1};
    shown.list.SetColumnOrder(order);
    QCOMPARE(shown.list.ColumnOrder(), order);
    // An order must be a permutation of 0 to 4. The first one repeats 0 and lacks 4, the others
    // contain 5 and -1; each is ignored as a whole and the previous order stays.
    for (const std::array<int, 5>& bad : {std::array<int, 5>{0, 0, 1, 2, 3}, std::array<int, 5>{0, 1, 2, 3, 5},
                                          std::array<int, 5>{-1, 1, 2, 3, 4}}) {
        shown.list.SetColumnOrder(bad);
        QCOMPARE(shown.list.ColumnOrder(), order);
    }
    // Moved columns keep their widths.
    QCOMPARE(shown.list.ColumnWidths(), set);
}

void ListViewTest::largeIconsFlowAcrossAfterList()
{
    CShownList shown;
    // Mode 3 makes the icon view flow from top to bottom, so going to mode 0 has to set the flow
    // back as well as the icon size.
    for (const int before : {3, 2, 1}) {
        shown.list.SetMode(before);
        shown.list.SetMode(0);
        QCOMPARE(shown.icons().flow(), QListView::LeftToRight);
        QVERIFY(shown.icons().isWrapping());
        // The first entries stand side by side in one row, not one below the other.
        const QRect first = shown.icons().visualRect(shown.list.Model()->index(0, 0));
        const QRect second = shown.icons().visualRect(shown.list.Model()->index(1, 0));
        QCOMPARE(second.top(), first.top());
        QVERIFY2(second.left() > first.right(), qPrintable(QString::number(before)));
    }
}

void ListViewTest::defaultWidthsFitTheFont()
{
    // Widths made for 12-pixel Chinese characters grow with a larger font, never shrink, and each
    // column shows its heading and, in the type column, a type name of five characters whole.
    for (const int pixels : {12, 16, 22}) {
        CShownList shown;
        QFont font = shown.list.font();
        font.setPixelSize(pixels);
        shown.list.Header()->setFont(font);
        const QFontMetrics metrics(font);
        // 中 (U+4E2D) stands for a full-width character. With an advance of 16 pixels, a base of 90
        // has to grow to at least 90 * 16 / 12 = 120.
        const double glyph = metrics.horizontalAdvance(QChar(0x4E2D));
        for (int column = 0; column < Model::ColumnCount; ++column) {
            const int width = shown.list.DefaultWidth(column);
            const int base = Model::kDefaultWidths[static_cast<std::size_t>(column)];
            QVERIFY(width >= base);
            QVERIFY(width >= int(base * glyph / 12.0));
            const QString heading = shown.list.Model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY(width > metrics.horizontalAdvance(heading) + 16);
        }
        QVERIFY(shown.list.DefaultWidth(Model::Type) > metrics.horizontalAdvance(QStringLiteral("纯文本文档")));
    }
}

void ListViewTest::selectAllAndInvert()
{
    CShownList shown;
    QSignalSpy changed(&shown.list, &views::CListViewA::SelectionChanged);
    QTest::mouseClick(shown.details().viewport(), Qt::LeftButton, {}, shown.Row(0));
    QTest::mouseClick(shown.details().viewport(), Qt::LeftButton, Qt::ControlModifier, shown.Row(2));
    // How many signals two clicks cause is left open, so the later counts are taken from here.
    const int afterClicks = static_cast<int>(changed.size());
    QVERIFY(afterClicks >= 2);
    shown.list.InvertSelection();
    QCOMPARE(shown.list.SelectedSlots(), SlotsOf(shown, {"B_DIR", "Y.TXT", "z.txt"}));
    shown.list.SelectAll();
    QCOMPARE(shown.list.SelectedSlots(), SlotsOf(shown, {"a_dir", "B_DIR", "x.txt", "Y.TXT", "z.txt"}));
    shown.list.InvertSelection();
    QVERIFY(shown.list.SelectedSlots().empty());
    // One signal for each of the three calls, however many rows changed: invert, select all,
    // invert.
    QCOMPARE(changed.size(), afterClicks + 3);
    // A new listing starts with nothing selected, and says so.
    shown.list.SelectAll();
    shown.list.Refresh();
    QVERIFY(shown.list.SelectedSlots().empty());
    QCOMPARE(changed.size(), afterClicks + 5);
}

void ListViewTest::rightClickMenus()
{
    CShownList shown;
    QSignalSpy menus(&shown.list, &views::CListViewA::ContextMenuRequested);
    for (const int mode : {1, 0}) {
        shown.list.SetMode(mode);
        QWidget* viewport = shown.list.CurrentView()->viewport();
        testing_support::RightClick(viewport, shown.Row(2));
        // The entry right-clicked is the one the commands act on.
        QCOMPARE(shown.list.SelectedSlots(), SlotsOf(shown, {"x.txt"}));
        // The bottom right corner lies outside the entries, so this click asks for the menu of the
        // empty space.
        testing_support::RightClick(viewport, QPoint(viewport->width() - 5, viewport->height() - 5));
    }
    QCOMPARE(menus.size(), 4);
    // Two clicks in each of two modes give four menus. The entry click comes first, so even
    // positions carry 1 as the second argument and odd ones, from the empty space, carry 2.
    for (qsizetype i = 0; i < menus.size(); ++i) {
        QCOMPARE(menus[i][0].toInt(), 146);
        QCOMPARE(menus[i][1].toInt(), i % 2 == 0 ? 1 : 2);
    }
}

void ListViewTest::droppedFilesInOrder()
{
    CShownList shown;
    QSignalSpy dropped(&shown.list, &views::CListViewA::FilesDropped);
    QWidget* viewport = shown.details().viewport();
    const QPoint at(20, 20);

    QMimeData web;
    web.setUrls({QUrl("https://example.org/page.html")});
    QDragEnterEvent refused(at, Qt::CopyAction | Qt::MoveAction, &web, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &refused);
    QVERIFY(!refused.isAccepted());

    QMimeData files;
    // One local file is enough for the drag to be taken; the web address between the two is left
    // out of the result.
    files.setUrls({QUrl::fromLocalFile("/data/b.txt"), QUrl("https://example.org/"), QUrl::fromLocalFile("/data/a dir")});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // Both copy and move are offered, and the list settles on copy, so the source has no reason to
    // remove its files.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(dropped.size(), 1);
    // The paths keep the order of the drop and are not sorted: b.txt stays ahead of a dir.
    QCOMPARE(dropped[0][0].toStringList(), (QStringList{"/data/b.txt", "/data/a dir"}));
}

void ListViewTest::activatingDirectories()
{
    CShownList shown;
    QSignalSpy activated(&shown.list, &views::CListViewA::DirectoryActivated);
    for (const int mode : {1, 0}) {
        shown.list.SetMode(mode);
        testing_support::DoubleClick(shown.list.CurrentView()->viewport(), shown.Row(3));  // a file
        testing_support::DoubleClick(shown.list.CurrentView()->viewport(), shown.Row(1));
    }
    // Row 3 is Y.TXT and row 1 is B_DIR, so each mode adds one signal, from the directory only.
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated[0][0].toUInt(), shown.slots.at("B_DIR"));
    QCOMPARE(activated[1][0].toUInt(), shown.slots.at("B_DIR"));
}

void ListViewTest::drawing_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("details") << 1;
    QTest::newRow("large icons") << 0;
    QTest::newRow("small icons") << 2;
}

void ListViewTest::drawing()
{
    QFETCH(int, mode);
    CShownList shown;
    // A hidden namesake of x.txt: the same text and type, so only its icon may differ.
    shown.Add("x.txt", false, 10, core::kAttrHidden);
    shown.list.Refresh();
    shown.list.SetMode(mode);
    QAbstractItemView& view = *shown.list.CurrentView();
    const Model& model = *shown.list.Model();
    QCOMPARE(RowNames(model).mid(2, 2), (QStringList{"x.txt", "x.txt"}));
    // The two rows tie in name, so their order is not assumed: HiddenRole tells which of 2 and 3
    // is hidden, and 5 - hiddenRow gives the other.
    const int hiddenRow = model.index(2, 0).data(views::HiddenRole).toBool() ? 2 : 3;
    const QImage screen = view.viewport()->grab().toImage();
    auto iconOf = [&](int row) {
        const QRect cell = view.visualRect(model.index(row, 0));
        // The icon: above the text in large icons, left of it otherwise.
        const QRect icon = mode == 0 ? QRect(cell.left(), cell.top(), cell.width(), 36)
                                     : QRect(cell.left(), cell.top(), 22, cell.height());
        return screen.copy(icon);
    };
    QVERIFY(iconOf(5 - hiddenRow) != iconOf(hiddenRow));
    if (mode != 1)
        return;
    // Below the last row, the sort column keeps its grey; the other columns are the plain ground.
    const views::CSortHeader& header = *shown.list.Header();
    const int y = view.viewport()->height() - 3;
    const QColor ground = view.palette().color(QPalette::Base);
    QCOMPARE(QColor(screen.pixel(header.sectionViewportPosition(0) + 5, y)), Model::kSortBackground);
    QCOMPARE(QColor(screen.pixel(header.sectionViewportPosition(1) + 5, y)), ground);
    // Sorting by size moves the grey from column 0 to column 1, and the old column has to be
    // repainted plain.
    shown.ClickHeading(1);
    const QImage resorted = view.viewport()->grab().toImage();
    QCOMPARE(QColor(resorted.pixel(header.sectionViewportPosition(1) + 5, y)), Model::kSortBackground);
    QCOMPARE(QColor(resorted.pixel(header.sectionViewportPosition(0) + 5, y)), ground);
}

QTEST_MAIN(ListViewTest)
#include "ListViewTest.moc"
