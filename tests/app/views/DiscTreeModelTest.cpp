/*
 * Checks how views::CDiscTreeModel turns a project on the disk, or an opened ISO image, into a
 * tree of directory rows that are read only when asked for. A case builds its fixture first and
 * then the model from the fixture's Source(), so the model never outlives the document under it.
 * Rows are compared by displayed name through RowNames, and indexes are matched to tree slots
 * through IndexOf and IndexRole. After the scan filter changes, Refresh has to run before rows and
 * indexes are looked up again.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "app/views/DiscTreeModel.h"
#include "platform/CodePage.h"
#include "tests/app/views/ModelFixture.h"

using testing_support::CHostEvent;
using testing_support::RowNames;

class DiscTreeModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void testerWalksTheLazyTree();
    void fetchReadsTheDirectoryOnce_data();
    void fetchReadsTheDirectoryOnce();
    void childrenFlag_data();
    void childrenFlag();
    void discRowShowsTheLabel_data();
    void discRowShowsTheLabel();
    void displayNames_data();
    void displayNames();
    void excludedDirectoriesFollowTheOptions();
    void explorerReadsFromTheImage();
};

void DiscTreeModelTest::testerWalksTheLazyTree()
{
    testing_support::CProjectOnDisk project;
    views::CDiscTreeModel model(project.Source());
    // The tester fetches every directory it meets; files, hidden directories and .bak never show.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex disc = model.index(0, 0);
    // The volume label is still empty, so only the space and the drive part are left of the disc's
    // name.
    QCOMPARE(RowNames(model), QStringList{" (X:)"});
    QCOMPARE(RowNames(model, disc), (QStringList{"Docs", "Empty"}));
    const QModelIndex docs = model.index(0, 0, disc);
    QCOMPARE(RowNames(model, docs), QStringList{"Sub"});
    QCOMPARE(RowNames(model, model.index(0, 0, docs)), QStringList{"Deep"});
    QCOMPARE(model.IndexOf(project.docs), docs);
    QCOMPARE(model.parent(model.index(0, 0, docs)), docs);
    QCOMPARE(docs.data(views::IndexRole).toUInt(), project.docs);
    const QIcon folder = docs.data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!folder.isNull());
    // Expanded or selected, the folder shows open.
    const QImage closed = folder.pixmap(16, QIcon::Normal, QIcon::Off).toImage();
    QVERIFY(folder.pixmap(16, QIcon::Normal, QIcon::On).toImage() != closed);
    QVERIFY(folder.pixmap(16, QIcon::Selected, QIcon::Off).toImage() != closed);
    QVERIFY(!disc.data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(project.tree().CheckInvariants());
}

void DiscTreeModelTest::fetchReadsTheDirectoryOnce_data()
{
    // A directory that already holds items in the project is read with the name check, which
    // asks about the namesake (the scripted answer skips the disk's SUB).
    QTest::addColumn<bool>("namesake");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("deepIsRead");
    QTest::newRow("first items of the directory") << false << 0 << true;
    QTest::newRow("namesake already in the project") << true << 1 << false;
}

void DiscTreeModelTest::fetchReadsTheDirectoryOnce()
{
    QFETCH(bool, namesake);
    testing_support::CProjectOnDisk project;
    if (namesake) {
        auto sub = testing_support::DirRecord("SUB");
        project.tree().Insert(project.docs, sub, false);
    }
    views::CDiscTreeModel model(project.Source());
    const QModelIndex docs = model.IndexOf(project.docs);
    QVERIFY(docs.isValid());
    // Rows stay held back until the fetch, even in the namesake run where the tree already has SUB
    // under DOCS. hasChildren still has to be true, or a view would offer no way to open the node.
    QCOMPARE(model.rowCount(docs), 0);
    QVERIFY(model.hasChildren(docs));
    QVERIFY(model.canFetchMore(docs));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Stays -1 if the signal never comes. When it does, the count must still be 0, because views
    // rely on rows not being visible before their insertion is announced.
    int rowsWhenAnnounced = -1;
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [&](const QModelIndex& parent) { rowsWhenAnnounced = model.rowCount(parent); });
    model.fetchMore(docs);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][0].value<QModelIndex>(), docs);
    // First and last row are both 0: of A.TXT, notes.bak, .hidden and SUB only SUB gets a row.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 0);
    QCOMPARE(rowsWhenAnnounced, 0);
    QCOMPARE(RowNames(model, docs), QStringList{"Sub"});
    QFETCH(int, questions);
    QCOMPARE(int(project.host.Count(CHostEvent::Kind::Rename)), questions);
    QFETCH(bool, deepIsRead);
    const std::uint32_t sub = project.Child(project.docs, "SUB");
    // SUB read from the disk is marked as unread with subdirectories because of DEEP. In the
    // namesake run the slot is the one inserted by hand, which never got that mark.
    QCOMPARE(project.tree().GetItem(sub)->scanState == core::kUnreadWithSubdirs, deepIsRead);
    // Excluded entries are in the project all the same.
    QVERIFY(project.Child(project.docs, ".hidden") != 0);
    QVERIFY(project.Child(project.docs, "notes.bak") != 0);

    QVERIFY(!model.canFetchMore(docs));
    // A second fetch finds nothing left to read and must not announce the same rows again.
    model.fetchMore(docs);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.IndexOf(sub).parent(), docs);
    QVERIFY(project.tree().CheckInvariants());
}

void DiscTreeModelTest::childrenFlag_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("scanState");
    QTest::addColumn<bool>("flag");
    // A counter of 1 means no subdirectory and 2 means one, so the flag needs a counter above 1 or
    // the noted state.
    QTest::newRow("read, no subdirectory") << 1 << int(core::kRead) << false;
    QTest::newRow("read, a subdirectory") << 2 << int(core::kRead) << true;
    QTest::newRow("unread, none noted") << 1 << int(core::kUnread) << false;
    QTest::newRow("unread, noted on the disk") << 1 << int(core::kUnreadWithSubdirs) << true;
    QTest::newRow("unread, one moved in") << 2 << int(core::kUnread) << true;
}

void DiscTreeModelTest::childrenFlag()
{
    QFETCH(int, counter);
    QFETCH(int, scanState);
    testing_support::CProjectOnDisk project;
    core::CDiscItem& item = *project.tree().GetItem(project.emptyDir);
    item.dirCounter = static_cast<std::uint16_t>(counter);
    item.scanState = static_cast<std::int8_t>(scanState);
    views::CDiscTreeModel model(project.Source());
    const QModelIndex at = model.IndexOf(project.emptyDir);
    QFETCH(bool, flag);
    QCOMPARE(model.hasChildren(at), flag);
    // Fetching depends on the state alone: an unread directory with nothing noted shows no
    // children yet can still be fetched.
    QCOMPARE(model.canFetchMore(at), scanState != core::kRead);
}

void DiscTreeModelTest::discRowShowsTheLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("new project") << "" << " (X:)";
    QTest::newRow("DATA") << "DATA" << "DATA (X:)";
    QTest::newRow("code page 936") << "光盘" << "光盘 (X:)";
}

void DiscTreeModelTest::discRowShowsTheLabel()
{
    QFETCH(QString, label);
    testing_support::CProjectOnDisk project;
    views::CDiscTreeModel model(project.Source());
    // The label is set after the model is built and no Refresh follows, so the text has to come
    // from the document when data() is called.
    project.document.volumeLabel = platform::ToSystem(label.toStdString());
    QFETCH(QString, shown);
    QCOMPARE(model.index(0, 0).data().toString(), shown);
    QCOMPARE(model.index(0, 0).data(views::IndexRole).toUInt(), 0u);
    QVERIFY(!model.parent(model.index(0, 0)).isValid());
}

void DiscTreeModelTest::displayNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("longName");
    QTest::addColumn<QString>("shown");
    // Without a long name the first character stays and the ASCII letters after it go to lower
    // case: README.TXT becomes Readme.txt.
    QTest::newRow("8.3 name") << "README.TXT" << 0 << "Readme.txt";
    QTest::newRow("long name as stored") << "README.TXT" << 1 << "README.TXT";
    // The flag is tested for being non-zero, so -1 counts as a long name just as 1 does.
    QTest::newRow("negative flag is set") << "ReadMe.Txt" << -1 << "ReadMe.Txt";
    QTest::newRow("first letter as stored") << "aBC" << 0 << "abc";
    QTest::newRow("one letter") << "X" << 0 << "X";
    // The second byte of 丄 and 癆 is an upper-case ASCII letter.
    QTest::newRow("double-byte characters kept") << "A丄癆.TXT" << 0 << "A丄癆.txt";
    // The character kept is the first one, not the first letter: after 𠀀 both A and B are lowered,
    // and its four bytes must be stepped over as a unit.
    QTest::newRow("four-byte character first") << "𠀀AB" << 0 << "𠀀ab";
}

void DiscTreeModelTest::displayNames()
{
    QFETCH(QString, stored);
    auto record = testing_support::DirRecord(platform::ToSystem(stored.toStdString()));
    QFETCH(int, longName);
    record.longName = longName;
    QFETCH(QString, shown);
    QCOMPARE(views::DisplayName(record), shown);

    testing_support::CProjectOnDisk project;
    const std::uint32_t slot = project.tree().Insert(0, record, false);
    views::CDiscTreeModel model(project.Source());
    QCOMPARE(model.IndexOf(slot).data().toString(), shown);
}

void DiscTreeModelTest::excludedDirectoriesFollowTheOptions()
{
    testing_support::CProjectOnDisk project;
    views::CDiscTreeModel model(project.Source());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!model.IndexOf(project.secretDir).isValid());
    QVERIFY(!model.IndexOf(project.readme).isValid());
    project.tree().SetScanFilter(false, false);
    // The tester stays attached, so the signals Refresh sends are checked along with the new rows.
    model.Refresh();
    QCOMPARE(RowNames(model, model.index(0, 0)), (QStringList{".secret", "Docs", "Empty"}));
    QCOMPARE(model.IndexOf(project.secretDir).row(), 0);
    // Everything below a hidden directory goes with it.
    const QModelIndex docs = model.IndexOf(project.docs);
    QCOMPARE(RowNames(model, docs), (QStringList{".hidden", "Sub"}));
    project.tree().SetScanFilter(true, false);
    model.Refresh();
    QVERIFY(!model.IndexOf(project.Child(project.docs, ".hidden")).isValid());
    // DOCS is looked up anew, since the index taken before this Refresh may no longer be valid.
    QCOMPARE(RowNames(model, model.IndexOf(project.docs)), QStringList{"Sub"});
}

void DiscTreeModelTest::explorerReadsFromTheImage()
{
    testing_support::CImageOnDisk image;
    // The fixture writes and opens the image in its constructor, so a failure there has to be
    // caught here before the document is used.
    QVERIFY(image.opened);
    views::CDiscTreeModel model(image.Source());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("DISC (X:)"));
    const std::uint32_t docs = image.Child(0, "DOCS");
    // Has to be checked before the tester is made, which fetches DOCS and turns the state to read.
    QCOMPARE(image.document.Tree().GetItem(docs)->scanState, core::kUnreadWithSubdirs);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(RowNames(model, model.index(0, 0)), (QStringList{"Docs", "Empty"}));
    QCOMPARE(RowNames(model, model.IndexOf(docs)), QStringList{"Sub"});
    QCOMPARE(image.document.Tree().GetItem(docs)->scanState, core::kRead);
    QVERIFY(image.host.events.empty());
}

QTEST_MAIN(DiscTreeModelTest)
#include "DiscTreeModelTest.moc"
