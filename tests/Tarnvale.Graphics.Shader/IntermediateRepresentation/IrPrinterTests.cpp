/*
 * Builds small pieces of IR by hand and compares the printed text exactly. The first test makes a
 * function of two blocks that brings the operand kinds and operation attributes into one listing;
 * the second prints a flat list of operations, which has no block headers and no indentation.
 * Locals and labels carry no number of their own here, so the printer gives them one, and the
 * expected text depends on the order in which they are printed.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

using Decoders::Register;
using Decoders::RegisterType;

TEST(IrPrinter, PrintsEveryOperandKindAndAttribute) {
    Common::Arena arena;
    auto reg = [&](int32_t index, RegisterType type) { return OperandHelper::Register(arena, Register(index, type)); };
    // Gets %0 because it is printed first, as the destination of the Copy, and b gets %1 from the
    // Add. Creating them in another order would not change the text.
    Operand* a = OperandHelper::LocalVariable(arena);
    Operand* b = OperandHelper::LocalVariable(arena);
    Operand* label = OperandHelper::Label(arena);
    Operand* one = OperandHelper::ConstantFloat(arena, 1.0f);

    BasicBlock* b0 = BasicBlock::New(arena);
    BasicBlock* b1 = BasicBlock::New(arena);
    // Blocks print by Index, so b1 needs its own number; b0 keeps the initial 0.
    b1->Index = 1;
    b0->SetNext(b1);
    // A second edge to the same block, which is why the listing shows b0 twice among the
    // predecessors of b1.
    b0->SetBranch(b1);
    b0->Operations.AddLast(CommentNode::New(arena, "FADD R0, R1, 1;"));
    b0->Operations.AddLast(Operation::New(arena, Instruction::Copy, a, {OperandHelper::Argument(arena, 0)}));
    // The type flag prints as a suffix, Add.FP32. The float constant is stored as its bit pattern,
    // so 1.0 appears as 0x3f800000, whereas the small integers in the Load appear in decimal.
    Operation* add = Operation::New(arena, Instruction::Add | Instruction::FP32, b, {a, one});
    add->ForcePrecise = true;
    b0->Operations.AddLast(add);
    b0->Operations.AddLast(Operation::New(arena, Instruction::Load, StorageKind::ConstantBuffer,
                                          OperandHelper::LocalVariable(arena),
                                          {OperandHelper::Constant(arena, 0), OperandHelper::Constant(arena, -8)}));
    b0->Operations.AddLast(Operation::New(arena, Instruction::Copy, reg(3, RegisterType::Gpr),
                                          {OperandHelper::ConstantBuffer(arena, 1, 64)}));
    // Registers take a prefix from their type and their index, giving P0 here, but flag 2 prints
    // by its letter, C.
    b0->Operations.AddLast(Operation::New(arena, Instruction::LogicalAnd, reg(0, RegisterType::Predicate),
                                          {reg(2, RegisterType::Flag), OperandHelper::Undefined(arena)}));
    // The null second destination prints as an underscore, which keeps the position of the results
    // visible. The set and binding, 0 and 4, are joined as 0.4, and the Unknown format adds
    // nothing to the text.
    b0->Operations.AddLast(TextureOperation::New(
        arena, Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Array, TextureFormat::Unknown,
        TextureFlags::Bindless | TextureFlags::LodLevel, 0, 4, /*index=*/1, {OperandHelper::LocalVariable(arena), nullptr},
        {a, b}));
    // The label sits in the destination slot although nothing is assigned to it, so it is printed
    // after the name, without an equals sign.
    b0->Operations.AddLast(Operation::New(arena, Instruction::BranchIfTrue, label, {b}));

    PhiNode* phi = PhiNode::New(arena, OperandHelper::LocalVariable(arena));
    // A source is a pair of block and value: it is the value taken when control arrives from b0,
    // printed as "%1 (b0)".
    phi->AddSource(b0, b);
    b1->Operations.AddLast(phi);
    b1->Operations.AddLast(Operation::New(arena, Instruction::Return, nullptr, {phi->Dest}));

    std::vector<BasicBlock*> blocks{b0, b1};
    Function* function = Function::New(arena, blocks, "fun1", /*returnsValue=*/true, 1, 0);
    // The locals made inline for the Load, the texture result and the phi become %2, %3 and %4,
    // following the order of the lines. The comment node gets a line but uses no number.
    EXPECT_EQ(IrPrinter::Print(*function),
              "function fun1 in=1 out=0 returns\n"
              "b0: next=b1 branch=b1\n"
              "  // FADD R0, R1, 1;\n"
              "  %0 = Copy a0\n"
              "  %1 = Add.FP32{precise} %0, 0x3f800000\n"
              "  %2 = Load{ConstantBuffer} 0, -8\n"
              "  R3 = Copy cb1[64]\n"
              "  P0 = LogicalAnd C, undef\n"
              "  %3, _ = TextureSample{index 1, Texture2D|Array, flags Bindless|LodLevel, binding 0.4} %0, %1\n"
              "  BranchIfTrue L0, %1\n"
              "b1: preds=b0,b0\n"
              "  %4 = Phi %1 (b0)\n"
              "  Return %4\n");
}

TEST(IrPrinter, FlatListsShowLabelsWhereTheyAreMarked) {
    Common::Arena arena;
    // The branch and the mark share this one operand, so both print L0. A separate label operand
    // would be a different label.
    Operand* label = OperandHelper::Label(arena);
    std::vector<Operation*> ops{
        Operation::New(arena, Instruction::Branch, label),
        Operation::New(arena, Instruction::MarkLabel, label),
        Operation::New(arena, Instruction::Return, nullptr),
    };
    EXPECT_EQ(IrPrinter::PrintOperations(ops), "Branch L0\nMarkLabel L0\nReturn\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
