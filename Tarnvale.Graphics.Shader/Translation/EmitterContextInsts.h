#pragma once
// EmitterContextInsts: the vocabulary in which the emitters, the emitter
// context's epilogues, the helper-function generator and the passes write IR.
//
// Each member builds one operation with a fixed instruction code (a few build
// two or three, as told), appends it at the end of the context's operation
// list and returns its result: a new local variable made before the
// operation. Sources are exactly the operand arguments in parameter order.
//
// C++ evaluates call arguments in no fixed order, and the order of the
// operations is the output: never pass the result of one member directly as
// an argument of another; bind it to a named local first.

#include <cstdint>
#include <span>
#include <utility>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts {

using Operand = IntermediateRepresentation::Operand;
using Instruction = IntermediateRepresentation::Instruction;
using StorageKind = IntermediateRepresentation::StorageKind;
using IoVariable = IntermediateRepresentation::IoVariable;
using TextureFlags = IntermediateRepresentation::TextureFlags;
using Operands = std::span<Operand* const>;

// One-operation members without a type flag: X(member, code). Grouped by
// arity; the parameter names of each row are in its comment.
#define TARNVALE_INSTS_UNARY(X) \
    X(IAbsolute, Absolute) \
    X(INegate, Negate) \
    X(BitCount, BitCount) \
    X(BitfieldReverse, BitfieldReverse) \
    X(BitwiseNot, BitwiseNot) \
    X(FindLSB, FindLSB) \
    X(FindMSBS32, FindMSBS32) \
    X(FindMSBU32, FindMSBU32) \
    X(FP32ConvertToFP64, ConvertFP32ToFP64) \
    X(FP64ConvertToFP32, ConvertFP64ToFP32) \
    X(FP32ConvertToS32, ConvertFP32ToS32) \
    X(FP32ConvertToU32, ConvertFP32ToU32) \
    X(FP64ConvertToS32, ConvertFP64ToS32) \
    X(FP64ConvertToU32, ConvertFP64ToU32) \
    X(IConvertS32ToFP32, ConvertS32ToFP32) \
    X(IConvertS32ToFP64, ConvertS32ToFP64) \
    X(IConvertU32ToFP32, ConvertU32ToFP32) \
    X(IConvertU32ToFP64, ConvertU32ToFP64) \
    X(Copy, Copy) \
    X(VoteAll, VoteAll) \
    X(VoteAllEqual, VoteAllEqual) \
    X(VoteAny, VoteAny)

#define TARNVALE_INSTS_BINARY(X) \
    X(IAdd, Add) \
    X(ISubtract, Subtract) \
    X(IMultiply, Multiply) \
    X(IMaximumS32, Maximum) \
    X(IMaximumU32, MaximumU32) \
    X(IMinimumS32, Minimum) \
    X(IMinimumU32, MinimumU32) \
    X(MultiplyHighS32, MultiplyHighS32) \
    X(MultiplyHighU32, MultiplyHighU32) \
    X(ICompareEqual, CompareEqual) \
    X(ICompareNotEqual, CompareNotEqual) \
    X(ICompareGreater, CompareGreater) \
    X(ICompareGreaterOrEqual, CompareGreaterOrEqual) \
    X(ICompareLess, CompareLess) \
    X(ICompareGreaterUnsigned, CompareGreaterU32) \
    X(ICompareGreaterOrEqualUnsigned, CompareGreaterOrEqualU32) \
    X(ICompareLessUnsigned, CompareLessU32) \
    X(ICompareLessOrEqualUnsigned, CompareLessOrEqualU32) \
    X(BitwiseAnd, BitwiseAnd) \
    X(BitwiseExclusiveOr, BitwiseExclusiveOr) \
    X(BitwiseOr, BitwiseOr) \
    X(ShiftLeft, ShiftLeft)         /* (a, shift) */ \
    X(ShiftRightS32, ShiftRightS32) /* (a, shift) */ \
    X(ShiftRightU32, ShiftRightU32) /* (a, shift) */ \
    X(PackDouble2x32, PackDouble2x32) /* (low, high) */ \
    X(PackHalf2x16, PackHalf2x16)     /* (low half, high half) */ \
    X(Shuffle, Shuffle)               /* (value, lane index) */

#define TARNVALE_INSTS_TERNARY(X) \
    X(IClampS32, Clamp)                           /* (value, min, max) */ \
    X(IClampU32, ClampU32)                        /* (value, min, max) */ \
    X(BitfieldExtractS32, BitfieldExtractS32)     /* (value, offset, bits) */ \
    X(BitfieldExtractU32, BitfieldExtractU32)     /* (value, offset, bits) */ \
    X(ConditionalSelect, ConditionalSelect)       /* (condition, if true, if false) */

// Floating-point members whose last parameter is the type flag (FP32 or
// FP64), ORed into the code: X(member, code).
#define TARNVALE_INSTS_FP_UNARY(X) \
    X(FPAbsolute, Absolute) \
    X(FPCeiling, Ceiling) \
    X(FPFloor, Floor) \
    X(FPNegate, Negate) \
    X(FPReciprocalSquareRoot, ReciprocalSquareRoot) \
    X(FPRound, Round) \
    X(FPTruncate, Truncate) \
    X(IsNan, IsNan)

#define TARNVALE_INSTS_FP_BINARY(X) \
    X(FPAdd, Add) \
    X(FPCompareEqual, CompareEqual) \
    X(FPCompareLess, CompareLess) \
    X(FPDivide, Divide) \
    X(FPMaximum, Maximum) \
    X(FPMinimum, Minimum) \
    X(FPModulo, Modulo) \
    X(FPMultiply, Multiply) \
    X(FPSubtract, Subtract)

// Single precision only: the code always carries FP32.
#define TARNVALE_INSTS_FP32_UNARY(X) \
    X(FPCosine, Cosine) \
    X(FPSine, Sine) \
    X(FPExponentB2, ExponentB2) \
    X(FPLogarithmB2, LogarithmB2) \
    X(FPSquareRoot, SquareRoot)

// The atomic read-modify-write operations: X(member, code).
#define TARNVALE_INSTS_ATOMICS(X) \
    X(AtomicAdd, AtomicAdd) \
    X(AtomicAnd, AtomicAnd) \
    X(AtomicMaxS32, AtomicMaxS32) \
    X(AtomicMaxU32, AtomicMaxU32) \
    X(AtomicMinS32, AtomicMinS32) \
    X(AtomicMinU32, AtomicMinU32) \
    X(AtomicOr, AtomicOr) \
    X(AtomicSwap, AtomicSwap) \
    X(AtomicXor, AtomicXor)

#define TARNVALE_X(member, code) Operand* member(EmitterContext& context, Operand* a);
TARNVALE_INSTS_UNARY(TARNVALE_X)
#undef TARNVALE_X
#define TARNVALE_X(member, code) Operand* member(EmitterContext& context, Operand* a, Operand* b);
TARNVALE_INSTS_BINARY(TARNVALE_X)
#undef TARNVALE_X
#define TARNVALE_X(member, code) Operand* member(EmitterContext& context, Operand* a, Operand* b, Operand* c);
TARNVALE_INSTS_TERNARY(TARNVALE_X)
#undef TARNVALE_X
#define TARNVALE_X(member, code) Operand* member(EmitterContext& context, Operand* a, Instruction fpType);
TARNVALE_INSTS_FP_UNARY(TARNVALE_X)
#undef TARNVALE_X
#define TARNVALE_X(member, code) \
    Operand* member(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
TARNVALE_INSTS_FP_BINARY(TARNVALE_X)
#undef TARNVALE_X
#define TARNVALE_X(member, code) Operand* member(EmitterContext& context, Operand* a);
TARNVALE_INSTS_FP32_UNARY(TARNVALE_X)
#undef TARNVALE_X

// Values and control with more than one fixed operation shape.

Operand* BitfieldInsert(EmitterContext& context, Operand* base, Operand* insert, Operand* offset, Operand* bits);
// a × b + c.
Operand* FPFusedMultiplyAdd(EmitterContext& context, Operand* a, Operand* b, Operand* c, Instruction fpType);
// Clamp between 0 and 1: one operation for FP32 (any type but FP64); for FP64
// the two bounds are packed first, three operations in all.
Operand* FPSaturate(EmitterContext& context, Operand* a, Instruction fpType);
// The IEEE double bit pattern of the value as two constant words.
Operand* PackDouble2x32(EmitterContext& context, double value);
// index 0: the low word, 1: the high word.
Operand* UnpackDouble2x32(EmitterContext& context, Operand* a, int32_t index);
// index 0: the low half, 1: the high half, as single precision.
Operand* UnpackHalf2x16(EmitterContext& context, Operand* a, int32_t index);
// A write into an existing operand (a register, a flag, a local or an output
// argument). Nothing is appended when the destination is a constant, which
// is what reading RZ or PT gives: writes to them vanish here.
void Copy(EmitterContext& context, Operand* destination, Operand* source);
// The label is the branch's destination; the same label is returned.
Operand* BranchIfFalse(EmitterContext& context, Operand* label, Operand* condition);
Operand* BranchIfTrue(EmitterContext& context, Operand* label, Operand* condition);
// Return with the function's result.
void Return(EmitterContext& context, Operand* value);

// Loads. The first source names what is read: the IoVariable of inputs and
// outputs, the binding of a buffer, the id of a memory; the others index it.

// The global-memory form: the low and high words of the address.
Operand* Load(EmitterContext& context, StorageKind kind, Operand* e0, Operand* e1);
Operand* Load(EmitterContext& context, StorageKind kind, int32_t target);
Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0);
Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1);
Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1, Operand* e2);
Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target);
Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0);
Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0, Operand* e1);
Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0, Operand* e1, Operand* e2);

// Stores to a binding or memory id.
void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* value);
void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* value);
void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1, Operand* value);
// Stores to an output; arrayIndex is the per-vertex index of an arrayed
// output and is left out of the sources when null.
void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* value);
void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* e1,
           Operand* value);
void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* e1,
           Operand* e2, Operand* value);

// Atomics return the value the memory held before. (kind, e0, e1, value):
// global memory by address words, or shared memory by constant id and word
// index. (kind, binding, e0, e1, value): a storage buffer's field and element.
#define TARNVALE_X(member, code)                                                                        \
    Operand* member(EmitterContext& context, StorageKind kind, Operand* e0, Operand* e1, Operand* value); \
    Operand* member(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0, Operand* e1,  \
                    Operand* value);
TARNVALE_INSTS_ATOMICS(TARNVALE_X)
#undef TARNVALE_X
// The swap takes place when the memory holds compare.
Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0,
                              Operand* compare, Operand* value);
Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0,
                              Operand* e1, Operand* compare, Operand* value);

// Texture and image operations, without a separate sampler. The operand
// arrays are copied.
void TextureSample(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                   int32_t componentMask, Operands dests, Operands sources);
Operand* Lod(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
             int32_t component, Operands sources);
Operand* TextureQuerySamples(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                             Operands sources);
Operand* TextureQuerySize(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                          int32_t component, Operands sources);
void ImageLoad(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
               SetBindingPair binding, int32_t componentMask, Operands dests, Operands sources);
void ImageStore(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                SetBindingPair binding, Operands sources);
// The atomic operation is in the flags' AtomicMask bits.
Operand* ImageAtomic(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                     SetBindingPair binding, Operands sources);

// Warp-wide operations.

// Word number index of the ballot mask.
Operand* Ballot(EmitterContext& context, Operand* predicate, int32_t index);
Operand* FPSwizzleAdd(EmitterContext& context, Operand* a, Operand* b, int32_t mask);
// (result, whether the source lane was valid), from one operation with two
// destinations.
EmitterContext::OperandPair Shuffle(EmitterContext& context, Operand* value, Operand* index, Operand* mask);
EmitterContext::OperandPair ShuffleDown(EmitterContext& context, Operand* value, Operand* index, Operand* mask);
EmitterContext::OperandPair ShuffleUp(EmitterContext& context, Operand* value, Operand* index, Operand* mask);
EmitterContext::OperandPair ShuffleXor(EmitterContext& context, Operand* value, Operand* index, Operand* mask);

} // namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts
