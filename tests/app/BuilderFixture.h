#pragma once
// What the tests of the builder's commands share: the builder's window over a fresh registry key,
// message boxes answered from a queue, selecting in its views and its commands' enabled state.

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameX.h"
#include "app/MainApp.h"
#include "app/commands/CommandSet.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/Registry.h"
#include "tests/app/FrameFixture.h"

namespace frametest {

class CBuilderFixture {
protected:
    QTemporaryDir work;
    CAnswers answers;
    std::unique_ptr<app::CMainApp> application;

    app::CFrameX& Frame() { return *application->Frame(); }
    core::CDocumentX& Doc() { return *application->Document(); }

    // Once per test executable: dialogs without animation, message boxes answered from the queue.
    void SetUpOnce()
    {
        components::DialogEnvironment().animate = false;
        answers.Install();
    }
    // The disk's data/: a.txt, b.txt, README.TXT and the directory sub/ (c.txt), 10 bytes each.
    void WriteSampleData()
    {
        std::filesystem::create_directories(work.filePath("data/sub").toStdString());
        for (const char* name : {"data/a.txt", "data/b.txt", "data/README.TXT", "data/sub/c.txt"})
            WriteFile(work.filePath(name), 10);
    }
    // The builder's settings as a first start finds them, with the start-up dialog off, and no
    // answers queued; then the builder started with no project (false when it could not be).
    bool StartBuilder()
    {
        auto& registry = platform::CRegistry::Instance();
        registry.DeleteKey(platform::Hive::CurrentUser, core::kBuilderKey);
        registry.CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
        registry.SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "Startup", 0);
        answers.answers.clear();
        answers.texts.clear();
        application = std::make_unique<app::CMainApp>(shell::CStartChoice{shell::StartMode::Builder, {}},
                                                      std::vector<std::string>{});
        return application->Start();
    }
    void SelectInTree(std::uint32_t slot)
    {
        Frame().Tree()->SelectDirectory(slot);
        Frame().Tree()->setFocus();
        Frame().SetActiveView(Frame().Tree());
    }
    bool Enabled(std::uint32_t id)
    {
        Frame().Commands().UpdateAll();
        return Frame().Commands().Action(id)->isEnabled();
    }
};

}  // namespace frametest
