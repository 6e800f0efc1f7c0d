// Reads arbitrary bytes as an assistant document; a document that reads must write back to one
// that reads the same, and its icon part must never make the icon reader stray.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vdrive/AssistantRecord.h"
#include "vdrive/Icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    vdrive::CAssistantDocument doc;
    if (!vdrive::ParseAssistantDocument(file, doc))
        return 0;
    if (doc.iconFileSize > size)
        std::abort();
    std::vector<vdrive::CIconImage> images;
    (void)vdrive::ParseIconFile(file.first(doc.iconFileSize), images);

    vdrive::CAssistantDocument again;
    if (!vdrive::ParseAssistantDocument(vdrive::PackRecord(doc.record), again) ||
        vdrive::EncodeRecord(again.record) != vdrive::EncodeRecord(doc.record))
        std::abort();
    return 0;
}
