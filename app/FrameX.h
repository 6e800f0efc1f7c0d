#pragma once
// The builder's main window: the frame with the project's tree and list, routing commands from
// the frame to the active view, the document and the application.

#include "app/Frame.h"

namespace core {
class CDocumentX;
}

namespace app {

class CCapacityMeter;
class CDocumentXWindow;
class CEditCommandsX;
class CPropertiesCommandsX;

class CFrameX final : public CFrameA {
    Q_OBJECT
public:
    // applicationTarget: the application object's commands, last in the route (may be null).
    CFrameX(CDocumentXWindow& documentWindow, ICommandTarget* applicationTarget, QWidget* parent = nullptr);
    ~CFrameX() override;

    void UpdateTitle() override;
    // Also counts the project again for the capacity meter.
    void UpdateAllViews(QObject* except = nullptr) override;
    void DialogClosed() override;
    CCapacityMeter* CapacityMeter() const { return meter; }
    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    CDocumentXWindow& DocumentWindow() { return documentWindow; }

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
    void AddStatusWidgets(QStatusBar* bar) override;

private:
    class CTreeTarget;

    CDocumentXWindow& documentWindow;
    core::CDocumentX& document;
    ICommandTarget* applicationTarget;
    std::unique_ptr<CTreeTarget> treeTarget;
    std::unique_ptr<CEditCommandsX> editCommands;  // made with the views
    std::unique_ptr<CPropertiesCommandsX> propertiesCommands;
    CCapacityMeter* meter = nullptr;
};

}  // namespace app
