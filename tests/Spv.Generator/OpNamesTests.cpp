/*
 * Checks the opcode-to-name lookup against the instruction list of the SPIR-V grammar, and checks
 * that values outside the grammar give an empty name.
 */
#include "Spv.Generator/OpNames.h"

#include <gtest/gtest.h>

#include <set>

#include "SpirvGrammar.h"

namespace {

namespace Spec = Spv::Specification;
using Spv::Generator::GetOpName;

TEST(OpNamesTests, EveryOpcodeHasTheFirstNameTheGrammarGivesIt) {
    std::set<uint32_t> seen;
    for (const auto& instruction : SpvTest::Grammar::Core().Instructions) {
        if (!seen.insert(instruction.Opcode).second) {
            continue; // an alias of an opcode already named
        }
        EXPECT_EQ(GetOpName(static_cast<Spec::Op>(instruction.Opcode)), instruction.Name);
    }
    // An empty or badly truncated grammar would let the loop above pass without testing much.
    EXPECT_GT(seen.size(), 600u);
    EXPECT_EQ(GetOpName(Spec::Op::OpDecorateString), "OpDecorateString");
}

TEST(OpNamesTests, ValuesThatAreNoOpcodeHaveNoName) {
    EXPECT_EQ(GetOpName(static_cast<Spec::Op>(9)), "");
    EXPECT_EQ(GetOpName(static_cast<Spec::Op>(0xFFFFFFFFu)), "");
}

} // namespace
