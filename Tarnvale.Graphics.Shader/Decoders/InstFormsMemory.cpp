/*
 * Generates the text conversions of the memory-access enums from the lists that also define their
 * members, so a new list entry needs no edit here.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsMemory.h"

namespace Tarnvale::Graphics::Shader::Decoders {

#define TARNVALE_CASE(name, value) \
    case value:                    \
        return #name;

#define TARNVALE_TO_STRING(Type, LIST)                          \
    std::string ToString(Type value) {                          \
        switch (static_cast<int32_t>(value)) {                  \
            LIST(TARNVALE_CASE)                                 \
        default:                                                \
            return std::to_string(static_cast<int32_t>(value)); \
        }                                                       \
    }

// TARNVALE_CASE is expanded here, so it must stay defined up to the last use. AtomOp 8 gives
// "Exch"; 9 is unlisted and gives "9".
TARNVALE_TO_STRING(AtomSize, TARNVALE_ATOM_SIZES)
TARNVALE_TO_STRING(AtomOp, TARNVALE_ATOM_OPS)
TARNVALE_TO_STRING(LsSize2, TARNVALE_LS_SIZES2)
TARNVALE_TO_STRING(LsSize, TARNVALE_LS_SIZES)

#undef TARNVALE_TO_STRING
#undef TARNVALE_CASE

} // namespace Tarnvale::Graphics::Shader::Decoders
