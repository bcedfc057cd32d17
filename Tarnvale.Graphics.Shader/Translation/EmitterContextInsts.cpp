// The value, selection, copy and branch members of EmitterContextInsts.

#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

#include <bit>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts {

using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

namespace {

// A new local, then the operation that assigns it; the local is returned.
Operand* Emit(EmitterContext& context, Instruction inst, std::initializer_list<Operand*> sources) {
    // Each call makes its own local, so a result returned from here has one assigning operation
    // when the caller receives it. To write an operand that already exists, use the three-argument
    // Copy below instead.
    Operand* dest = OperandHelper::LocalVariable(context.Arena());
    return context.Add(inst, dest, sources);
}

// A constant is an operand and not an operation. It needs the arena alone, so making one appends
// nothing to the context's list.
Operand* Constant(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

} // namespace

// The type of an operation lives in its code: IAdd appends Add as it stands, while FPAdd called
// with FP32 appends Add | FP32.
#define TARNVALE_X(member, code) \
    Operand* member(EmitterContext& context, Operand* a) { return Emit(context, Instruction::code, {a}); }
// The rows come from the same lists that declare the members in the header, so a new row yields
// both declaration and body. X(INegate, Negate) becomes INegate, which appends Instruction::Negate
// with the single source a.
TARNVALE_INSTS_UNARY(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(member, code)                                        \
    Operand* member(EmitterContext& context, Operand* a, Operand* b) { \
        return Emit(context, Instruction::code, {a, b});                \
    }
TARNVALE_INSTS_BINARY(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(member, code)                                                    \
    Operand* member(EmitterContext& context, Operand* a, Operand* b, Operand* c) { \
        return Emit(context, Instruction::code, {a, b, c});                         \
    }
TARNVALE_INSTS_TERNARY(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(member, code)                                                 \
    Operand* member(EmitterContext& context, Operand* a, Instruction fpType) { \
        return Emit(context, Instruction::code | fpType, {a});                   \
    }
TARNVALE_INSTS_FP_UNARY(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(member, code)                                                             \
    Operand* member(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) { \
        return Emit(context, Instruction::code | fpType, {a, b});                            \
    }
TARNVALE_INSTS_FP_BINARY(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(member, code)                                  \
    Operand* member(EmitterContext& context, Operand* a) {       \
        return Emit(context, Instruction::code | Instruction::FP32, {a}); \
    }
TARNVALE_INSTS_FP32_UNARY(TARNVALE_X)
#undef TARNVALE_X

Operand* BitfieldInsert(EmitterContext& context, Operand* base, Operand* insert, Operand* offset, Operand* bits) {
    // Written out by hand because the lists stop at three operands.
    return Emit(context, Instruction::BitfieldInsert, {base, insert, offset, bits});
}

Operand* FPFusedMultiplyAdd(EmitterContext& context, Operand* a, Operand* b, Operand* c, Instruction fpType) {
    // One operation with three sources, where FPMultiply followed by FPAdd would append two.
    return Emit(context, Instruction::FusedMultiplyAdd | fpType, {a, b, c});
}

Operand* FPSaturate(EmitterContext& context, Operand* a, Instruction fpType) {
    // The test is for equality, so fpType must be the bare flag: FP64 combined with another bit
    // would take the path below and get single-precision bounds.
    if (fpType == Instruction::FP64) {
        // Each bound appends its own pack operation, so both must come before the clamp that reads
        // them.
        Operand* zero = PackDouble2x32(context, 0.0);
        Operand* one = PackDouble2x32(context, 1.0);
        return Emit(context, Instruction::Clamp | Instruction::FP64, {a, zero, one});
    }
    // These bounds are plain constant operands, so the clamp is the sole operation appended on
    // this path.
    Operand* zero = OperandHelper::ConstantFloat(context.Arena(), 0.0f);
    Operand* one = OperandHelper::ConstantFloat(context.Arena(), 1.0f);
    return Emit(context, Instruction::Clamp | fpType, {a, zero, one});
}

Operand* PackDouble2x32(EmitterContext& context, double value) {
    // For 1.0 the pattern is 0x3FF0000000000000, which gives low = 0 and high = 0x3FF00000.
    const auto bits = std::bit_cast<uint64_t>(value);
    Operand* low = Constant(context, static_cast<int32_t>(static_cast<uint32_t>(bits)));
    // The shift brings the upper word down, and the cast to uint32_t keeps just 32 bits before the
    // sign is reinterpreted. For -2.0 the word 0xC0000000 becomes -1073741824 with its bits
    // unchanged.
    Operand* high = Constant(context, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
    return Emit(context, Instruction::PackDouble2x32, {low, high});
}

Operand* UnpackDouble2x32(EmitterContext& context, Operand* a, int32_t index) {
    Operand* dest = OperandHelper::LocalVariable(context.Arena());
    // Emit does not fit here: it returns the local, while the operation itself is needed to set
    // Index.
    Operation* operation = Operation::New(context.Arena(), Instruction::UnpackDouble2x32, dest, {a});
    operation->Index = index;
    context.Add(operation);
    return dest;
}

Operand* UnpackHalf2x16(EmitterContext& context, Operand* a, int32_t index) {
    Operand* dest = OperandHelper::LocalVariable(context.Arena());
    Operation* operation = Operation::New(context.Arena(), Instruction::UnpackHalf2x16, dest, {a});
    // One operation yields one half, so reading both takes two calls on the same operand, with
    // index 0 and 1.
    operation->Index = index;
    context.Add(operation);
    return dest;
}

void Copy(EmitterContext& context, Operand* destination, Operand* source) {
    // This drops the write alone. Operations already appended to compute the source stay in the
    // list.
    if (destination->Type == OperandType::Constant) {
        return;
    }
    context.Add(Instruction::Copy, destination, {source});
}

Operand* BranchIfFalse(EmitterContext& context, Operand* label, Operand* condition) {
    // The label takes the destination slot although nothing is assigned to it, which leaves the
    // condition as the sole source.
    return context.Add(Instruction::BranchIfFalse, label, {condition});
}

Operand* BranchIfTrue(EmitterContext& context, Operand* label, Operand* condition) {
    return context.Add(Instruction::BranchIfTrue, label, {condition});
}

void Return(EmitterContext& context, Operand* value) {
    // The value is a source and the operation assigns nothing, hence the null destination.
    context.Add(Instruction::Return, nullptr, {value});
}

} // namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts
