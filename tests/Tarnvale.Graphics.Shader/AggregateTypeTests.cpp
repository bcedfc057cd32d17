/*
 * Checks the byte size computed for an aggregate type by combining each element type with each
 * component count, with and without the array bit.
 */
#include "Tarnvale.Graphics.Shader/AggregateType.h"

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader {
namespace {

TEST(AggregateTypeExtensions, GetSizeInBytes) {
    struct Row {
        AggregateType Element;
        int32_t Size;
    };
    // Size is that of one component. The last two rows are element values without a size, which
    // must give 0 and not fail.
    const Row elements[] = {
        {AggregateType::Invalid, 0}, {AggregateType::Void, 0}, {AggregateType::Bool, 4},
        {AggregateType::FP32, 4},    {AggregateType::FP64, 8}, {AggregateType::S32, 4},
        {AggregateType::U32, 4},     {static_cast<AggregateType>(7), 0}, {AggregateType::ElementTypeMask, 0},
    };
    const AggregateType counts[] = {AggregateType::Scalar, AggregateType::Vector2, AggregateType::Vector3,
                                    AggregateType::Vector4};
    for (const Row& row : elements) {
        for (int32_t n = 0; n < 4; n++) {
            for (AggregateType array : {AggregateType::Scalar, AggregateType::Array}) {
                AggregateType type = row.Element | counts[n] | array;
                SCOPED_TRACE(static_cast<int32_t>(type));
                // Index n stands for n + 1 components, so FP64 with n = 2 gives 8 * 3 = 24. The
                // array bit leaves this unchanged: the result is the size of one array element.
                EXPECT_EQ(AggregateTypeExtensions::GetSizeInBytes(type), row.Size * (n + 1));
            }
        }
    }
    static_assert(AggregateTypeExtensions::GetSizeInBytes(AggregateType::FP64 | AggregateType::Vector3) == 24);
    // Bits above the array bit do not disturb the result.
    EXPECT_EQ(AggregateTypeExtensions::GetSizeInBytes(static_cast<AggregateType>(-1)), 0);
    EXPECT_EQ(AggregateTypeExtensions::GetSizeInBytes(static_cast<AggregateType>(0x7FFFF804)), 8);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
