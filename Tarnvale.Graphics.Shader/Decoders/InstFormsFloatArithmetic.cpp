/*
 * Turns a multiply scale into text through cases generated from the header's list.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatArithmetic.h"

namespace Tarnvale::Graphics::Shader::Decoders {

std::string ToString(MultiplyScale value) {
    switch (static_cast<int32_t>(value)) {
#define TARNVALE_CASE(name, number) \
    case number:                    \
        return #name;
        TARNVALE_MULTIPLY_SCALES(TARNVALE_CASE)
#undef TARNVALE_CASE
    default:
        // Scale() reads three bits, so it can yield 7, which returns "7".
        return std::to_string(static_cast<int32_t>(value));
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
