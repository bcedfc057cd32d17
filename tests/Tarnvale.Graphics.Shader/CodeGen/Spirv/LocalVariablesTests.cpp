#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/LocalVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"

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

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
