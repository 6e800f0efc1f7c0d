/*
 * Checks the table model that lists one directory of a disc tree: its rows, texts, sorting, icons
 * and roles. Each test puts items into a project or opens an image, builds a model on the
 * fixture's Source() and points it at a directory with SetDirectory(), then reads cells through
 * the model interface. Model and fixture share the same tree, so items or filters changed after
 * that show up only after Refresh(). Expected texts depend on the default locale, which is Chinese
 * except while sorting is tested.
 */
#include <QAbstractItemModelTester>
#include <QLocale>
#include <QPalette>
#include <QtTest>

#include <algorithm>

#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscTreeModel.h"
#include "tests/app/views/ModelFixture.h"

using Model = views::CDirectoryContentsModel;
using testing_support::RowNames;

namespace {

// The date bytes are years since 1900, month from 1, day, hour, minute and second: {120, 5, 6, 7,
// 8, 9} is shown as 2020-05-06 07:08:09.
struct CItem {
    const char* name;
    bool directory;
    std::uint32_t size;
    std::uint8_t date[6];
    const char* source;
};

// Every column orders these differently, and an order that ignored more or less than the ASCII
// case, compared sizes in 32 bits or dates without the time would differ again.
constexpr CItem kSortItems[] = {
    {"B_DIR", true, 2048, {121, 1, 1, 0, 0, 0}, "/b"},
    {"a_dir", true, 4096, {120, 1, 1, 0, 0, 0}, "/C"},
    {"x.html", false, 10, {119, 1, 1, 0, 0, 0}, "/a/x"},
    {"Y.TXT", false, 0, {122, 1, 1, 0, 0, 0}, "/B/y"},
    {"z.png", false, 1, {120, 5, 6, 7, 8, 10}, ""},
    {"w.exe", false, 3000000000u, {120, 5, 6, 7, 8, 9}, "/c"},
};

// Returns the slot of the new item in the tree. The size is set on the record afterwards because
// DirRecord() takes none, and the sorting test needs directories with sizes.
std::uint32_t Add(core::CDiscTree& tree, std::uint32_t parent, const CItem& item, std::uint8_t attributes = 0)
{
    auto record = item.directory ? testing_support::DirRecord(item.name, attributes)
                                 : testing_support::FileRecord(item.name, item.size, attributes);
    // Names marked this way are shown as given: GHOST.TXT stays in capitals, while B.TXT, inserted
    // without the mark in the first test, is listed as B.txt.
    record.longName = 1;
    record.size = item.size;
    std::copy(std::begin(item.date), std::end(item.date), record.dateTime);
    (void)record.SetSourcePath(item.source);
    return tree.Insert(parent, record, false);
}

// Values are turned into strings, so a bool role yields "true" or "false" and a cell without data
// yields an empty string.
QStringList Column(const QAbstractItemModel& model, int column, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data(role).toString();
    return texts;
}

}  // namespace

// Each test makes its own fixture on disk. The default locale is the one thing they share, so a
// test that changes it has to put it back.
class DirectoryContentsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void listsTheDirectoryWithoutExcludedItems();
    void headings_data();
    void headings();
    void sizeTexts_data();
    void sizeTexts();
    void dateTextsFollowTheOption_data();
    void dateTextsFollowTheOption();
    void sorting_data();
    void sorting();
    void sortingKeepsPersistentIndexes();
    void hiddenItemsLook();
    void explorerShowsReplacements();
};

void DirectoryContentsModelTest::listsTheDirectoryWithoutExcludedItems()
{
    testing_support::CProjectOnDisk project;
    views::CDiscTreeModel tree(project.Source());
    Model model(project.Source());
    // The tester watches the model's signals and indexes from here on and reports a broken model
    // rule as a test failure, including during the calls below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(RowNames(model), (QStringList{"Docs", "Empty", "Readme.txt"}));

    // The tree pane reads the directory when it is selected, then the list shows it.
    tree.fetchMore(tree.IndexOf(project.docs));
    model.SetDirectory(project.docs);
    QCOMPARE(model.Directory(), project.docs);
    QCOMPARE(RowNames(model), (QStringList{"Sub", "A.txt"}));
    // Directories show no size; only files do.
    QCOMPARE(Column(model, Model::Size), (QStringList{"", "3KB"}));
    QCOMPARE(Column(model, Model::Type), (QStringList{"文件夹", "纯文本文档"}));
    QCOMPARE(Column(model, Model::Source),
             (QStringList{QString::fromStdString(project.Root() + "/DOCS/SUB"), QString::fromStdString(project.Root() + "/DOCS/A.TXT")}));
    // IndexRole leads from a row back to the item's slot in the tree, which is how callers
    // identify it whatever the sort order.
    QCOMPARE(model.index(1, 0).data(views::IndexRole).toUInt(), project.Child(project.docs, "A.TXT"));
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Changed options and new items show once the list is refreshed.
    project.tree().SetScanFilter(false, false);
    project.tree().SetExcludedExtensions("");
    auto added = testing_support::FileRecord("B.TXT", 5);
    // The list is not told of this insertion or of the changed filters. Refresh() reads the
    // directory again, and then the items left out before appear together with the new one.
    project.tree().Insert(project.docs, added, false);
    model.Refresh();
    QCOMPARE(RowNames(model), (QStringList{".hidden", "Sub", "A.txt", "B.txt", "notes.bak"}));
}

void DirectoryContentsModelTest::headings_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("builder");
    QTest::addColumn<QString>("explorer");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    // Column numbers are written out instead of taken from the enum, so reordering the columns
    // fails here. Only the last heading differs between the two programs.
    QTest::newRow("name") << 0 << "名称" << "名称" << left << 200;
    QTest::newRow("size") << 1 << "大小" << "大小" << right << 100;
    QTest::newRow("type") << 2 << "类型" << "类型" << left << 48;
    QTest::newRow("date") << 3 << "日期和时间" << "日期和时间" << left << 200;
    QTest::newRow("source") << 4 << "原始路径" << "替换为" << left << 400;
}

void DirectoryContentsModelTest::headings()
{
    QFETCH(int, column);
    QFETCH(QString, builder);
    QFETCH(QString, explorer);
    QFETCH(int, alignment);
    QFETCH(int, width);
    testing_support::CProjectOnDisk project;
    testing_support::CImageOnDisk image;
    const Model builderModel(project.Source());
    const Model explorerModel(image.Source());
    QCOMPARE(builderModel.columnCount(), 5);
    QCOMPARE(builderModel.headerData(column, Qt::Horizontal).toString(), builder);
    QCOMPARE(explorerModel.headerData(column, Qt::Horizontal).toString(), explorer);
    QCOMPARE(builderModel.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), alignment);
    // Cells follow their heading's alignment, so the sizes and their heading both stand at the
    // right.
    QCOMPARE(builderModel.index(0, column).data(Qt::TextAlignmentRole).toInt(), alignment);
    QCOMPARE(Model::kDefaultWidths[static_cast<std::size_t>(column)], width);
    // A click on another heading starts ascending.
    QCOMPARE(builderModel.headerData(column, Qt::Horizontal, Qt::InitialSortOrderRole).toInt(), int(Qt::AscendingOrder));
}

void DirectoryContentsModelTest::sizeTexts_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("shown");
    // Sizes are rounded up to whole KB: 1024 bytes give 1KB, 1025 give 2KB, and 0 stays 0KB. For
    // the largest file, adding 1023 in 32 bits would wrap around to 1022 and give 0KB instead of
    // 4,194,304KB, so the sum needs a wider type. The ull suffix matters as well, since a row's
    // values must have exactly the column's type.
    QTest::newRow("empty file") << 0ull << "0KB";
    QTest::newRow("one byte") << 1ull << "1KB";
    QTest::newRow("one KB") << 1024ull << "1KB";
    QTest::newRow("a byte more") << 1025ull << "2KB";
    QTest::newRow("999 KB") << 999ull * 1024 << "999KB";
    QTest::newRow("1000 KB") << 1000ull * 1024 << "1,000KB";
    QTest::newRow("1,536,000 bytes") << 1536000ull << "1,500KB";
    QTest::newRow("largest file") << 0xFFFFFFFFull << "4,194,304KB";
}

void DirectoryContentsModelTest::sizeTexts()
{
    QFETCH(qulonglong, bytes);
    QFETCH(QString, shown);
    testing_support::CProjectOnDisk project;
    auto record = testing_support::FileRecord("F.TXT", static_cast<std::uint32_t>(bytes));
    const std::uint32_t slot = project.tree().Insert(project.emptyDir, record, false);
    auto sub = testing_support::DirRecord("D");
    // A size on the directory proves that its cell is blank by rule and not for want of a value.
    sub.size = 2048;
    project.tree().Insert(project.emptyDir, sub, false);
    Model model(project.Source());
    model.SetDirectory(project.emptyDir);
    QCOMPARE(Column(model, Model::Size), (QStringList{"", shown}));
    // The directory was inserted second but is listed first, so the file is in row 1.
    QCOMPARE(model.index(1, 0).data(views::IndexRole).toUInt(), slot);
    // FormatSize() takes a count of KB, not bytes, and only adds the separators and the unit.
    QCOMPARE(views::FormatSize(1234567), QStringLiteral("1,234,567KB"));
    QCOMPARE(views::FormatSize(1000000), QStringLiteral("1,000,000KB"));
}

void DirectoryContentsModelTest::dateTextsFollowTheOption_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("year first") << int(core::kYearMonthDay) << "2020-05-06 07:08:09";
    QTest::newRow("month first") << int(core::kMonthDayYear) << "05-06-2020 07:08:09";
    QTest::newRow("day first") << int(core::kDayMonthYear) << "06-05-2020 07:08:09";
}

void DirectoryContentsModelTest::dateTextsFollowTheOption()
{
    QFETCH(int, format);
    QFETCH(QString, shown);
    testing_support::CProjectOnDisk project;
    // Item 5 is w.exe, whose month, day and time parts all differ, so swapped parts would show in
    // the text.
    Add(project.tree(), project.emptyDir, kSortItems[5]);
    Model model(project.Source());
    model.SetDirectory(project.emptyDir);
    // The option changes while the list is shown; the next time the text is asked it follows.
    project.settings.DateFormat = format;
    QCOMPARE(model.index(0, Model::Date).data().toString(), shown);
}

void DirectoryContentsModelTest::sorting_data()
{
    // Groups in ascending order; "a|b" are equal under the column and may come either way round.
    // Descending reverses the whole list: files come first.
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    // Directories come before files. Comparing plain bytes would put "B_DIR" before "a_dir" and
    // "Y.TXT" before "w.exe".
    QTest::newRow("name") << 0 << QStringList{"a_dir", "B_DIR", "w.exe", "x.html", "Y.TXT", "z.png"};
    // Directories are ordered by their sizes, 2048 before 4096, although the column leaves them
    // blank. The 3000000000 of w.exe would be -1294967296 as a signed 32-bit number and would
    // wrongly lead the files.
    QTest::newRow("size") << 1 << QStringList{"B_DIR", "a_dir", "Y.TXT", "z.png", "x.html", "w.exe"};
    // English types: "DOS/Windows executable", "HTML document", "plain text document", "PNG image".
    QTest::newRow("type") << 2 << QStringList{"B_DIR|a_dir", "w.exe", "x.html", "Y.TXT", "z.png"};
    // w.exe and z.png differ by one second only, so their order depends on the whole time being
    // compared.
    QTest::newRow("date") << 3 << QStringList{"a_dir", "B_DIR", "x.html", "w.exe", "z.png", "Y.TXT"};
    // An empty path sorts before the others, which puts z.png first among the files.
    QTest::newRow("source") << 4 << QStringList{"B_DIR", "a_dir", "z.png", "x.html", "Y.TXT", "w.exe"};
}

void DirectoryContentsModelTest::sorting()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    // The type names come from the locale, and the expected order of that column is the order of
    // the English names.
    QLocale::setDefault(QLocale(QLocale::English));
    // QCOMPARE returns from the test when it fails; the guard restores the locale on that path
    // too, so later tests still get Chinese texts.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); });
    testing_support::CProjectOnDisk project;
    for (const CItem& item : kSortItems)
        Add(project.tree(), project.emptyDir, item);
    Model model(project.Source());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetDirectory(project.emptyDir);

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        model.sort(column, order);
        QCOMPARE(model.SortColumn(), column);
        QCOMPARE(model.SortOrder(), order);
        // Reversing the groups is enough for the descending order. By type it becomes z.png,
        // Y.TXT, x.html, w.exe, then the two directories.
        QStringList groups = ascending;
        if (order == Qt::DescendingOrder)
            std::reverse(groups.begin(), groups.end());
        const QStringList names = RowNames(model);
        QCOMPARE(names.size(), int(std::size(kSortItems)));
        int row = 0;
        for (const QString& group : groups) {
            // Takes as many names from the list as the group has and sorts both sides, so equal
            // items pass in either order. For "B_DIR|a_dir" that is rows 0 and 1, and the next
            // group starts at row 2.
            QStringList expected = group.split('|');
            QStringList got = names.mid(row, expected.size());
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            QCOMPARE(got, expected);
            row += static_cast<int>(expected.size());
        }
        for (int c = 0; c < Model::ColumnCount; ++c)
            QCOMPARE(model.index(0, c).data(views::SortColumnRole).toBool(), c == column);
    }
    // A refill keeps the sort.
    model.Refresh();
    QCOMPARE(model.SortColumn(), column);
    // The loop ended with the descending order, so the first row after the refill must be the last
    // name of the ascending list.
    QCOMPARE(RowNames(model).first(), ascending.last().split('|').last());
}

void DirectoryContentsModelTest::sortingKeepsPersistentIndexes()
{
    testing_support::CProjectOnDisk project;
    for (const CItem& item : kSortItems)
        Add(project.tree(), project.emptyDir, item);
    Model model(project.Source());
    model.SetDirectory(project.emptyDir);
    // Views hold selection and current item in persistent indexes, so sorting has to move them
    // along with their items. By name Y.TXT is in row 4; by descending size the order is w.exe,
    // x.html, z.png, Y.TXT, which is row 3.
    const QPersistentModelIndex y = model.index(4, Model::Date);
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("Y.TXT"));
    model.sort(Model::Size, Qt::DescendingOrder);
    QCOMPARE(y.row(), 3);
    QCOMPARE(y.column(), int(Model::Date));
    QCOMPARE(model.index(y.row(), 0).data().toString(), QStringLiteral("Y.TXT"));
}

void DirectoryContentsModelTest::hiddenItemsLook()
{
    testing_support::CProjectOnDisk project;
    // With the filter on, hidden and system items would not be listed at all.
    project.tree().SetScanFilter(false, false);
    const CItem hidden{"GHOST.TXT", false, 1, {120, 1, 1, 0, 0, 0}, ""};
    const CItem plain{"PLAIN.TXT", false, 1, {120, 1, 1, 0, 0, 0}, ""};
    Add(project.tree(), project.emptyDir, hidden, core::kAttrHidden);
    Add(project.tree(), project.emptyDir, plain);
    const CItem system{"SYS.TXT", false, 1, {120, 1, 1, 0, 0, 0}, ""};
    Add(project.tree(), project.emptyDir, system, core::kAttrSystem);
    Model model(project.Source());
    model.SetDirectory(project.emptyDir);
    QCOMPARE(RowNames(model), (QStringList{"GHOST.TXT", "PLAIN.TXT", "SYS.TXT"}));
    // The system attribute alone is enough for the hidden look.
    QCOMPARE(Column(model, 0, views::HiddenRole), (QStringList{"true", "false", "true"}));
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), buttonText);
    // An invalid value leaves the colour to the view. The special colour applies to the name
    // column of hidden items only, so column 1 of the same row has none.
    QVERIFY(!model.index(1, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());
    // The same type's icon, fainter.
    const QImage ghost = model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    const QImage normal = model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    QCOMPARE(ghost.size(), normal.size());
    int fainter = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            // Both files have the same extension and hence the same icon, which makes a comparison
            // pixel by pixel meaningful. No pixel may be more opaque than in the normal icon, but
            // two equal icons would pass that check, so the count demands at least one that is
            // fainter.
            QVERIFY(qAlpha(ghost.pixel(x, y)) <= qAlpha(normal.pixel(x, y)));
            fainter += qAlpha(ghost.pixel(x, y)) < qAlpha(normal.pixel(x, y));
        }
    QVERIFY(fainter > 0);
}

void DirectoryContentsModelTest::explorerShowsReplacements()
{
    testing_support::CImageOnDisk image;
    // Everything below reads from the image, so a failed opening ends the test here.
    QVERIFY(image.opened);
    views::CDiscTreeModel tree(image.Source());
    Model model(image.Source());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(RowNames(model), (QStringList{"Docs", "Empty", "Readme.txt"}));
    QCOMPARE(Column(model, Model::Size), (QStringList{"", "", "1KB"}));
    QCOMPARE(Column(model, Model::Source), (QStringList{"", "", ""}));

    const std::uint32_t docs = image.Child(0, "DOCS");
    // The children of a directory must be read into the tree before SetDirectory() can list them
    // and Child() can find A.TXT.
    tree.fetchMore(tree.IndexOf(docs));
    model.SetDirectory(docs);
    QCOMPARE(RowNames(model), (QStringList{"Sub", "A.txt"}));
    const std::uint32_t a = image.Child(docs, "A.TXT");
    // The replacement belongs to the document, not to the model; after Refresh() the last column
    // shows the new path and only this row reports kReplaced.
    image.document.Replace(a, "/elsewhere/new.txt", true, 0);
    model.Refresh();
    QCOMPARE(model.index(1, Model::Source).data().toString(), QStringLiteral("/elsewhere/new.txt"));
    QCOMPARE(model.index(1, 0).data(views::ChangeStateRole).toInt(), int(core::kReplaced));
    QCOMPARE(model.index(0, 0).data(views::ChangeStateRole).toInt(), int(core::kUnchanged));
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DirectoryContentsModelTest)
#include "DirectoryContentsModelTest.moc"
