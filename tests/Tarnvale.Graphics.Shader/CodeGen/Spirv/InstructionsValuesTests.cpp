// The value generators: each operation is stored into a local of its result
// type in a fragment shader, the module passes spirv-val, and the emitted
// instruction is read back with its operands described.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include "InstructionTestSupport.h"
#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using Testing::ModuleText;
using Testing::SpirvTestProgram;

// F32 and F64 are Instruction flags ORed into an operation to give it float or double operands;
// left out, the same operation takes its integer form. So Add | F32 expects OpFAdd float, Add |
// F64 OpFAdd double and plain Add OpIAdd int32. FP32 and FP64 further down are AggregateType
// values for results, so the two pairs cannot stand in for one another.
constexpr Instruction F32 = Instruction::FP32;
constexpr Instruction F64 = Instruction::FP64;

// googletest builds a new fixture object per test, so statements and settings left in program by
// one test never reach the next. Tests that generate several modules in a loop make their own
// SpirvTestProgram instead of reusing this one.
class ValueGeneratorTest : public ::testing::Test {
protected:
    // The fragment stage is needed by the derivative rows: core SPIR-V ties OpDPdx and OpDPdy to
    // the fragment execution model, so validation would refuse them in a vertex shader.
    ValueGeneratorTest() : program(ShaderStage::Fragment) {}

    // A constant operand holds raw 32 bits and takes its type from the operation that reads it, so
    // the float goes in as its bit pattern: 1.0f is passed as 0x3F800000. A plain numeric cast
    // would pass 1, which a float operation reads as a tiny subnormal.
    AstOperand* Float(float value) { return program.Constant(std::bit_cast<int32_t>(value)); }
    AstOperand* Int(int32_t value) { return program.Constant(value); }
    // The node is not part of the shader until it is assigned or used as a source, so a test can
    // still set Index or ForcePrecise on it before generation. The braces of the call must list
    // the sources in operand order.
    AstOperation* Make(Instruction inst, std::initializer_list<IAstNode*> sources) { return program.Op(inst, sources); }

    // Stores the value into a new local of that type and builds the module.
    ModuleText Store(IAstNode* value, AggregateType type) {
        // Generation follows directly after this assignment, so Store has to be the last step of a
        // test. Values that belong in the same module are added with program.Assign beforehand,
        // and their code then precedes this one in the body.
        program.Assign(program.Body(), program.Local(type), value);
        return program.Generate();
    }

    // Whether the instruction of the (single) line with that opcode carries NoContraction.
    static bool IsExact(const ModuleText& module, std::string_view opcode) {
        // The raw lines are needed here because they keep the result id that decorations refer to;
        // the rendered form from Ops drops it.
        const std::vector<std::string> lines = Testing::RawOps(module, opcode);
        // With two matching lines the answer would cover the first one alone, so a test that asks
        // about several operations gives them different opcodes.
        EXPECT_EQ(lines.size(), 1u) << opcode;
        // EXPECT_EQ records the failure and carries on, and ASSERT_EQ cannot be used in a function
        // that returns a value. Without this exit, front() would be called on an empty vector.
        if (lines.empty()) {
            return false;
        }
        // Decorations are separate instructions that name their target by id, so the id defined by
        // the line leads to them.
        const std::vector<std::string> decorations = module.Decorations(ModuleText::DefinedId(lines.front()));
        return std::find(decorations.begin(), decorations.end(), "NoContraction") != decorations.end();
    }

    // Protected members can be reached from the test bodies because TEST_F and TEST_P derive a
    // class from the fixture.
    SpirvTestProgram program;
};

// ---- Every family member through its table row -------------------------------------

struct FamilyCase {
    // The instruction together with its type flag, if it has one; CaseName reads the flag back to
    // name the test.
    Instruction Inst;
    // How many constants the test supplies; they are the integers 1 up to this number, so a row
    // with 3 gets 1, 2 and 3.
    int Sources;
    // Type of the local that receives the value. It should be the type the generator yields: where
    // it differs, a bit cast could join the module, and the row would no longer show the plain
    // store.
    AggregateType Result;
    // The opcode to look for and the start of its rendered line.
    const char* Opcode;
    // Compared as a prefix, so a row may stop early. Float rows end before their operands, since
    // the integer 1 read as a float is a subnormal and not a readable 1, while integer rows can
    // spell the operands out, as in "OpBitwiseAnd int32 1 2".
    const char* Expected;
    // The result carries NoContraction (with full precision).
    bool Exact;
};

// googletest wants parameter names that are unique within a suite and made of letters, digits or
// underscores. The suffix keeps the variants of one operation apart: the three Add rows become
// AddFP32, AddFP64 and Add. Two rows with the same instruction and flag in one suite would
// collide.
std::string CaseName(const ::testing::TestParamInfo<FamilyCase>& info) {
    std::string name(IntermediateRepresentation::InstructionName(info.param.Inst));
    // At most one suffix is added, and an instruction without a type flag keeps its bare name, as
    // the conversions do although their names mention types.
    if (HasFlag(info.param.Inst, Instruction::FP64)) {
        name += "FP64";
    } else if (HasFlag(info.param.Inst, Instruction::FP32)) {
        name += "FP32";
    }
    return name;
}

// ValueGeneratorTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base and make the class ambiguous.
class FamilyTest : public ValueGeneratorTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyTest, EmitsItsInstructionOnItsOperandType) {
    const FamilyCase& c = GetParam();
    std::vector<IAstNode*> sources;
    // Distinct values make the operand order visible: swapped sources would turn "OpSGreaterThan
    // bool 1 2" into "2 1". The first being 1 also matters for logical operands, where a nonzero
    // constant shows up as OpConstantTrue.
    for (int i = 0; i < c.Sources; ++i) {
        sources.push_back(Int(i + 1));
    }
    // Make takes a braced list whose length is fixed in the source, but here the number of sources
    // comes from the row, so the node is built straight in the arena from the vector.
    auto* operation = program.Arena.New<AstOperation>(program.Arena, c.Inst, IntermediateRepresentation::StorageKind::None,
                                                      false, sources, c.Sources);
    // The unpack operations choose their half or word through Index and not through a source.
    // Picking the second one gives the trailing 1 in "OpCompositeExtract uint32 OpExtInst 1"; with
    // 0, a generator that ignored Index would pass unnoticed.
    if (c.Inst == Instruction::UnpackDouble2x32 || c.Inst == Instruction::UnpackHalf2x16) {
        operation->Index = 1;
    }
    ModuleText module = Store(operation, c.Result);
    // One line is expected, so a row must name an opcode that its operation emits once. Helper
    // instructions around it, such as the selects after a float-to-integer conversion, do no harm
    // as long as their opcode differs.
    const std::vector<std::string> lines = Testing::Ops(module, c.Opcode);
    // ASSERT ends the test here, which keeps front() off an empty list, and the full module text
    // is printed to show what was emitted instead.
    ASSERT_EQ(lines.size(), 1u) << module.Text();
    EXPECT_TRUE(lines.front().starts_with(c.Expected)) << lines.front();
    // Both directions are checked: a missing NoContraction fails the float arithmetic rows, and an
    // unexpected one fails the others.
    EXPECT_EQ(IsExact(module, c.Opcode), c.Exact);
}

// Short names for result types keep the table rows readable. They are used in the Result column
// and, ORed with a vector flag, for the vector locals further down.
constexpr AggregateType Bool = AggregateType::Bool;
constexpr AggregateType FP32 = AggregateType::FP32;
constexpr AggregateType FP64 = AggregateType::FP64;
constexpr AggregateType S32 = AggregateType::S32;
constexpr AggregateType U32 = AggregateType::U32;

// In this table the type flag, or its absence, decides which instruction comes out. Float maximum
// and minimum expect NMax and NMin, which return the other operand when one is a NaN, where FMax
// and FMin leave that case undefined. Plain integer comparisons, Maximum, Minimum and Clamp are
// the signed forms; unsigned ones are separate instructions in the next table. Comparisons and
// selects stay undecorated even on floats.
INSTANTIATE_TEST_SUITE_P(
    Typed, FamilyTest,
    ::testing::Values(
        // Unary: never decorated.
        FamilyCase{Instruction::Absolute | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport FAbs", false},
        FamilyCase{Instruction::Absolute, 1, S32, "OpExtInst", "OpExtInst int32 OpExtInstImport SAbs", false},
        FamilyCase{Instruction::Ceiling | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Ceil", false},
        FamilyCase{Instruction::Cosine | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Cos", false},
        FamilyCase{Instruction::ExponentB2 | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Exp2", false},
        FamilyCase{Instruction::Floor | F64, 1, FP64, "OpExtInst", "OpExtInst double OpExtInstImport Floor", false},
        FamilyCase{Instruction::LogarithmB2 | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Log2", false},
        FamilyCase{Instruction::Negate | F64, 1, FP64, "OpFNegate", "OpFNegate double", false},
        FamilyCase{Instruction::Negate, 1, S32, "OpSNegate", "OpSNegate int32", false},
        FamilyCase{Instruction::ReciprocalSquareRoot | F32, 1, FP32, "OpExtInst",
                   "OpExtInst float OpExtInstImport InverseSqrt", false},
        FamilyCase{Instruction::Round | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport RoundEven", false},
        FamilyCase{Instruction::Sine | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Sin", false},
        FamilyCase{Instruction::SquareRoot | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Sqrt", false},
        FamilyCase{Instruction::Truncate | F32, 1, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Trunc", false},
        // Binary: float results are decorated, integer ones never.
        FamilyCase{Instruction::Add | F32, 2, FP32, "OpFAdd", "OpFAdd float", true},
        FamilyCase{Instruction::Add | F64, 2, FP64, "OpFAdd", "OpFAdd double", true},
        FamilyCase{Instruction::Add, 2, S32, "OpIAdd", "OpIAdd int32", false},
        FamilyCase{Instruction::Divide | F32, 2, FP32, "OpFDiv", "OpFDiv float", true},
        FamilyCase{Instruction::Divide, 2, S32, "OpSDiv", "OpSDiv int32", false},
        FamilyCase{Instruction::Maximum | F32, 2, FP32, "OpExtInst", "OpExtInst float OpExtInstImport NMax", true},
        FamilyCase{Instruction::Maximum, 2, S32, "OpExtInst", "OpExtInst int32 OpExtInstImport SMax", false},
        FamilyCase{Instruction::Minimum | F32, 2, FP32, "OpExtInst", "OpExtInst float OpExtInstImport NMin", true},
        FamilyCase{Instruction::Minimum, 2, S32, "OpExtInst", "OpExtInst int32 OpExtInstImport SMin", false},
        FamilyCase{Instruction::Modulo | F32, 2, FP32, "OpFMod", "OpFMod float", true},
        FamilyCase{Instruction::Multiply | F32, 2, FP32, "OpFMul", "OpFMul float", true},
        FamilyCase{Instruction::Multiply, 2, S32, "OpIMul", "OpIMul int32", false},
        FamilyCase{Instruction::Subtract | F64, 2, FP64, "OpFSub", "OpFSub double", true},
        FamilyCase{Instruction::Subtract, 2, S32, "OpISub", "OpISub int32", false},
        // Ternary.
        FamilyCase{Instruction::Clamp | F32, 3, FP32, "OpExtInst", "OpExtInst float OpExtInstImport FClamp", true},
        FamilyCase{Instruction::Clamp, 3, S32, "OpExtInst", "OpExtInst int32 OpExtInstImport SClamp", false},
        FamilyCase{Instruction::FusedMultiplyAdd | F32, 3, FP32, "OpExtInst", "OpExtInst float OpExtInstImport Fma",
                   true},
        // Comparisons: ordered float forms, signed integer forms, a Bool result.
        FamilyCase{Instruction::CompareEqual | F32, 2, Bool, "OpFOrdEqual", "OpFOrdEqual bool", false},
        FamilyCase{Instruction::CompareEqual, 2, Bool, "OpIEqual", "OpIEqual bool", false},
        FamilyCase{Instruction::CompareGreater | F64, 2, Bool, "OpFOrdGreaterThan", "OpFOrdGreaterThan bool", false},
        FamilyCase{Instruction::CompareGreater, 2, Bool, "OpSGreaterThan", "OpSGreaterThan bool 1 2", false},
        FamilyCase{Instruction::CompareGreaterOrEqual | F32, 2, Bool, "OpFOrdGreaterThanEqual",
                   "OpFOrdGreaterThanEqual bool", false},
        FamilyCase{Instruction::CompareGreaterOrEqual, 2, Bool, "OpSGreaterThanEqual", "OpSGreaterThanEqual bool",
                   false},
        FamilyCase{Instruction::CompareLess | F32, 2, Bool, "OpFOrdLessThan", "OpFOrdLessThan bool", false},
        FamilyCase{Instruction::CompareLess, 2, Bool, "OpSLessThan", "OpSLessThan bool", false},
        FamilyCase{Instruction::CompareLessOrEqual | F32, 2, Bool, "OpFOrdLessThanEqual", "OpFOrdLessThanEqual bool",
                   false},
        FamilyCase{Instruction::CompareLessOrEqual, 2, Bool, "OpSLessThanEqual", "OpSLessThanEqual bool", false},
        FamilyCase{Instruction::CompareNotEqual | F32, 2, Bool, "OpFOrdNotEqual", "OpFOrdNotEqual bool", false},
        FamilyCase{Instruction::CompareNotEqual, 2, Bool, "OpINotEqual", "OpINotEqual bool", false},
        // Selection and tests, typed like the families.
        FamilyCase{Instruction::ConditionalSelect | F32, 3, FP32, "OpSelect", "OpSelect float OpConstantTrue", false},
        FamilyCase{Instruction::ConditionalSelect, 3, S32, "OpSelect", "OpSelect int32 OpConstantTrue 2 3", false},
        FamilyCase{Instruction::IsNan | F64, 1, Bool, "OpIsNan", "OpIsNan bool", false},
        FamilyCase{Instruction::IsNan | F32, 1, Bool, "OpIsNan", "OpIsNan bool", false}),
    CaseName);

// These operations fix their own operand types: Ddx carries the float flag and Ddy does not, yet
// both give a float derivative. For MultiplyHigh the row looks at the extended multiply, which
// returns a struct of two words, and for the packs at the final OpExtInst, whose operand is the
// vector built from the two sources. The extraction of the high word and the order of the packed
// halves have tests of their own.
INSTANTIATE_TEST_SUITE_P(
    FixedTypes, FamilyTest,
    ::testing::Values(
        // Whatever the flags say, the operands keep the family's type.
        FamilyCase{Instruction::LogicalNot, 1, Bool, "OpLogicalNot", "OpLogicalNot bool OpConstantTrue", false},
        FamilyCase{Instruction::Ddx | F32, 1, FP32, "OpDPdx", "OpDPdx float", false},
        FamilyCase{Instruction::Ddy, 1, FP32, "OpDPdy", "OpDPdy float", false},
        FamilyCase{Instruction::BitCount, 1, S32, "OpBitCount", "OpBitCount int32 1", false},
        FamilyCase{Instruction::BitfieldReverse, 1, S32, "OpBitReverse", "OpBitReverse int32 1", false},
        FamilyCase{Instruction::BitwiseNot, 1, S32, "OpNot", "OpNot int32 1", false},
        FamilyCase{Instruction::LogicalAnd, 2, Bool, "OpLogicalAnd", "OpLogicalAnd bool", false},
        FamilyCase{Instruction::LogicalExclusiveOr, 2, Bool, "OpLogicalNotEqual", "OpLogicalNotEqual bool", false},
        FamilyCase{Instruction::LogicalOr, 2, Bool, "OpLogicalOr", "OpLogicalOr bool", false},
        FamilyCase{Instruction::BitwiseAnd, 2, S32, "OpBitwiseAnd", "OpBitwiseAnd int32 1 2", false},
        FamilyCase{Instruction::BitwiseExclusiveOr, 2, S32, "OpBitwiseXor", "OpBitwiseXor int32 1 2", false},
        FamilyCase{Instruction::BitwiseOr, 2, S32, "OpBitwiseOr", "OpBitwiseOr int32 1 2", false},
        FamilyCase{Instruction::ShiftLeft, 2, S32, "OpShiftLeftLogical", "OpShiftLeftLogical int32 1 2", false},
        FamilyCase{Instruction::ShiftRightS32, 2, S32, "OpShiftRightArithmetic", "OpShiftRightArithmetic int32 1 2",
                   false},
        // The logical shift works on signed operands too.
        FamilyCase{Instruction::ShiftRightU32, 2, S32, "OpShiftRightLogical", "OpShiftRightLogical int32 1 2", false},
        FamilyCase{Instruction::MaximumU32, 2, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport UMax 1 2", false},
        FamilyCase{Instruction::MinimumU32, 2, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport UMin 1 2", false},
        FamilyCase{Instruction::CompareGreaterOrEqualU32, 2, Bool, "OpUGreaterThanEqual",
                   "OpUGreaterThanEqual bool 1 2", false},
        FamilyCase{Instruction::CompareGreaterU32, 2, Bool, "OpUGreaterThan", "OpUGreaterThan bool 1 2", false},
        FamilyCase{Instruction::CompareLessOrEqualU32, 2, Bool, "OpULessThanEqual", "OpULessThanEqual bool 1 2",
                   false},
        FamilyCase{Instruction::CompareLessU32, 2, Bool, "OpULessThan", "OpULessThan bool 1 2", false},
        FamilyCase{Instruction::BitfieldExtractU32, 3, U32, "OpBitFieldUExtract", "OpBitFieldUExtract uint32 1 2 3",
                   false},
        FamilyCase{Instruction::ClampU32, 3, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport UClamp 1 2 3", false},
        FamilyCase{Instruction::BitfieldExtractS32, 3, S32, "OpBitFieldSExtract", "OpBitFieldSExtract int32 1 2 3",
                   false},
        FamilyCase{Instruction::BitfieldInsert, 4, U32, "OpBitFieldInsert", "OpBitFieldInsert uint32 1 2 3 4", false},
        FamilyCase{Instruction::FindLSB, 1, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport FindILsb 1", false},
        FamilyCase{Instruction::FindMSBS32, 1, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport FindSMsb 1", false},
        FamilyCase{Instruction::FindMSBU32, 1, U32, "OpExtInst", "OpExtInst uint32 OpExtInstImport FindUMsb 1", false},
        FamilyCase{Instruction::MultiplyHighS32, 2, S32, "OpSMulExtended", "OpSMulExtended struct{int32, int32} 1 2",
                   false},
        FamilyCase{Instruction::MultiplyHighU32, 2, U32, "OpUMulExtended",
                   "OpUMulExtended struct{uint32, uint32} 1 2", false},
        FamilyCase{Instruction::PackDouble2x32, 2, FP64, "OpExtInst",
                   "OpExtInst double OpExtInstImport PackDouble2x32 OpCompositeConstruct", false},
        FamilyCase{Instruction::PackHalf2x16, 2, U32, "OpExtInst",
                   "OpExtInst uint32 OpExtInstImport PackHalf2x16 OpCompositeConstruct", false},
        FamilyCase{Instruction::UnpackDouble2x32, 1, U32, "OpCompositeExtract", "OpCompositeExtract uint32 OpExtInst 1",
                   false},
        FamilyCase{Instruction::UnpackHalf2x16, 1, FP32, "OpCompositeExtract", "OpCompositeExtract float OpExtInst 1",
                   false}),
    CaseName);

// The instruction names both types, so the rows need no flag. Integer sources show their constant
// 1, while float and double sources leave the operand out. Conversions to an integer also emit
// selects around the result, which do not disturb the single-opcode check here and are covered by
// the saturation test.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FamilyTest,
    ::testing::Values(FamilyCase{Instruction::ConvertFP32ToFP64, 1, FP64, "OpFConvert", "OpFConvert double", false},
                      FamilyCase{Instruction::ConvertFP64ToFP32, 1, FP32, "OpFConvert", "OpFConvert float", false},
                      FamilyCase{Instruction::ConvertFP32ToS32, 1, S32, "OpConvertFToS", "OpConvertFToS int32", false},
                      FamilyCase{Instruction::ConvertFP32ToU32, 1, U32, "OpConvertFToU", "OpConvertFToU uint32", false},
                      FamilyCase{Instruction::ConvertFP64ToS32, 1, S32, "OpConvertFToS", "OpConvertFToS int32", false},
                      FamilyCase{Instruction::ConvertFP64ToU32, 1, U32, "OpConvertFToU", "OpConvertFToU uint32", false},
                      FamilyCase{Instruction::ConvertS32ToFP32, 1, FP32, "OpConvertSToF", "OpConvertSToF float 1",
                                 false},
                      FamilyCase{Instruction::ConvertS32ToFP64, 1, FP64, "OpConvertSToF", "OpConvertSToF double 1",
                                 false},
                      FamilyCase{Instruction::ConvertU32ToFP32, 1, FP32, "OpConvertUToF", "OpConvertUToF float 1",
                                 false},
                      FamilyCase{Instruction::ConvertU32ToFP64, 1, FP64, "OpConvertUToF", "OpConvertUToF double 1",
                                 false}),
    CaseName);

// ---- Precision ---------------------------------------------------------------------------

TEST_F(ValueGeneratorTest, ReducedPrecisionDropsNoContractionUnlessTheOperationIsPrecise) {
    // The setting has to be in place before Store generates the module. The table rows run without
    // it and expect NoContraction on the same multiply, add and fused multiply-add.
    program.Host.ReducedPrecision = true;
    AstOperation* loose = Make(Instruction::Multiply | F32, {Float(2.0f), Float(3.0f)});
    AstOperation* precise = Make(Instruction::Add | F32, {Float(2.0f), Float(3.0f)});
    // The per-operation mark wins over the host setting, so of the three results the add alone
    // keeps its decoration.
    precise->ForcePrecise = true;
    // The three operations compile to OpFMul, OpFAdd and OpExtInst, one of each, because IsExact
    // expects a single line per opcode.
    AstOperation* fma = Make(Instruction::FusedMultiplyAdd | F32, {Float(2.0f), Float(3.0f), Float(4.0f)});
    // These two go into the body before the precise one, as Store both assigns its value and
    // generates the module.
    program.Assign(program.Body(), program.Local(FP32), loose);
    program.Assign(program.Body(), program.Local(FP32), fma);
    ModuleText module = Store(precise, FP32);
    EXPECT_FALSE(IsExact(module, "OpFMul"));
    EXPECT_FALSE(IsExact(module, "OpExtInst"));
    EXPECT_TRUE(IsExact(module, "OpFAdd"));
}

// Float-to-integer conversions saturate as the GPU's do: below the range the
// minimum, from its end on the maximum, and 0 for a NaN, each chosen after
// the plain conversion.
TEST_F(ValueGeneratorTest, FloatToIntegerConversionsSaturate) {
    struct Conversion {
        Instruction Inst;
        AggregateType Result;
        // The selects in the order they are emitted, each line giving condition, value if true and
        // value if false.
        std::vector<std::string> Selects;
    };
    // The selects form a chain, each taking the previous one as its fallback. The NaN test comes
    // last because ordered comparisons are false for a NaN: the first two selects would pass on
    // the plain conversion, whose result is undefined there. For 3.0e9 as S32, the lower test
    // fails, the upper one gives 2147483647 and the NaN test keeps it; as U32 the value lies in
    // range, so the converted 3000000000 passes through all three.
    const Conversion conversions[] = {
        {Instruction::ConvertFP32ToS32,
         S32,
         {"OpSelect int32 OpFOrdLessThan -2147483648 OpConvertFToS",
          "OpSelect int32 OpFOrdGreaterThanEqual 2147483647 OpSelect", "OpSelect int32 OpIsNan 0 OpSelect"}},
        {Instruction::ConvertFP32ToU32,
         U32,
         {"OpSelect uint32 OpFOrdLessThan 0 OpConvertFToU",
          "OpSelect uint32 OpFOrdGreaterThanEqual 4294967295 OpSelect", "OpSelect uint32 OpIsNan 0 OpSelect"}},
    };
    for (const Conversion& conversion : conversions) {
        // A program of its own per conversion keeps the OpSelect list to the three lines of that
        // conversion.
        SpirvTestProgram fresh(ShaderStage::Fragment);
        AstOperation* convert = fresh.Op(conversion.Inst, {fresh.Constant(std::bit_cast<int32_t>(3.0e9f))});
        fresh.Assign(fresh.Body(), fresh.Local(conversion.Result), convert);
        ModuleText module = fresh.Generate();
        // The whole list is compared, so an extra select, a missing one or a different order
        // fails.
        EXPECT_EQ(Testing::Ops(module, "OpSelect"), conversion.Selects) << module.Text();
    }
}

TEST_F(ValueGeneratorTest, IntegerOperationsAreNeverDecoratedEvenWhenPrecise) {
    AstOperation* add = Make(Instruction::Add, {Int(2), Int(3)});
    // The table already shows a plain integer add without the decoration; here the mark that
    // forces it on a float add under reduced precision must have no effect.
    add->ForcePrecise = true;
    ModuleText module = Store(add, S32);
    EXPECT_FALSE(IsExact(module, "OpIAdd"));
}

// ---- Operand order and nesting ------------------------------------------------------------

TEST_F(ValueGeneratorTest, OperandsAreGeneratedDepthFirstInSourceOrder) {
    // (1.5 + 2.5) - sqrt(4.0): the left operand's add comes before the square root.
    AstOperation* left = Make(Instruction::Add | F32, {Float(1.5f), Float(2.5f)});
    // The two operands use different opcodes so that the body listing and the rendered subtraction
    // can tell left from right.
    AstOperation* right = Make(Instruction::SquareRoot | F32, {Float(4.0f)});
    ModuleText module = Store(Make(Instruction::Subtract | F32, {left, right}), FP32);
    EXPECT_EQ(Testing::BodyOpcodes(module),
              (std::vector<std::string>{"OpFAdd", "OpExtInst", "OpFSub", "OpStore", "OpReturn"}));
    EXPECT_EQ(Testing::Op(module, "OpFAdd"), "OpFAdd float 1.5 2.5");
    // Nested results are rendered by their opcode, so this pins the operand positions: the add is
    // subtracted from, the square root is subtracted. The order of generation above would not
    // reveal a swap.
    EXPECT_EQ(Testing::Op(module, "OpFSub"), "OpFSub float OpFAdd OpExtInst");
}

TEST_F(ValueGeneratorTest, OperandsOfAnotherTypeAreBitCast) {
    // An integer add of a float result: the float is reinterpreted, not converted.
    AstOperation* product = Make(Instruction::Multiply | F32, {Float(1.5f), Float(2.0f)});
    // The product is 3.0, whose bits are 0x40400000, so the sum is 1077936129 and not 4. A numeric
    // conversion in place of the bit cast would change what the shader computes.
    ModuleText module = Store(Make(Instruction::Add, {product, Int(1)}), S32);
    // Op looks for one such line: the constant 1 needs no cast, as it is read directly as an
    // integer.
    EXPECT_EQ(Testing::Op(module, "OpBitcast"), "OpBitcast int32 OpFMul");
    EXPECT_EQ(Testing::Op(module, "OpIAdd"), "OpIAdd int32 OpBitcast 1");
}

TEST_F(ValueGeneratorTest, PackingKeepsTheFirstSourceInTheLowHalf) {
    // PackHalf2x16 puts component 0 of its vector in the low 16 bits, so the vector must keep the
    // source order. Here 1.5 is 0x3E00 and 2.5 is 0x4100 as half floats, which pack to 0x41003E00.
    ModuleText module = Store(Make(Instruction::PackHalf2x16, {Float(1.5f), Float(2.5f)}), U32);
    EXPECT_EQ(Testing::Op(module, "OpCompositeConstruct"), "OpCompositeConstruct vec2<float> 1.5 2.5");
}

TEST_F(ValueGeneratorTest, UnpackingExtractsTheIndexedHalf) {
    // The expected operand is 1, so a float constant keeps its value where a double is wanted
    // instead of having its bits reused.
    AstOperation* low = Make(Instruction::UnpackDouble2x32, {Float(1.0f)});
    low->Index = 0;
    program.Assign(program.Body(), program.Local(U32), low);
    // 0x3C00, printed as 15360, is 1.0 as a half float in the low 16 bits. Index is not set here,
    // and the expected extraction of component 0 shows that 0 is its default.
    ModuleText module = Store(Make(Instruction::UnpackHalf2x16, {Int(0x3c00)}), FP32);
    // Both unpacks sit in one module, so the lists hold two lines in the order of the assignments:
    // the double first, then the half floats.
    const std::vector<std::string> extracts = Testing::Ops(module, "OpCompositeExtract");
    EXPECT_EQ(extracts, (std::vector<std::string>{"OpCompositeExtract uint32 OpExtInst 0",
                                                  "OpCompositeExtract float OpExtInst 0"}));
    const std::vector<std::string> unpacks = Testing::Ops(module, "OpExtInst");
    EXPECT_EQ(unpacks, (std::vector<std::string>{"OpExtInst vec2<uint32> OpExtInstImport UnpackDouble2x32 1",
                                                 "OpExtInst vec2<float> OpExtInstImport UnpackHalf2x16 15360"}));
}

TEST_F(ValueGeneratorTest, AHalfOrWordOutsideThePairIsRejected) {
    AstOperation* unpack = Make(Instruction::UnpackHalf2x16, {Int(1)});
    // The pair has components 0 and 1, so 2 is the first index past its end.
    unpack->Index = 2;
    // Assigning here and generating inside the try block keeps the expected exception apart from
    // the setup; Store would do both at once.
    program.Assign(program.Body(), program.Local(FP32), unpack);
    try {
        program.GenerateBytes();
        // Reached when generation returns normally, and needed because the test would otherwise
        // pass without any exception. An exception of another type is not caught here, and
        // googletest reports it as a failure.
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Component 2 of UnpackHalf2x16 is outside its 2-component value.");
    }
}

TEST_F(ValueGeneratorTest, MultiplyHighTakesTheHighWordOfTheExtendedProduct) {
    // As unsigned words both sources are 4294967295, and their product 0xFFFFFFFE00000001 has the
    // high word 4294967294. A signed multiply of -1 by -1 would give the high word 0, so the
    // operand type matters.
    ModuleText module = Store(Make(Instruction::MultiplyHighU32, {Int(-1), Int(-1)}), U32);
    EXPECT_EQ(Testing::Op(module, "OpUMulExtended"), "OpUMulExtended struct{uint32, uint32} 4294967295 4294967295");
    // Member 0 of the struct is the low word and member 1 the high one, so index 0 here would
    // return the ordinary product.
    EXPECT_EQ(Testing::Op(module, "OpCompositeExtract"), "OpCompositeExtract uint32 OpUMulExtended 1");
}

TEST_F(ValueGeneratorTest, FindMostSignificantBitReadsASignedOperandAndGivesAnUnsignedResult) {
    // For a negative number FindSMsb looks for the highest 0 bit. -8 ends in the bits 1000, so the
    // answer is 2, while FindUMsb on the same bits would find 31.
    ModuleText module = Store(Make(Instruction::FindMSBS32, {Int(-8)}), U32);
    EXPECT_EQ(Testing::Op(module, "OpExtInst"), "OpExtInst uint32 OpExtInstImport FindSMsb -8");
}

// ---- Vector extraction -------------------------------------------------------------------

TEST_F(ValueGeneratorTest, AConstantComponentIsALiteralIndex) {
    // A vector type is the component type ORed with a vector size, here four floats.
    AstOperand* vector = program.Local(FP32 | AggregateType::Vector4);
    ModuleText module = Store(Make(Instruction::VectorExtract, {vector, Int(2)}), FP32);
    // OpCompositeExtract takes its index as a literal in the instruction, which is possible
    // because the component is known at generation time.
    EXPECT_EQ(Testing::Op(module, "OpCompositeExtract"), "OpCompositeExtract float OpLoad 2");
    // Guards against a generator that emits the constant case through the dynamic instruction as
    // well.
    EXPECT_TRUE(Testing::Ops(module, "OpVectorExtractDynamic").empty());
}

TEST_F(ValueGeneratorTest, AComputedComponentIsADynamicSignedIndex) {
    AstOperand* vector = program.Local(U32 | AggregateType::Vector3);
    // A local is not a constant to the generator, so its value has to be loaded at run time, which
    // rules out a literal index.
    AstOperand* index = program.Local(S32);
    ModuleText module = Store(Make(Instruction::VectorExtract, {vector, index}), U32);
    // The vector is loaded before the index, in source order. The rendered extraction shows both
    // operands as OpLoad, so the types of these two loads are what tells them apart.
    const std::vector<std::string> loads = Testing::Ops(module, "OpLoad");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], "OpLoad vec3<uint32> Function*vec3<uint32>");
    EXPECT_EQ(loads[1], "OpLoad int32 Function*int32");
    // The index goes in as the int32 it was loaded as, with no bit cast to an unsigned type.
    EXPECT_EQ(Testing::Op(module, "OpVectorExtractDynamic"), "OpVectorExtractDynamic uint32 OpLoad OpLoad");
}

TEST_F(ValueGeneratorTest, AConstantComponentOutsideTheVectorIsRejected) {
    AstOperand* vector = program.Local(FP32 | AggregateType::Vector2);
    // A two-component vector has components 0 and 1, so 2 is the smallest constant that must be
    // refused. The literal index makes this a generation-time error.
    program.Assign(program.Body(), program.Local(FP32), Make(Instruction::VectorExtract, {vector, Int(2)}));
    try {
        program.GenerateBytes();
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Component 2 of VectorExtract is outside its 2-component value.");
    }
}

// ---- Swizzle-add ------------------------------------------------------------------------

TEST_F(ValueGeneratorTest, SwizzleAddSelectsFactorsByTheLaneInItsQuad) {
    // The program information is filled in by hand in these tests, so the use of the helper is
    // recorded here, before generation.
    program.Info.HelperFunctionsMask = StructuredIr::HelperFunctionsMask::SwizzleAdd;
    // The mask holds a two-bit selector per lane, lane 0 in the lowest bits. 0xE4 is 11 10 01 00
    // in binary, so lane n gets selector n: lane 2 shifts 228 right by 4, giving 14, and 14 & 3 is
    // 2.
    ModuleText module = Store(Make(Instruction::SwizzleAdd, {Float(1.5f), Float(2.5f), Int(0xE4)}), FP32);
    // Lane number, shift amount, selector, two factors, two products and their sum: each step uses
    // the one before, and the exact listing also shows that no function call is emitted.
    EXPECT_EQ(Testing::BodyOpcodes(module),
              (std::vector<std::string>{"OpLoad", "OpBitwiseAnd", "OpShiftLeftLogical", "OpShiftRightLogical",
                                        "OpBitwiseAnd", "OpVectorExtractDynamic", "OpVectorExtractDynamic", "OpFMul",
                                        "OpFMul", "OpFAdd", "OpStore", "OpReturn"}));
    EXPECT_EQ(Testing::Ops(module, "OpLoad").front(), "OpLoad uint32 Input*uint32");
    // The first AND reduces the loaded invocation number to a lane from 0 to 3, the second cuts
    // the shifted mask down to one selector. Without the second, lane 0 would index the factors
    // with 228.
    EXPECT_EQ(Testing::Ops(module, "OpBitwiseAnd"),
              (std::vector<std::string>{"OpBitwiseAnd uint32 OpLoad 3", "OpBitwiseAnd uint32 OpShiftRightLogical 3"}));
    // Shifting left by 1 doubles the lane number, because a selector is two bits wide.
    EXPECT_EQ(Testing::Op(module, "OpShiftLeftLogical"), "OpShiftLeftLogical uint32 OpBitwiseAnd 1");
    EXPECT_EQ(Testing::Op(module, "OpShiftRightLogical"), "OpShiftRightLogical uint32 228 OpShiftLeftLogical");
    // The rendered form would show the factor tables by opcode alone, so the raw lines are used to
    // follow their ids to the constants.
    const std::vector<std::string> factors = Testing::RawOps(module, "OpVectorExtractDynamic");
    ASSERT_EQ(factors.size(), 2u);
    auto constituents = [&](const std::string& line) {
        // "%a = OpVectorExtractDynamic %type %factors %selector": the factors' values.
        std::istringstream words(line);
        std::string word;
        // Five reads leave the fifth word, the id of the factor table, in word; the four before it
        // are the result id, the equals sign, the opcode and the result type.
        for (int i = 0; i < 5; ++i) {
            words >> word;
        }
        // DefinedId expects a line that defines an id, so the bare operand is given the shape of
        // the start of one.
        return Testing::Render(module, module.Definition(ModuleText::DefinedId(word + " =")));
    };
    // The two tables are read with the same selector. Selector 1, for example, picks -1 from the
    // first and 1 from the second, and selector 3 picks 0 and 1.
    EXPECT_EQ(constituents(factors[0]), "OpConstantComposite vec4<float> 1 -1 1 0");
    EXPECT_EQ(constituents(factors[1]), "OpConstantComposite vec4<float> 1 1 -1 1");
    // A plain float add in this program would carry NoContraction, but the sum of a swizzle-add
    // does not. The products are not asked about, as there are two OpFMul lines and IsExact
    // expects one.
    EXPECT_FALSE(IsExact(module, "OpFAdd"));
}

// ---- Errors ----------------------------------------------------------------------------

TEST_F(ValueGeneratorTest, AFloatOnlyInstructionWithoutTypeFlagIsRejected) {
    // Without a type flag the operation asks for an integer form, which Ceiling lacks, so
    // generation must stop instead of picking the float one.
    program.Assign(program.Body(), program.Local(S32), Make(Instruction::Ceiling, {Int(1)}));
    try {
        program.GenerateBytes();
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "The instruction Ceiling has no integer form.");
    }
}

TEST_F(ValueGeneratorTest, InstructionsThatTheStructuredProgramNeverHoldsHaveNoGenerator) {
    // Control flow and copies are refused as statements. They are added through Statement, since
    // they have no value that could be assigned to a local.
    for (Instruction inst : {Instruction::Copy, Instruction::Branch, Instruction::BranchIfFalse,
                             Instruction::BranchIfTrue, Instruction::MarkLabel}) {
        // Generation ends at the exception, so every instruction gets its own program.
        SpirvTestProgram fresh(ShaderStage::Fragment);
        fresh.Statement(fresh.Body(), inst, {fresh.Constant(1)});
        try {
            fresh.GenerateBytes();
            ADD_FAILURE() << "no error for " << IntermediateRepresentation::InstructionName(inst);
        } catch (const Common::NotImplementedException& error) {
            // The message is the bare instruction name, which tells the five cases apart.
            EXPECT_EQ(error.Message(), IntermediateRepresentation::InstructionName(inst));
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
