#pragma once
// The generators of the instruction table, one per IR instruction that the
// SPIR-V code generator supports. Each takes the context and the operation,
// appends the operation's instructions and returns its value (or the empty
// result for an operation without value).

#include "Spv.Generator/Instruction.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/OperationResult.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SamplerDeclaration.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

// The typed families: X(instruction, float operation, integer operation),
// the operations being SpirvDelegates members; nullptr where the instruction
// has no integer form. The FP64 and FP32 flags of the operation pick the
// float operation on that float type, no flag the integer one on S32.
#define TARNVALE_SPIRV_UNARY_GENERATORS(X)                                            \
    X(Absolute, &SpirvDelegates::GlslFAbs, &SpirvDelegates::GlslSAbs)                 \
    X(Ceiling, &SpirvDelegates::GlslCeil, nullptr)                                    \
    X(Cosine, &SpirvDelegates::GlslCos, nullptr)                                      \
    X(ExponentB2, &SpirvDelegates::GlslExp2, nullptr)                                 \
    X(Floor, &SpirvDelegates::GlslFloor, nullptr)                                     \
    X(LogarithmB2, &SpirvDelegates::GlslLog2, nullptr)                                \
    X(Negate, &SpirvDelegates::FNegate, &SpirvDelegates::SNegate)                     \
    X(ReciprocalSquareRoot, &SpirvDelegates::GlslInverseSqrt, nullptr)                \
    X(Round, &SpirvDelegates::GlslRoundEven, nullptr)                                 \
    X(Sine, &SpirvDelegates::GlslSin, nullptr)                                        \
    X(SquareRoot, &SpirvDelegates::GlslSqrt, nullptr)                                 \
    X(Truncate, &SpirvDelegates::GlslTrunc, nullptr)

#define TARNVALE_SPIRV_BINARY_GENERATORS(X)                                           \
    X(Add, &SpirvDelegates::FAdd, &SpirvDelegates::IAdd)                              \
    X(Divide, &SpirvDelegates::FDiv, &SpirvDelegates::SDiv)                           \
    X(Maximum, &SpirvDelegates::GlslNMax, &SpirvDelegates::GlslSMax)                  \
    X(Minimum, &SpirvDelegates::GlslNMin, &SpirvDelegates::GlslSMin)                  \
    X(Modulo, &SpirvDelegates::FMod, nullptr)                                         \
    X(Multiply, &SpirvDelegates::FMul, &SpirvDelegates::IMul)                         \
    X(Subtract, &SpirvDelegates::FSub, &SpirvDelegates::ISub)

#define TARNVALE_SPIRV_TERNARY_GENERATORS(X)                                          \
    X(Clamp, &SpirvDelegates::GlslFClamp, &SpirvDelegates::GlslSClamp)                \
    X(FusedMultiplyAdd, &SpirvDelegates::GlslFma, nullptr)

// Ordered float comparisons (false when an operand is NaN), signed integer ones.
#define TARNVALE_SPIRV_COMPARE_GENERATORS(X)                                                  \
    X(CompareEqual, &SpirvDelegates::FOrdEqual, &SpirvDelegates::IEqual)                      \
    X(CompareGreater, &SpirvDelegates::FOrdGreaterThan, &SpirvDelegates::SGreaterThan)        \
    X(CompareGreaterOrEqual, &SpirvDelegates::FOrdGreaterThanEqual,                           \
      &SpirvDelegates::SGreaterThanEqual)                                                     \
    X(CompareLess, &SpirvDelegates::FOrdLessThan, &SpirvDelegates::SLessThan)                 \
    X(CompareLessOrEqual, &SpirvDelegates::FOrdLessThanEqual, &SpirvDelegates::SLessThanEqual) \
    X(CompareNotEqual, &SpirvDelegates::FOrdNotEqual, &SpirvDelegates::INotEqual)

// The fixed-type families, whatever the type flags say: X(family, instruction,
// SpirvDelegates member). The shifts and bitwise operations all work on S32,
// the logical right shift included.
#define TARNVALE_SPIRV_FIXED_TYPE_GENERATORS(X)                     \
    X(UnaryBool, LogicalNot, LogicalNot)                            \
    X(UnaryFP32, Ddx, DPdx)                                         \
    X(UnaryFP32, Ddy, DPdy)                                         \
    X(UnaryS32, BitCount, BitCount)                                 \
    X(UnaryS32, BitfieldReverse, BitReverse)                        \
    X(UnaryS32, BitwiseNot, Not)                                    \
    X(BinaryBool, LogicalAnd, LogicalAnd)                           \
    X(BinaryBool, LogicalExclusiveOr, LogicalNotEqual)              \
    X(BinaryBool, LogicalOr, LogicalOr)                             \
    X(BinaryS32, BitwiseAnd, BitwiseAnd)                            \
    X(BinaryS32, BitwiseExclusiveOr, BitwiseXor)                    \
    X(BinaryS32, BitwiseOr, BitwiseOr)                              \
    X(BinaryS32, ShiftLeft, ShiftLeftLogical)                       \
    X(BinaryS32, ShiftRightS32, ShiftRightArithmetic)               \
    X(BinaryS32, ShiftRightU32, ShiftRightLogical)                  \
    X(BinaryU32, MaximumU32, GlslUMax)                              \
    X(BinaryU32, MinimumU32, GlslUMin)                              \
    X(CompareU32, CompareGreaterOrEqualU32, UGreaterThanEqual)      \
    X(CompareU32, CompareGreaterU32, UGreaterThan)                  \
    X(CompareU32, CompareLessOrEqualU32, ULessThanEqual)            \
    X(CompareU32, CompareLessU32, ULessThan)                        \
    X(TernaryU32, BitfieldExtractU32, BitFieldUExtract)             \
    X(TernaryU32, ClampU32, GlslUClamp)                             \
    X(BitfieldExtractS32, BitfieldExtractS32, BitFieldSExtract)     \
    X(BitfieldInsert, BitfieldInsert, BitFieldInsert)

// X(instruction, operand type, result type, Module method).
#define TARNVALE_SPIRV_CONVERSION_GENERATORS(X)          \
    X(ConvertFP32ToFP64, FP32, FP64, FConvert)           \
    X(ConvertFP64ToFP32, FP64, FP32, FConvert)           \
    X(ConvertFP32ToS32, FP32, S32, ConvertFToS)          \
    X(ConvertFP32ToU32, FP32, U32, ConvertFToU)          \
    X(ConvertFP64ToS32, FP64, S32, ConvertFToS)          \
    X(ConvertFP64ToU32, FP64, U32, ConvertFToU)          \
    X(ConvertS32ToFP32, S32, FP32, ConvertSToF)          \
    X(ConvertS32ToFP64, S32, FP64, ConvertSToF)          \
    X(ConvertU32ToFP32, U32, FP32, ConvertUToF)          \
    X(ConvertU32ToFP64, U32, FP64, ConvertUToF)

// The memory atomics that take one value: X(instruction, SpirvDelegates member).
#define TARNVALE_SPIRV_ATOMIC_GENERATORS(X) \
    X(AtomicAdd, AtomicIAdd)                \
    X(AtomicAnd, AtomicAnd)                 \
    X(AtomicMinS32, AtomicSMin)             \
    X(AtomicMinU32, AtomicUMin)             \
    X(AtomicMaxS32, AtomicSMax)             \
    X(AtomicMaxU32, AtomicUMax)             \
    X(AtomicOr, AtomicOr)                   \
    X(AtomicSwap, AtomicExchange)           \
    X(AtomicXor, AtomicXor)

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class CodeGenContext;

namespace Instructions {

using Generator = OperationResult (*)(CodeGenContext& context, StructuredIr::AstOperation& operation);

#define TARNVALE_SPIRV_DECLARE_GENERATOR(name, ...) \
    OperationResult Generate##name(CodeGenContext& context, StructuredIr::AstOperation& operation);
#define TARNVALE_SPIRV_DECLARE_FIXED_GENERATOR(family, name, operation) TARNVALE_SPIRV_DECLARE_GENERATOR(name)

// ---- Value operations (InstructionsValues.cpp) ------------------------------------

// The shared bodies of the families: make the result type, fetch the sources
// in order, append the operation. Float results of the binary and ternary
// families are marked NoContraction unless the host allows reduced
// precision and the operation is not force-precise.
OperationResult GenerateUnary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                              SpirvDelegates::Unary SpirvDelegates::*floatOperation,
                              SpirvDelegates::Unary SpirvDelegates::*integerOperation);
OperationResult GenerateBinary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                               SpirvDelegates::Binary SpirvDelegates::*floatOperation,
                               SpirvDelegates::Binary SpirvDelegates::*integerOperation);
OperationResult GenerateTernary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                SpirvDelegates::Ternary SpirvDelegates::*floatOperation,
                                SpirvDelegates::Ternary SpirvDelegates::*integerOperation);
// The result is Bool whatever the operand type.
OperationResult GenerateCompare(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                SpirvDelegates::Binary SpirvDelegates::*floatOperation,
                                SpirvDelegates::Binary SpirvDelegates::*integerOperation);
OperationResult GenerateUnaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                  const SpirvDelegates::Unary& op);
OperationResult GenerateUnaryFP32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                  const SpirvDelegates::Unary& op);
OperationResult GenerateUnaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                 const SpirvDelegates::Unary& op);
OperationResult GenerateBinaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                   const SpirvDelegates::Binary& op);
OperationResult GenerateBinaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                  const SpirvDelegates::Binary& op);
OperationResult GenerateBinaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                  const SpirvDelegates::Binary& op);
OperationResult GenerateCompareU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                   const SpirvDelegates::Binary& op);
OperationResult GenerateTernaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                   const SpirvDelegates::Ternary& op);
// Base S32, offset and count U32.
OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           const SpirvDelegates::Ternary& op);
// Base, insert, offset and count, all U32.
OperationResult GenerateBitfieldInsert(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                       const SpirvDelegates::Quaternary& op);

TARNVALE_SPIRV_UNARY_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)
TARNVALE_SPIRV_BINARY_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)
TARNVALE_SPIRV_TERNARY_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)
TARNVALE_SPIRV_COMPARE_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)
TARNVALE_SPIRV_FIXED_TYPE_GENERATORS(TARNVALE_SPIRV_DECLARE_FIXED_GENERATOR)
TARNVALE_SPIRV_CONVERSION_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)

OperationResult GenerateConditionalSelect(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateFindLSB(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateFindMSBS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateFindMSBU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateIsNan(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateMultiplyHighS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateMultiplyHighU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GeneratePackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GeneratePackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateSwizzleAdd(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateUnpackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateUnpackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateVectorExtract(CodeGenContext& context, StructuredIr::AstOperation& operation);

// ---- Memory access (InstructionsMemory.cpp) -----------------------------------------

// The pointer that a load, store or memory atomic addresses, and the scalar
// type it points at; the variable itself when no index follows.
Spv::Generator::Instruction* GetStoragePointer(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                               AggregateType& varType);
// The loaded value of a scalar built-in input.
Spv::Generator::Instruction* GetScalarInput(CodeGenContext& context, IntermediateRepresentation::IoVariable variable);

OperationResult GenerateLoad(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateAtomicCompareAndSwap(CodeGenContext& context, StructuredIr::AstOperation& operation);
TARNVALE_SPIRV_ATOMIC_GENERATORS(TARNVALE_SPIRV_DECLARE_GENERATOR)

// ---- Other invocations (InstructionsInvocations.cpp) -------------------------------

OperationResult GenerateBallot(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateShuffle(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateShuffleDown(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateShuffleUp(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateShuffleXor(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateVoteAll(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateVoteAllEqual(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateVoteAny(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateGroupMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateFSIBegin(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateFSIEnd(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateEmitVertex(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateEndPrimitive(CodeGenContext& context, StructuredIr::AstOperation& operation);

// ---- Textures and images (InstructionsTexture.cpp) ---------------------------------

// The sampled image of a texture operation: the combined texture, or the
// texture joined with its separate sampler. Reads the array indexes of
// indexed declarations from the sources at the cursor and advances it.
Spv::Generator::Instruction* GenerateSampledImageLoad(CodeGenContext& context,
                                                      const StructuredIr::AstTextureOperation& operation,
                                                      const SamplerDeclaration& declaration, int32_t& cursor);
// The components of a four-component value that the mask selects (bit j:
// component j), as a value of the swizzled type.
Spv::Generator::Instruction* GetSwizzledResult(CodeGenContext& context, Spv::Generator::Instruction* value,
                                               AggregateType swizzledType, int32_t mask);
// Decorates an access into an array of resources NonUniform when the host
// can index such arrays non-uniformly; nothing otherwise.
void MarkNonUniform(CodeGenContext& context, Spv::Generator::Instruction* value);

OperationResult GenerateTextureSample(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateLod(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateTextureQuerySamples(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateTextureQuerySize(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateImageLoad(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateImageStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateImageAtomic(CodeGenContext& context, StructuredIr::AstOperation& operation);

// ---- Control flow (InstructionsControlFlow.cpp) -------------------------------------

OperationResult GenerateCall(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateComment(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateDiscard(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateLoopBreak(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateLoopContinue(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateReturn(CodeGenContext& context, StructuredIr::AstOperation& operation);

#undef TARNVALE_SPIRV_DECLARE_GENERATOR
#undef TARNVALE_SPIRV_DECLARE_FIXED_GENERATOR

} // namespace Instructions

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
