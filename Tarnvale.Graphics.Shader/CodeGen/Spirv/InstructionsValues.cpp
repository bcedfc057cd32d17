// Generators of the operations that compute a value from values: arithmetic,
// logic, comparisons, conversions, bit fields, packing, selection, vector
// extraction and the lane-dependent swizzle-add.
//
// Each generator makes its result type, then fetches its operands in source
// order (every fetch may generate a nested operation, so this order is the
// order of the emitted code), then appends its instruction. The typed
// families take their operand type from the instruction's FP32 and FP64
// flags; the fixed-type families ignore the flags.

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using Spv::Generator::LiteralInteger;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using SpvInstruction = Spv::Generator::Instruction;
using Decoration = Spv::Specification::Decoration;

namespace {

// The operand type of a typed family, from the instruction's type flags.
struct TypedOperand {
    // The defaults match what SelectOperandType returns when neither float flag is set. IsFloat
    // must agree with Type, because one picks the operation and the other picks the type of its
    // operands.
    AggregateType Type = AggregateType::S32;
    bool IsFloat = false;
};

// FP64 is tested first, so an instruction carrying both float flags is generated as FP64. With
// neither flag the operands are signed 32-bit integers; unsigned work goes through the fixed-type
// families instead.
TypedOperand SelectOperandType(const AstOperation& operation) noexcept {
    if (HasFlag(operation.Inst, Instruction::FP64)) {
        return {AggregateType::FP64, true};
    }
    if (HasFlag(operation.Inst, Instruction::FP32)) {
        return {AggregateType::FP32, true};
    }
    return {AggregateType::S32, false};
}

// Accepts the three types that SelectOperandType can return. Every other value falls into the
// default and becomes S32, so a new operand type there needs its own case here as well.
SpvInstruction* MakeOperandType(CodeGenContext& context, AggregateType type) {
    switch (type) {
    case AggregateType::FP64:
        return context.TypeFloat(64);
    case AggregateType::FP32:
        return context.TypeFloat(32);
    default:
        return context.TypeS32();
    }
}

// Used for exception texts. When the instruction has no name, its number is given instead, cut
// down by the mask so that bits outside it do not change the number.
std::string NameOf(const AstOperation& operation) {
    std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(operation.Inst & Instruction::Mask));
    }
    return name;
}

// The family's operation for the operand type; the float-only instructions
// have no integer operation and cannot be generated without a type flag.
template <typename Op>
const Op& PickOperation(CodeGenContext& context, const AstOperation& operation, bool isFloat,
                        Op SpirvDelegates::*floatOperation, Op SpirvDelegates::*integerOperation) {
    // A null member pointer in a family's list marks a form that does not exist. It has to be
    // caught before the access below, since applying a null member pointer is undefined behaviour.
    Op SpirvDelegates::*chosen = isFloat ? floatOperation : integerOperation;
    if (chosen == nullptr) {
        throw Common::InvalidOperationException("The instruction " + NameOf(operation) +
                                                " has no integer form.");
    }
    // The reference points into the context's delegate table, not at a copy, so it is usable only
    // while that table lives. Callers hold it while their operands are being generated.
    return context.Delegates.*chosen;
}

// Float results are kept exact unless the host allows reduced precision and
// the operation does not insist on precision.
void ApplyContraction(CodeGenContext& context, const AstOperation& operation, bool isFloat,
                      SpvInstruction* result) {
    // NoContraction forbids merging this result with a neighbouring operation, such as a multiply
    // and an add fused into one step with a single rounding. On a host without ReducedPrecision
    // every float result passed here is decorated; on a host with it, only those with ForcePrecise
    // are. Integer results have nothing to round and are left alone.
    if (isFloat && (!context.HostCapabilities.ReducedPrecision || operation.ForcePrecise)) {
        context.Decorate(result, Decoration::NoContraction);
    }
}

// The number of components of a vector type; 1 for a scalar.
int32_t ComponentCount(AggregateType type) noexcept {
    // The type stores its component count minus one, in the bits of ElementCountMask. A stored 3
    // therefore means four components, and a scalar, which stores 0, gives 1.
    return (static_cast<int32_t>(type & AggregateType::ElementCountMask) >>
            static_cast<int32_t>(AggregateType::ElementCountShift)) +
           1;
}

// A component index that the operation carries as its Index; a value outside
// the composite would make an invalid extraction.
LiteralInteger* ComponentLiteral(const AstOperation& operation, int32_t index, int32_t count) {
    // With a count of 2, indexes 0 and 1 pass and 2 throws. The index is signed, so negative
    // values need their own test.
    if (index < 0 || index >= count) {
        throw Common::InvalidOperationException("Component " + std::to_string(index) + " of " +
                                                NameOf(operation) + " is outside its " +
                                                std::to_string(count) + "-component value.");
    }
    // This is a literal and not a constant instruction, because OpCompositeExtract encodes its
    // indexes directly in the instruction.
    return LiteralInteger::FromInt32(index);
}

// The one-element index list reaches one level deep, which is enough for the vectors and the
// two-member struct used here. The result type must be the type of the extracted member.
SpvInstruction* ExtractComponent(CodeGenContext& context, SpvInstruction* resultType, SpvInstruction* composite,
                                 LiteralInteger* index) {
    LiteralInteger* indexes[] = {index};
    return context.CompositeExtract(resultType, composite, indexes);
}

SpvInstruction* ConstantFloat(CodeGenContext& context, float value) { return context.ConstantFP32(value); }

} // namespace

// ---- Shared family bodies --------------------------------------------------------

OperationResult GenerateUnary(CodeGenContext& context, AstOperation& operation,
                              SpirvDelegates::Unary SpirvDelegates::*floatOperation,
                              SpirvDelegates::Unary SpirvDelegates::*integerOperation) {
    // Shared body for one-source operations whose result has the same type as the operand. Unlike
    // the binary and ternary bodies, it does not pass its result to ApplyContraction.
    const TypedOperand operand = SelectOperandType(operation);
    // The operation is picked before any type or operand is made, so an instruction without a
    // matching form throws before its sources are generated.
    const SpirvDelegates::Unary& op = PickOperation(context, operation, operand.IsFloat, floatOperation,
                                                    integerOperation);
    SpvInstruction* type = MakeOperandType(context, operand.Type);
    SpvInstruction* a = context.Get(operand.Type, operation.GetSource(0));
    SpvInstruction* result = op(type, a);
    return OperationResult(operand.Type, result);
}

OperationResult GenerateBinary(CodeGenContext& context, AstOperation& operation,
                               SpirvDelegates::Binary SpirvDelegates::*floatOperation,
                               SpirvDelegates::Binary SpirvDelegates::*integerOperation) {
    const TypedOperand operand = SelectOperandType(operation);
    const SpirvDelegates::Binary& op = PickOperation(context, operation, operand.IsFloat, floatOperation,
                                                     integerOperation);
    // The operand type serves as the result type too, which holds for arithmetic but not for
    // comparisons; those have their own body in GenerateCompare.
    SpvInstruction* type = MakeOperandType(context, operand.Type);
    // The fetches are separate statements on purpose. C++ does not fix the order in which function
    // arguments are evaluated, so nesting both calls inside op(...) could swap the code generated
    // for the two sources.
    SpvInstruction* a = context.Get(operand.Type, operation.GetSource(0));
    SpvInstruction* b = context.Get(operand.Type, operation.GetSource(1));
    SpvInstruction* result = op(type, a, b);
    // The decoration names the result instruction, so it can be added only once the operation has
    // been appended.
    ApplyContraction(context, operation, operand.IsFloat, result);
    return OperationResult(operand.Type, result);
}

OperationResult GenerateTernary(CodeGenContext& context, AstOperation& operation,
                                SpirvDelegates::Ternary SpirvDelegates::*floatOperation,
                                SpirvDelegates::Ternary SpirvDelegates::*integerOperation) {
    const TypedOperand operand = SelectOperandType(operation);
    const SpirvDelegates::Ternary& op = PickOperation(context, operation, operand.IsFloat, floatOperation,
                                                      integerOperation);
    // One type covers all three sources and the result. An operation whose sources differ in type,
    // such as a select with a Bool condition, cannot use this body.
    SpvInstruction* type = MakeOperandType(context, operand.Type);
    SpvInstruction* a = context.Get(operand.Type, operation.GetSource(0));
    SpvInstruction* b = context.Get(operand.Type, operation.GetSource(1));
    SpvInstruction* c = context.Get(operand.Type, operation.GetSource(2));
    SpvInstruction* result = op(type, a, b, c);
    ApplyContraction(context, operation, operand.IsFloat, result);
    return OperationResult(operand.Type, result);
}

OperationResult GenerateCompare(CodeGenContext& context, AstOperation& operation,
                                SpirvDelegates::Binary SpirvDelegates::*floatOperation,
                                SpirvDelegates::Binary SpirvDelegates::*integerOperation) {
    // The type flags describe the operands, not the result, which is Bool in every case. Without a
    // float flag the sources are read as S32, so unsigned ordering needs GenerateCompareU32.
    const TypedOperand operand = SelectOperandType(operation);
    const SpirvDelegates::Binary& op = PickOperation(context, operation, operand.IsFloat, floatOperation,
                                                     integerOperation);
    SpvInstruction* boolType = context.TypeBool();
    SpvInstruction* a = context.Get(operand.Type, operation.GetSource(0));
    SpvInstruction* b = context.Get(operand.Type, operation.GetSource(1));
    SpvInstruction* result = op(boolType, a, b);
    return OperationResult(AggregateType::Bool, result);
}

namespace {

// The fixed-type families: one operand type for every source and one result type.
OperationResult GenerateFixedUnary(CodeGenContext& context, AstOperation& operation, AggregateType type,
                                   const SpirvDelegates::Unary& op) {
    // The single type is used both to fetch the source and to declare the result. The caller hands
    // over the delegate itself, so no choice between a float and an integer form is made here.
    SpvInstruction* spirvType = context.GetType(type);
    SpvInstruction* a = context.Get(type, operation.GetSource(0));
    SpvInstruction* result = op(spirvType, a);
    return OperationResult(type, result);
}

// Operand and result type are separate parameters for the sake of comparisons: GenerateCompareU32
// reads U32 sources and yields Bool. The arithmetic and logical callers pass the same type twice.
OperationResult GenerateFixedBinary(CodeGenContext& context, AstOperation& operation, AggregateType operandType,
                                    AggregateType resultType, const SpirvDelegates::Binary& op) {
    SpvInstruction* spirvType = context.GetType(resultType);
    SpvInstruction* a = context.Get(operandType, operation.GetSource(0));
    SpvInstruction* b = context.Get(operandType, operation.GetSource(1));
    SpvInstruction* result = op(spirvType, a, b);
    return OperationResult(resultType, result);
}

} // namespace

OperationResult GenerateUnaryBool(CodeGenContext& context, AstOperation& operation, const SpirvDelegates::Unary& op) {
    return GenerateFixedUnary(context, operation, AggregateType::Bool, op);
}

OperationResult GenerateUnaryFP32(CodeGenContext& context, AstOperation& operation, const SpirvDelegates::Unary& op) {
    return GenerateFixedUnary(context, operation, AggregateType::FP32, op);
}

OperationResult GenerateUnaryS32(CodeGenContext& context, AstOperation& operation, const SpirvDelegates::Unary& op) {
    return GenerateFixedUnary(context, operation, AggregateType::S32, op);
}

OperationResult GenerateBinaryBool(CodeGenContext& context, AstOperation& operation,
                                   const SpirvDelegates::Binary& op) {
    return GenerateFixedBinary(context, operation, AggregateType::Bool, AggregateType::Bool, op);
}

// Sources are requested as S32 and the result is reported as S32. The signedness matters to
// operations that read the sign bit: the bits 0xFFFFFFFF mean -1 here but 4294967295 in
// GenerateBinaryU32.
OperationResult GenerateBinaryS32(CodeGenContext& context, AstOperation& operation, const SpirvDelegates::Binary& op) {
    return GenerateFixedBinary(context, operation, AggregateType::S32, AggregateType::S32, op);
}

OperationResult GenerateBinaryU32(CodeGenContext& context, AstOperation& operation, const SpirvDelegates::Binary& op) {
    return GenerateFixedBinary(context, operation, AggregateType::U32, AggregateType::U32, op);
}

// Reads both sources as unsigned, which changes the ordering of values with the top bit set. For
// example, 0xFFFFFFFF is greater than 1 here, while a signed comparison would see -1 and call it
// smaller.
OperationResult GenerateCompareU32(CodeGenContext& context, AstOperation& operation,
                                   const SpirvDelegates::Binary& op) {
    return GenerateFixedBinary(context, operation, AggregateType::U32, AggregateType::Bool, op);
}

// Written out in full because the fixed-type helpers cover only one and two sources. The three
// fetches keep the source order in the same way.
OperationResult GenerateTernaryU32(CodeGenContext& context, AstOperation& operation,
                                   const SpirvDelegates::Ternary& op) {
    SpvInstruction* type = context.TypeU32();
    SpvInstruction* a = context.Get(AggregateType::U32, operation.GetSource(0));
    SpvInstruction* b = context.Get(AggregateType::U32, operation.GetSource(1));
    SpvInstruction* c = context.Get(AggregateType::U32, operation.GetSource(2));
    SpvInstruction* result = op(type, a, b, c);
    return OperationResult(AggregateType::U32, result);
}

// The sources have mixed types, so the ternary body does not fit: the base and the result are
// signed, while the bit offset and the bit count are unsigned.
OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, AstOperation& operation,
                                           const SpirvDelegates::Ternary& op) {
    SpvInstruction* type = context.TypeS32();
    SpvInstruction* base = context.Get(AggregateType::S32, operation.GetSource(0));
    SpvInstruction* offset = context.Get(AggregateType::U32, operation.GetSource(1));
    SpvInstruction* count = context.Get(AggregateType::U32, operation.GetSource(2));
    SpvInstruction* result = op(type, base, offset, count);
    return OperationResult(AggregateType::S32, result);
}

// The sources arrive as base, inserted value, bit offset and bit count, and are passed on in that
// same order. All four and the result are U32.
OperationResult GenerateBitfieldInsert(CodeGenContext& context, AstOperation& operation,
                                       const SpirvDelegates::Quaternary& op) {
    SpvInstruction* type = context.TypeU32();
    SpvInstruction* base = context.Get(AggregateType::U32, operation.GetSource(0));
    SpvInstruction* insert = context.Get(AggregateType::U32, operation.GetSource(1));
    SpvInstruction* offset = context.Get(AggregateType::U32, operation.GetSource(2));
    SpvInstruction* count = context.Get(AggregateType::U32, operation.GetSource(3));
    SpvInstruction* result = op(type, base, insert, offset, count);
    return OperationResult(AggregateType::U32, result);
}

// ---- Slot generators of the families ------------------------------------------------

#define TARNVALE_X(name, floatOperation, integerOperation)                                     \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return GenerateUnary(context, operation, floatOperation, integerOperation);             \
    }
// Each list calls TARNVALE_X once per entry, and each call defines one Generate function that
// forwards to the family's shared body. The macro is undefined after every list because the next
// family redefines it with another body. In the four typed lists the two operation arguments are
// member pointers, of which the integer one may be null; the fixed-type list names a delegate
// member directly.
TARNVALE_SPIRV_UNARY_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(name, floatOperation, integerOperation)                                     \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return GenerateBinary(context, operation, floatOperation, integerOperation);            \
    }
TARNVALE_SPIRV_BINARY_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(name, floatOperation, integerOperation)                                     \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return GenerateTernary(context, operation, floatOperation, integerOperation);           \
    }
TARNVALE_SPIRV_TERNARY_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(name, floatOperation, integerOperation)                                     \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return GenerateCompare(context, operation, floatOperation, integerOperation);           \
    }
TARNVALE_SPIRV_COMPARE_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

#define TARNVALE_X(family, name, operation_)                                                   \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return Generate##family(context, operation, context.Delegates.operation_);              \
    }
TARNVALE_SPIRV_FIXED_TYPE_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

// ---- Conversions ------------------------------------------------------------------------

namespace {

// The narrowing to float loses nothing for the bounds used below: 0, -2147483648, 2147483648 and
// 4294967296 are all exact in 32-bit floating point.
SpvInstruction* FloatConstantOf(CodeGenContext& context, AggregateType type, double value) {
    if (type == AggregateType::FP64) {
        return context.ConstantFP64(value);
    }
    return ConstantFloat(context, static_cast<float>(value));
}

// The value travels as raw bits so that one parameter serves both signs. For a signed type
// 0x80000000 becomes -2147483648, and the literal's signedness has to agree with the integer type
// given.
SpvInstruction* IntegerConstantOf(CodeGenContext& context, SpvInstruction* type, bool isSigned, uint32_t bits) {
    LiteralInteger* literal = isSigned ? LiteralInteger::FromInt32(static_cast<int32_t>(bits))
                                       : LiteralInteger::FromUInt32(bits);
    return context.Constant(type, literal);
}

// A float becomes an integer the way the GPU converts: a value beyond the
// integer's range gives the nearest limit and a NaN gives 0. OpConvertFToS
// and OpConvertFToU alone leave the result undefined there.
SpvInstruction* SaturateConversion(CodeGenContext& context, AggregateType from, AggregateType to, SpvInstruction* type,
                                   SpvInstruction* value, SpvInstruction* converted) {
    // Here `type` must be the SPIR-V type made for `to`, and `converted` the plain conversion of
    // `value`. The corrections are layered as three selects, so no branches are needed and a later
    // select overrides an earlier one.
    const bool isSigned = to == AggregateType::S32;
    SpvInstruction* boolType = context.TypeBool();
    // The lower bound itself is still convertible, hence the strict comparison. For U32 the bound
    // is 0, so -0.5 also takes the minimum, which is the 0 that truncation would give.
    SpvInstruction* lowest = FloatConstantOf(context, from, isSigned ? -2147483648.0 : 0.0);
    // Ordered comparisons are false for a NaN, so a NaN passes both range tests untouched and is
    // left to the last select.
    SpvInstruction* below = context.FOrdLessThan(boolType, value, lowest);
    SpvInstruction* minimum = IntegerConstantOf(context, type, isSigned, isSigned ? 0x80000000u : 0u);
    SpvInstruction* clampedBelow = context.Select(type, below, minimum, converted);
    // The upper bound is the first value out of range, not the largest integer, because 2147483647
    // and 4294967295 have no exact 32-bit float form. That is why the test is "greater than or
    // equal": an FP64 value of 2147483647.5 stays below it and truncates to 2147483647.
    SpvInstruction* limit = FloatConstantOf(context, from, isSigned ? 2147483648.0 : 4294967296.0);
    SpvInstruction* above = context.FOrdGreaterThanEqual(boolType, value, limit);
    SpvInstruction* maximum = IntegerConstantOf(context, type, isSigned, isSigned ? 0x7FFFFFFFu : 0xFFFFFFFFu);
    // For 3000000000.0 to S32, the lower test is false and keeps the plain conversion, then the
    // upper test is true and replaces it with 0x7FFFFFFF. The same value to U32 fails both tests
    // and keeps its conversion.
    SpvInstruction* clamped = context.Select(type, above, maximum, clampedBelow);
    SpvInstruction* nan = context.IsNan(boolType, value);
    SpvInstruction* zero = IntegerConstantOf(context, type, isSigned, 0u);
    // The NaN select comes last because only here is the undefined conversion of a NaN replaced;
    // both earlier selects let it through.
    return context.Select(type, nan, zero, clamped);
}

// The conversion is passed as a pointer to a module method, so one body serves every pair of
// types. The source is fetched once and its result reused by the range tests, which avoids
// generating a nested operation twice.
OperationResult GenerateConversion(CodeGenContext& context, AstOperation& operation, AggregateType from,
                                   AggregateType to,
                                   SpvInstruction* (Spv::Generator::Module::*convert)(SpvInstruction*,
                                                                                      SpvInstruction*)) {
    SpvInstruction* type = context.GetType(to);
    SpvInstruction* value = context.Get(from, operation.GetSource(0));
    SpvInstruction* result = (context.*convert)(type, value);
    // Only float to integer needs the range correction. Integer to float and conversions between
    // float widths return the plain result.
    const bool floatToInteger = (from == AggregateType::FP32 || from == AggregateType::FP64) &&
                                (to == AggregateType::S32 || to == AggregateType::U32);
    if (floatToInteger) {
        result = SaturateConversion(context, from, to, type, value, result);
    }
    return OperationResult(to, result);
}

} // namespace

#define TARNVALE_X(name, from, to, convert)                                                    \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {          \
        return GenerateConversion(context, operation, AggregateType::from, AggregateType::to,   \
                                  &Spv::Generator::Module::convert);                            \
    }
// Each entry gives bare enumerator and method names, which the macro qualifies with AggregateType
// and Module. The `from` and `to` of an entry must suit its conversion, since they alone decide
// whether and how the result is saturated.
TARNVALE_SPIRV_CONVERSION_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

// ---- Single generators -----------------------------------------------------------------

OperationResult GenerateIsNan(CodeGenContext& context, AstOperation& operation) {
    SpvInstruction* boolType = context.TypeBool();
    // Without the FP64 flag the source is read as FP32 even if no flag is set. SelectOperandType
    // would fall back to S32 there, and OpIsNan accepts only floating-point operands.
    const AggregateType type =
        HasFlag(operation.Inst, Instruction::FP64) ? AggregateType::FP64 : AggregateType::FP32;
    SpvInstruction* x = context.Get(type, operation.GetSource(0));
    SpvInstruction* result = context.IsNan(boolType, x);
    return OperationResult(AggregateType::Bool, result);
}

OperationResult GenerateConditionalSelect(CodeGenContext& context, AstOperation& operation) {
    // The condition is Bool whatever the flags say, as they describe only the two values. It is
    // source 0 and must be fetched first to keep the source order.
    SpvInstruction* condition = context.Get(AggregateType::Bool, operation.GetSource(0));
    const TypedOperand operand = SelectOperandType(operation);
    SpvInstruction* type = MakeOperandType(context, operand.Type);
    SpvInstruction* a = context.Get(operand.Type, operation.GetSource(1));
    SpvInstruction* b = context.Get(operand.Type, operation.GetSource(2));
    // Source 1 is the result for a true condition and source 2 for a false one. Both have been
    // generated by now, so this selects a value and does not skip work.
    SpvInstruction* result = context.Select(type, condition, a, b);
    return OperationResult(operand.Type, result);
}

namespace {

// The result is U32 even for a signed search. The GLSL functions return the bit position counted
// from bit 0, so the highest set bit of 8 is 3, and -1 when there is no such bit, which reads as
// 0xFFFFFFFF here.
OperationResult GenerateFindBit(CodeGenContext& context, AstOperation& operation, AggregateType operandType,
                                SpvInstruction* (Spv::Generator::Module::*find)(SpvInstruction*, SpvInstruction*)) {
    SpvInstruction* x = context.Get(operandType, operation.GetSource(0));
    SpvInstruction* type = context.TypeU32();
    SpvInstruction* result = (context.*find)(type, x);
    return OperationResult(AggregateType::U32, result);
}

// The high 32 bits of the 64-bit product, member 1 of the extended multiply.
OperationResult GenerateMultiplyHigh(CodeGenContext& context, AstOperation& operation, AggregateType type,
                                     SpvInstruction* (Spv::Generator::Module::*multiply)(SpvInstruction*,
                                                                                         SpvInstruction*,
                                                                                         SpvInstruction*)) {
    SpvInstruction* memberType = context.GetType(type);
    SpvInstruction* members[] = {memberType, memberType};
    // The extended multiplies return a struct of two members, the low word first and the high word
    // second, and both must have the type of the operands.
    SpvInstruction* structType = context.TypeStruct(members);
    SpvInstruction* a = context.Get(type, operation.GetSource(0));
    SpvInstruction* b = context.Get(type, operation.GetSource(1));
    SpvInstruction* product = (context.*multiply)(structType, a, b);
    LiteralInteger* high = LiteralInteger::FromInt32(1);
    // For the U32 product of 0x80000000 and 2, which is 0x100000000, the low member is 0 and the
    // extracted high member is 1.
    SpvInstruction* result = ExtractComponent(context, memberType, product, high);
    return OperationResult(type, result);
}

} // namespace

OperationResult GenerateFindLSB(CodeGenContext& context, AstOperation& operation) {
    return GenerateFindBit(context, operation, AggregateType::U32, &Spv::Generator::Module::GlslFindILsb);
}

// For a negative value the signed search looks for the highest 0 bit instead of the highest 1 bit.
// The bits 0xFFFFFFFE give 0 here, while GenerateFindMSBU32 gives 31.
OperationResult GenerateFindMSBS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateFindBit(context, operation, AggregateType::S32, &Spv::Generator::Module::GlslFindSMsb);
}

OperationResult GenerateFindMSBU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateFindBit(context, operation, AggregateType::U32, &Spv::Generator::Module::GlslFindUMsb);
}

// The high word depends on the signedness. Multiplying 0xFFFFFFFF by itself gives a high word of 0
// here, as -1 times -1 is 1, but 0xFFFFFFFE in the unsigned version.
OperationResult GenerateMultiplyHighS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateMultiplyHigh(context, operation, AggregateType::S32, &Spv::Generator::Module::SMulExtended);
}

OperationResult GenerateMultiplyHighU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateMultiplyHigh(context, operation, AggregateType::U32, &Spv::Generator::Module::UMulExtended);
}

OperationResult GeneratePackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    SpvInstruction* doubleType = context.TypeFloat(64);
    SpvInstruction* low = context.Get(AggregateType::U32, operation.GetSource(0));
    SpvInstruction* high = context.Get(AggregateType::U32, operation.GetSource(1));
    SpvInstruction* uintType = context.TypeU32();
    SpvInstruction* pairType = context.TypeVector(uintType, 2);
    // The first component becomes the low 32 bits of the double. A low word of 0 and a high word
    // of 0x3FF00000 give 1.0; swapping them would give a different number.
    SpvInstruction* words[] = {low, high};
    SpvInstruction* pair = context.CompositeConstruct(pairType, words);
    SpvInstruction* result = context.GlslPackDouble2x32(doubleType, pair);
    return OperationResult(AggregateType::FP64, result);
}

OperationResult GeneratePackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    SpvInstruction* uintType = context.TypeU32();
    SpvInstruction* low = context.Get(AggregateType::FP32, operation.GetSource(0));
    SpvInstruction* high = context.Get(AggregateType::FP32, operation.GetSource(1));
    SpvInstruction* floatType = context.TypeFloat(32);
    SpvInstruction* pairType = context.TypeVector(floatType, 2);
    // The first component lands in the low 16 bits. Packing 1.0 and -2.0 gives 0xC0003C00, where
    // 0x3C00 is the half form of 1.0.
    SpvInstruction* halves[] = {low, high};
    SpvInstruction* pair = context.CompositeConstruct(pairType, halves);
    SpvInstruction* result = context.GlslPackHalf2x16(uintType, pair);
    return OperationResult(AggregateType::U32, result);
}

OperationResult GenerateUnpackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    SpvInstruction* uintType = context.TypeU32();
    // The operation yields one word of the double: Index 0 is the low word and 1 the high word.
    // The check comes before the source is fetched, so a bad index throws without generating the
    // nested operation.
    LiteralInteger* word = ComponentLiteral(operation, operation.Index, 2);
    SpvInstruction* x = context.Get(AggregateType::FP64, operation.GetSource(0));
    SpvInstruction* pairType = context.TypeVector(uintType, 2);
    SpvInstruction* pair = context.GlslUnpackDouble2x32(pairType, x);
    SpvInstruction* result = ExtractComponent(context, uintType, pair, word);
    return OperationResult(AggregateType::U32, result);
}

OperationResult GenerateUnpackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    SpvInstruction* floatType = context.TypeFloat(32);
    // Index 0 takes the low half and 1 the high half, the reverse of GeneratePackHalf2x16: from
    // 0xC0003C00 they give 1.0 and -2.0.
    LiteralInteger* half = ComponentLiteral(operation, operation.Index, 2);
    SpvInstruction* x = context.Get(AggregateType::U32, operation.GetSource(0));
    SpvInstruction* pairType = context.TypeVector(floatType, 2);
    SpvInstruction* pair = context.GlslUnpackHalf2x16(pairType, x);
    SpvInstruction* result = ExtractComponent(context, floatType, pair, half);
    return OperationResult(AggregateType::FP32, result);
}

OperationResult GenerateVectorExtract(CodeGenContext& context, AstOperation& operation) {
    AggregateType vectorType = AggregateType::Invalid;
    // The vector's type is not fixed by the instruction, so it is reported back through
    // vectorType. Everything below depends on it, which is why this fetch comes before the result
    // type is made.
    SpvInstruction* vector = context.GetWithType(operation.GetSource(0), vectorType);
    // Clearing the component count leaves the scalar type of one element, so a four-component FP32
    // vector yields FP32.
    const AggregateType elementType = vectorType & ~AggregateType::ElementCountMask;
    SpvInstruction* type = context.GetType(elementType);
    const auto* index = StructuredIr::AstCast<AstOperand>(operation.GetSource(1));
    SpvInstruction* result = nullptr;
    // A constant index can be checked now and encoded as a literal. Anything else, including a
    // nested operation for which the cast gives null, takes the dynamic path.
    if (index != nullptr && index->Type == OperandType::Constant) {
        LiteralInteger* component = ComponentLiteral(operation, index->Value, ComponentCount(vectorType));
        result = ExtractComponent(context, type, vector, component);
    } else {
        // The value is known only at run time, so no range check happens here. SPIR-V leaves the
        // result undefined when the index is outside the vector.
        SpvInstruction* dynamicIndex = context.Get(AggregateType::S32, operation.GetSource(1));
        result = context.VectorExtractDynamic(type, vector, dynamicIndex);
    }
    return OperationResult(elementType, result);
}

// x * fx + y * fy, where each lane takes its factors by the 2-bit selector at
// bit 2 * (lane mod 4) of the mask: 0 gives x + y, 1 gives y - x, 2 gives
// x - y and 3 gives y.
OperationResult GenerateSwizzleAdd(CodeGenContext& context, AstOperation& operation) {
    // All three sources are fetched before anything else is emitted, so their nested operations
    // precede the lane computation.
    SpvInstruction* x = context.Get(AggregateType::FP32, operation.GetSource(0));
    SpvInstruction* y = context.Get(AggregateType::FP32, operation.GetSource(1));
    SpvInstruction* mask = context.Get(AggregateType::U32, operation.GetSource(2));

    SpvInstruction* floatType = context.TypeFloat(32);
    SpvInstruction* factorsType = context.TypeVector(floatType, 4);
    SpvInstruction* one = ConstantFloat(context, 1.0f);
    SpvInstruction* minusOne = ConstantFloat(context, -1.0f);
    SpvInstruction* zero = ConstantFloat(context, 0.0f);
    // The two lists are read as pairs by the selector: entry 0 is (1, 1), entry 1 is (-1, 1),
    // entry 2 is (1, -1) and entry 3 is (0, 1). Changing the order in one list without the other
    // breaks the pairing.
    SpvInstruction* xFactorList[] = {one, minusOne, one, zero};
    SpvInstruction* yFactorList[] = {one, one, minusOne, one};
    // All entries are constants, so the tables are module-level constants and not vectors built
    // anew by each invocation.
    SpvInstruction* xFactors = context.ConstantComposite(factorsType, xFactorList);
    SpvInstruction* yFactors = context.ConstantComposite(factorsType, yFactorList);
    // The same constant serves twice: it reduces the lane to its place in a group of four and cuts
    // the selector to two bits.
    SpvInstruction* three = context.ConstantU32(3);

    SpvInstruction* lane = GetScalarInput(context, IoVariable::SubgroupLaneId);
    SpvInstruction* uintType = context.TypeU32();
    SpvInstruction* laneInQuad = context.BitwiseAnd(uintType, lane, three);
    SpvInstruction* shiftOne = context.ConstantU32(1);
    // Shifting left by one doubles the lane position, as each selector is two bits wide. The
    // shifts are thus 0, 2, 4 or 6, and only the low 8 bits of the mask are used.
    SpvInstruction* shift = context.ShiftLeftLogical(uintType, laneInQuad, shiftOne);
    SpvInstruction* moved = context.ShiftRightLogical(uintType, mask, shift);
    // The bits of the later lanes are still present after the shift and must be cut off. With mask
    // 0x1B and lane 5, the position is 1 and the shift 2; 0x1B >> 2 is 6, and 6 & 3 is selector 2,
    // so the lane computes x - y.
    SpvInstruction* selector = context.BitwiseAnd(uintType, moved, three);

    // The selector lies between 0 and 3, which keeps both dynamic extractions inside the
    // four-component tables.
    SpvInstruction* fx = context.VectorExtractDynamic(floatType, xFactors, selector);
    SpvInstruction* fy = context.VectorExtractDynamic(floatType, yFactors, selector);
    SpvInstruction* px = context.FMul(floatType, x, fx);
    SpvInstruction* py = context.FMul(floatType, y, fy);
    SpvInstruction* result = context.FAdd(floatType, px, py);
    return OperationResult(AggregateType::FP32, result);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
