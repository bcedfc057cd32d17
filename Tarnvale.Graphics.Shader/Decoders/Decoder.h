#pragma once
// The decoder's tests of single instructions, which the decoded program, the
// translation driver and the jump-table search share.

#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"

namespace Tarnvale::Graphics::Shader::Decoders {

class Decoder {
public:
    Decoder() = delete;

    // Runs whatever the guard and the condition code: BRA and EXIT with a
    // condition code other than 15 (always) are conditional; everything else
    // is unconditional when its guard is PT, not negated.
    static bool IsUnconditional(const InstOp& op) noexcept;

    // An unconditional instruction that ends its block: control never falls
    // through to the next word.
    static bool IsUnconditionalBranch(const InstOp& op) noexcept;

    // The pops of the synchronisation stack: BRK, CONT and SYNC.
    static bool IsPopBranch(InstName name) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
