#include "core/Document.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/LzwFile.h"
#include "core/ProjectRecord.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "res/Strings.h"

namespace core {

namespace {

constexpr std::uint32_t kDamagedText = 61331;  // "文件已损坏或不是ZintraX文件！"
constexpr std::uint32_t kOpeningText = 61332;  // "正在打开文件..."
constexpr std::uint32_t kSavingText = 61333;   // "正在保存文件..."
constexpr std::uint32_t kSavedText = 61334;    // "文件已经保存！"
constexpr std::uint32_t kSaveFailedText = 61335;  // "文件保存失败！"
constexpr std::uint32_t kUntitledText = 61443;    // "无标题"

constexpr std::size_t kRecord = ProjectRecord::kLength;
// Records move through the codec in batches that nearly fill its 32768-byte staging buffer.
constexpr std::size_t kBatchRecords = CLzwCoder::kStagingSize / kRecord;

// Busy (the wait cursor) from construction until destruction or End.
class CBusy {
public:
    explicit CBusy(host::IHost& hostRef) : host(hostRef) { host.SetBusy(true); }
    ~CBusy() { End(); }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;
    void End()
    {
        if (busy)
            host.SetBusy(false);
        busy = false;
    }

private:
    host::IHost& host;
    bool busy = true;
};

}  // namespace

// ---- CDocumentA ---------------------------------------------------------------------------

CDocumentA::CDocumentA(host::IHost& hostRef, std::string_view title) : host(hostRef), applicationTitle(title) {}

std::string CDocumentA::TitleText() const
{
    std::string text = applicationTitle;
    text += " - ";
    if (path.empty())
        text += res::String(kUntitledText);
    else
        text += platform::FromSystem(path);
    return text;
}

// ---- CDocumentX ---------------------------------------------------------------------------

CDocumentX::CDocumentX(host::IHost& hostRef) : CDocumentA(hostRef, "ZINTRA Extension"), tree(hostRef) {}

void CDocumentX::New()
{
    tree.Reset();
    currentDir = 0;
    MakeUntitled();
    SetModified(false);
}

bool CDocumentX::SaveToPath(std::string_view pathView)
{
    const std::string target(pathView);  // pathView may be our own path, which a failure clears
    // A source path kept beside its record is too long for the record's field: the file cannot
    // hold it, and nothing is written (the first such item in slot order is named).
    if (const auto& longPaths = tree.LongSourcePaths(); !longPaths.empty()) {
        const auto first = std::min_element(longPaths.begin(), longPaths.end(),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        host.ReportFileError({platform::FileErrorCause::PathTooLong, first->second, 0}, host::Icon::Error);
        return false;
    }
    platform::IFileSystem& fs = platform::FileSystem();
    platform::CFileError error;
    std::string temporary;
    CLzwFile file;
    std::optional<CBusy> busy;

    auto fail = [&](bool inRecords) {
        busy.reset();
        file.Abandon();
        if (!temporary.empty()) {
            platform::CFileError ignored;
            (void)fs.Delete(temporary, ignored);
        }
        // The temporary file is ours; the user knows the file being saved.
        error.path = target;
        host.ReportFileError(error, host::Icon::Error);
        if (inRecords)
            host.ShowStatusString(kSaveFailedText);
        MakeUntitled();
        return false;
    };

    auto opened = fs.CreateTemporaryBeside(target, temporary, error);
    if (!opened || !file.Attach(std::move(opened), CLzwFile::Mode::Create, error))
        return fail(false);

    std::vector<std::uint8_t> batch(kBatchRecords * kRecord);
    ProjectRecord::CHeader header;
    header.volumeLabel = volumeLabel;
    header.targetImage = targetImage;
    header.capacity = tree.Capacity();
    header.directories = tree.DirectoryCount();
    header.files = tree.FileCount();
    header.freeHead = tree.FreeHead();
    ProjectRecord::WriteHeader(header, ProjectRecord::Record(batch.data(), kRecord));
    if (!file.WriteCompressed({batch.data(), kRecord}, error))
        return fail(false);

    host.ShowStatusString(kSavingText);
    busy.emplace(host);
    const std::uint32_t capacity = tree.Capacity();
    for (std::uint32_t slot = 0; slot < capacity;) {
        const std::uint32_t count = std::min<std::uint32_t>(kBatchRecords, capacity - slot);
        for (std::uint32_t k = 0; k < count; ++k, ++slot)
            ProjectRecord::WriteItem(*tree.GetItem(slot), ProjectRecord::Record(batch.data() + k * kRecord, kRecord));
        if (!file.WriteCompressed({batch.data(), count * kRecord}, error))
            return fail(true);
    }
    if (!file.Close(error) || !fs.Rename(temporary, target, error))
        return fail(true);

    busy.reset();
    SetModified(false);
    host.ShowStatusString(kSavedText);
    SetPath(target);
    return true;
}

bool CDocumentX::LoadFromPath(std::string_view pathView, bool /*readOnly*/)
{
    const std::string source(pathView);
    platform::CFileError error;
    CLzwFile file;
    if (!file.Open(source, CLzwFile::Mode::Read, error)) {
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    if (!file.CheckTag()) {
        host.ShowMessage(kDamagedText, host::Buttons::Ok, host::Icon::None);
        return false;
    }

    std::vector<std::uint8_t> batch(kBatchRecords * kRecord);
    const bool haveHeader = file.Read({batch.data(), kRecord}, error) == kRecord;
    CBusy busy(host);
    SetModified(false);
    tree.Reset();
    currentDir = 0;

    // Whatever went wrong after the header, the document is left as a lone, untitled root.
    bool outOfMemory = false;
    auto fail = [&] {
        file.Abandon();
        busy.End();
        if (error) {
            error.path = source;
            host.ReportFileError(error, host::Icon::Error);
        } else if (!outOfMemory) {
            host.ShowMessage(kDamagedText, host::Buttons::Ok, host::Icon::None);
        }
        tree.Reset();
        MakeUntitled();
        return false;
    };
    if (!haveHeader) {
        volumeLabel.clear();
        targetImage.clear();
        return fail();
    }

    ProjectRecord::CHeader header;
    ProjectRecord::ReadHeader(ProjectRecord::ConstRecord(batch.data(), kRecord), header);
    targetImage = header.targetImage;
    volumeLabel = header.volumeLabel;

    // Believe the header only as far as the file bears it out: the pool is enlarged as records
    // actually arrive, never in advance for a capacity that the stream may not hold.
    const std::uint32_t capacity = header.capacity;
    if (capacity == 0 || file.UncompressedLength() != std::uint64_t{kRecord} * (std::uint64_t{capacity} + 1) ||
        header.directories < 1 || header.files < 0 ||
        std::int64_t{header.directories} + header.files > std::int64_t{capacity} || header.freeHead >= capacity)
        return fail();

    host.ShowStatusString(kOpeningText);

    // Cheap checks while reading, so that a stream of repeated records is refused early: every
    // next link names a slot, no two slots name the same next one, and a next link is 0 only for
    // the root, the last child of each directory, and the end of the free chain.
    std::vector<bool> named(capacity, false);
    std::int64_t lastLinks = 0;
    const std::int64_t maxLastLinks = std::int64_t{header.directories} + 2;
    for (std::uint32_t slot = 0; slot < capacity;) {
        const std::uint32_t count = std::min<std::uint32_t>(kBatchRecords, capacity - slot);
        if (file.Read({batch.data(), count * kRecord}, error) != count * kRecord)
            return fail();
        if (slot + count > tree.Capacity()) {
            // Steps of eight times keep the copying small and the pool within eight times what
            // the stream has really delivered.
            const std::uint64_t step = std::uint64_t{tree.Capacity()} * 8;
            const auto grown = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(step, slot + count, capacity));
            if (!tree.EnsureCapacity(grown, header.directories, header.files, header.freeHead)) {
                outOfMemory = true;
                return fail();
            }
        }
        for (std::uint32_t k = 0; k < count; ++k, ++slot) {
            CDiscItem& item = *tree.GetItem(slot);
            ProjectRecord::ReadItem(ProjectRecord::ConstRecord(batch.data() + k * kRecord, kRecord), item);
            const std::uint32_t next = item.nextSibling;
            if (next >= capacity)
                return fail();
            if (next == 0) {
                if (++lastLinks > maxLastLinks)
                    return fail();
            } else {
                if (named[next])
                    return fail();
                named[next] = true;
            }
        }
    }
    file.Abandon();  // nothing more is read; a read-only close has nothing to report

    // A free slot's contents other than its link mean nothing; blank them so that the pool holds
    // the same as one that never left memory. A pool larger than the file's (from an earlier,
    // bigger project) keeps its extra slots on the end of the free chain.
    const std::uint32_t poolCapacity = tree.Capacity();
    std::uint32_t head = header.freeHead;
    std::uint32_t tail = 0;
    std::uint32_t steps = 0;
    for (std::uint32_t f = head; f != 0; f = tree.GetItem(f)->nextSibling) {
        if (f >= capacity || ++steps > capacity)
            return fail();
        CDiscItem& item = *tree.GetItem(f);
        const std::uint32_t next = item.nextSibling;
        item = CDiscItem{};
        item.nextSibling = next;
        tail = f;
    }
    if (poolCapacity > capacity) {
        if (tail != 0)
            tree.GetItem(tail)->nextSibling = capacity;
        else
            head = capacity;
    }
    if (!tree.EnsureCapacity(poolCapacity, header.directories, header.files, head) || !tree.CheckInvariants())
        return fail();

    busy.End();
    SetPath(source);
    return true;
}

}  // namespace core
