// Function calls: every argument is the caller's local passed by pointer, so
// the callee reads its inputs from it and writes its outputs into it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstructionTestSupport.h"
#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstOperand;
using StructuredIr::IAstNode;
using StructuredIr::StructuredFunction;
using Testing::ModuleText;
using Testing::Op;
using Testing::SpirvTestProgram;

constexpr AggregateType S32 = AggregateType::S32;

class CallGeneratorTest : public ::testing::Test {
protected:
    // The new function can be called as id 1, which is why the tests pass Constant(1) first. It
    // takes two arguments, the input at index 0 and the output at index 1.
    CallGeneratorTest() : program(1, 1, 1), callee(program.AddFunction(S32, {S32}, {S32})) {
        // fun1(in, out) returns its input.
        program.Statement(callee.MainBlock, Instruction::Return, {program.Argument(0, S32)});
    }

    // Adds a call with these sources to the main body, generates, and hands back the error text so
    // that a test can compare the exact wording. The first source is the function id and the rest
    // are its arguments.
    std::string Failure(std::initializer_list<IAstNode*> sources) {
        program.Assign(program.Body(), program.Local(S32), program.Op(Instruction::Call, sources));
        try {
            program.GenerateBytes();
        } catch (const Common::InvalidOperationException& error) {
            return error.Message();
        }
        // Reached when generation accepts the call; the text matches no expected message, so the
        // test fails readably.
        return "no error";
    }

    SpirvTestProgram program;
    // Refers to a function made by program, so it must stay declared after it: members are
    // initialised in declaration order.
    StructuredFunction& callee;
};

TEST_F(CallGeneratorTest, PassesTheCallersLocalsAndGivesTheResult) {
    AstOperand* in = program.Local(S32);
    AstOperand* out = program.Local(S32);
    AstOperand* result = program.Local(S32);
    program.Assign(program.Body(), result, program.Op(Instruction::Call, {program.Constant(1), in, out}));
    ModuleText module = program.Generate();
    // Both arguments read as pointers; an input loaded first would show as OpLoad.
    EXPECT_EQ(Op(module, "OpFunctionCall"), "OpFunctionCall int32 OpFunction Function*int32 Function*int32");
    // Nothing is copied around the call: the only store is the one that keeps the result.
    EXPECT_EQ(Testing::BodyOpcodes(module), (std::vector<std::string>{"OpFunctionCall", "OpStore", "OpReturn"}));
}

TEST_F(CallGeneratorTest, AFunctionWithoutResultIsCalledAsAStatement) {
    // Added after fun1, so its id is 2.
    StructuredFunction& procedure = program.AddFunction(AggregateType::Void);
    (void)procedure;
    program.Statement(program.Body(), Instruction::Call, {program.Constant(2)});
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpFunctionCall"), "OpFunctionCall void OpFunction");
}

TEST_F(CallGeneratorTest, CallsThatDoNotMatchTheFunctionAreRejected) {
    // The count leaves out the function id: two sources are one argument.
    EXPECT_EQ(Failure({program.Constant(1), program.Local(S32)}),
              "The function fun1 takes 2 arguments, but its call passes 1.");
}

TEST_F(CallGeneratorTest, ArgumentsMustBeLocalsOfTheArgumentType) {
    // Argument numbers also start after the id, so argument 0 is the second source, the constant
    // 5.
    EXPECT_EQ(Failure({program.Constant(1), program.Constant(5), program.Local(S32)}),
              "Argument 0 of the call of fun1 is not a local variable.");
}

TEST_F(CallGeneratorTest, ArgumentsOfAnotherTypeAreRejected) {
    // The input matches here, so the check gets as far as the output at index 1.
    EXPECT_EQ(Failure({program.Constant(1), program.Local(S32), program.Local(AggregateType::FP32)}),
              "Argument 1 of the call of fun1 is a local of type FP32, but the function takes S32.");
}

TEST_F(CallGeneratorTest, TheCalleeMustBeAConstantFunctionId) {
    EXPECT_EQ(Failure({program.Local(S32)}), "The first input of a call must be the constant id of a function.");
}

TEST_F(CallGeneratorTest, TheCalleeMustExist) {
    // The fixture adds no function beyond id 1, so 7 finds no declaration.
    EXPECT_EQ(Failure({program.Constant(7)}), "No SPIR-V declaration exists for the called function.");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
