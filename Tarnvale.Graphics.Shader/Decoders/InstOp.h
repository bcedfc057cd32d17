#pragma once
// One decoded instruction: where it is, its word, and what the opcode table
// says about it.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstProps.h"

namespace Tarnvale::Graphics::Shader::Translation {
class EmitterContext;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Decoders {

// Translates the context's current instruction into IR.
using InstEmitter = void (*)(Translation::EmitterContext& context);

struct InstOp {
    // Byte address from the start of the code.
    uint64_t Address = 0;
    uint64_t Word = 0;
    // Null when the word has no table entry.
    InstEmitter Emitter = nullptr;
    InstProps Props = InstProps::None;
    InstName Name = InstName::Invalid;

    // Target of a branch, call or push: the address after this instruction
    // plus the signed 24-bit byte offset in word bits 20-43. The sum wraps
    // modulo 2^64; callers that follow the target check it against the code.
    constexpr uint64_t GetAbsoluteAddress() const noexcept {
        uint64_t offset = (Word >> 20) & 0xFFFFFF;
        if ((offset & 0x800000) != 0) {
            offset |= ~uint64_t{0xFFFFFF}; // sign-extend from bit 23
        }
        return Address + 8 + offset;
    }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
