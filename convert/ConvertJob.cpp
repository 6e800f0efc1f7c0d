#include "convert/ConvertJob.h"

#include <cerrno>

#include "image/ImageTypeList.h"
#include "image/Journal.h"
#include "platform/File.h"

namespace convert {

CConvertJob::CConvertJob(host::IHost& hostRef, std::unique_ptr<image::CZintra> sourceEngine,
                         std::unique_ptr<image::CZintra> targetEngine, bool convertInPlace)
    : host(hostRef), source(std::move(sourceEngine)), target(std::move(targetEngine)), inPlace(convertInPlace),
      targetPath(target ? target->imagePath : std::string())
{
    if (source)
        source->UseGate(gate);
    if (target)
        target->UseGate(gate);
}

// The target goes first: in place it uses a duplicate of the source's file.
CConvertJob::~CConvertJob()
{
    target.reset();
    source.reset();
}

bool ConvertThreadProc(CConvertJob& job)
{
    image::CZintra& source = *job.source;
    image::CZintra& target = *job.target;
    const platform::OpenMode mode = job.inPlace ? platform::OpenMode::ReadWriteExclusive : platform::OpenMode::Read;
    if (!source.OpenFile(mode, true, {})) {
        (void)source.CloseFile(false, false);
        return false;
    }

    bool opened;
    if (job.inPlace) {
        // The target keeps its own path: the journal of the move names it as the file's name to be.
        opened = target.ShareFile(source);
        if (!opened) {
            // A duplicate handle fails only when the process has run out of them.
            job.host.ReportFileError({platform::FileErrorCause::TooManyOpenFiles, source.imagePath, EMFILE},
                                     host::Icon::Error);
        }
    } else {
        opened = target.OpenFile(platform::OpenMode::Create, false, {});
    }

    bool converted = opened && target.ConvertFrom(source, job.inPlace, job.progress);
    if (!source.CloseFile(converted, false))
        converted = false;
    // Last, so that a new target takes its name only when everything else went well; when
    // anything failed it is deleted, and a file already at its path stays as it was.
    if (!target.CloseFile(converted, !job.inPlace))
        converted = false;
    target.imagePath = job.targetPath;
    return converted;
}

CConverter::~CConverter()
{
    if (worker.Started()) {
        Abort();
        (void)Finish();
    }
}

std::unique_ptr<CConvertJob> CConverter::MakeJob(std::string_view sourcePath, std::string_view targetPath,
                                                 bool inPlace) const
{
    const image::CImageTypeList types;
    const image::CImageType* targetType = types.FindByFileName(targetPath.substr(targetPath.find_last_of('/') + 1));
    if (!targetType || !targetType->Writable())
        return nullptr;
    auto source = types.CreateEngine(sourcePath, host);
    auto target = types.CreateEngine(targetPath, host);
    if (!source || !target)
        return nullptr;
    return std::make_unique<CConvertJob>(host, std::move(source), std::move(target), inPlace);
}

bool CConverter::Start(std::unique_ptr<CConvertJob> newJob, std::function<void(bool)> onEnded)
{
    if (job || !newJob)
        return false;
    job = std::move(newJob);
    runningGate = &job->gate;
    CConvertJob* running = job.get();
    if (!worker.Start([running] { return ConvertThreadProc(*running); }, std::move(onEnded))) {
        runningGate = nullptr;
        job.reset();
        return false;
    }
    return true;
}

bool CConverter::Finish()
{
    if (!job)
        return false;
    return EndJob(worker.Join());
}

bool CConverter::Run(std::unique_ptr<CConvertJob> newJob)
{
    if (job || !newJob)
        return false;
    job = std::move(newJob);
    runningGate = &job->gate;
    CConvertJob* running = job.get();
    return EndJob(core::RunWalled([running] { return ConvertThreadProc(*running); }));
}

bool CConverter::EndJob(bool converted)
{
    runningGate = nullptr;
    bool ok = converted;
    // The converted data is still under the source's name; it becomes the target, replacing any
    // file there in one step, so a failed rename leaves both files as they were. The move's journal
    // goes only then: after a crash before, the next open of the source finishes with the rename.
    if (converted && job->inPlace && job->source->imagePath != job->targetPath) {
        platform::CFileError error;
        (void)image::DiscardJournal(job->targetPath, error);  // one of the file replaced is not the new file's
        if (!platform::RenameFile(job->source->imagePath, job->targetPath, error)) {
            host.ReportFileError(error, host::Icon::Error);
            ok = false;
        }
        // After a failed rename the converted data stays under the old name, as it is.
        if (!image::DiscardJournal(job->source->imagePath, error)) {
            error.path = image::JournalPath(job->source->imagePath);
            host.ReportFileError(error, host::Icon::Error);
            ok = false;
        }
    }
    job.reset();
    return ok;
}

void CConverter::Pause()
{
    if (job)
        job->gate.Pause();
}

void CConverter::Resume()
{
    if (job)
        job->gate.Resume();
}

void CConverter::Abort()
{
    if (job)
        job->gate.Abort();
}

void CConverter::AbortFromSignal() noexcept
{
    if (core::CJobGate* gate = runningGate.load())
        gate->AbortFromSignal();
}

}  // namespace convert
