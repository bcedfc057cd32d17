#pragma once
// InstructionInfo: the value type of the result and of each source of every
// IR instruction. The structuring types its locals with it, the AST optimiser
// asks whether an operation has one source, and the GLSL generator decides its
// casts with it.
//
// In the table, AggregateType::Invalid (0) stands for the instruction's own
// scalar type, which GetFinalVarType resolves from the FP32/FP64 flag.

#include <cstdint>
#include <span>

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::InstructionInfo {

using IntermediateRepresentation::Instruction;

// One table entry. Entries of instructions that produce no value are not
// filled: they have no source list, and looking them up is an error.
struct InstInfo {
    bool Filled = false;
    AggregateType DestType = AggregateType::Invalid;
    std::span<const AggregateType> SrcTypes;
};

// The entry of the code (low 16 bits) of inst; codes outside the table give
// an unfilled entry.
const InstInfo& GetInfo(Instruction inst) noexcept;

// The resolved type of the result. A Void entry raises ArgumentException
// "Invalid operand for instruction \"{inst}\"."; an unfilled entry raises
// ArgumentException too.
AggregateType GetDestVarType(Instruction inst);

// The resolved type of source index. Calls, loads, stores and atomics take
// S32 sources, image and texture operations FP32 ones; everything else comes
// from the table, where an index past the entry's sources raises
// IndexOutOfRangeException.
AggregateType GetSrcVarType(Instruction inst, int32_t index);

// Invalid becomes FP32 or FP64 by the flag of inst, else S32; Void raises
// ArgumentException; any other type is returned unchanged.
AggregateType GetFinalVarType(AggregateType type, Instruction inst);

// True for Copy, false for TextureSample, else whether the entry lists
// exactly one source.
bool IsUnary(Instruction inst);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::InstructionInfo
