#include "cli/BuildImage.h"

#include <csignal>
#include <unistd.h>

#include "cli/Commands.h"
#include "core/DiskContent.h"
#include "image/ImageTypeList.h"
#include "platform/CodePage.h"
#include "platform/DirectoryList.h"

namespace cli {

namespace {

image::CZintra* runningEngine = nullptr;
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int)
{
    interrupted = 1;
    if (runningEngine)
        runningEngine->Abort();  // a lock-free atomic store: safe in a signal handler
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

bool IsWritableImageName(const std::string& name)
{
    const std::string last = name.substr(name.find_last_of('/') + 1);
    const image::CImageTypeList types;
    const image::CImageType* type = types.FindByFileName(last);
    return last.find('.') != std::string::npos && type && type->Writable();
}

bool AddPath(core::CDiscTreeX& tree, CCliHost& host, const std::string& utf8Path, bool contents)
{
    const std::string path = platform::ToSystem(WithoutTrailingSlash(utf8Path));
    platform::CDirEntry entry;
    platform::CFileError error;
    if (!platform::GetEntry(path, entry, error)) {
        host.ReportFileError(error);
        return false;
    }
    const bool rootHasChildren = tree.GetItem(0)->firstChild != 0;
    tree.conflictPolicy = 0;
    if (entry.isDirectory && contents) {
        // An unlistable directory would silently add nothing; say so instead.
        if (!platform::ListDirectory(path, [](const platform::CDirEntry&) { return false; }, error)) {
            host.ReportFileError(error);
            return false;
        }
        core::ScanDirectory(tree, 0, path, rootHasChildren);
        return true;
    }
    core::CDiscItem record{};
    record.SetSourcePath(path);
    if (core::FillFromDisk(record, host) == core::FillResult::Missing)
        return false;
    tree.Insert(0, record, rootHasChildren);
    return true;
}

int BuildImage(core::CDiscTree& tree, const std::string& output, const std::string& label, bool stripHidden,
               bool addToList, bool quiet, CCliHost& host)
{
    const auto engine = image::CImageTypeList().CreateEngine(output, host);
    if (!engine) {
        CCliHost::PrintLine("cannot tell the image type of '" + platform::FromSystem(output) + "' (use one of " +
                            kWritableExtensions + ")");
        return kExitFailed;
    }
    if (!engine->OpenFile(platform::OpenMode::Create, false, {}))
        return kExitFailed;
    runningEngine = engine.get();
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    CCliProgress progress(!quiet && isatty(STDERR_FILENO));
    const bool built = engine->Build(tree, label, stripHidden, &progress);
    progress.Finish();
    runningEngine = nullptr;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const bool closed = engine->CloseFile(built, true);
    if (interrupted)
        CCliHost::PrintLine("interrupted; no image was written");
    if (!built || !closed)
        return kExitFailed;
    if (addToList)
        engine->AddToEmulatorList();
    return kExitOk;
}

}  // namespace cli
