// The bounds-checked reader of outside bytes: a field reads only when it lies wholly inside, and
// an offset or a length taken from the bytes themselves cannot wrap around past the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/ByteReader.h"

namespace {

TEST(ByteReader, FieldsReadOnlyWhollyInside)
{
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
    const core::CByteReader in(bytes);
    EXPECT_EQ(in.U8(4), 0x05);
    EXPECT_EQ(in.U16(3), 0x0504);
    EXPECT_EQ(in.U32(1), 0x05040302u);
    EXPECT_EQ(in.U8(5), std::nullopt);   // just past the end
    EXPECT_EQ(in.U16(4), std::nullopt);  // its second byte past the end
    EXPECT_EQ(in.U32(2), std::nullopt);

    constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t offset, size;
        bool inside;
    } cases[] = {
        {0, 5, true}, {5, 0, true}, {2, 3, true},
        {6, 0, false}, {0, 6, false}, {3, 3, false},
        {1, kHuge, false}, {kHuge, 1, false}, {kHuge, kHuge, false},  // sums that would wrap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(in.Has(c.offset, c.size), c.inside) << c.offset << "+" << c.size;
        EXPECT_EQ(in.Span(c.offset, c.size).size(), c.inside ? c.size : 0u) << c.offset << "+" << c.size;
    }
    EXPECT_EQ(in.Span(1, 2)[1], 0x03);

    const core::CByteReader empty({});
    EXPECT_FALSE(empty.U8(0));
    EXPECT_TRUE(empty.Has(0, 0));
}

}  // namespace
