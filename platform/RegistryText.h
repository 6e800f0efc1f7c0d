#pragma once
// The registry export text format of one hive, without any file: the tree of keys and values that
// a hive file holds, read from the file's bytes and written back as text. Hand-edited files are
// outside bytes: parsing refuses what it cannot represent exactly and says where.
//
// Names and texts in the tree are in the system code page; the text is UTF-8 (regedit's UTF-16LE
// exports are read too).

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace platform::regtext {

inline constexpr std::array<Hive, 3> kHives = {Hive::CurrentUser, Hive::LocalMachine, Hive::ClassesRoot};
// Windows refuses deeper keys; the limit also bounds the recursion over a hand-written tree.
inline constexpr std::size_t kMaxDepth = 512;

// One hive's tree: every key holds its values and its subkeys; names are kept as first spelt and
// compared folded.
struct CValueEntry {
    std::string folded;
    CRegValue value;
};

struct CKey {
    std::string name;  // as first created
    std::string folded;
    std::vector<CValueEntry> values;  // in creation order
    std::vector<CKey> children;       // ascending by folded name
};

// Upper-cases the ASCII letters of a name in the system code page, as Windows compares names.
std::string Fold(std::string_view name);
// The key names of a path ("\" between names, the system code page); empty names are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path);
// Text and names the file can hold unchanged through a write and a re-read.
bool IsStorableText(std::string_view text);
bool IsStorableName(std::string_view name);

const CKey& EmptyKey();
// The child of that name, created in its sorted place when missing.
CKey& ChildCreated(CKey& key, std::string_view name);
// Sets a value, keeping the place and spelling of one of that name; false when nothing changed.
bool PutValue(CKey& key, CRegValue value);

// Lookups for a CKey or a const CKey; none when the key or value does not exist.
template <class Key>
Key* ChildOf(Key& key, std::string_view folded)
{
    const auto it = std::lower_bound(key.children.begin(), key.children.end(), folded,
                                     [](const CKey& child, std::string_view f) { return std::string_view(child.folded) < f; });
    return it != key.children.end() && it->folded == folded ? &*it : nullptr;
}

template <class Key>
Key* FindKey(Key& root, std::span<const std::string_view> names)
{
    Key* key = &root;
    for (const std::string_view name : names) {
        key = ChildOf(*key, Fold(name));
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

template <class Key>
Key* FindKey(Key& root, std::string_view path)
{
    return FindKey(root, std::span<const std::string_view>(SplitKeyPath(path)));
}

template <class Key>
auto FindValue(Key& key, std::string_view name) -> decltype(key.values.data())
{
    const std::string folded = Fold(name);
    for (auto& entry : key.values) {
        if (entry.folded == folded)
            return &entry;
    }
    return nullptr;
}

// Fills root from a hive file's bytes; false with reason ("line 3: a bad escape") when the file is
// damaged.
bool ParseHive(Hive hive, std::string_view bytes, CKey& root, std::string& reason);
// The hive's file text, which ParseHive reads back into the same tree.
std::string Serialize(Hive hive, const CKey& root);

}  // namespace platform::regtext
