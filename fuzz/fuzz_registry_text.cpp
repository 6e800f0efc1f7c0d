// Reads arbitrary bytes as a hand-edited hive file: the parser must refuse or read them, never
// crash or hang, and what it read must write out as text that reads back to the same text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const platform::Hive hive : platform::regtext::kHives) {
        platform::regtext::CKey root;
        std::string reason;
        if (!platform::regtext::ParseHive(hive, bytes, root, reason)) {
            if (reason.empty())  // a refusal always says why
                __builtin_trap();
            continue;
        }
        const std::string text = platform::regtext::Serialize(hive, root);
        platform::regtext::CKey again;
        if (!platform::regtext::ParseHive(hive, text, again, reason) || platform::regtext::Serialize(hive, again) != text)
            __builtin_trap();
    }
    return 0;
}
