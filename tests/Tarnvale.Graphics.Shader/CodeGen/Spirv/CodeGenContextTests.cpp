/*
 * Looks at what CodeGenContext gives for single types, constants, operands and blocks, without
 * generating a whole shader. The fixture builds a small program, takes its parameters and puts one
 * context on top; a test then hands nodes from the program to the context and inspects the opcode,
 * operands, result type or id of the instruction it gets. Ids are the evidence for sharing: equal
 * requests must give equal ids. Tests that load locals first start a function and register a
 * variable for each local in the context's Locals, because a local without one is refused.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "SpirvTestProgram.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using Spv::Generator::LiteralInteger;
using Spv::Specification::Op;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using Testing::SpirvTestProgram;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

// A context over a compute program, for looking at single conversions. Its
// module is never written.
class CodeGenContextTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared below, so the program exists before
    // its parameters are taken, and both exist before the context is built from them. Moving the
    // declarations would hand the context objects that are not yet constructed.
    CodeGenContextTest() : program(1, 1, 1), parameters(program.Parameters()), context(program.Info, parameters, nullptr, nullptr) {}

    // The literal operand i of an instruction.
    static const LiteralInteger& LiteralOf(const Spv::Generator::Instruction* instruction, std::size_t i = 0) {
        // The cast is unchecked, so the caller must know that operand i is a literal, as operand 0
        // of an OpConstant is. An operand that is another instruction must be cast to Instruction
        // instead.
        return static_cast<const LiteralInteger&>(*instruction->Operands.AsSpan()[i]);
    }

    // The value is a raw 32-bit word whose meaning comes from the type asked for later; a float is
    // passed as its bits.
    StructuredIr::AstOperand* Constant(int32_t value) { return program.Constant(value); }

    SpirvTestProgram program;
    CodeGenParameters parameters;
    CodeGenContext context;
};

// Comparing the whole printed form fixes width, signedness, component count and nesting at once.
// The length matters only in the rows with the Array flag; the others pass 1.
TEST_F(CodeGenContextTest, TypesOfAggregateTypes) {
    struct Case {
        AggregateType Type;
        int32_t Length;
        const char* Text;
    };
    const Case cases[] = {
        {AggregateType::Void, 1, "OpTypeVoid()"},
        {AggregateType::Bool, 1, "OpTypeBool()"},
        {AggregateType::FP32, 1, "OpTypeFloat(Width: Int32 32)"},
        {AggregateType::FP64, 1, "OpTypeFloat(Width: Int32 64)"},
        {AggregateType::S32, 1, "OpTypeInt(Width: Int32 32, Signed: Int32 1)"},
        {AggregateType::U32, 1, "OpTypeInt(Width: Int32 32, Signed: Int32 0)"},
        {AggregateType::U32 | AggregateType::Vector3, 1,
         "OpTypeVector(OpTypeInt(Width: Int32 32, Signed: Int32 0), Int32 3)"},
        // An array of length 0 or less has no size.
        {AggregateType::FP32 | AggregateType::Array, 0, "OpTypeRuntimeArray(OpTypeFloat(Width: Int32 32))"},
        {AggregateType::FP32 | AggregateType::Array, -3, "OpTypeRuntimeArray(OpTypeFloat(Width: Int32 32))"},
        // The length is an unsigned constant.
        {AggregateType::FP32 | AggregateType::Array, 8,
         "OpTypeArray(OpTypeFloat(Width: Int32 32), OpTypeInt(Width: Int32 32, Signed: Int32 0) "
         "OpConstant(Value: UInt32 8))"},
        {AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, 2,
         "OpTypeArray(OpTypeVector(OpTypeFloat(Width: Int32 32), Int32 4), OpTypeInt(Width: Int32 32, Signed: Int32 "
         "0) OpConstant(Value: UInt32 2))"},
    };
    for (const Case& c : cases) {
        // The number in the failure message tells which row failed, since all rows share this
        // line.
        EXPECT_EQ(context.GetType(c.Type, c.Length)->ToString(), c.Text) << static_cast<int>(c.Type);
    }
}

// The unchanged bound shows that the second request allocated no id at all, which comparing the
// two ids alone would not prove.
TEST_F(CodeGenContextTest, OneAggregateTypeIsOneTypeId) {
    const uint32_t first = context.GetType(AggregateType::FP32 | AggregateType::Vector4)->Id;
    const uint32_t bound = context.Bound();
    EXPECT_EQ(context.GetType(AggregateType::FP32 | AggregateType::Vector4)->Id, first);
    EXPECT_EQ(context.Bound(), bound);
    // Signedness is part of an integer type, so two types of the same width still need two ids.
    EXPECT_NE(context.TypeS32()->Id, context.TypeU32()->Id);
}

// The context answers repeated type and constant requests from what it
// remembers; each answer must carry the id the builder itself would give,
// also after a forced declaration takes over the id of equal types.
TEST_F(CodeGenContextTest, RememberedTypesCarryTheBuildersIds) {
    using Spv::Specification::StorageClass;
    // The context is itself a Module. Requests through this reference give the builder's answers,
    // which the context's own are compared with.
    Spv::Generator::Module& builder = context;
    // These are functions rather than stored results because the builder is asked again after the
    // forced declaration, when the bool type beneath them has changed.
    auto builderVector = [&builder] { return builder.TypeVector(builder.TypeBool(), 2); };
    auto builderPointer = [&builder] { return builder.TypePointer(StorageClass::Function, builder.TypeBool()); };

    // These three are taken before the forced declaration and kept, so that the later answers can
    // be shown to differ from them.
    Spv::Generator::Instruction* boolType = context.TypeBool();
    Spv::Generator::Instruction* vector = context.GetType(AggregateType::Bool | AggregateType::Vector2);
    Spv::Generator::Instruction* pointer = context.TypePointer(StorageClass::Function, boolType);
    EXPECT_EQ(context.TypeBool()->Id, builder.TypeBool()->Id);
    EXPECT_EQ(context.GetType(AggregateType::Bool | AggregateType::Vector2)->Id, builderVector()->Id);
    EXPECT_EQ(context.TypePointer(StorageClass::Function, context.TypeBool())->Id, builderPointer()->Id);
    EXPECT_EQ(context.ConstantU32(7)->Id, builder.Constant(builder.TypeInt(32, 0), LiteralInteger::FromUInt32(7u))->Id);
    EXPECT_EQ(context.ConstantFP32(0.5f)->Id,
              builder.Constant(builder.TypeFloat(32), LiteralInteger::FromFloat32(0.5f))->Id);

    // Forcing gives the bool type a second id although an equal type exists. From here on,
    // requests for a bool must give the new id; one remembered from before would no longer match
    // the builder.
    Spv::Generator::Instruction* forced = context.TypeBool(/*forceIdAllocation=*/true);
    ASSERT_NE(forced->Id, boolType->Id);
    EXPECT_EQ(context.TypeBool()->Id, forced->Id);
    EXPECT_EQ(context.GetType(AggregateType::Bool)->Id, forced->Id);
    // What is made of the type follows it.
    Spv::Generator::Instruction* laterVector = context.GetType(AggregateType::Bool | AggregateType::Vector2);
    // The vector was remembered under the old bool, so the context has to drop or renew that
    // entry. The pointer below is checked in the same way.
    EXPECT_NE(laterVector->Id, vector->Id);
    EXPECT_EQ(laterVector->Id, builderVector()->Id);
    Spv::Generator::Instruction* laterPointer = context.TypePointer(StorageClass::Function, context.TypeBool());
    EXPECT_NE(laterPointer->Id, pointer->Id);
    EXPECT_EQ(laterPointer->Id, builderPointer()->Id);
}

TEST_F(CodeGenContextTest, TypesWithoutSpirvTypeAreRejected) {
    struct Case {
        AggregateType Type;
        const char* Message;
    };
    // A value with a name is reported by name, one without as its number. Vector2 alone has no
    // element flag, and the message names that missing element, hence "Invalid" and not "Vector2".
    const Case cases[] = {
        {AggregateType::Invalid, "Invalid attribute type \"Invalid\"."},
        {static_cast<AggregateType>(9), "Invalid attribute type \"9\"."},
        // A vector of nothing.
        {AggregateType::Vector2, "Invalid attribute type \"Invalid\"."},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is compared too. ADD_FAILURE does not
        // end the test, so the remaining rows still run.
        try {
            context.GetType(c.Type);
            ADD_FAILURE() << "no error for " << static_cast<int>(c.Type);
        } catch (const Common::ArgumentException& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

// One constant node can be read as several types. The wanted type decides how its 32 bits are
// taken and which kind of literal is emitted.
TEST_F(CodeGenContextTest, ConstantsTakeTheWantedType) {
    auto* minusOne = Constant(-1);
    auto* asUnsigned = context.Get(AggregateType::U32, minusOne);
    auto* asSigned = context.Get(AggregateType::S32, minusOne);
    EXPECT_EQ(asUnsigned->Opcode, Op::OpConstant);
    // The unsigned literal holds just the 32 bits of -1. A signed -1 is sign-extended to 64 bits
    // in Data, as the bool test below shows.
    EXPECT_EQ(LiteralOf(asUnsigned).Data(), 0xFFFFFFFFu);
    EXPECT_EQ(LiteralOf(asUnsigned).DataType(), LiteralInteger::IntegerType::UInt32);
    EXPECT_EQ(LiteralOf(asSigned).DataType(), LiteralInteger::IntegerType::Int32);
    EXPECT_NE(asUnsigned->Id, asSigned->Id);
    // Equal constants share one id.
    EXPECT_EQ(context.Get(AggregateType::U32, Constant(-1))->Id, asUnsigned->Id);

    // The float's bits, widened as a value for a double.
    const auto oneBits = std::bit_cast<int32_t>(1.0f);
    auto* asDouble = context.Get(AggregateType::FP64, Constant(oneBits));
    EXPECT_EQ(LiteralOf(asDouble).DataType(), LiteralInteger::IntegerType::Float64);
    // The value is converted, not the pattern: 1.0f is 0x3F800000, and the double must be
    // 0x3FF0000000000000 rather than the float's bits padded with zeros.
    EXPECT_EQ(LiteralOf(asDouble).Data(), std::bit_cast<uint64_t>(1.0));
    auto* asFloat = context.Get(AggregateType::FP32, Constant(oneBits));
    EXPECT_EQ(LiteralOf(asFloat).Data(), std::bit_cast<uint32_t>(1.0f));

    // Any nonzero word counts as true, not just 1 or -1.
    EXPECT_EQ(context.Get(AggregateType::Bool, Constant(2))->Opcode, Op::OpConstantTrue);
    EXPECT_EQ(context.Get(AggregateType::Bool, Constant(0))->Opcode, Op::OpConstantFalse);
}

TEST_F(CodeGenContextTest, ConstantsOfOtherTypesAreRejected) {
    try {
        // A constant node is a single word and is not spread over a vector. The combined flags
        // have no name, so the message shows them as a number.
        context.Get(AggregateType::FP32 | AggregateType::Vector2, Constant(0));
        ADD_FAILURE() << "no error";
    } catch (const Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Invalid type \"259\".");
    }
}

TEST_F(CodeGenContextTest, UndefinedValuesAreZeroConstants) {
    EXPECT_EQ(context.GetUndefined(AggregateType::Bool)->Opcode, Op::OpConstantFalse);
    // The kind of literal is checked because a zero of the wrong type would have the same data.
    EXPECT_EQ(LiteralOf(context.GetUndefined(AggregateType::FP32)).DataType(), LiteralInteger::IntegerType::Float32);
    EXPECT_EQ(LiteralOf(context.GetUndefined(AggregateType::FP64)).DataType(), LiteralInteger::IntegerType::Float64);
    // Undefined integers are the ordinary zero constants, down to the same id, so they add nothing
    // to the module once a zero exists.
    EXPECT_EQ(context.GetUndefined(AggregateType::S32)->Id, context.ConstantS32(0)->Id);
    EXPECT_EQ(context.GetUndefined(AggregateType::U32)->Id, context.ConstantU32(0)->Id);
    // A vector is a composite of undefined components, never an OpConstant.
    auto* vector = context.GetUndefined(AggregateType::FP32 | AggregateType::Vector4);
    EXPECT_EQ(vector->Opcode, Op::OpConstantComposite);
    EXPECT_EQ(vector->Operands.Count(), 4u);
    // Void has no value, and arrays get no undefined constant, so both are refused.
    EXPECT_THROW(context.GetUndefined(AggregateType::Void), Common::ArgumentException);
    EXPECT_THROW(context.GetUndefined(AggregateType::U32 | AggregateType::Array), Common::ArgumentException);
}

TEST_F(CodeGenContextTest, BoolsBecomeAllOnesOrZeroAndBackByComparison) {
    // A bool read as a float: Select(-1, 0), then a bit cast.
    auto* isTrue = program.Local(AggregateType::Bool);
    auto* floatLocal = program.Local(AggregateType::FP32);
    // The function is started by hand, since nothing here runs the generator that would otherwise
    // open it before the variables are made.
    context.StartFunction(true);
    Spv::Generator::Instruction* pointerType = context.TypePointer(
        Spv::Specification::StorageClass::Function, context.TypeBool());
    auto* boolVariable = context.Variable(pointerType, Spv::Specification::StorageClass::Function);
    // Get finds the variable to load from through Locals. The pointer type has to match the
    // local's own type, bool here and float below, or the load would give a value of another type.
    context.Locals.Add(isTrue, boolVariable);
    auto* floatPointer = context.TypePointer(Spv::Specification::StorageClass::Function, context.TypeFloat(32));
    auto* floatVariable = context.Variable(floatPointer, Spv::Specification::StorageClass::Function);
    context.Locals.Add(floatLocal, floatVariable);

    auto* asFloat = context.Get(AggregateType::FP32, isTrue);
    ASSERT_EQ(asFloat->Opcode, Op::OpBitcast);
    // Operands leave out the result type, so operand 0 of the bit cast is the value being cast.
    const auto* select = static_cast<const Spv::Generator::Instruction*>(asFloat->Operands.AsSpan()[0]);
    ASSERT_EQ(select->Opcode, Op::OpSelect);
    // OpSelect takes the condition, the value when true and the value when false, in that order;
    // index 1 is the true value.
    const auto* whenTrue = static_cast<const Spv::Generator::Instruction*>(select->Operands.AsSpan()[1]);
    EXPECT_EQ(LiteralOf(whenTrue).Data(), 0xFFFFFFFFFFFFFFFFu); // -1 sign-extended

    // A float read as a bool: bit cast to S32, compared not-equal with 0.
    auto* asBool = context.Get(AggregateType::Bool, floatLocal);
    ASSERT_EQ(asBool->Opcode, Op::OpINotEqual);
    const auto* bits = static_cast<const Spv::Generator::Instruction*>(asBool->Operands.AsSpan()[0]);
    EXPECT_EQ(bits->Opcode, Op::OpBitcast);
    // The comparison is between integers, so a float with any bit set reads as true. -0.0 is an
    // example: it equals zero as a float but has its sign bit set.
    EXPECT_EQ(bits->ResultType->Id, context.TypeS32()->Id);

    // The same type needs no conversion.
    EXPECT_EQ(context.Get(AggregateType::FP32, floatLocal)->Opcode, Op::OpLoad);
}

TEST_F(CodeGenContextTest, BitcastsBetweenWidthsAreRefused) {
    // A double read as a 32-bit value (or back) would lose or invent bits.
    auto* doubleLocal = program.Local(AggregateType::FP64);
    auto* intLocal = program.Local(AggregateType::S32);
    context.StartFunction(true);
    auto* doublePointer = context.TypePointer(Spv::Specification::StorageClass::Function, context.TypeFloat(64));
    context.Locals.Add(doubleLocal, context.Variable(doublePointer, Spv::Specification::StorageClass::Function));
    auto* intPointer = context.TypePointer(Spv::Specification::StorageClass::Function, context.TypeS32());
    context.Locals.Add(intLocal, context.Variable(intPointer, Spv::Specification::StorageClass::Function));

    struct Case {
        AggregateType Wanted;
        StructuredIr::AstOperand* Local;
    };
    // Bool from a double is refused as well, because a bool is read through a bit cast to S32,
    // which is only 32 bits wide.
    for (const Case& c : {Case{AggregateType::S32, doubleLocal}, Case{AggregateType::FP32, doubleLocal},
                          Case{AggregateType::Bool, doubleLocal}, Case{AggregateType::FP64, intLocal}}) {
        EXPECT_THROW(context.Get(c.Wanted, c.Local), Common::InvalidOperationException)
            << EnumText::Of(c.Wanted) << " from " << EnumText::Of(c.Local->VarType);
    }
    // Within one width the bits are kept.
    EXPECT_EQ(context.Get(AggregateType::FP64, doubleLocal)->Opcode, Op::OpLoad);
    // Int and float are both 32 bits wide, so a single bit cast is enough.
    EXPECT_EQ(context.Get(AggregateType::FP32, intLocal)->Opcode, Op::OpBitcast);
}

TEST_F(CodeGenContextTest, NodesWithoutValueAreRejected) {
    // A block is a node but not an operand or operation. The error carries the name of the node's
    // class.
    auto* block = program.Arena.New<AstBlock>(AstBlockType::If, nullptr);
    try {
        context.Get(AggregateType::S32, block);
        ADD_FAILURE() << "no error";
    } catch (const Common::NotImplementedException& error) {
        EXPECT_EQ(error.Message(), "AstBlock");
    }
    // A constant buffer operand names a binding and holds no value of its own, so Get refuses it
    // with the operand type in the message.
    auto* cbuf = program.Arena.New<StructuredIr::AstOperand>(program.Arena, OperandType::ConstantBuffer, 0);
    try {
        context.Get(AggregateType::S32, cbuf);
        ADD_FAILURE() << "no error";
    } catch (const Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Invalid operand type \"ConstantBuffer\".");
    }
    // GetWithType reads only locals and operations.
    AggregateType type;
    EXPECT_THROW(context.GetWithType(Constant(1), type), Common::ArgumentException);
    // A local without variable.
    auto* stray = program.Local(AggregateType::S32);
    // The local exists in the program but was never added to Locals, which is what a missing
    // declaration looks like to the context.
    EXPECT_THROW(context.Get(AggregateType::S32, stray), Common::InvalidOperationException);
}

TEST_F(CodeGenContextTest, OperationsWithoutGeneratorNameTheirInstruction) {
    auto* copy = program.Op(Instruction::Copy, {Constant(1)});
    // The FP32 flag joined to the instruction is left out of the message, which must read
    // "MarkLabel" alone.
    auto* label = program.Op(Instruction::MarkLabel | Instruction::FP32, {Constant(1), Constant(2)});
    for (auto [operation, name] : {std::pair{copy, "Copy"}, std::pair{label, "MarkLabel"}}) {
        try {
            context.Get(AggregateType::S32, operation);
            ADD_FAILURE() << "no error for " << name;
        } catch (const Common::NotImplementedException& error) {
            EXPECT_EQ(error.Message(), name);
        }
    }
}

TEST_F(CodeGenContextTest, OperationsWithoutValueCannotBeRead) {
    // Comment fails with another exception than Copy above: the operation is known to the
    // generator, but it leaves no result to read.
    auto* comment = program.Op(Instruction::Comment);
    try {
        context.Get(AggregateType::S32, comment);
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "The operation Comment gives no value.");
    }
}

TEST_F(CodeGenContextTest, EachEntryOfABlockEmitsItsNextLabel) {
    auto* block = program.Body();
    // The reference points at the context's own record for the block, so the count and labels read
    // after the loop include the three entries.
    CodeGenContext::BlockState& state = context.GetBlockStateLazy(block);
    for (int entry = 0; entry < 3; ++entry) {
        context.EnterBlock(block);
    }
    EXPECT_EQ(state.EntryCount, 3);
    ASSERT_EQ(state.Labels.size(), 3u);
    // Emitting a label gives it its id, so rising ids show that the labels came out in the order
    // of entry.
    EXPECT_LT(state.Labels[0]->Id, state.Labels[1]->Id);
    EXPECT_LT(state.Labels[1]->Id, state.Labels[2]->Id);
    EXPECT_EQ(context.CurrentBlock, block);

    // Labels asked for ahead stay unbound until they are emitted.
    auto* other = program.Arena.New<AstBlock>(AstBlockType::If, nullptr);
    CodeGenContext::BlockState& fresh = context.GetBlockStateLazy(other);
    // Asking for index 5 fills the list up to it, making six labels, 0 to 5. None has been
    // emitted, so each still has InvalidId.
    fresh.GetLabel(context, 5);
    EXPECT_EQ(fresh.Labels.size(), 6u);
    for (auto* label : fresh.Labels) {
        EXPECT_EQ(label->Id, Spv::Generator::Instruction::InvalidId);
    }
    EXPECT_THROW(fresh.GetLabel(context, -1), Common::IndexOutOfRangeException);
}

TEST_F(CodeGenContextTest, TheInterfaceListsInputsOutputsThenPerPatchVariables) {
    using StructuredIr::IoDefinition;
    // Labels take the place of variables here, since the interface only hands the stored
    // instructions on. They are never emitted and have no ids, so the comparisons below are by
    // pointer.
    auto* v1 = context.Label();
    auto* v2 = context.Label();
    auto* v3 = context.Label();
    auto* v4 = context.Label();
    // The tables are filled in another order than the one expected back, so the result cannot
    // simply be the order of insertion.
    context.OutputsPerPatch.Add(IoDefinition(StorageKind::OutputPerPatch, IoVariable::UserDefined), v1);
    context.Outputs.Add(IoDefinition(StorageKind::Output, IoVariable::Layer), v2);
    context.InputsPerPatch.Add(IoDefinition(StorageKind::InputPerPatch, IoVariable::UserDefined), v3);
    context.Inputs.Add(IoDefinition(StorageKind::Input, IoVariable::Layer), v4);
    auto interface = context.GetMainInterface();
    ASSERT_EQ(interface.size(), 4u);
    EXPECT_EQ(interface[0], v4);
    EXPECT_EQ(interface[1], v2);
    EXPECT_EQ(interface[2], v3);
    EXPECT_EQ(interface[3], v1);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
