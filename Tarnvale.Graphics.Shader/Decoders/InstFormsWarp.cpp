/*
 * Turns vote modes and barrier operations into text by expanding the header's own member lists
 * into switch cases, so a member added there prints here too; vote mode 3, which is unlisted,
 * gives "3".
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsWarp.h"

namespace Tarnvale::Graphics::Shader::Decoders {

#define TARNVALE_CASE(name, value) \
    case value:                    \
        return #name;

std::string ToString(VoteMode value) {
    switch (static_cast<int32_t>(value)) {
        TARNVALE_VOTE_MODES(TARNVALE_CASE)
    default:
        return std::to_string(static_cast<int32_t>(value));
    }
}

std::string ToString(BarOp value) {
    switch (static_cast<int32_t>(value)) {
        TARNVALE_BAR_OPS(TARNVALE_CASE)
    default:
        return std::to_string(static_cast<int32_t>(value));
    }
}

#undef TARNVALE_CASE

} // namespace Tarnvale::Graphics::Shader::Decoders
