/*
 * Records attribute use as 32-bit masks, one bit per user attribute, and answers from them which
 * slots are still free. A single read sets two input masks, an indexed read only the general one.
 */
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"

#include <bit>

namespace Tarnvale::Graphics::Shader::Translation {

AttributeUsage::AttributeUsage(Common::Arena& arena, IGpuAccessor& gpuAccessor)
    : GpuAccessor(gpuAccessor), UsedInputAttributesPerPatch(arena), UsedOutputAttributesPerPatch(arena) {}

void AttributeUsage::SetInputUserAttribute(int32_t index, int32_t component) {
    static_cast<void>(component);
    const uint32_t bit = 1u << (static_cast<uint32_t>(index) & 31u);
    UsedInputAttributes |= bit;
    DirectlyUsedInputAttributes |= bit;
}

void AttributeUsage::SetAllInputUserAttributes() { UsedInputAttributes |= 0xFFFFu; }

void AttributeUsage::SetAllOutputUserAttributes() { UsedOutputAttributes |= 0xFFFFu; }

bool AttributeUsage::IsUsedOutputAttribute(int32_t attributeOffset) noexcept {
    static_cast<void>(attributeOffset);
    return true;
}

int32_t AttributeUsage::GetFreeUserAttribute(bool isOutput, int32_t index) const noexcept {
    uint32_t taken = isOutput ? 0u : DirectlyUsedInputAttributes;
    // A full mask must leave before the loop: countr_one would give 32, too far to shift a 32-bit
    // value.
    if (taken == ~0u) {
        return -1;
    }
    // With attributes 0, 1 and 3 read singly, index 1 first passes over slot 2 and then returns
    // slot 4.
    for (;;) {
        const int32_t slot = std::countr_one(taken); // the lowest free slot
        if (index <= 0) {
            return slot;
        }
        index--;
        taken |= 1u << slot;
        if (taken == ~0u) {
            return slot;
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
