#pragma once
// A builder project over a directory on the disk, for the models' tests: some of it read into the
// project, some left unread for the models to fetch, and items the options exclude.

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <string>

#include "app/views/DiscSource.h"
#include "core/DiskContent.h"
#include "core/Document.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/ScriptedHost.h"

namespace testing_support {

class CProjectOnDisk {
public:
    // On the disk, under Root():
    //   README.TXT (7 bytes)
    //   DOCS/ A.TXT (3000 bytes), notes.bak, .hidden/, SUB/DEEP/
    // In the project: README.TXT and DOCS (unread, noted to hold subdirectories) taken from the
    // disk, an empty made-up directory EMPTY, a hidden made-up directory .secret, and old.bak.
    CProjectOnDisk()
    {
        Write("README.TXT", "read me");
        Mkdir("DOCS");
        Write("DOCS/A.TXT", std::string(3000, 'a'));
        Write("DOCS/notes.bak", "x");
        Mkdir("DOCS/.hidden");
        Mkdir("DOCS/SUB");
        Mkdir("DOCS/SUB/DEEP");

        tree().SetScanFilter(true, false);
        tree().SetExcludedExtensions("bak");
        readme = FromDisk(0, "README.TXT");
        docs = FromDisk(0, "DOCS");
        auto empty = DirRecord("EMPTY");
        emptyDir = tree().Insert(0, empty, false);
        auto secret = DirRecord(".secret", core::kAttrHidden);
        secretDir = tree().Insert(0, secret, false);
        auto bak = FileRecord("old.bak", 10);
        oldBak = tree().Insert(0, bak, false);
    }

    core::CDiscTreeX& tree() { return document.Tree(); }
    std::string Root() const { return dir.path().toStdString(); }
    views::CDiscSource Source() { return views::BuilderSource(document, settings); }

    std::uint32_t FromDisk(std::uint32_t parent, const std::string& relative)
    {
        core::CDiscItem record{};
        if (!record.SetSourcePath(Root() + "/" + relative) || core::FillFromDisk(record, host) == core::FillResult::Missing)
            return 0;
        return tree().Insert(parent, record, false);
    }
    std::uint32_t Child(std::uint32_t parent, std::string_view name) { return ChildNamed(tree(), parent, name); }

    void Write(const std::string& relative, const std::string& content)
    {
        std::ofstream(Root() + "/" + relative, std::ios::binary) << content;
    }
    void Mkdir(const std::string& relative) { QVERIFY(QDir(dir.path()).mkpath(QString::fromStdString(relative))); }

    QTemporaryDir dir;
    CScriptedHost host;
    core::CDocumentX document{host};
    core::CBuilderSettings settings;
    std::uint32_t readme = 0, docs = 0, emptyDir = 0, secretDir = 0, oldBak = 0;
};

// The names a model shows in column 0 under parent, in row order.
inline QStringList RowNames(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

}  // namespace testing_support

#include "explore/ExplorerDocument.h"
#include "image/Containers.h"

namespace testing_support {

// A small plain ISO image written by the writer from files on the disk and opened in the
// explorer: README.TXT, DOCS/ A.TXT, DOCS/SUB/, EMPTY/, label DISC.
class CImageOnDisk {
public:
    CImageOnDisk()
    {
        const std::string root = dir.path().toStdString();
        std::ofstream(root + "/readme", std::ios::binary) << "read me";
        std::ofstream(root + "/a", std::ios::binary) << std::string(3000, 'a');
        core::CDiscTreeX source{writerHost};
        auto readmeRecord = FileRecord("README.TXT", 7);
        (void)readmeRecord.SetSourcePath(root + "/readme");
        source.Insert(0, readmeRecord, false);
        auto docsRecord = DirRecord("DOCS");
        const std::uint32_t docsSlot = source.Insert(0, docsRecord, false);
        auto aRecord = FileRecord("A.TXT", 3000);
        (void)aRecord.SetSourcePath(root + "/a");
        source.Insert(docsSlot, aRecord, false);
        auto subRecord = DirRecord("SUB");
        source.Insert(docsSlot, subRecord, false);
        auto emptyRecord = DirRecord("EMPTY");
        source.Insert(0, emptyRecord, false);

        path = root + "/disc.iso";
        image::CZintraISO engine{writerHost};
        built = engine.OpenFile(platform::OpenMode::Create, false, path) && engine.Build(source, "DISC", true, nullptr);
        built = engine.CloseFile(built, true) && built;
        opened = built && document.LoadFromPath(path, false);
    }

    views::CDiscSource Source() { return views::ExplorerSource(document, settings); }
    std::uint32_t Child(std::uint32_t parent, std::string_view name) { return ChildNamed(document.Tree(), parent, name); }

    QTemporaryDir dir;
    CScriptedHost writerHost;
    CScriptedHost host;
    explore::CDocumentE document{host};
    core::CSettings settings;
    std::string path;
    bool built = false;
    bool opened = false;
};

}  // namespace testing_support
