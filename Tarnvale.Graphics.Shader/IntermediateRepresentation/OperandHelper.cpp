/*
 * Makes each kind of operand in the operand lane of the given arena, encoding the payload into the
 * operand's 32-bit value. Registers with a fixed value are turned into constants here, so later
 * code meets them as ordinary constants.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include <bit>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

namespace {

// Operands fill a lane of their own, apart from the nodes that read them and
// from the use sets.
constexpr Common::Arena::Lane OperandLane = Common::Arena::Lane::Operands;

} // namespace

Operand* OperandHelper::Argument(Common::Arena& arena, int32_t index) {
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::Argument, index);
}

Operand* OperandHelper::Constant(Common::Arena& arena, int32_t value) {
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::Constant, value);
}

Operand* OperandHelper::ConstantFloat(Common::Arena& arena, float value) {
    // Keeps the bits rather than converting the number: 1.0f is stored as 0x3f800000, not as 1.
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::Constant, std::bit_cast<int32_t>(value));
}

Operand* OperandHelper::ConstantBuffer(Common::Arena& arena, int32_t slot, int32_t wordIndex) {
    // Out-of-range parts would spill into each other's bits.
    if (slot < 0 || slot > 31) {
        Common::ThrowArgumentOutOfRange("slot");
    }
    if (wordIndex < 0 || wordIndex > 0x7ffffff) {
        Common::ThrowArgumentOutOfRange("wordIndex");
    }
    // Slot 3 with word 4 gives 0x18000004. The shift is done unsigned because slots from 16 up
    // reach the sign bit; GetCbufSlot shifts back unsigned for the same reason.
    auto value = static_cast<int32_t>(static_cast<uint32_t>(slot) << 27 | static_cast<uint32_t>(wordIndex));
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::ConstantBuffer, value);
}

Operand* OperandHelper::Label(Common::Arena& arena) {
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::Label, 0);
}

Operand* OperandHelper::LocalVariable(Common::Arena& arena) {
    return arena.NewIn<Operand>(OperandLane, arena);
}

Operand* OperandHelper::Undefined(Common::Arena& arena) {
    return arena.NewIn<Operand>(OperandLane, arena, OperandType::Undefined, 0);
}

Operand* OperandHelper::Register(Common::Arena& arena, Decoders::Register reg) {
    // These tests must come before the Register operand is made, since that would record only the
    // number and not the fixed value.
    if (reg.Type == Decoders::RegisterType::Gpr && reg.Index == Decoders::RegisterZeroIndex) {
        return Constant(arena, 0);
    }
    if (reg.Type == Decoders::RegisterType::Predicate && reg.Index == Decoders::PredicateTrueIndex) {
        // True has all 32 bits set.
        return Constant(arena, -1);
    }
    // The constructor packs the register and raises when the index does not fit in 24 bits.
    return arena.NewIn<Operand>(OperandLane, arena, reg);
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
