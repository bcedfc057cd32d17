#pragma once
// Small operand helpers the instruction emitters share: predicates with
// optional inversion, writes of one register or of a register pair holding a
// double, zero extension, and the half-precision pairs on which the IR
// computes (two single-precision values standing for the low and high halves
// of a 32-bit register).
//
// Every helper appends its IR through EmitterContextInsts on the given
// context; none keeps state. Registers are read through
// EmitterContext::RegisterOperand, so RZ reads as 0 and PT as true, and writes go
// through the copy that drops writes to RZ and PT.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitHelper {

using Operand = IntermediateRepresentation::Operand;
// Element 0 is the low half (bits 0-15), element 1 the high half.
using HalfPair = std::array<Operand*, 2>;

// Predicate register pred; with invert, its bitwise complement (which on the
// all-ones and zero values predicates hold is the logical negation).
Operand* GetPredicate(Translation::EmitterContext& context, int32_t pred, bool invert);

// "Compute", "Vertex", "TessellationControl", ...; the number for a value
// outside the stages.
std::string StageName(ShaderStage stage);

// Fails with InvalidOperationException naming the instruction and the stage
// when the stage being translated is none of the given ones: a module of that
// stage cannot hold what the instruction becomes.
void RequireStage(Translation::EmitterContext& context, std::string_view instruction,
                  std::initializer_list<ShaderStage> stages);

// Writes the value to general-purpose register rd; a double is unpacked into
// rd and rd | 1 (the same register for an odd rd, the high word last).
void SetDest(Translation::EmitterContext& context, Operand* value, int32_t rd, bool isFP64);

// The value with the bits above size cleared (size 8, 16 or 32; 0 keeps all).
Operand* ZeroExtendTo32(Translation::EmitterContext& context, Operand* value, int32_t size);

// Single-precision constants from two 10-bit half immediates: each is the
// upper ten bits (sign, exponent, top four mantissa bits) of a binary16.
HalfPair GetHalfSrc(Translation::EmitterContext& context, int32_t immH0, int32_t immH1);
// Single-precision constants from the two binary16 halves of a 32-bit value.
HalfPair GetHalfSrc(Translation::EmitterContext& context, int32_t imm32);

// Applies |x| and then -x to every element in place, as asked; returns the
// same elements.
std::span<Operand*> FPAbsNeg(Translation::EmitterContext& context, std::span<Operand*> operands, bool abs, bool neg);

// The source register or constant-buffer word read as a half pair.
HalfPair GetHalfUnpacked(Translation::EmitterContext& context, Operand* src, Decoders::HalfSwizzle swizzle);

// The 32-bit value to write to register rd for a half pair of results.
Operand* GetHalfPacked(Translation::EmitterContext& context, Decoders::OFmt format, const HalfPair& results,
                       int32_t rd);

// The exact single-precision value of a binary16 bit pattern.
float HalfToSingle(uint16_t half) noexcept;

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitHelper
