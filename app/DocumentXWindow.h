#pragma once
// The project document's window side: the commands that the builder's document handles (New,
// Open, Save, Save As, Build, the add commands, Options) with their dialogs and questions, on top of
// the window-free CDocumentX.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "app/UndoCommands.h"
#include "app/commands/CommandSet.h"
#include "core/Document.h"
#include "image/ImageTypeList.h"

class QWidget;

namespace app {

class CFrameX;
class CQtHost;

// The file and folder choosers, replaceable so that tests answer them. Paths are Qt strings; an
// empty result is a cancel.
struct CChoosers {
    std::function<QString(QWidget* owner)> openProject;
    std::function<QString(QWidget* owner, const QString& initial)> saveProject;
    std::function<QString(QWidget* owner, const QString& title)> folder;
    std::function<QStringList(QWidget* owner, const QString& title)> files;
};
CChoosers& Choosers();

// One entry of a Qt file filter from a name written with its pattern ("ZintraX文档 (*.XCD)") and
// the pattern. This platform's names keep their case, so an upper-case pattern also matches its
// lower-case form, and "*.*" (every file there) would only match names with a dot.
QString QtFilter(QString name, QString pattern);

// When document is modified: "文件已修改，是否保存？"; Yes runs save. False when the user cancelled or the
// save failed.
bool SaveModifiedDocument(CQtHost& host, const core::CDocumentA& document, const std::function<bool()>& save);

class CDocumentXWindow final : public ICommandTarget {
public:
    CDocumentXWindow(core::CDocumentX& document, CQtHost& host);

    void SetFrame(CFrameX* frameX)
    {
        frame = frameX;
        undo.SetFrame(frameX);
    }
    // Called with the document's path after each successful open or save.
    void SetRecentFileHook(std::function<void(const std::string&)> hook) { addRecent = std::move(hook); }

    core::CDocumentX& Document() { return document; }
    const image::CImageTypeList& Types() const { return types; }
    // Undo and redo of the project's edits; every edit of the project is recorded there.
    CUndoCommands& Undo() { return undo; }

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // When the document is modified: "文件已修改，是否保存？". False when the user cancelled or the save failed.
    bool SaveModified();
    // Loads a project (system code page path) and shows it; true when it loaded.
    bool OpenPath(const std::string& path);
    bool PromptSave();
    void PromptSaveAs();
    void PromptOpen();
    void NewProject();
    void Build();
    void AddDirectory();
    void AddDirectoryContents();
    void AddFiles();
    void AddEmptyDirectory();
    void AddEmptyFile();
    void AddDropped(const QStringList& paths);
    void EditOptions();
    // The disc properties dialog (the Startup option and the root's properties). True on OK.
    bool DiscProperties();

private:
    bool SaveTo(const std::string& path);
    void Changed();

    core::CDocumentX& document;
    CQtHost& host;
    CUndoCommands undo;
    image::CImageTypeList types;
    CFrameX* frame = nullptr;
    std::function<void(const std::string&)> addRecent;
};

}  // namespace app
