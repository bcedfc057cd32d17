/*
 * Checks the bookkeeping around decoded functions: setting their blocks, dropping callers, finding
 * them by address and summing up a program's input and output use. Functions are allocated in an
 * arena and entered in a map under their start address. A program only points to that map, so a
 * test creates functions through the fixture and attaches the map to the program itself. Copies of
 * a program see the same functions for that reason.
 */
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

class DecodedProgramTest : public testing::Test {
protected:
    // Allocates the function and registers it under its address, so use each address once per
    // test. The order of calls becomes the iteration order of a program.
    DecodedFunction* Function(uint64_t address) {
        auto* function = arena.New<DecodedFunction>(arena, address);
        functions->Add(address, function);
        return function;
    }

    Common::Arena arena;
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    // Must stay below the arena: members are initialized in order of declaration, and this one
    // allocates from it.
    FunctionMap* functions = arena.New<FunctionMap>(arena);
};

TEST_F(DecodedProgramTest, AFunctionStartsRegularWithoutBlocks) {
    DecodedFunction* function = Function(0x40);
    EXPECT_EQ(function->Address, 0x40u);
    EXPECT_EQ(function->Id, -1);
    EXPECT_EQ(function->Type, DecodedFunctionType::Regular);
    EXPECT_FALSE(function->HasBlocks());
    EXPECT_TRUE(function->Blocks().empty());
    EXPECT_TRUE(function->Callers.Empty());
}

TEST_F(DecodedProgramTest, BlocksAreSetOnce) {
    DecodedFunction* function = Function(0);
    Block* blocks[] = {arena.New<Block>(arena, 0), arena.New<Block>(arena, 0x28)};
    function->SetBlocks(blocks);
    ASSERT_EQ(function->Blocks().size(), 2u);
    EXPECT_EQ(function->Blocks()[1]->StartAddress, 0x28u);
    try {
        // The second call fails even with the same blocks, since what counts is that they were
        // set, not what they hold.
        function->SetBlocks(blocks);
        FAIL();
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Blocks have already been set.");
    }
    // An empty list counts as set too.
    DecodedFunction* other = Function(0x80);
    other->SetBlocks({});
    // Because of this case, HasBlocks() can't be replaced by a test for a non-empty list.
    EXPECT_TRUE(other->HasBlocks());
    EXPECT_THROW(other->SetBlocks({}), Common::InvalidOperationException);
}

TEST_F(DecodedProgramTest, RemovingTheLastCallerMakesAFunctionUnused) {
    DecodedFunction* callee = Function(0x100);
    DecodedFunction* a = Function(0);
    DecodedFunction* b = Function(0x200);
    callee->Callers.Add(a);
    callee->Callers.Add(b);
    callee->RemoveCaller(a);
    EXPECT_EQ(callee->Type, DecodedFunctionType::Regular);
    callee->RemoveCaller(b);
    EXPECT_EQ(callee->Type, DecodedFunctionType::Unused);

    // Not a caller: nothing changes, even with no callers at all.
    DecodedFunction* lonely = Function(0x300);
    // There are no callers before or after this call, yet the type stays. Only a removal that
    // really took out the last caller may mark a function unused.
    lonely->RemoveCaller(a);
    EXPECT_EQ(lonely->Type, DecodedFunctionType::Regular);
    lonely->Type = DecodedFunctionType::FSIBegin;
    lonely->Callers.Add(a);
    lonely->RemoveCaller(b);
    EXPECT_EQ(lonely->Type, DecodedFunctionType::FSIBegin);
}

TEST_F(DecodedProgramTest, FindsFunctionsByTheirStartOnly) {
    DecodedFunction* entry = Function(0);
    DecodedFunction* callee = Function(0x100);
    // Added after 0x100 on purpose: the iteration below then shows insertion order, which sorting
    // by address would break.
    DecodedFunction* second = Function(0x80);
    DecodedProgram program;
    program.EntryFunction = entry;
    program.FunctionsByAddress = functions;
    EXPECT_EQ(program.GetFunctionByAddress(0x100), callee);
    // Only an exact start matches; an address just past the callee's start is not traced back to
    // it.
    EXPECT_EQ(program.GetFunctionByAddress(0x108), nullptr);
    EXPECT_EQ(program.GetFunctionByAddress(0), entry);

    std::vector<DecodedFunction*> order(program.begin(), program.end());
    EXPECT_EQ(order, (std::vector<DecodedFunction*>{entry, callee, second}));

    const DecodedProgram none;
    // A program without a map answers lookups with null and iterates over nothing.
    EXPECT_EQ(none.GetFunctionByAddress(0), nullptr);
    EXPECT_TRUE(none.begin() == none.end());
}

TEST_F(DecodedProgramTest, CopiesShareTheFunctionsById) {
    DecodedProgram program;
    program.FunctionsByAddress = functions;
    program.FunctionsById = arena.New<Common::ArenaVector<DecodedFunction*>>(Common::ArenaAllocator<DecodedFunction*>(arena));
    // The copy is taken while both containers are empty. What is added afterwards can show up in
    // the original only if the two share them.
    DecodedProgram copy = program;
    DecodedFunction* entry = Function(0);
    copy.FunctionsById->push_back(entry);
    ASSERT_EQ(program.FunctionsById->size(), 1u);
    EXPECT_EQ(program.FunctionsById->front(), entry);
    EXPECT_EQ(program.GetFunctionByAddress(0), entry);
}

TEST_F(DecodedProgramTest, IoUsageSumsFeaturesClipDistancesAndOutputs) {
    Translation::AttributeUsage usage(arena, accessor);
    usage.UsedOutputAttributes = 0x5;
    usage.UsedInputAttributes = 0xF0; // inputs do not count
    DecodedProgram program;
    program.AttributeUsage = &usage;
    program.UsedFeatures = FeatureFlags::RtLayer | FeatureFlags::Store;
    program.ClipDistanceMask = 0x13;
    const Translation::IoUsage io = program.GetIoUsage();
    // The outputs arrive unchanged as 0x5 and the clip mask as 0x13; a 0xF0 in the result would
    // mean that inputs had leaked in.
    EXPECT_EQ(io, Translation::IoUsage(FeatureFlags::RtLayer | FeatureFlags::Store, 0x13, 0x5));
    // Without attribute usage there is nothing to sum up, so the call throws instead of following
    // a null pointer.
    EXPECT_THROW(DecodedProgram{}.GetIoUsage(), Common::InvalidOperationException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
