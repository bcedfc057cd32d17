/*
 * Turns two integer-arithmetic field enums into text, with the switch cases generated from the
 * same lists that define the enum members.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerArithmetic.h"

namespace Tarnvale::Graphics::Shader::Decoders {

#define TARNVALE_CASE(name, value) \
    case value:                    \
        return #name;

std::string ToString(HalfSelect value) {
    switch (static_cast<int32_t>(value)) {
        TARNVALE_HALF_SELECTS(TARNVALE_CASE)
    default:
        // A two-bit part field can hold 3, which has no case, so it comes out as "3".
        return std::to_string(static_cast<int32_t>(value));
    }
}

std::string ToString(XmadCop value) {
    switch (static_cast<int32_t>(value)) {
        TARNVALE_XMAD_COPS(TARNVALE_CASE)
    default:
        return std::to_string(static_cast<int32_t>(value));
    }
}

#undef TARNVALE_CASE

} // namespace Tarnvale::Graphics::Shader::Decoders
