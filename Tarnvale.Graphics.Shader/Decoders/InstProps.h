#pragma once
// What an instruction form reads and writes, and how the decoder treats it.
// Bits 7-9 are not flags but the kind of predicate destination (PdMask).

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader::Decoders {

enum class InstProps : uint16_t {
    None = 0,
    Rd = 1 << 0,      // writes the register at Dest (bits 0-7)
    Rd2 = 1 << 1,     // writes a second register at bits 28-35
    Ra = 1 << 2,      // reads the register at SrcA (bits 8-15)
    Rb = 1 << 3,      // reads the register at SrcB (bits 20-27)
    Rb2 = 1 << 4,     // reads the register at bits 0-7
    Ib = 1 << 5,      // the B operand is an immediate
    Rc = 1 << 6,      // reads the register at SrcC (bits 39-46)

    Pd = 1 << 7,      // predicate destination at bits 3-5
    LPd = 2 << 7,     // predicate destination at bits 48-50
    SPd = 3 << 7,     // predicate destination at bits 30-32
    TPd = 4 << 7,     // predicate destination at bits 51-53
    VPd = 5 << 7,     // predicate destination at bits 45-47
    PdMask = 7 << 7,

    Pdn = 1 << 10,    // a second predicate destination at bits 0-2, for the negated test
    Ps = 1 << 11,     // reads the predicate at bits 39-41, negated when bit 42 is set
    Tex = 1 << 12,    // texture or surface instruction with a bound handle
    TexB = 1 << 13,   // bindless texture or surface instruction (handle in a register)
    Bra = 1 << 14,    // ends a decoded block
    NoPred = 1 << 15, // executed without its guard predicate
};
TARNVALE_FLAGS(InstProps)

static_assert(static_cast<uint16_t>(InstProps::VPd) == 640 && static_cast<uint16_t>(InstProps::PdMask) == 896 &&
              static_cast<uint16_t>(InstProps::NoPred) == 32768);

} // namespace Tarnvale::Graphics::Shader::Decoders
