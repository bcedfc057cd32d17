/*
 * Checks the record of which shader attributes are read and written, and the search for free
 * attribute slots built on it. The masks hold one bit per attribute; direct input reads go into a
 * second mask as well, and that one decides which input slots are free. Per-patch attributes are
 * kept in separate ordered sets with locations counted down from 31. A last test covers merging
 * two IoUsage values.
 */
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/IoUsage.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

// The usage object is built from the arena and the accessor, so both must be declared before it:
// members are initialised in declaration order and destroyed in reverse.
class AttributeUsageTest : public testing::Test {
protected:
    Common::Arena arena;
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    AttributeUsage usage{arena, accessor};
};

TEST_F(AttributeUsageTest, StartsEmpty) {
    EXPECT_EQ(&usage.GpuAccessor, &accessor);
    EXPECT_EQ(usage.UsedInputAttributes, 0u);
    EXPECT_EQ(usage.UsedOutputAttributes, 0u);
    EXPECT_EQ(usage.DirectlyUsedInputAttributes, 0u);
    EXPECT_EQ(usage.UsedInputAttributesPerPatch.Count(), 0u);
    EXPECT_EQ(usage.UsedOutputAttributesPerPatch.Count(), 0u);
}

TEST_F(AttributeUsageTest, SingleAndIndexedInputReads) {
    usage.SetInputUserAttribute(3, 2);
    EXPECT_EQ(usage.UsedInputAttributes, 0x8u);
    EXPECT_EQ(usage.DirectlyUsedInputAttributes, 0x8u);
    // Slots 0, 1, 2 are the first three free ones; slot 3 is taken.
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 3), 4);
    // With slot 3 taken, the free slots run 0, 1, 2, 4, so index 2 finds slot 2 while index 3
    // skips on to 4.
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 2), 2);

    usage.SetAllInputUserAttributes();
    EXPECT_EQ(usage.UsedInputAttributes, 0xFFFFu);
    // Marking all inputs leaves the direct mask alone, so the free slot search still sees just
    // slot 3 as taken.
    EXPECT_EQ(usage.DirectlyUsedInputAttributes, 0x8u);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 0), 0);

    // The index is taken modulo 32.
    usage.SetInputUserAttribute(33, 0);
    usage.SetInputUserAttribute(-1, 0);
    // 33 sets bit 1 and -1 sets bit 31; with bit 3 from before, 0x80000000 + 0x8 + 0x2 gives
    // 0x8000000A.
    EXPECT_EQ(usage.DirectlyUsedInputAttributes, 0x8000000Au);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 0), 0);
}

TEST_F(AttributeUsageTest, OutputWrites) {
    usage.SetAllOutputUserAttributes();
    EXPECT_EQ(usage.UsedOutputAttributes, 0xFFFFu);
    EXPECT_TRUE(AttributeUsage::IsUsedOutputAttribute(0x80));
    EXPECT_TRUE(AttributeUsage::IsUsedOutputAttribute(-4));
}

TEST_F(AttributeUsageTest, FreeUserAttributeSlots) {
    struct Case {
        bool IsOutput;
        int32_t Index;
        uint32_t Taken; // directly read inputs
        int32_t Slot;
    };
    // Index counts free slots from 0 and is clamped to the last one. With 0x5 taken, slots 0 and 2
    // are gone, so index 1 lands on the second free slot, 3.
    const Case cases[] = {
        {true, 5, 0, 5},
        {true, 40, 0, 31},            // past the last free slot
        {true, -3, 0xFFFFFFFF, 0},    // outputs never count as taken
        {false, 0, 0xFFFFFFFF, -1},   // no free input slot
        {false, 0, 0x7, 3},
        {false, 1, 0x5, 3},
        {false, 5, 0x7FFFFFFF, 31},   // one free slot left
        {false, 0, 0xFFFFFFFE, 0},
    };
    for (const Case& c : cases) {
        // Assigned rather than combined, so no row inherits taken slots from the one before.
        usage.DirectlyUsedInputAttributes = c.Taken;
        EXPECT_EQ(usage.GetFreeUserAttribute(c.IsOutput, c.Index), c.Slot)
            << (c.IsOutput ? "output " : "input ") << c.Index << " taken " << std::hex << c.Taken;
    }
}

TEST_F(AttributeUsageTest, PerPatchSetsKeepTheirOrder) {
    // Down from the top, clear of the user attributes counted up from 0.
    EXPECT_EQ(AttributeUsage::GetPerPatchAttributeLocation(0), 31);
    EXPECT_EQ(AttributeUsage::GetPerPatchAttributeLocation(7), 24);
    EXPECT_EQ(AttributeUsage::GetPerPatchAttributeLocation(30), 1);
    // The second 5 and the second 1 are ignored and do not move the earlier entries: 13 calls
    // leave 11 values in order of first insertion.
    for (int32_t index : {5, 1, 5, 30, 1, 0, 9, 12, 2, 3, 4, 6, 7}) {
        usage.UsedOutputAttributesPerPatch.Add(index);
    }
    std::vector<int32_t> order(usage.UsedOutputAttributesPerPatch.begin(), usage.UsedOutputAttributesPerPatch.end());
    EXPECT_EQ(order, (std::vector<int32_t>{5, 1, 30, 0, 9, 12, 2, 3, 4, 6, 7}));
    EXPECT_TRUE(usage.UsedOutputAttributesPerPatch.Contains(30));
    EXPECT_FALSE(usage.UsedInputAttributesPerPatch.Contains(30));
}

TEST(IoUsage, CombineOrsEveryField) {
    const IoUsage a(FeatureFlags::RtLayer, 0x03, 0x1);
    const IoUsage b(FeatureFlags::ViewportIndex, 0x10, 0x4);
    const IoUsage both = a.Combine(b);
    // The flags and both masks merge bit by bit: 0x03 | 0x10 = 0x13 and 0x1 | 0x4 = 0x5.
    EXPECT_EQ(both, IoUsage(FeatureFlags::RtLayer | FeatureFlags::ViewportIndex, 0x13, 0x5));
    EXPECT_TRUE(both.UsesRtLayer());
    EXPECT_TRUE(both.UsesViewportIndex());
    EXPECT_FALSE(both.UsesViewportMask());
    EXPECT_TRUE(IoUsage(FeatureFlags::ViewportMask, 0, 0).UsesViewportMask());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
