/*
 * Checks that an Operation and its operands agree about who reads and who writes what. Each test
 * builds operands in the fixture's arena, passes them to an operation, changes that operation and
 * then looks at both sides: the operand lists held by the operation, and the UseNodes and
 * AssigningNode links held by the operands. A local lists an operation as one use however many
 * sources hold it, so removing a source must look at the remaining ones before dropping the link.
 * Calls with bad arguments are expected to throw and, where the test looks afterwards, to leave
 * counts and links as they were.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

using Decoders::Register;
using Decoders::RegisterType;

// Operands and operations are allocated from the fixture's arena, so the tests hold raw pointers
// and delete nothing. GoogleTest builds a new fixture for each test, which means use lists start
// empty.
class OperationTest : public ::testing::Test {
protected:
    Operand* Local() { return OperandHelper::LocalVariable(arena); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena, value); }
    Operand* Gpr(int32_t index) { return OperandHelper::Register(arena, Register(index, RegisterType::Gpr)); }
    // Returns the uses in list order, so the comparisons below also catch a duplicate entry or a
    // changed order, not just a lost link.
    static std::vector<INode*> Uses(const Operand* operand) { return operand->UseNodes.ToVector(); }

    Common::Arena arena;
};

TEST_F(OperationTest, ConstructorsLinkDestinationsAndLocalSources) {
    Operand* a = Local();
    Operand* r1 = Gpr(1);
    Operation* copy = Operation::New(arena, Instruction::Copy, r1, {a});
    EXPECT_EQ(r1->AssigningNode, copy); // any kind of single destination
    EXPECT_EQ(Uses(a), std::vector<INode*>{copy});

    Operand* r2 = Gpr(2);
    Operand* d = Local();
    // A null destination keeps its slot: d sits at index 2 and the count is 3, with GetDest(1)
    // returning null.
    Operation* add = Operation::New(arena, Instruction::Add, /*index=*/0, {r2, nullptr, d}, {a, Const(1)});
    EXPECT_EQ(r2->AssigningNode, nullptr); // the array form records locals only
    EXPECT_EQ(d->AssigningNode, add);
    EXPECT_EQ(add->DestsCount(), 3);
    EXPECT_EQ(add->GetDest(1), nullptr);
    EXPECT_EQ(Uses(a), (std::vector<INode*>{copy, add}));

    // The overload with a storage kind takes no index, so Index must come out as 0.
    Operation* load = Operation::New(arena, Instruction::Load, StorageKind::ConstantBuffer, Local(),
                                     {Const(0), Const(8)});
    EXPECT_EQ(load->StorageKind, StorageKind::ConstantBuffer);
    EXPECT_EQ(load->Index, 0);
    EXPECT_FALSE(load->ForcePrecise);
}

TEST_F(OperationTest, NullSourcesAreRefusedBeforeAnythingIsLinked) {
    Operand* a = Local();
    // The valid source comes before the null one. If sources were linked while being checked, a
    // would keep a use that points to an operation whose creation failed.
    EXPECT_THROW(Operation::New(arena, Instruction::Add, Local(), {a, nullptr}), Common::ArgumentException);
    EXPECT_TRUE(a->UseNodes.Empty());
    Operation* op = Operation::New(arena, Instruction::Add, Local(), {a});
    EXPECT_THROW(op->AppendSources({nullptr}), Common::ArgumentException);
    EXPECT_THROW(op->InsertSource(0, nullptr), Common::ArgumentException);
    // TurnInto discards the old sources, so its null check has to run before that. The count of 1
    // below shows that none of the three refused calls added or removed a source.
    EXPECT_THROW(op->TurnInto(Instruction::Copy, nullptr), Common::ArgumentException);
    EXPECT_EQ(op->SourcesCount(), 1);
}

TEST_F(OperationTest, DestPropertyReplacesTheWholeArray) {
    // A null single destination means no destination at all, not one empty slot. Dest() then
    // answers null, while GetDest(0) on such an operation throws.
    Operation* store = Operation::New(arena, Instruction::Store, StorageKind::Output, nullptr, {Const(22), Local()});
    EXPECT_EQ(store->Dest(), nullptr);
    EXPECT_EQ(store->DestsCount(), 0);

    Operand* a = Local();
    Operand* b = Local();
    Operation* op = Operation::New(arena, Instruction::UnpackDouble2x32, 0, {a, b}, {Local()});
    // The form without an index resizes the destinations: null takes the count from two to zero,
    // and an operand makes it one. Unlike the indexed form, it does not clear the AssigningNode of
    // what it removes.
    op->SetDest(nullptr);
    EXPECT_EQ(op->DestsCount(), 0);
    EXPECT_EQ(a->AssigningNode, op); // the former destinations are left alone

    Operand* c = Local();
    op->SetDest(c);
    EXPECT_EQ(op->Dest(), c);
    EXPECT_EQ(c->AssigningNode, op);
}

TEST_F(OperationTest, SetDestMovesTheAssigningNode) {
    Operand* a = Local();
    Operand* b = Local();
    Operation* op = Operation::New(arena, Instruction::Copy, a, {Const(1)});
    // The indexed form swaps one slot and hands the link over: the old destination loses its
    // writer and the new one gains it.
    op->SetDest(0, b);
    EXPECT_EQ(a->AssigningNode, nullptr);
    EXPECT_EQ(b->AssigningNode, op);

    // A destination that a replacement has taken over keeps its new writer.
    Operation* replacement = Operation::New(arena, Instruction::Copy, b, {Const(2)});
    // Constructing the replacement has already pointed b at the new writer, although op still
    // lists b as its destination. Clearing the slot must therefore compare the link with op first;
    // an unconditional reset would leave b without a writer.
    op->SetDest(0, nullptr);
    EXPECT_EQ(b->AssigningNode, replacement);
    EXPECT_THROW(op->SetDest(1, a), Common::IndexOutOfRangeException);
}

// An operation is listed once among a local's uses however many sources hold
// it, and keeps that use until no source holds the local any more.
TEST_F(OperationTest, UseLinksSurviveWhileAnotherSourceStillHoldsTheLocal) {
    Operand* a = Local();
    Operand* b = Local();
    Operation* op = Operation::New(arena, Instruction::Add, Local(), {a, a});
    EXPECT_EQ(Uses(a), std::vector<INode*>{op});

    // Sources go from {a, a} to {b, a}. Index 1 still reads a, so a keeps its use while b gains
    // one.
    op->SetSource(0, b);
    EXPECT_EQ(Uses(a), std::vector<INode*>{op});
    EXPECT_EQ(Uses(b), std::vector<INode*>{op});
    op->SetSource(1, b);
    EXPECT_TRUE(a->UseNodes.Empty());

    // Sources are now {b, b, a, a}. Removing index 2 twice takes out both copies of a, because the
    // second one moves down into the freed position, and only the second removal may end the use.
    op->AppendSources({a, a});
    op->RemoveSource(2);
    EXPECT_EQ(Uses(a), std::vector<INode*>{op});
    op->RemoveSource(2);
    EXPECT_TRUE(a->UseNodes.Empty());
    EXPECT_EQ(op->SourcesCount(), 2);

    // SetSource accepts null, unlike InsertSource and AppendSources. The sources become {null, b},
    // so b is still read until index 1 changes too.
    op->SetSource(0, nullptr);
    EXPECT_EQ(Uses(b), std::vector<INode*>{op});
    op->SetSource(1, Const(3));
    EXPECT_TRUE(b->UseNodes.Empty());
}

// Through the node interface, as the optimiser moves the uses of a local.
TEST_F(OperationTest, ReplaceSourceSwapsEveryHolderAndMovesTheUseOnce) {
    Operand* a = Local();
    Operand* b = Local();
    Operand* c = Local();
    // Registers a use of c before op has one, so the expected order {other, op} shows that op is
    // appended to the existing list and that the use of other is not disturbed.
    Operation* other = Operation::New(arena, Instruction::Negate, Local(), {c});
    Operation* op = Operation::New(arena, Instruction::FusedMultiplyAdd, Local(), {a, b, a});
    INode* node = op;

    // The replacement must not be linked before a match is found, or c would list op as a reader
    // although no source of op holds it.
    node->ReplaceSource(Const(1), c); // held by no source: nothing changes
    EXPECT_EQ(Uses(c), std::vector<INode*>{other});

    // Sources go from {a, b, a} to {c, b, c}: two slots change, but c gains a single use.
    node->ReplaceSource(a, c);
    EXPECT_EQ(op->GetSource(0), c);
    EXPECT_EQ(op->GetSource(1), b);
    EXPECT_EQ(op->GetSource(2), c);
    EXPECT_TRUE(a->UseNodes.Empty());
    EXPECT_EQ(Uses(c), (std::vector<INode*>{other, op}));

    // Onto a local the operation reads already, and onto a constant.
    node->ReplaceSource(b, c);
    EXPECT_TRUE(b->UseNodes.Empty());
    EXPECT_EQ(Uses(c), (std::vector<INode*>{other, op}));
    // Replacing a local by itself must leave its use in place. Dropping the link of the old
    // operand as a separate last step would lose it here, since both are the same operand.
    node->ReplaceSource(c, c);
    EXPECT_EQ(Uses(c), (std::vector<INode*>{other, op}));
    Operand* one = Const(1);
    // The sources are {c, c, c} at this point, so all three slots change and c keeps only the use
    // by the other operation.
    node->ReplaceSource(c, one);
    EXPECT_EQ(Uses(c), std::vector<INode*>{other});
    EXPECT_EQ(op->GetSource(0), one);
    EXPECT_EQ(op->GetSource(1), one);
    EXPECT_EQ(op->GetSource(2), one);
}

// The bound applies to destinations and sources together: 1 + 65534 = 65535 operands are accepted,
// and 65536 are refused.
TEST_F(OperationTest, OperandCountIsBoundedAndTheLimitIsRefused) {
    Operand* one = Const(1);
    std::vector<Operand*> sources(65534, one);
    Operation* op = Operation::New(arena, Instruction::Call, Local(), sources);
    EXPECT_EQ(op->SourcesCount(), 65534);
    // Two more sources would make 65537 operands, and the single destination tried next would make
    // 65536. Both are refused, and the total afterwards is still 65535.
    EXPECT_THROW(op->AppendSources({one, one}), Common::ArgumentException);
    EXPECT_THROW(op->AppendDests({Local()}), Common::ArgumentException);
    EXPECT_EQ(op->DestsCount() + op->SourcesCount(), 65535);
    EXPECT_EQ(op->GetSource(65533), one);
    // The constructor enforces the same bound by itself: 65536 sources are too many even with no
    // destination.
    std::vector<Operand*> tooMany(65536, one);
    EXPECT_THROW(Operation::New(arena, Instruction::Call, nullptr, tooMany), Common::ArgumentException);
}

TEST_F(OperationTest, InsertAndRemoveSourcesShiftTheRest) {
    Operand* a = Local();
    Operand* b = Const(2);
    Operand* c = Const(3);
    Operation* op = Operation::New(arena, Instruction::Call, nullptr, {b});
    op->InsertSource(0, a);
    // The index equals the current count of 2, which is allowed and appends. With three sources
    // afterwards, 3 would be the last valid insert position, so 4 and -1 are refused.
    op->InsertSource(2, c);
    EXPECT_EQ(std::vector<Operand*>(op->Sources().begin(), op->Sources().end()), (std::vector<Operand*>{a, b, c}));
    EXPECT_EQ(Uses(a), std::vector<INode*>{op});
    EXPECT_THROW(op->InsertSource(4, b), Common::IndexOutOfRangeException);
    EXPECT_THROW(op->InsertSource(-1, b), Common::IndexOutOfRangeException);

    op->RemoveSource(0);
    EXPECT_TRUE(a->UseNodes.Empty());
    EXPECT_EQ(op->GetSource(0), b);
    // Removal and reading need an existing element, so here the count itself is out of range: {b,
    // c} remain, and index 2 is refused although InsertSource would take it.
    EXPECT_THROW(op->RemoveSource(2), Common::IndexOutOfRangeException);
    EXPECT_THROW(op->GetSource(2), Common::IndexOutOfRangeException);
    EXPECT_THROW(op->GetSource(-1), Common::IndexOutOfRangeException);
    EXPECT_THROW(op->GetDest(0), Common::IndexOutOfRangeException);

    // A null keeps its position when appended as well, and the local behind it still gets its
    // writer recorded.
    op->AppendDests({nullptr, Local()});
    EXPECT_EQ(op->DestsCount(), 2);
    EXPECT_EQ(op->GetDest(1)->AssigningNode, op);
}

// Destinations and sources share one array that starts inside the operation
// and moves to the arena when it outgrows it; neither side may lose or
// reorder elements when the other one grows or shrinks.
TEST_F(OperationTest, DestinationsAndSourcesStayApartAsTheyGrowAndShrink) {
    // Both helpers copy the elements into vectors, which lets a whole side be compared in one
    // step, order included.
    auto dests = [](const Operation* op) { return std::vector<Operand*>(op->Dests().begin(), op->Dests().end()); };
    auto sources = [](const Operation* op) {
        return std::vector<Operand*>(op->Sources().begin(), op->Sources().end());
    };
    std::vector<Operand*> s;
    for (int i = 0; i < 6; ++i) {
        s.push_back(Local());
    }
    Operand* d0 = Local();
    Operand* d2 = Local();
    // Growth alternates between the sides, from 0 destinations and 3 sources to 1+3, 1+5, 3+5 and
    // finally 3+6. Each step has to keep the other side's elements and their order.
    Operation* op = Operation::New(arena, Instruction::Call, nullptr, {s[0], s[1], s[2]});
    op->AppendDests({d0});
    op->AppendSources({s[3], s[4]});
    op->AppendDests({nullptr, d2});
    // Index 0 counts from the first source, not from the start of the shared array, so s[5] must
    // not land among the destinations.
    op->InsertSource(0, s[5]);
    EXPECT_EQ(dests(op), (std::vector<Operand*>{d0, nullptr, d2}));
    EXPECT_EQ(sources(op), (std::vector<Operand*>{s[5], s[0], s[1], s[2], s[3], s[4]}));
    EXPECT_EQ(d2->AssigningNode, op);

    // With s[5] in front, source 3 is s[2]. It was held once, so its use ends here.
    op->RemoveSource(3);
    EXPECT_TRUE(s[2]->UseNodes.Empty());
    Operand* d3 = Local();
    // Shrinks the destinations from three to one, and the next call to none. The five remaining
    // sources must read the same after both steps.
    op->SetDest(d3);
    EXPECT_EQ(dests(op), std::vector<Operand*>{d3});
    EXPECT_EQ(sources(op), (std::vector<Operand*>{s[5], s[0], s[1], s[3], s[4]}));
    op->SetDest(nullptr);
    EXPECT_EQ(op->DestsCount(), 0);
    EXPECT_EQ(sources(op), (std::vector<Operand*>{s[5], s[0], s[1], s[3], s[4]}));
    // Index 2 is left out because s[2] was removed above. The others must still list the operation
    // exactly once after the moves.
    for (int i : {0, 1, 3, 4, 5}) {
        EXPECT_EQ(Uses(s[static_cast<size_t>(i)]), std::vector<INode*>{op}) << i;
    }

    // A full array of destinations still takes the one source of TurnInto.
    std::vector<Operand*> four = {Local(), Local(), Local(), Local()};
    Operation* wide = Operation::New(arena, Instruction::Call, 0, four, {});
    Operand* x = Local();
    wide->TurnInto(Instruction::Copy, x);
    EXPECT_EQ(dests(wide), four);
    EXPECT_EQ(sources(wide), std::vector<Operand*>{x});
    EXPECT_EQ(Uses(x), std::vector<INode*>{wide});
}

TEST_F(OperationTest, TurnIntoReplacesAllSourcesAndKeepsTheRest) {
    Operand* a = Local();
    Operand* b = Local();
    Operand* x = Local();
    Operand* d = Local();
    Operation* add = Operation::New(arena, Instruction::Add, StorageKind::None, d, {a, b});
    add->Index = 3;
    // Swaps the instruction and reduces {a, b} to {x}. Destination, its writer link and Index are
    // not touched.
    add->TurnInto(Instruction::Copy, x);
    EXPECT_EQ(add->Inst, Instruction::Copy);
    EXPECT_TRUE(a->UseNodes.Empty());
    EXPECT_TRUE(b->UseNodes.Empty());
    EXPECT_EQ(Uses(x), std::vector<INode*>{add});
    EXPECT_EQ(d->AssigningNode, add);
    EXPECT_EQ(add->Index, 3);
    EXPECT_EQ(add->SourcesCount(), 1);

    // A local that stays the only source keeps its use.
    Operation* other = Operation::New(arena, Instruction::Negate, Local(), {x});
    // x is both the old and the new source. The order {add, other} shows that its use stayed where
    // it was; removing and appending it again would have put add behind other.
    add->TurnInto(Instruction::Ddx, x);
    EXPECT_EQ(Uses(x), (std::vector<INode*>{add, other}));
}

TEST_F(OperationTest, TurnDoubleIntoFloat) {
    struct Case {
        Instruction From, To;
    };
    // An FP64 type flag becomes FP32, and integer conversions switch to their FP32 counterparts.
    // Conversions between the two float widths become Copy, as both sides then have the same type.
    // Instructions without an FP64 form, such as plain Add or PackDouble2x32, stay as they are.
    const Case cases[] = {
        {Instruction::Add | Instruction::FP64, Instruction::Add | Instruction::FP32},
        {Instruction::FusedMultiplyAdd | Instruction::FP64, Instruction::FusedMultiplyAdd | Instruction::FP32},
        {Instruction::Add | Instruction::FP32, Instruction::Add | Instruction::FP32},
        {Instruction::Add, Instruction::Add},
        {Instruction::ConvertFP32ToFP64, Instruction::Copy},
        {Instruction::ConvertFP64ToFP32, Instruction::Copy},
        {Instruction::ConvertFP64ToS32, Instruction::ConvertFP32ToS32},
        {Instruction::ConvertFP64ToU32, Instruction::ConvertFP32ToU32},
        {Instruction::ConvertS32ToFP64, Instruction::ConvertS32ToFP32},
        {Instruction::ConvertU32ToFP64, Instruction::ConvertU32ToFP32},
        {Instruction::PackDouble2x32, Instruction::PackDouble2x32},
    };
    for (const Case& c : cases) {
        Operand* source = Local();
        Operation* op = Operation::New(arena, c.From, Local(), {source});
        op->TurnDoubleIntoFloat();
        EXPECT_EQ(op->Inst, c.To) << InstructionName(c.From);
        EXPECT_EQ(op->GetSource(0), source);
    }
}

TEST_F(OperationTest, CommentNodeCarriesACopyOfItsText) {
    std::string text = "IADD R0, R1, R2;";
    CommentNode* comment = CommentNode::New(arena, text);
    // Overwriting the caller's string after construction would show through if the node merely
    // referred to it.
    text.assign("overwritten");
    EXPECT_EQ(comment->Comment, "IADD R0, R1, R2;");
    EXPECT_EQ(comment->Inst, Instruction::Comment);
    EXPECT_EQ(comment->DestsCount(), 0);
    EXPECT_EQ(comment->SourcesCount(), 0);
    // Seen through INode, a comment is an operation with no operands, so code that walks
    // operations also meets comments.
    EXPECT_NE(static_cast<INode*>(comment)->AsOperation(), nullptr);
    EXPECT_EQ(static_cast<INode*>(comment)->AsPhi(), nullptr);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
