/*
 * Makes zeroed records that a test can insert into a tree, and lists or finds the children of a
 * directory by following its sibling chain. Index 0 ends the chain; it is the root, which is
 * nobody's child.
 */
#pragma once
// Small builders and views of disc trees for tests.

#include <string>
#include <string_view>
#include <vector>

#include "core/DiscTree.h"

namespace testing_support {

inline core::CDiscItem FileRecord(std::string_view name, std::uint32_t size = 0, std::uint8_t attributes = 0)
{
    core::CDiscItem r{};
    r.SetName(name);
    r.size = size;
    r.attributes = attributes;
    return r;
}

inline core::CDiscItem DirRecord(std::string_view name, std::uint8_t attributes = 0)
{
    core::CDiscItem r{};
    r.SetName(name);
    r.dirCounter = 1;
    // A made-up directory has no source on the disk to be read from, so it is marked as read
    // already.
    r.scanState = core::kRead;
    r.attributes = attributes;
    return r;
}

inline std::vector<std::string> ChildNames(const core::CDiscTree& tree, std::uint32_t dir)
{
    std::vector<std::string> names;
    for (std::uint32_t c = tree.GetItem(dir)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
        names.emplace_back(tree.GetItem(c)->Name());
    return names;
}

inline std::uint32_t ChildNamed(const core::CDiscTree& tree, std::uint32_t dir, std::string_view name)
{
    for (std::uint32_t c = tree.GetItem(dir)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
        if (tree.GetItem(c)->Name() == name)
            return c;
    // 0 means not found, but it is also the root's index, so a misspelt name would lead a test to
    // the root.
    return 0;
}

}  // namespace testing_support
