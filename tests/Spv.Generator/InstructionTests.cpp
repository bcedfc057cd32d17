/*
 * Builds single instructions by hand and checks the SPIR-V words they are written as, the errors
 * raised while writing, their equality and hashes, and their debug text. The fixture supplies
 * instructions and literals from its own pools, so no module is needed. An instruction is set up
 * first with opcode, id and result type, then given its operands in order, and only then written
 * or compared; setting it again starts it afresh.
 */
#include "Spv.Generator/Instruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "SpirvWords.h"
#include "Tarnvale.Common/Exceptions.h"

namespace {

namespace Spec = Spv::Specification;
using Spv::Generator::BinaryWriter;
using Spv::Generator::GeneratorPool;
using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using Spv::Generator::LiteralString;
using SpvTest::WordsOf;

// Instructions and literals from local pools, as a module would make them.
class InstructionTests : public ::testing::Test {
protected:
    // The literal factories take no pool argument, so a current pool must be in place before a
    // test body makes its first literal. TearDown clears it again, so that no pointer to this
    // fixture's pool outlives the fixture.
    void SetUp() override { LiteralInteger::SetCurrentPool(&literals_); }
    void TearDown() override { LiteralInteger::SetCurrentPool(nullptr); }

    // InvalidId stands for an instruction without a result id and a null resultType for one
    // without a type; neither then takes up a word in the output.
    Instruction* Make(Spec::Op opcode, uint32_t id, Instruction* resultType = nullptr) {
        Instruction* instruction = instructions_.Allocate();
        instruction->Set(opcode, id, resultType);
        return instruction;
    }

    // The operands are the width, 32, and the signedness, 1 for signed.
    Instruction* Int32Type(uint32_t id) {
        Instruction* type = Make(Spec::Op::OpTypeInt, id);
        type->AddOperand(LiteralInteger::FromInt32(32));
        type->AddOperand(LiteralInteger::FromInt32(1));
        return type;
    }

    // Returns the text of the failure so that a test can compare the whole message. Success gives
    // "no error", which matches none of the expected messages; an exception of another type is not
    // caught here and fails the test.
    static std::string WriteError(const Instruction& instruction) {
        try {
            WordsOf(instruction);
        } catch (const Tarnvale::Common::InvalidOperationException& error) {
            return error.Message();
        }
        return "no error";
    }

private:
    GeneratorPool<Instruction> instructions_{4, 16};
    GeneratorPool<LiteralInteger> literals_{4, 16};
};

TEST_F(InstructionTests, EncodesOpcodeCountResultTypeIdAndOperands) {
    Instruction* type = Int32Type(7);
    // The first word holds the word count in its high half and the opcode in its low half:
    // 0x00040015 is 4 words of opcode 0x15.
    EXPECT_EQ(WordsOf(*type), (std::vector<uint32_t>{0x00040015, 7, 32, 1}));

    Instruction* constant = Make(Spec::Op::OpConstant, 9, type);
    constant->AddOperand(LiteralInteger::FromFloat64(1.0));
    EXPECT_EQ(constant->GetTotalWordCount(), 5u);
    // The double 1.0 is 0x3FF0000000000000 and goes out low word first. With the header, type id
    // and result id that makes 5 words.
    EXPECT_EQ(WordsOf(*constant), (std::vector<uint32_t>{0x0005002B, 7, 9, 0, 0x3FF00000}));

    Instruction* target = Make(Spec::Op::OpVariable, 3);
    Instruction* decorate = Make(Spec::Op::OpDecorate, Instruction::InvalidId);
    decorate->AddOperand(target);
    decorate->AddOperand(LiteralInteger::FromEnum(Spec::Decoration::Block));
    EXPECT_EQ(decorate->GetTotalWordCount(), 3u);
    // The operand that is an instruction is written as its id, 3; the enum is written as its
    // number, 2.
    EXPECT_EQ(WordsOf(*decorate), (std::vector<uint32_t>{0x00030047, 3, 2}));

    LiteralString name("main");
    Instruction* opName = Make(Spec::Op::OpName, Instruction::InvalidId);
    opName->AddOperand(target);
    opName->AddOperand(&name);
    EXPECT_EQ(opName->GetTotalWordCount(), 4u);
    // "main" fills one word exactly, first character in the lowest byte, so its terminating zero
    // needs a further word.
    EXPECT_EQ(WordsOf(*opName), (std::vector<uint32_t>{0x00040005, 3, 0x6E69616D, 0}));
}

TEST_F(InstructionTests, UnboundReferencesFailWithTheFixOfTheirKind) {
    struct Case {
        Spec::Op Opcode;
        const char* Message;
    };
    const Case cases[] = {
        {Spec::Op::OpVariable,
         "Id wasn't bound to the module, please make sure to call AddLocalVariable or AddGlobalVariable"},
        {Spec::Op::OpLabel, "Id wasn't bound to the module, please make sure to call AddLabel"},
        {Spec::Op::OpTypeInt, "Internal error"},
    };
    // Each unbound instruction is referred to twice, as an operand and as a result type, since
    // both places need its id and must fail alike.
    for (const Case& c : cases) {
        Instruction* unbound = Make(c.Opcode, Instruction::InvalidId);
        Instruction* branch = Make(Spec::Op::OpBranch, Instruction::InvalidId);
        branch->AddOperand(unbound);
        EXPECT_EQ(WriteError(*branch), c.Message);

        Instruction* typed = Make(Spec::Op::OpUndef, 5, unbound);
        EXPECT_EQ(WriteError(*typed), c.Message);
    }
    // Without a reference, an instruction without id is simply written without one.
    Instruction* label = Make(Spec::Op::OpLabel, Instruction::InvalidId);
    EXPECT_EQ(WordsOf(*label), (std::vector<uint32_t>{0x000100F8}));
}

TEST_F(InstructionTests, MoreThan65535WordsIsRefusedInsteadOfTruncated) {
    std::string text(4 * 65531, 'x'); // 65532 words as a string
    LiteralString literal(text);
    Instruction* target = Make(Spec::Op::OpTypeVoid, 1);
    Instruction* name = Make(Spec::Op::OpName, Instruction::InvalidId);
    name->AddOperand(target);
    name->AddOperand(&literal);
    // The string's 65532 words plus the header and the target's id.
    EXPECT_EQ(name->GetTotalWordCount(), 65534u);
    EXPECT_EQ(WordsOf(*name).size(), 65534u);

    std::string longer(4 * 65533, 'x');
    LiteralString tooLong(longer);
    name->Set(Spec::Op::OpName, Instruction::InvalidId);
    name->AddOperand(target);
    name->AddOperand(&tooLong);
    // Counting does not throw; only writing does. 65534 words of string plus 2 make 65536, or
    // 0x10000, which would become 0 in the 16-bit count field.
    EXPECT_EQ(name->GetTotalWordCount(), 65536u);
    EXPECT_EQ(WriteError(*name), "Instruction OpName has 65536 words, more than the 65535 one instruction can hold.");
}

TEST_F(InstructionTests, SetEmptiesAReusedInstruction) {
    Instruction* instruction = Make(Spec::Op::OpTypeStruct, 4);
    Instruction* member = Int32Type(2);
    // Repeated operands are kept: the same member added twelve times counts as twelve.
    for (int i = 0; i < 12; ++i) {
        instruction->AddOperand(member);
    }
    ASSERT_EQ(instruction->Operands.Count(), 12u);
    instruction->Set(Spec::Op::OpTypeVoid, 8);
    EXPECT_EQ(instruction->Operands.Count(), 0u);
    EXPECT_EQ(instruction->ResultType, nullptr);
    EXPECT_EQ(WordsOf(*instruction), (std::vector<uint32_t>{0x00020013, 8}));
}

TEST_F(InstructionTests, ContentEqualityComparesOperandsAndResultTypeShapes) {
    Instruction* a = Int32Type(1);
    Instruction* b = Int32Type(2); // another id, same content
    Instruction* unsignedType = Make(Spec::Op::OpTypeInt, 3);
    unsignedType->AddOperand(LiteralInteger::FromInt32(32));
    unsignedType->AddOperand(LiteralInteger::FromInt32(0));

    EXPECT_TRUE(a->EqualsContent(*b));
    // Equal content must hash alike, or a lookup by content would miss the match.
    EXPECT_EQ(a->GetHashCodeContent(), b->GetHashCodeContent());
    EXPECT_FALSE(a->EqualsContent(*unsignedType));
    EXPECT_FALSE(a->Equals(*b)); // ids differ

    Instruction* five = Make(Spec::Op::OpConstant, 10, a);
    five->AddOperand(LiteralInteger::FromInt32(5));
    Instruction* fiveOfB = Make(Spec::Op::OpConstant, 11, b);
    fiveOfB->AddOperand(LiteralInteger::FromInt32(5));
    Instruction* fiveUnsigned = Make(Spec::Op::OpConstant, 12, unsignedType);
    fiveUnsigned->AddOperand(LiteralInteger::FromInt32(5));
    // The result types a and b have different ids, 1 and 2, but the same content, so the constants
    // match. The unsigned type differs in its signedness operand alone, and that is enough to tell
    // the constants apart although both hold 5.
    EXPECT_TRUE(five->EqualsResultType(*fiveOfB));
    EXPECT_EQ(five->GetHashCodeResultType(), fiveOfB->GetHashCodeResultType());
    EXPECT_FALSE(five->EqualsResultType(*fiveUnsigned));

    // As operands, instructions are equal when they are the same value: same
    // id, result type and content; the object does not matter.
    Instruction* copy = Int32Type(1);
    EXPECT_TRUE(a->Equals(*copy));
    EXPECT_EQ(a->GetHashCode(), copy->GetHashCode());
    LiteralString text("x");
    // The cast passes the string as a plain operand, so an instruction is compared with an operand
    // of another kind.
    EXPECT_FALSE(a->Equals(static_cast<const Spv::Generator::IOperand&>(text)));
}

TEST_F(InstructionTests, DebugTextNamesOpcodeLabelsAndResultType) {
    Instruction* type = Int32Type(1);
    EXPECT_EQ(type->ToString(), "OpTypeInt(Width: Int32 32, Signed: Int32 1)");

    Instruction* constant = Make(Spec::Op::OpConstant, 2, type);
    constant->AddOperand(LiteralInteger::FromInt32(5));
    // The result type is printed in full ahead of the opcode, and no ids appear.
    EXPECT_EQ(constant->ToString(), "OpTypeInt(Width: Int32 32, Signed: Int32 1) OpConstant(Value: Int32 5)");

    Instruction* floatType = Make(Spec::Op::OpTypeFloat, 3);
    floatType->AddOperand(LiteralInteger::FromInt32(32));
    Instruction* pointer = Make(Spec::Op::OpTypePointer, 4);
    pointer->AddOperand(LiteralInteger::FromEnum(Spec::StorageClass::Function));
    pointer->AddOperand(floatType);
    // The storage class has no label and prints as its number, 7; the operand that is an
    // instruction is printed nested, with its own labels.
    EXPECT_EQ(pointer->ToString(), "OpTypePointer(Int32 7, OpTypeFloat(Width: Int32 32))");

    // An opcode value without a known name is printed as its decimal number.
    Instruction* unknown = Make(static_cast<Spec::Op>(65000), Instruction::InvalidId);
    EXPECT_EQ(unknown->ToString(), "65000()");
}

} // namespace
