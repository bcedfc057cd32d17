#pragma once
// OperandHelper: the factories of IR operands.
//
// Every factory takes the arena of the translation explicitly and returns a
// new operand that lives in it; nothing is cached, so every call makes a new
// object (two reads of R1 are two operands, SSA construction maps them by
// their register value). There is no hidden current arena: whoever builds IR
// holds the translation's arena (the emitter context, the pass context, the
// helper-function generator) and passes it on.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class OperandHelper {
public:
    OperandHelper() = delete;

    // Function argument: inputs 0 to n-1, then the outputs.
    static Operand* Argument(Common::Arena& arena, int32_t index);
    static Operand* Constant(Common::Arena& arena, int32_t value);
    // A constant holding the IEEE single-precision bit pattern of the value.
    static Operand* ConstantFloat(Common::Arena& arena, float value);
    // Value slot << 27 | word index; the slot must be 0 to 31 and the word
    // index 0 to 0x7ffffff (ArgumentOutOfRangeException otherwise).
    static Operand* ConstantBuffer(Common::Arena& arena, int32_t slot, int32_t wordIndex);
    static Operand* Label(Common::Arena& arena);
    static Operand* LocalVariable(Common::Arena& arena);
    static Operand* Undefined(Common::Arena& arena);
    // RZ (Gpr 255) gives the constant 0, PT (Predicate 7) the constant -1
    // (true); any other register a Register operand.
    static Operand* Register(Common::Arena& arena, Decoders::Register reg);
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
