#pragma once
// What a worker over the project tells the windows while it runs: an item whose entry or node
// must show it again, and that the views other than the issuing one must be refreshed. The
// calls come on the worker's thread; the window side passes them to the user's thread and
// waits for them there, so that the tree is not read and written at once.

#include <cstdint>
#include <functional>

namespace core {

struct CWorkerViews {
    std::function<void(std::uint32_t item)> itemChanged;
    std::function<void()> otherViewsChanged;

    void ItemChanged(std::uint32_t item) const
    {
        if (itemChanged)
            itemChanged(item);
    }
    void OtherViewsChanged() const
    {
        if (otherViewsChanged)
            otherViewsChanged();
    }
};

}  // namespace core
