/*
 * Checks how the generator turns structured programs into GLSL functions, statements and
 * expressions. Each test builds a small syntax tree through TestProgram, calls Generate and
 * compares either the lines of main, taken out by MainBody, or a piece of the whole text. A table
 * of expressions covers parentheses and casts, further tests cover functions, blocks, barriers and
 * interlocks, and trees that cannot be printed must throw with an exact message. Locals are named
 * temp_N in the order they are printed, so the expected strings depend on the order in which a
 * test declares them.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"

#include <gtest/gtest.h>

#include <functional>

#include "GlslTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/Declarations.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::IAstNode;
using Testing::Generate;
using Testing::MainBody;
using Testing::TestProgram;
using I = Instruction;
using T = AggregateType;

// Marks an operation as working on floats. Without the flag the same instruction is an integer
// one, so I::Add and F32(I::Add) expect different operand types and casts.
constexpr Instruction F32(Instruction inst) { return inst | Instruction::FP32; }

// ---------------------------------------------------------------------------
// Expressions: three S32 locals a, b, c (temp_0 to temp_2), three FP32 ones
// x, y, z (temp_3 to temp_5) and one Bool p (temp_6); the expression is
// assigned to a local of the given type, the last one declared (temp_7).

struct Locals {
    AstOperand* A;
    AstOperand* B;
    AstOperand* C;
    AstOperand* X;
    AstOperand* Y;
    AstOperand* Z;
    AstOperand* P;
};

// One row of the expression table. Build gets the program because the nodes must be made in the
// one that prints them, and each case has a new program. It may also return a plain local, which
// tests the conversion alone.
struct ExpressionCase {
    const char* Name;
    T DestType;
    std::function<IAstNode*(TestProgram&, const Locals&)> Build;
    const char* Expected; // the right-hand side of the assignment
};

std::ostream& operator<<(std::ostream& out, const ExpressionCase& c) { return out << c.Name; }

class GlslExpression : public testing::TestWithParam<ExpressionCase> {};

TEST_P(GlslExpression, PrintsWithTheNeededParenthesesAndCasts) {
    TestProgram program(1, 1, 1);
    // The order inside the braces fixes the names: elements of a braced list are evaluated from
    // left to right, so A is temp_0 and P is temp_6. Arguments of an ordinary function call would
    // have no such guarantee.
    Locals l{program.Local(T::S32),  program.Local(T::S32),  program.Local(T::S32), program.Local(T::FP32),
             program.Local(T::FP32), program.Local(T::FP32), program.Local(T::Bool)};
    // Where this type differs from that of the expression, the assignment needs a conversion. An
    // integer sum stored as FP32 keeps its bits through intBitsToFloat, a Bool first becomes -1 or
    // 0, and an integer read as a Bool is compared with 0.
    AstOperand* dest = program.Local(GetParam().DestType);
    program.Assign(program.Body(), dest, GetParam().Build(program, l));
    std::vector<std::string> body = MainBody(Generate(program));
    // Calling back() on an empty vector is undefined, so an empty body has to end the test here.
    ASSERT_FALSE(body.empty());
    // The assignment is the only statement, so it is the last line, below the declarations of the
    // locals.
    EXPECT_EQ(body.back(), std::string("    temp_7 = ") + GetParam().Expected + ";");
}

// An operand of equal precedence needs parentheses only on the right, as in a - (b - c), and not
// even there when both operations are the same addition. Float inequality is written as less or
// greater, because GLSL's != would also be true for a NaN. The conversion to int handles the
// values int() leaves undefined: NaN gives 0, 2147483648.0 and above give 0x7FFFFFFF, and values
// below -2147483648.0 give 0x80000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlslExpression,
    testing::Values(
        ExpressionCase{"RightSubtraction", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Subtract, {l.A, p.Op(I::Subtract, {l.B, l.C})}); },
                       "temp_0 - (temp_1 - temp_2)"},
        ExpressionCase{"LeftSubtraction", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Subtract, {p.Op(I::Subtract, {l.A, l.B}), l.C}); },
                       "temp_0 - temp_1 - temp_2"},
        ExpressionCase{"SameAddition", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Add, {l.A, p.Op(I::Add, {l.B, l.C})}); },
                       "temp_0 + temp_1 + temp_2"},
        ExpressionCase{"AdditionOfSubtraction", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Add, {l.A, p.Op(I::Subtract, {l.B, l.C})}); },
                       "temp_0 + (temp_1 - temp_2)"},
        ExpressionCase{"ProductOfSum", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Multiply, {l.A, p.Op(I::Add, {l.B, l.C})}); },
                       "temp_0 * (temp_1 + temp_2)"},
        ExpressionCase{"NegativeConstantUnderNot", T::S32,
                       [](TestProgram& p, const Locals&) { return p.Op(I::BitwiseNot, {p.Constant(-1)}); }, "~(-1)"},
        ExpressionCase{"NegativeConstantInSum", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Add, {l.A, p.Constant(-1)}); },
                       "temp_0 + -1"},
        ExpressionCase{"CallArgumentsBare", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Minimum, {p.Op(I::Add, {l.A, l.B}), l.C}); },
                       "min(temp_0 + temp_1, temp_2)"},
        ExpressionCase{"SelectInSum", T::S32,
                       [](TestProgram& p, const Locals& l) {
                           // The conditional operator binds more loosely than a sum, so as an
                           // operand it always needs parentheses.
                           return p.Op(I::Add, {l.A, p.Op(I::ConditionalSelect, {l.P, l.B, l.C})});
                       },
                       "temp_0 + (temp_6 ? temp_1 : temp_2)"},
        ExpressionCase{"NotOfAnd", T::Bool,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::LogicalNot, {p.Op(I::LogicalAnd, {l.P, l.P})}); },
                       "!(temp_6 && temp_6)"},
        ExpressionCase{"NegateOfSum", T::FP32,
                       [](TestProgram& p, const Locals& l) {
                           // Negation is printed as a subtraction from 0.0, so its operand follows
                           // the rules for the right side of a subtraction, and a sum there must
                           // be enclosed.
                           return p.Op(F32(I::Negate), {p.Op(F32(I::Add), {l.X, l.Y})});
                       },
                       "0.0 - (temp_3 + temp_4)"},
        ExpressionCase{"ProductOfNegation", T::FP32,
                       [](TestProgram& p, const Locals& l) {
                           // Seen from outside, the negation is a subtraction too: without
                           // parentheses, x * 0.0 - y would multiply first.
                           return p.Op(F32(I::Multiply), {l.X, p.Op(F32(I::Negate), {l.Y})});
                       },
                       "temp_3 * (0.0 - temp_4)"},
        ExpressionCase{"IntegerNegation", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Negate, {l.A}); }, "0 - temp_0"},
        ExpressionCase{"NegationCompared", T::Bool,
                       [](TestProgram& p, const Locals& l) {
                           // A subtraction binds tighter than a comparison, so here the negation
                           // stands bare.
                           return p.Op(F32(I::CompareLess), {p.Op(F32(I::Negate), {l.X}), l.Y});
                       },
                       "0.0 - temp_3 < temp_4"},
        ExpressionCase{"FloatConstantAsFloat", T::FP32,
                       [](TestProgram& p, const Locals& l) { return p.Op(F32(I::Add), {l.X, p.Constant(0x3F800000)}); },
                       "temp_3 + 1.0"},
        ExpressionCase{"IntegerAsFloat", T::FP32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Add, {l.A, l.B}); },
                       "intBitsToFloat(temp_0 + temp_1)"},
        ExpressionCase{"BoolAsFloat", T::FP32, [](TestProgram&, const Locals& l) { return l.P; },
                       "intBitsToFloat((temp_6 ? -1 : 0))"},
        ExpressionCase{"IntegerAsBool", T::Bool, [](TestProgram&, const Locals& l) { return l.A; }, "(temp_0 != 0)"},
        ExpressionCase{"AndAsBool", T::Bool,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::BitwiseAnd, {l.A, l.B}); },
                       "((temp_0 & temp_1) != 0)"},
        ExpressionCase{"FloatAsUnsigned", T::U32, [](TestProgram&, const Locals& l) { return l.X; },
                       "floatBitsToUint(temp_3)"},
        ExpressionCase{"FloatSourceOfIntegerOp", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::ShiftLeft, {l.X, p.Constant(3)}); },
                       "floatBitsToInt(temp_3) << 3"},
        ExpressionCase{"OrderedFloatNotEqual", T::Bool,
                       [](TestProgram& p, const Locals& l) { return p.Op(F32(I::CompareNotEqual), {l.X, l.Y}); },
                       "(temp_3 < temp_4 || temp_3 > temp_4)"},
        ExpressionCase{"IntegerNotEqual", T::Bool,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::CompareNotEqual, {l.A, l.B}); },
                       "temp_0 != temp_1"},
        ExpressionCase{"SaturatingFloatToInt", T::S32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::ConvertFP32ToS32, {l.X}); },
                       "(isnan(temp_3) ? 0 : temp_3 >= 2147483648.0 ? 0x7FFFFFFF : temp_3 < -2147483648.0 ? "
                       "0x80000000 : int(temp_3))"},
        ExpressionCase{"FloatConstantToDouble", T::FP64,
                       [](TestProgram& p, const Locals&) { return p.Op(I::ConvertFP32ToFP64, {p.Constant(0x3FD9999A)}); },
                       "double(uintBitsToFloat(0x3FD9999Au))"},
        ExpressionCase{"UnpackHalf", T::FP32,
                       [](TestProgram& p, const Locals& l) {
                           StructuredIr::AstOperation* op = p.Op(I::UnpackHalf2x16, {l.A});
                           // Selects which of the two unpacked halves is the result: index 1 is
                           // printed as .y.
                           op->Index = 1;
                           return op;
                       },
                       "unpackHalf2x16(uint(temp_0)).y"},
        ExpressionCase{"PackDouble", T::FP64,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::PackDouble2x32, {l.A, p.Constant(2)}); },
                       "packDouble2x32(uvec2(uint(temp_0), 2u))"},
        ExpressionCase{"ShuffleWithBallot", T::FP32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Shuffle, {l.X, l.A}); },
                       "readInvocationARB(temp_3, uint(temp_0))"},
        ExpressionCase{"BallotWord", T::U32,
                       [](TestProgram& p, const Locals& l) { return p.Op(I::Ballot, {l.P}); },
                       "unpackUint2x32(ballotARB(temp_6)).x"}),
    [](const testing::TestParamInfo<ExpressionCase>& row) { return std::string(row.param.Name); });

TEST(GlslExpressionFailures, UnsetRowsAreRefused) {
    // Instructions that exist but have no form of their own as a GLSL expression. The value 0
    // stands for no instruction at all.
    for (Instruction inst : {static_cast<Instruction>(0), I::AtomicMinS32, I::AtomicMaxS32, I::Branch, I::BranchIfFalse,
                             I::BranchIfTrue, I::Comment, I::Copy, I::MarkLabel}) {
        // A new program for each instruction, since a refused statement would stay in the body and
        // throw again on the next round.
        TestProgram program(1, 1, 1);
        program.Statement(program.Body(), inst, {program.Constant(0), program.Constant(0), program.Constant(0)});
        try {
            Generate(program);
            // Records the failure without leaving the test, so the remaining instructions are
            // still tried; FAIL would return at the first one.
            ADD_FAILURE() << "no exception for " << static_cast<int32_t>(inst);
        } catch (const Common::InvalidOperationException& error) {
            // The quoted number is 0 for all of these instructions, so the text does not tell
            // which one was refused. The failure line above prints the value for that reason.
            EXPECT_STREQ(error.what(), "Unexpected instruction type \"0\".");
        }
    }
}

TEST(GlslExpressionFailures, StorageWithoutConstantsIsRefused) {
    TestProgram program(1, 1, 1);
    // A local in the place of the buffer binding. The binding picks a declared buffer while the
    // text is being printed, so a value known only when the shader runs cannot serve.
    AstOperand* a = program.Local(T::S32);
    StructuredIr::AstOperation* load = program.Op(I::Load, {a, program.Constant(0)});
    load->StorageKind = StorageKind::ConstantBuffer;
    program.Assign(program.Body(), program.Local(T::S32), load);
    try {
        Generate(program);
        FAIL() << "no exception";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "First input of Load with ConstantBuffer storage must be a constant operand.");
    }
    // A second program is needed because the first one still holds the refused load and would
    // throw the same error again.
    TestProgram global(1, 1, 1);
    // The operand is a constant this time, so the storage kind itself is what gets refused.
    StructuredIr::AstOperation* globalLoad = global.Op(I::Load, {global.Constant(0)});
    globalLoad->StorageKind = StorageKind::GlobalMemory;
    global.Assign(global.Body(), global.Local(T::S32), globalLoad);
    try {
        Generate(global);
        FAIL() << "no exception";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Invalid storage kind GlobalMemory.");
    }
}

// ---------------------------------------------------------------------------
// Functions and blocks.

TEST(GlslGenerator, PrintsPrototypesBodiesAndTheEntryLast) {
    TestProgram program(1, 1, 1);
    // Takes the return type, the input arguments and the output arguments. Arguments are numbered
    // through both lists, so the S32 input is a0 and the FP32 output is a1.
    StructuredIr::StructuredFunction& first = program.AddFunction(T::S32, {T::S32}, {T::FP32});
    program.Statement(first.MainBlock, I::Return, {program.Argument(0, T::S32)});
    program.AddFunction(T::Void);
    program.Statement(program.Body(), I::Return);
    const std::string text = Generate(program);
    // The end of the text in its fixed order: the undef constant, the stage layout, the
    // prototypes, the bodies and then main. The prototypes let a function call one whose body
    // comes later. Main has none, although it is the program's first function.
    const std::string expected = "const int undef = 0;\r\n\r\n"
                                 "layout (local_size_x = 1, local_size_y = 1, local_size_z = 1) in;\r\n\r\n"
                                 "int fun1(int a0, out precise float a1);\r\n"
                                 "void fun2();\r\n"
                                 "\r\n"
                                 "int fun1(int a0, out precise float a1)\r\n{\r\n    return a0;\r\n}\r\n\r\n"
                                 "void fun2()\r\n{\r\n}\r\n\r\n"
                                 "void main()\r\n{\r\n    return;\r\n}\r\n";
    // Only the end is compared, which leaves the version and extension lines above it free to
    // change.
    EXPECT_TRUE(text.ends_with(expected)) << text;
}

TEST(GlslGenerator, NumbersLocalsAcrossFunctionsAndKeepsFunctionNamesUnique) {
    TestProgram program(1, 1, 1);
    // Main's local is created first but named last. Bodies are printed before main and the numbers
    // run on, so the helper takes temp_0 and temp_1 and this one becomes temp_2.
    program.Local(T::FP32);
    StructuredIr::StructuredFunction& helper = program.AddFunction(T::Void);
    program.Local(helper, T::S32);
    program.Local(helper, T::U32);
    StructuredIr::StructuredFunction& twin = program.AddFunction(T::Void);
    // Two functions with one name would clash in GLSL, as both take no arguments. The later one
    // gets a suffix and becomes fun1_2.
    twin.Name = helper.Name;
    // A call names its target by index in the program, where 0 is main. Index 2 is the twin, so
    // the printed call must use the new name fun1_2.
    program.Statement(program.Body(), I::Call, {program.Constant(2)});
    program.Statement(program.Body(), I::Call, {program.Constant(1)});
    const std::string text = Generate(program);
    EXPECT_NE(text.find("void fun1()\r\n{\r\n    int temp_0;\r\n    uint temp_1;\r\n}"), std::string::npos) << text;
    EXPECT_NE(text.find("void fun1_2()\r\n{\r\n}"), std::string::npos) << text;
    EXPECT_EQ(MainBody(text),
              (std::vector<std::string>{"    precise float temp_2;", "    fun1_2();", "    fun1();"}));
    program.Host.ReducedPrecision = true;
    // The second Generate arrives at temp_2 again, so the numbering starts afresh on each run and
    // does not go on from the previous one.
    EXPECT_NE(Generate(program).find("    float temp_2;"), std::string::npos);
}

TEST(GlslGenerator, PrintsBlocksWithTheirConditions) {
    TestProgram program(1, 1, 1);
    AstOperand* a = program.Local(T::S32);
    // A constant condition is printed as a Bool literal: 0 gives while (false), so this loop runs
    // once and serves as something to break out of.
    AstBlock* loop = program.Block(program.Body(), AstBlockType::DoWhile, program.Constant(0));
    // An integer condition gets the conversion to Bool with its own parentheses, which is why the
    // expected line has two pairs.
    AstBlock* inner = program.Block(loop, AstBlockType::If, a);
    program.Statement(inner, I::LoopBreak);
    // An Else has no condition and belongs to the If just before it in the same parent, so the
    // order in which the blocks are added matters.
    AstBlock* otherwise = program.Block(loop, AstBlockType::Else);
    program.Comment(otherwise, "nothing");
    // True is -1, all bits set, in this representation, and prints as true.
    AstBlock* always = program.Block(program.Body(), AstBlockType::If, program.Constant(-1));
    program.Statement(always, I::Discard);
    EXPECT_EQ(MainBody(Generate(program)), (std::vector<std::string>{"    int temp_0;",
                                                                      "    do",
                                                                      "    {",
                                                                      "        if ((temp_0 != 0))",
                                                                      "        {",
                                                                      "            break;",
                                                                      "        }",
                                                                      "        else",
                                                                      "        {",
                                                                      "            // nothing",
                                                                      "        }",
                                                                      "    }",
                                                                      "    while (false);",
                                                                      "    if (true)",
                                                                      "    {",
                                                                      "        discard;",
                                                                      "    }"}));
}

TEST(GlslGenerator, RefusesUnexpectedBlocks) {
    TestProgram program(1, 1, 1);
    // While is a valid block type, but the generator prints only the DoWhile form of a loop, so
    // this one must be refused by name and not silently skipped.
    program.Block(program.Body(), AstBlockType::While, program.Constant(0));
    try {
        Generate(program);
        FAIL() << "no exception";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Found unexpected block type \"While\".");
    }
}

TEST(GlslGenerator, DropsDivergentBarriersOnHostsThatNeedUniformOnes) {
    TestProgram program(1, 1, 1);
    // On such a host a barrier may stay only where all invocations are sure to reach it. The test
    // places one barrier that qualifies and three that do not.
    program.Host.SupportsShaderBarrierDivergence = false;
    // At the top level of main, before anything could return: the one barrier that is kept.
    program.Statement(program.Body(), I::Barrier);
    AstBlock* block = program.Block(program.Body(), AstBlockType::If, program.Constant(-1));
    // Dropped because it is inside a conditional block. The constant condition makes no
    // difference, even though it is printed as true.
    program.Statement(block, I::Barrier);
    // This return also decides the fate of the next barrier: some invocations may already have
    // left main by then, so it goes too, although it is back at the top level.
    program.Statement(block, I::Return);
    program.Statement(program.Body(), I::Barrier);
    StructuredIr::StructuredFunction& helper = program.AddFunction(T::Void);
    // Outside main the generator cannot count on the call being uniform, so a barrier in a helper
    // is dropped even at its top level.
    program.Statement(helper.MainBlock, I::Barrier);
    const std::string text = Generate(program);
    EXPECT_EQ(MainBody(text), (std::vector<std::string>{"    barrier();", "    if (true)", "    {", "        return;",
                                                        "    }"}));
    EXPECT_NE(text.find("void fun1()\r\n{\r\n}"), std::string::npos);
    // One message for each dropped barrier, so the change in behaviour does not go unnoticed.
    EXPECT_EQ(program.Accessor.Messages.size(), 3u);
    program.Host.SupportsShaderBarrierDivergence = true;
    // With all barriers kept, main has seven lines: a barrier, the if, its two braces, the barrier
    // and the return between them, and the last barrier.
    EXPECT_EQ(MainBody(Generate(program)).size(), 7u);
}

TEST(GlslGenerator, PrintsInterlockOnlyWhereTheHostHasIt) {
    // Both interlock instructions belong to the fragment stage, so the program has to be a
    // fragment shader.
    TestProgram program(ShaderStage::Fragment);
    program.Statement(program.Body(), I::FSIBegin);
    program.Statement(program.Body(), I::FSIEnd);
    program.Host.SupportsFragmentShaderInterlock = false;
    program.Host.SupportsFragmentShaderOrderingIntel = true;
    // The Intel extension has a call to begin the ordering but none to end it, so FSIEnd prints
    // nothing.
    EXPECT_EQ(MainBody(Generate(program)), (std::vector<std::string>{"    beginFragmentShaderOrderingINTEL();"}));
    program.Host.SupportsFragmentShaderOrderingIntel = false;
    // With neither extension both instructions vanish without an error, and the body is empty.
    EXPECT_TRUE(MainBody(Generate(program)).empty());
    program.Host.SupportsFragmentShaderInterlock = true;
    EXPECT_EQ(MainBody(Generate(program)),
              (std::vector<std::string>{"    beginInvocationInterlockARB();", "    endInvocationInterlockARB();"}));
}

// ---------------------------------------------------------------------------
// The context.

TEST(GlslCodeGenContext, KeepsScopesAndIndentation) {
    TestProgram program(1, 1, 1);
    CodeGenParameters parameters = program.Parameters();
    CodeGenContext context(program.Info, parameters);
    // Leaving at the outermost level must do nothing: no brace is written and the level stays at
    // 0, so the text that follows is indented correctly.
    context.LeaveScope();
    EXPECT_EQ(context.Text, "");
    context.AppendLine("struct S");
    context.EnterScope();
    context.AppendLine("int x;");
    // An empty line is a bare line break without indentation, even inside a scope.
    context.AppendLine();
    // The argument is placed right after the closing brace, which gives the }; that ends a struct.
    context.LeaveScope(";");
    EXPECT_EQ(context.Text, "struct S\r\n{\r\n    int x;\r\n\r\n};\r\n");
    EXPECT_EQ(context.Level, 0);
    // The program has only main, at index 0, so 1 is the first index past the end.
    EXPECT_THROW(context.GetFunction(1), Common::ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
