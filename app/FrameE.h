#pragma once
// The explorer's main window: the frame with the image's tree and list, routing commands from the
// frame to the active view, the image document and the application.

#include "app/ExtractProgressDlg.h"
#include "app/Frame.h"

#include <memory>

namespace explore {
class CDocumentE;
}

namespace app {

class CDocumentEWindow;
class CEditCommandsE;

class CFrameE final : public CFrameA {
    Q_OBJECT
public:
    // applicationTarget: the application object's commands, last in the route (may be null).
    CFrameE(CDocumentEWindow& documentWindow, ICommandTarget* applicationTarget, QWidget* parent = nullptr);
    ~CFrameE() override;

    void UpdateTitle() override;
    // The views show the document again without touching the status bar: a message that an
    // operation has just shown stays, the panes count afresh underneath.
    void RefreshKeepingStatus();

    CDocumentEWindow& DocumentWindow() { return documentWindow; }
    CEditCommandsE& EditCommands() { return *editCommands; }

    // Runs job on a worker behind the progress dialog (shown only when the job takes a while).
    // Meanwhile the views do not paint and the commands stay greyed without looking at the
    // document, which the worker may be changing; afterwards the views show it afresh.
    CExtractProgressDlg::COutcome RunJob(const CExtractProgressDlg::Job& job, bool cancellable,
                                         const QString& title = {},
                                         std::uint32_t lineText = CExtractProgressDlg::kExtractingLine);
    bool JobRunning() const { return jobRunning; }

protected:
    bool CreateViews(QSplitter* host) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool QueryCloseDocument() override;
    QString ImageFileName() const override;
    std::uint32_t CurrentDirectory() const override;
    void SetCurrentDirectory(std::uint32_t slot) override;
    const core::CDiscTree* DiscTree() const override;
    bool DocumentModified() const override;

private:
    CDocumentEWindow& documentWindow;
    explore::CDocumentE& document;
    ICommandTarget* applicationTarget;
    std::unique_ptr<CEditCommandsE> editCommands;  // made with the views
    bool jobRunning = false;
    bool modifiedBeforeJob = false;  // what the title's mark shows while a job runs
};

}  // namespace app
