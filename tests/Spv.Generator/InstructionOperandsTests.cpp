/*
 * Exercises an operand list that keeps its first entries in inline slots and moves to overflow
 * storage as it grows. The fixture owns forty literals with the texts o0 to o39 and lends their
 * addresses to the lists. Since the addresses are distinct, comparing pointers alone shows a lost,
 * doubled or misplaced operand.
 */
#include "Spv.Generator/InstructionOperands.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Spv.Generator/LiteralString.h"

namespace {

using Spv::Generator::InstructionOperands;
using Spv::Generator::IOperand;
using Spv::Generator::LiteralString;

// Forty distinct operands to fill lists with.
class InstructionOperandsTests : public ::testing::Test {
protected:
    InstructionOperandsTests() {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            texts_[i] = "o" + std::to_string(i);
        }
        for (const std::string& text : texts_) {
            literals_.emplace_back(text);
        }
    }

    // The addresses stay valid because literals_ stops growing once the constructor ends.
    const IOperand* Operand(std::size_t i) const { return &literals_[i]; }

    void ExpectFirst(const InstructionOperands& list, std::size_t count) const {
        auto span = list.AsSpan();
        // A wrong size ends the helper here, so the loop below cannot index past the span.
        ASSERT_EQ(span.size(), count);
        EXPECT_EQ(list.Count(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(span[i], Operand(i)) << "operand " << i;
        }
    }

private:
    std::array<std::string, 40> texts_;
    std::vector<LiteralString> literals_;
};

TEST_F(InstructionOperandsTests, EveryOperandOnceInOrderAcrossGrowth) {
    InstructionOperands list;
    // Checking after each single add catches the step out of the inline slots wherever the
    // capacity puts it.
    for (std::size_t count = 1; count <= 40; ++count) {
        list.Add(Operand(count - 1));
        SCOPED_TRACE(count);
        ExpectFirst(list, count);
    }
}

TEST_F(InstructionOperandsTests, ClearingAReusedLongListLeavesItEmpty) {
    InstructionOperands list;
    for (std::size_t i = 0; i < 12; ++i) {
        list.Add(Operand(i));
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.AsSpan().empty());

    // Short again: served from the inline slots, not the old overflow.
    for (std::size_t i = 0; i < InstructionOperands::InlineCapacity; ++i) {
        list.Add(Operand(i));
    }
    ExpectFirst(list, InstructionOperands::InlineCapacity);

    // And long again: the inline ones moved over are the new ones, not stale
    // copies.
    list.Clear();
    for (std::size_t i = 0; i < 7; ++i) {
        list.Add(Operand(i));
    }
    ExpectFirst(list, 7);
}

TEST_F(InstructionOperandsTests, TextPairsLabelsWithTheFirstOperands) {
    InstructionOperands list;
    EXPECT_EQ(list.ToString({}), "()");
    list.Add(Operand(0));
    list.Add(Operand(1));
    list.Add(Operand(2));
    std::array<std::string_view, 2> labels = {"A", "B"};
    // Two labels for three operands: the third prints bare.
    EXPECT_EQ(list.ToString(labels), "(A: o0, B: o1, o2)");
    EXPECT_EQ(list.ToString({}), "(o0, o1, o2)");
}

} // namespace
