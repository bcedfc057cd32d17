/*
 * Builds the ToString overloads of the texture enumerations from the same X-macro lists that
 * declare their members, so a new list entry gets its name here without an edit.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsTexture.h"

namespace Tarnvale::Graphics::Shader::Decoders {

#define TARNVALE_CASE(name, value) \
    case value:                    \
        return #name;

// A field value outside the list still gives text: TexQuery 16 returns "TexSamplerFilter", while 3
// names no member and returns "3".
#define TARNVALE_TO_STRING(Type, LIST)                          \
    std::string ToString(Type value) {                          \
        switch (static_cast<int32_t>(value)) {                  \
            LIST(TARNVALE_CASE)                                 \
        default:                                                \
            return std::to_string(static_cast<int32_t>(value)); \
        }                                                       \
    }

TARNVALE_TO_STRING(TexDim, TARNVALE_TEX_DIMS)
TARNVALE_TO_STRING(TexOffset, TARNVALE_TEX_OFFSETS)
TARNVALE_TO_STRING(TexComp, TARNVALE_TEX_COMPS)
TARNVALE_TO_STRING(TexQuery, TARNVALE_TEX_QUERIES)

#undef TARNVALE_TO_STRING
#undef TARNVALE_CASE

} // namespace Tarnvale::Graphics::Shader::Decoders
