#include <gtest/gtest.h>

#include <cstdint>

#include "platform/MappedArray.h"

namespace {

struct CSlot {
    std::uint32_t value;
    char pad[368];  // an odd size, so that records straddle pages
};

bool AllZeroFrom(const platform::CMappedArray<CSlot>& slots, std::size_t from)
{
    for (std::size_t i = from; i < slots.Size(); ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&slots[i]);
        for (std::size_t b = 0; b < sizeof(CSlot); ++b)
            if (bytes[b] != 0)
                return false;
    }
    return true;
}

// Growing keeps every record where it is, and whatever the array grows by reads as zero bytes,
// also where records were cut before: a cut clears what it cuts.
TEST(MappedArray, GrowsKeepingRecordsAndGivesZeroedSlots)
{
    platform::CMappedArray<CSlot> slots;
    EXPECT_TRUE(slots.Empty());
    std::size_t filled = 0;
    const CSlot* first = nullptr;
    for (const std::size_t n : {1u, 7u, 2000u, 3000u, 30000u, 61000u}) {
        ASSERT_TRUE(slots.Resize(n));
        ASSERT_EQ(slots.Size(), n);
        if (!first)
            first = slots.Data();
        EXPECT_EQ(slots.Data(), first) << "records stay where they are: another thread may be reading one";
        EXPECT_TRUE(AllZeroFrom(slots, filled)) << n;
        for (std::size_t i = 0; i < filled; ++i)
            ASSERT_EQ(slots[i].value, i + 1) << n;
        for (std::size_t i = filled; i < n; ++i) {
            slots[i].value = static_cast<std::uint32_t>(i + 1);
            slots[i].pad[367] = 'x';
        }
        filled = n;
    }
    for (const std::size_t cut : {60999u, 12345u, 11u, 0u}) {
        ASSERT_TRUE(slots.Resize(cut));
        ASSERT_TRUE(slots.Resize(61000));
        EXPECT_TRUE(AllZeroFrom(slots, cut)) << cut;
        if (cut > 0) {
            EXPECT_EQ(slots[cut - 1].value, cut);  // the records before the cut stay
        }
        for (std::size_t i = cut; i < slots.Size(); ++i)
            slots[i].value = 1;
    }
    slots.Zero();
    EXPECT_EQ(slots.Size(), 61000u);
    EXPECT_TRUE(AllZeroFrom(slots, 0));

    platform::CMappedArray<CSlot> moved = std::move(slots);
    EXPECT_EQ(moved.Size(), 61000u);
    EXPECT_TRUE(slots.Empty());
    EXPECT_FALSE(slots.Resize(SIZE_MAX / sizeof(CSlot) + 1));  // more than the address space
    EXPECT_FALSE(moved.Resize(SIZE_MAX / 2 / sizeof(CSlot)));  // more than the machine maps
    EXPECT_EQ(moved.Size(), 61000u);
}

}  // namespace
