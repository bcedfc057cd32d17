#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/LocalVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstLocalSet.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using StructuredIr::AstOperand;
using OperandType = IntermediateRepresentation::OperandType;

// Locals made the way the structuring makes them: runs of neighbours in one
// arena, and others in a second arena elsewhere in memory.
class LocalVariablesTest : public ::testing::Test {
protected:
    static constexpr int Count = 5000;

    LocalVariablesTest() : variables(std::make_unique<Spv::Generator::Instruction[]>(Count)) {
        for (int i = 0; i < Count; ++i) {
            Common::Arena& arena = i % 3 == 0 ? far : near;
            locals.push_back(arena.New<AstOperand>(arena, OperandType::LocalVariable, i));
        }
    }

    Spv::Generator::Instruction* VariableOf(int i) { return &variables[static_cast<std::size_t>(i)]; }

    Common::Arena near;
    Common::Arena far;
    std::vector<AstOperand*> locals;
    std::unique_ptr<Spv::Generator::Instruction[]> variables;
};

TEST_F(LocalVariablesTest, FindsEveryLocalAcrossGrowthAndNothingElse) {
    LocalVariables table;
    AstOperand* stranger = near.New<AstOperand>(near, OperandType::LocalVariable, -1);
    EXPECT_EQ(table.Find(stranger), nullptr);
    // Half with room made up front, half by growing.
    table.Reserve(Count / 2);
    for (int i = 0; i < Count; ++i) {
        table.Add(locals[static_cast<std::size_t>(i)], VariableOf(i));
    }
    EXPECT_EQ(table.Count(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        Spv::Generator::Instruction** found = table.Find(locals[static_cast<std::size_t>(i)]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, VariableOf(i)) << i;
    }
    EXPECT_EQ(table.Find(stranger), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);

    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find(locals[0]), nullptr);
    table.Add(locals[1], VariableOf(1));
    EXPECT_EQ(*table.Find(locals[1]), VariableOf(1));
}

TEST_F(LocalVariablesTest, ALocalIsAddedOnce) {
    LocalVariables table;
    table.Add(locals[0], VariableOf(0));
    EXPECT_THROW(table.Add(locals[0], VariableOf(1)), Common::ArgumentException);
    EXPECT_THROW(table.Add(nullptr, VariableOf(1)), Common::ArgumentException);
    EXPECT_EQ(*table.Find(locals[0]), VariableOf(0));
    EXPECT_EQ(table.Count(), 1u);
}

// Locals that a function declares are found by their slot in its set; a
// local of another function in the same slot, or one without a slot, must
// neither hide nor be mistaken for them.
TEST_F(LocalVariablesTest, DeclaredLocalsAreToldApartFromOthersInTheSameSlot) {
    StructuredIr::AstLocalSet function;
    StructuredIr::AstLocalSet other;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE((i % 2 == 0 ? function : other).Add(locals[static_cast<std::size_t>(i)]));
    }
    // A hole in the middle of the function's slots.
    ASSERT_TRUE(function.Remove(locals[10]));
    LocalVariables table;
    table.Reserve(function.Count());
    for (StructuredIr::AstOperand* local : function) {
        table.Add(local, VariableOf(local->Value));
    }
    // The other function's locals have the function's slots: locals[1] has
    // the slot of locals[0]. Only some are added, after the function's.
    for (int i = 1; i < Count; i += 4) {
        table.Add(locals[static_cast<std::size_t>(i)], VariableOf(i));
    }
    table.Add(locals[10], VariableOf(10));
    EXPECT_THROW(table.Add(locals[1], VariableOf(2)), Common::ArgumentException);
    EXPECT_THROW(table.Add(locals[2], VariableOf(2)), Common::ArgumentException);

    for (int i = 0; i < Count; ++i) {
        Spv::Generator::Instruction** found = table.Find(locals[static_cast<std::size_t>(i)]);
        const bool added = i % 2 == 0 || i % 4 == 1;
        if (!added) {
            EXPECT_EQ(found, nullptr) << i;
            continue;
        }
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, VariableOf(i)) << i;
    }
    EXPECT_EQ(table.Count(), static_cast<std::size_t>(Count / 2 + Count / 4));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
