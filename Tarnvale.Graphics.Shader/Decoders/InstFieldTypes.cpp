/*
 * Defines the ToString overloads by expanding the same lists that declare the enumerations, so a
 * member added to a list gets its name here without further edits.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// X(H0H0, 2) becomes a case for 2 that returns the text H0H0.
#define TARNVALE_CASE(name, value) \
    case value:                    \
        return #name;

// The list expands only where this macro is used, so TARNVALE_CASE must stay defined until the
// last use.
#define TARNVALE_TO_STRING(Type, LIST)                            \
    std::string ToString(Type value) {                            \
        switch (static_cast<int32_t>(value)) {                    \
            LIST(TARNVALE_CASE)                                   \
        default:                                                  \
            return std::to_string(static_cast<int32_t>(value));   \
        }                                                         \
    }

TARNVALE_TO_STRING(HalfSwizzle, TARNVALE_HALF_SWIZZLES)
TARNVALE_TO_STRING(OFmt, TARNVALE_OFMTS)
TARNVALE_TO_STRING(IDstFmt, TARNVALE_IDST_FMTS)
TARNVALE_TO_STRING(ISrcDstFmt, TARNVALE_ISRC_DST_FMTS)
TARNVALE_TO_STRING(BoolOp, TARNVALE_BOOL_OPS)
TARNVALE_TO_STRING(VectorSelect, TARNVALE_VECTOR_SELECTS)

#undef TARNVALE_TO_STRING
#undef TARNVALE_CASE

} // namespace Tarnvale::Graphics::Shader::Decoders
