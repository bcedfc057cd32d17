/*
 * Turns a floating-point comparison into text through cases generated from the header's list.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatCompare.h"

namespace Tarnvale::Graphics::Shader::Decoders {

std::string ToString(FComp value) {
    switch (static_cast<int32_t>(value)) {
#define TARNVALE_CASE(name, number) \
    case number:                    \
        return #name;
        TARNVALE_FCOMPS(TARNVALE_CASE)
#undef TARNVALE_CASE
    default:
        // The four-bit FComp() getters yield 0-15, all named, so none lands here.
        return std::to_string(static_cast<int32_t>(value));
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
