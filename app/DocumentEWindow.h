#pragma once
// The image document's window side: the commands that the explorer's document handles (Open,
// Save, Close, read-only, Options) with their dialogs and questions, on top of the window-free
// CDocumentE, and the explorer's options, which the document keeps for the window.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "app/commands/CommandSet.h"
#include "core/Settings.h"
#include "explore/ExplorerDocument.h"

class QWidget;

namespace app {

class CFrameE;
class CQtHost;

// The image chooser, replaceable so that tests answer it: filters in Qt's form, the one to show
// first, and the read-only box (ticked on entry, its state on return). An empty result is a cancel.
struct CImageChoosers {
    std::function<QString(QWidget* owner, const QStringList& filters, const QString& selected, bool& readOnly)> openImage;
};
CImageChoosers& ImageChoosers();

class CDocumentEWindow final : public ICommandTarget {
public:
    CDocumentEWindow(explore::CDocumentE& document, CQtHost& host);

    void SetFrame(CFrameE* frameE) { frame = frameE; }
    // Called with the image's path after each successful open or save.
    void SetRecentFileHook(std::function<void(const std::string&)> hook) { addRecent = std::move(hook); }

    explore::CDocumentE& Document() { return document; }
    core::CSettings& Settings() { return settings; }
    CQtHost& Host() { return host; }

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // When the document is modified: "文件已修改，是否保存？". False when the user cancelled or the save failed.
    bool SaveModified();
    // Opens the image (system code page path) and shows it, or shows the window without an image
    // when it cannot be opened (the document said why). True when it opened.
    bool OpenPath(const std::string& path, bool readOnly);
    void PromptOpen();
    bool PromptSave();
    void CloseImage();
    void ToggleReadOnly();
    void EditOptions();
    // The image file types of the open dialog, in the list's order, and the one last chosen.
    QStringList OpenFilters() const;
    QString LastTypeFilter() const;

private:
    void Shown();

    explore::CDocumentE& document;
    CQtHost& host;
    core::CSettings settings;
    CFrameE* frame = nullptr;
    std::function<void(const std::string&)> addRecent;
};

}  // namespace app
