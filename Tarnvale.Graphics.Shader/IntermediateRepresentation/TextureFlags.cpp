/*
 * Turns a flag value into text in three steps: the independent bits, then the atomic field as one
 * number, then whatever neither step could name. For example, 0x90041 gives "Bindless|Offset|CAS".
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"

#include <cstdio>
#include <string_view>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

std::string TextureFlagsNames(TextureFlags flags) {
    std::string text;
    auto add = [&text](std::string_view name) {
        if (!text.empty()) {
            text += '|';
        }
        text += name;
    };
    auto bits = static_cast<uint32_t>(flags);
    uint32_t known = 0;
#define TARNVALE_X(name, value)                \
    known |= (value);                          \
    if ((bits & static_cast<uint32_t>(value)) != 0) { \
        add(#name);                            \
    }
    TARNVALE_IR_TEXTURE_FLAG_BITS(TARNVALE_X)
#undef TARNVALE_X
    uint32_t atomic = bits & static_cast<uint32_t>(TextureFlags::AtomicMask);
    known |= static_cast<uint32_t>(TextureFlags::AtomicMask);
    // Add is 0 and so looks the same as no atomic operation; it counts as named and leaves no
    // text.
    bool atomicNamed = atomic == 0;
#define TARNVALE_X(name, value)                        \
    if (atomic != 0 && atomic == static_cast<uint32_t>(value)) { \
        add(#name);                                    \
        atomicNamed = true;                            \
    }
    TARNVALE_IR_TEXTURE_ATOMICS(TARNVALE_X)
#undef TARNVALE_X
    uint32_t unknown = (bits & ~known) | (atomicNamed ? 0u : atomic);
    if (unknown != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", unknown);
        add(hex);
    }
    return text.empty() ? std::string("None") : text;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
