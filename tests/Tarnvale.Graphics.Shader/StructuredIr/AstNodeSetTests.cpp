/*
 * Tests two insertion-ordered sets of tree nodes by running the same operations on the set and on
 * a plain vector that acts as the model. AstNodeSet goes through listed add and remove sequences,
 * removal during iteration, and null or empty input. AstLocalSet goes through a long mix of adds
 * and removals and a check that a local cannot be in two sets at once. Nodes come from an arena
 * that is declared before the sets and so outlives them.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstNodeSet.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstLocalSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::OperandType;

// A step of a case: add (positive) or remove (negative) node number |n| - 1.
struct Case {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and made of
    // letters and digits.
    const char* Name;
    // Values run from 1 to 8 or from -1 to -8, since |n| - 1 indexes the eight nodes. Zero is not
    // a valid step: it would give index -1.
    std::vector<int> Steps;
};

class AstNodeSetTest : public testing::TestWithParam<Case> {
protected:
    // All eight operands have the same type and value, so a set that compared contents instead of
    // node identity would fail at the second distinct add.
    AstNodeSetTest() {
        for (AstOperand*& node : nodes) {
            node = arena.New<AstOperand>(arena, OperandType::Constant, 0);
        }
    }

    Common::Arena arena;
    std::array<AstOperand*, 8> nodes{};
};

// Every step is checked against a plain list in insertion order: the answers
// of Add and Remove, and after each step the order, count, membership and
// first element.
TEST_P(AstNodeSetTest, KeepsInsertionOrderAcrossRemovalsAndGrowth) {
    AstNodeSet set(arena);
    std::vector<IAstNode*> model;
    for (int step : GetParam().Steps) {
        IAstNode* node = nodes[static_cast<std::size_t>(std::abs(step) - 1)];
        // Looked up before the set is touched, so it gives the answer expected from Add or Remove
        // in this step.
        auto found = std::find(model.begin(), model.end(), node);
        if (step > 0) {
            EXPECT_EQ(set.Add(node), found == model.end()) << "add " << step;
            if (found == model.end()) {
                model.push_back(node);
            }
        } else {
            EXPECT_EQ(set.Remove(node), found != model.end()) << "remove " << -step;
            if (found != model.end()) {
                model.erase(found);
            }
        }
        // ASSERT ends the test at the first step that differs; later steps would only repeat the
        // same mismatch.
        ASSERT_EQ(set.ToVector(), model) << "after step " << step;
        ASSERT_EQ(std::vector<IAstNode*>(set.begin(), set.end()), model);
        ASSERT_EQ(set.Count(), model.size());
        ASSERT_EQ(set.Empty(), model.empty());
        for (IAstNode* candidate : nodes) {
            ASSERT_EQ(set.Contains(candidate), std::find(model.begin(), model.end(), candidate) != model.end());
        }
        // First throws on an empty set, so it is asked only when the model has an element.
        if (!model.empty()) {
            ASSERT_EQ(set.First(), model.front());
        }
    }
}

// The sequences put removals before, between and after additions. For example,
// HoleFilledBeforeGrowing adds 1 and 2, removes 1, adds 3 and 4, removes 3 and adds 5, which must
// leave 2, 4, 5. ReAddAfterRemoveGoesLast must end as 1, 3, 2, because a node that returns does
// not get its old place back.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AstNodeSetTest,
    testing::Values(Case{"AddTwiceIsOne", {1, 1, 2, 2}},
                    Case{"RemoveAbsent", {-1, 1, -2, -1, -1}},
                    Case{"HoleFilledBeforeGrowing", {1, 2, -1, 3, 4, -3, 5}},
                    Case{"HoleAtEndThenGrowth", {1, 2, -2, 3, 4}},
                    Case{"EmptiedAndRefilled", {1, 2, -1, -2, 3, 4, 5}},
                    Case{"GrowthThenRemovals", {1, 2, 3, 4, 5, 6, 7, 8, -4, -1, 4, 1, -8}},
                    Case{"ReAddAfterRemoveGoesLast", {1, 2, -1, 1, 3, -2, 2}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.Name); });

TEST(AstNodeSet, RemovingWhileIteratingVisitsTheRest) {
    Common::Arena arena;
    std::array<AstOperand*, 4> nodes{};
    for (AstOperand*& node : nodes) {
        node = arena.New<AstOperand>(arena, OperandType::Constant, 0);
    }
    for (std::size_t size : {std::size_t{2}, std::size_t{4}}) {
        AstNodeSet set(arena);
        for (std::size_t i = 0; i < size; ++i) {
            set.Add(nodes[i]);
        }
        std::vector<IAstNode*> seen;
        // Removes the element the iterator stands on. The iterator must still find the next one,
        // and the loop must end even though the set shrinks to nothing under it.
        for (IAstNode* node : set) {
            seen.push_back(node);
            set.Remove(node);
        }
        EXPECT_EQ(seen, std::vector<IAstNode*>(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_TRUE(set.Empty());
    }
}

TEST(AstNodeSet, RejectsNullAndHasNoFirstWhenEmpty) {
    Common::Arena arena;
    AstNodeSet set(arena);
    // Only Add treats null as an error; Remove and Contains answer false, as for any node that is
    // not in the set.
    EXPECT_THROW(set.Add(nullptr), Common::ArgumentException);
    EXPECT_FALSE(set.Remove(nullptr));
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_THROW(set.First(), Common::InvalidOperationException);
}

// The locals a function declares keep their first-added order through many
// removals (which compact the storage as it grows) and re-additions.
TEST(AstLocalSet, KeepsOrderThroughRemovalsAndCompaction) {
    Common::Arena arena;
    std::vector<AstOperand*> locals;
    for (int i = 0; i < 64; ++i) {
        locals.push_back(arena.New<AstOperand>(arena, OperandType::LocalVariable, 0));
    }
    AstLocalSet set;
    std::vector<AstOperand*> model;
    for (std::size_t i = 0; i < locals.size(); ++i) {
        // The second Add of the same local must report false and leave the order alone, which the
        // comparison with the model below confirms.
        EXPECT_TRUE(set.Add(locals[i]));
        EXPECT_FALSE(set.Add(locals[i]));
        model.push_back(locals[i]);
        // Two of every three rounds remove an element, so the set grows by one per three adds: 64
        // adds and 42 removals leave 22 locals.
        if (i % 3 != 0) {
            // Remove an earlier one, keeping the set growing.
            AstOperand* removed = model[model.size() / 2];
            EXPECT_TRUE(set.Remove(removed));
            EXPECT_FALSE(set.Remove(removed));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(model.size() / 2));
        }
        ASSERT_EQ(set.ToVector(), model) << "after adding local " << i;
        ASSERT_EQ(set.Count(), model.size());
    }
    for (AstOperand* local : locals) {
        EXPECT_EQ(set.Contains(local), std::find(model.begin(), model.end(), local) != model.end());
    }
    // A removed local can come back; it goes last.
    AstOperand* back = locals[1];
    // In round 1 the model held locals 0 and 1, and index 2 / 2 = 1 removed local 1. It was not
    // added again, so it is absent here.
    ASSERT_FALSE(set.Contains(back));
    EXPECT_TRUE(set.Add(back));
    EXPECT_EQ(set.ToVector().back(), back);
    // Removal happens with at least two elements and takes index 1 or higher, so local 0 has
    // stayed at the front throughout.
    EXPECT_EQ(set.First(), model.front());
}

TEST(AstLocalSet, ALocalBelongsToOneFunction) {
    Common::Arena arena;
    auto* local = arena.New<AstOperand>(arena, OperandType::LocalVariable, 0);
    AstLocalSet first;
    AstLocalSet second;
    EXPECT_TRUE(first.Add(local));
    EXPECT_FALSE(second.Contains(local));
    // Add throws here instead of returning false, because the local is still in the first set.
    // Once first.Remove has released it, the same call succeeds.
    EXPECT_THROW(second.Add(local), Common::InvalidOperationException);
    EXPECT_TRUE(first.Remove(local));
    EXPECT_TRUE(second.Add(local));
    EXPECT_FALSE(first.Contains(local));
    EXPECT_THROW(second.Add(nullptr), Common::ArgumentException);
    AstLocalSet empty;
    EXPECT_THROW(empty.First(), Common::InvalidOperationException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
