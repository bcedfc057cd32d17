/*
 * Checks the helper functions that the manager generates on request as intermediate representation
 * and appends to the shader's function list. Some tests compare the printed operations, but most
 * run a helper in IrInterpreter, with callbacks standing in for shared memory, shader inputs,
 * constant buffers and shuffles, and compare the result with a model or with the host's own
 * arithmetic. A request returns an id that is also the index into the function vector, which is
 * how the tests reach the body. Arguments are numbered with the inputs first and the outputs after
 * them.
 */
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "IrInterpreter.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::Function;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::StorageKind;
using Testing::IrInterpreter;

// Gives the manager a list that already has three entries, null here because the tests never look
// at them. The first helper therefore gets id 3.
class HelperFunctionManagerTest : public ::testing::Test {
protected:
    explicit HelperFunctionManagerTest(ShaderStage stage = ShaderStage::Compute)
        : functions(3, nullptr), manager(arena, functions, stage) {}

    // Ids index the vector directly, with bounds checked by at(). The reference is to the function
    // itself and not to its slot, so it stays valid when later requests make the vector grow.
    Function& At(int32_t id) { return *functions.at(static_cast<size_t>(id)); }

    // The arena and the vector are declared before the manager because its constructor takes both,
    // and members are initialised in order of declaration.
    Common::Arena arena;
    // Three shader functions come first.
    std::vector<Function*> functions;
    HelperFunctionManager manager;
};

TEST_F(HelperFunctionManagerTest, HelpersFollowTheShaderFunctionsInOrderOfFirstRequest) {
    const int32_t min0 = manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 0);
    EXPECT_EQ(min0, 3);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat), 4);
    // A repeated request with the same name and memory id finds the first function again; the next
    // line changes the id alone and gets a new function.
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 0), 3);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1), 5);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedStore16, 0), 6);
    EXPECT_EQ(manager.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleUp, 32), 7);
    EXPECT_EQ(manager.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleUp, 32), 7);
    // Three entries from the start and five distinct helpers; the two repeated requests added
    // nothing.
    EXPECT_EQ(functions.size(), 8u);

    struct Expected {
        int32_t Id;
        const char* Name;
        bool ReturnsValue;
        int32_t In, Out;
    };
    // Helpers made for one shared memory carry its id as a suffix, since each memory has its own
    // copy. The conversion and the shuffle have none.
    for (const Expected& expected : {Expected{3, "SharedAtomicMin_0", true, 2, 0},
                                     Expected{4, "ConvertDoubleToFloat", true, 2, 0},
                                     Expected{5, "SharedAtomicMin_1", true, 2, 0},
                                     Expected{6, "SharedStore16_0", false, 2, 0},
                                     Expected{7, "ShuffleUp", true, 3, 1}}) {
        Function& function = At(expected.Id);
        EXPECT_EQ(function.Name, expected.Name);
        EXPECT_EQ(function.ReturnsValue, expected.ReturnsValue) << expected.Name;
        EXPECT_EQ(function.InArgumentsCount, expected.In) << expected.Name;
        EXPECT_EQ(function.OutArgumentsCount, expected.Out) << expected.Name;
        EXPECT_FALSE(function.Blocks.empty());
    }

    // A double does not fit into one 32-bit return value, so its two halves leave through out
    // arguments. The opposite direction takes two inputs and returns its single word.
    const int32_t toDouble = manager.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble);
    EXPECT_EQ(At(toDouble).InArgumentsCount, 1);
    EXPECT_EQ(At(toDouble).OutArgumentsCount, 2);
    EXPECT_FALSE(At(toDouble).ReturnsValue);
}

TEST_F(HelperFunctionManagerTest, NamesTheOperationDoesNotGenerateAreRefused) {
    // Turns the outcome of a call into text, so a call that fails to throw shows up as an ordinary
    // mismatch. An exception of another type passes through and fails the test.
    auto message = [](auto call) {
        try {
            call();
        } catch (const Common::ArgumentException& error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    // A real helper name, but one that belongs to GetOrCreateShuffleFunctionId, which also needs
    // the subgroup size.
    EXPECT_EQ(message([&] { manager.GetOrCreateFunctionId(HelperFunctionName::Shuffle); }),
              "Invalid function name Shuffle");
    EXPECT_EQ(message([&] { manager.GetOrCreateFunctionId(HelperFunctionName::Invalid); }),
              "Invalid function name Invalid");
    // This name is refused when a memory id comes with it, and accepted without one in the last
    // check below.
    EXPECT_EQ(message([&] { manager.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale, 0); }),
              "Invalid function name TexelFetchScale");
    EXPECT_EQ(message([&] { manager.GetOrCreateShuffleFunctionId(HelperFunctionName::SharedStore8, 32); }),
              "Invalid function name SharedStore8");
    // A value without an enumerator is reported by its number.
    EXPECT_EQ(message([&] { manager.GetOrCreateFunctionId(static_cast<HelperFunctionName>(40)); }),
              "Invalid function name 40");
    // The refused requests must not leave empty slots behind, because later ids follow from the
    // size of the vector.
    EXPECT_EQ(functions.size(), 3u);
    // Nothing was cached under the refused names either.
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale), 3);
}

TEST_F(HelperFunctionManagerTest, BitOffsetOfAByteInItsWord) {
    EmitterContext context(arena);
    // The returned operand is not needed; the test looks at the operations left in the context.
    // Byte offset 13 gives 13 & 3 = 1, and 1 << 3 = 8, the position of that byte in its word.
    HelperFunctionManager::GetBitOffset(context, IntermediateRepresentation::OperandHelper::Argument(arena, 0));
    EXPECT_EQ(IrPrinter::PrintOperations(context.Operations), "%0 = BitwiseAnd a0, 3\n%1 = ShiftLeft %0, 3\n");
}

TEST_F(HelperFunctionManagerTest, SharedAtomicMaxIsACompareAndSwapLoop) {
    const int32_t id = manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 2);
    // The load belongs to the loop body b1, so each retry computes the maximum from a fresh value.
    // The swap succeeded when it returns what was loaded; any other value branches back to L0. The
    // return value is the loaded %0, which after success is the value the swap replaced.
    EXPECT_EQ(IrPrinter::Print(At(id)),
              "function SharedAtomicMax_2 in=2 out=0 returns\n"
              "b0: next=b1\n"
              "b1: preds=b1,b0 next=b2 branch=b1\n"
              "  %0 = Load{SharedMemory} 2, a0\n"
              "  %1 = Maximum %0, a1\n"
              "  %2 = AtomicCompareAndSwap{SharedMemory} 2, a0, %0, %1\n"
              "  %3 = CompareNotEqual %2, %0\n"
              "  BranchIfTrue L0, %3\n"
              "b2: preds=b1\n"
              "  Return %0\n");
}

// Shared memory as a word map. The first compare-and-swap of a run finds
// that another invocation wrote Intruder meanwhile, and fails.
struct SharedMemory {
    // Keyed by the offset exactly as the helper passes it, without scaling. Reading a key that was
    // never set creates it with zero.
    std::map<uint32_t, uint32_t> Words;
    uint32_t Intruder = 0;
    // True until the first compare-and-swap, so one instance forces exactly one failure. Each case
    // therefore needs a new SharedMemory.
    bool Contended = true;

    // Installs callbacks that hold a pointer to this object, so it has to outlive the
    // interpreter's run.
    void Attach(IrInterpreter& interpreter, uint32_t memoryId) {
        interpreter.OnLoad = [this, memoryId](StorageKind kind, std::span<const uint32_t> sources) {
            EXPECT_EQ(kind, StorageKind::SharedMemory);
            EXPECT_EQ(sources[0], memoryId);
            return Words[sources[1]];
        };
        interpreter.OnAtomic = [this, memoryId](Instruction inst, StorageKind kind, std::span<const uint32_t> s) {
            EXPECT_EQ(inst, Instruction::AtomicCompareAndSwap);
            EXPECT_EQ(kind, StorageKind::SharedMemory);
            EXPECT_EQ(s[0], memoryId);
            uint32_t& word = Words[s[1]];
            // Stores and returns Intruder without comparing. The helper notices the failure
            // because this differs from what it loaded, so a test must start the word with a value
            // other than Intruder.
            if (Contended) {
                Contended = false;
                word = Intruder;
                return word;
            }
            // The usual contract: the old value comes back whether or not the swap took place, and
            // the caller compares it.
            const uint32_t old = word;
            if (old == s[2]) {
                word = s[3];
            }
            return old;
        };
    }
};

TEST_F(HelperFunctionManagerTest, SharedSignedAtomicsRetryUntilTheySwap) {
    const int32_t max = manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 1);
    const int32_t min = manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1);
    struct Case {
        int32_t Function;
        uint32_t Intruder, Value, After;
    };
    // Mixed signs tell signed from unsigned comparison. As unsigned numbers -5 would exceed 3 and
    // -1 would exceed 0x7F000000, so the first two cases would end with the wrong word.
    for (const Case& test : {Case{max, static_cast<uint32_t>(-5), 3, 3},
                             Case{max, 0x7F000000u, static_cast<uint32_t>(-1), 0x7F000000u},
                             Case{min, 7, static_cast<uint32_t>(-2), static_cast<uint32_t>(-2)},
                             Case{min, 0x100, 0x7FFFFFFF, 0x100}}) {
        SharedMemory memory;
        // Differs from each Intruder below, so the first attempt, computed from 12345, fails. A
        // helper that did not load again would never store the expected value.
        memory.Words[9] = 12345;
        memory.Intruder = test.Intruder;
        IrInterpreter interpreter(At(test.Function));
        memory.Attach(interpreter, 1);
        interpreter.Arguments = {{0, 9}, {1, test.Value}};
        IrInterpreter::Result result = interpreter.Run();
        EXPECT_EQ(memory.Words[9], test.After);
        // The value the successful swap replaced.
        EXPECT_EQ(result.Value, test.Intruder);
    }
}

TEST_F(HelperFunctionManagerTest, SharedNarrowStoresInsertIntoTheirWord) {
    const int32_t store8 = manager.GetOrCreateFunctionId(HelperFunctionName::SharedStore8, 0);
    const int32_t store16 = manager.GetOrCreateFunctionId(HelperFunctionName::SharedStore16, 0);
    EXPECT_EQ(At(store8).Name, "SharedStore8_0");
    struct Case {
        int32_t Function;
        uint32_t ByteOffset, Value, After;
    };
    // The byte offset selects word offset >> 2, which is 3 in each case, and a bit position within
    // it. For 0x0D the position is 8, so 0xAB replaces the 0x33 of 0x11223344. The value 0x1FF is
    // cut to its low byte, and 0x0E puts the halfword into the upper half.
    for (const Case& test : {Case{store8, 0x0D, 0xAB, 0x1122AB44u}, Case{store8, 0x0C, 0x1FF, 0x112233FFu},
                             Case{store16, 0x0E, 0xBEEF, 0xBEEF3344u}}) {
        SharedMemory memory;
        // The zero is what the first attempt sees. The bytes around the stored one must come from
        // the intruding write, which shows that the insertion is repeated on the newly loaded
        // word.
        memory.Words[3] = 0;
        memory.Intruder = 0x11223344u;
        IrInterpreter interpreter(At(test.Function));
        memory.Attach(interpreter, 0);
        interpreter.Arguments = {{0, test.ByteOffset}, {1, test.Value}};
        // Narrow stores return nothing; their effect is visible in memory alone.
        EXPECT_FALSE(interpreter.Run().Value.has_value());
        EXPECT_EQ(memory.Words[3], test.After) << std::hex << test.ByteOffset;
    }
}

// The reference of the four shuffles within one 32-lane group.
struct ShuffleModel {
    HelperFunctionName Name;
    // Lane is relative to its group of 32. Control packs two five-bit fields: the clamp in bits 0
    // to 4 and the segment mask in bits 8 to 12.
    uint32_t Lane, Argument, Control;

    // The source lane, or -1 when it is out of range.
    int64_t Source() const {
        // The segment mask marks the lane bits that stay fixed, and the clamp limits the others.
        // For control 0x1C03 and lane 6 the clamp is 3 and the mask 0x1C, so minLane is 4 and
        // maxLane is (3 & ~0x1C) | 4 = 7.
        const uint32_t clamp = Control & 0x1F;
        const uint32_t segment = (Control >> 8) & 0x1F;
        const uint32_t minLane = Lane & segment;
        const uint32_t maxLane = (clamp & ~segment) | minLane;
        switch (Name) {
        // The argument picks a lane within the segment, and the fixed bits come from the calling
        // lane. With the numbers above, argument 5 gives (5 & ~0x1C) | 4 = 5.
        case HelperFunctionName::Shuffle: {
            const uint32_t source = (Argument & ~segment) | minLane;
            return source <= maxLane ? static_cast<int64_t>(source) : -1;
        }
        case HelperFunctionName::ShuffleDown: {
            const uint32_t source = Lane + Argument;
            return source <= maxLane ? static_cast<int64_t>(source) : -1;
        }
        case HelperFunctionName::ShuffleUp: {
            // The unsigned difference wraps and the cast makes it negative again: lane 3 with
            // argument 5 gives -2, which lies below any minLane. Moving towards lower lanes needs
            // just this lower bound.
            const auto source = static_cast<int32_t>(Lane - Argument);
            return source >= static_cast<int32_t>(minLane) ? static_cast<int64_t>(source) : -1;
        }
        // ShuffleXor, the one name left of the four that the tests pass.
        default: {
            const uint32_t source = Lane ^ Argument;
            return source <= maxLane ? static_cast<int64_t>(source) : -1;
        }
        }
    }
};

// The parameter is the subgroup size of the host.
class Shuffles : public ::testing::TestWithParam<int32_t> {};

TEST_P(Shuffles, MatchTheClampAndSegmentRules) {
    const int32_t subgroupSize = GetParam();
    Common::Arena arena;
    std::vector<Function*> functions;
    HelperFunctionManager manager(arena, functions, ShaderStage::Compute);
    // In order: one full group of 32, segments of four, a clamp at lane 15, segments of eight,
    // segments of a single lane, and a clamp at lane 0.
    const uint32_t controls[] = {0x1F, 0x1C03, 0x0F, 0x181F, 0x1F1F, 0x0};
    for (HelperFunctionName name : {HelperFunctionName::Shuffle, HelperFunctionName::ShuffleDown,
                                    HelperFunctionName::ShuffleUp, HelperFunctionName::ShuffleXor}) {
        Function& function = *functions.at(static_cast<size_t>(manager.GetOrCreateShuffleFunctionId(name, subgroupSize)));
        for (uint32_t control : controls) {
            // A step of three shares no factor with the segment sizes, so every position inside a
            // segment of four or eight is still visited.
            for (uint32_t lane = 0; lane < static_cast<uint32_t>(subgroupSize); lane += 3) {
                for (uint32_t argument : {0u, 1u, 2u, 5u, 17u, 31u}) {
                    IrInterpreter interpreter(function);
                    // Supplies the full lane number, which goes up to 63 for the wide subgroup.
                    // Reducing it to a group of 32 is the helper's own task.
                    interpreter.OnLoad = [&](StorageKind kind, std::span<const uint32_t> sources) {
                        EXPECT_EQ(kind, StorageKind::Input);
                        EXPECT_EQ(sources[0], static_cast<uint32_t>(IoVariable::SubgroupLaneId));
                        return lane;
                    };
                    // Lane l holds 1000 + l. The shuffle runs also when the
                    // source is out of range (its result is not taken then).
                    interpreter.OnShuffle = [&](uint32_t value, uint32_t index) {
                        EXPECT_EQ(value, 1000 + lane);
                        return 1000 + index;
                    };
                    interpreter.Arguments = {{0, 1000 + lane}, {1, argument}, {2, control}};
                    const uint32_t result = interpreter.Run().Value.value();
                    // The model knows a single group of 32, so it gets the lane's position within
                    // that group and the group's base is added to its answer. Lane 33 with
                    // ShuffleXor, argument 2 and control 0x1F gives 1 ^ 2 = 3, so the value
                    // expected is that of lane 35, 1035.
                    const ShuffleModel model{name, lane & 31, argument, control};
                    const int64_t source = model.Source();
                    const uint32_t group = lane & ~31u;
                    const std::string where = ToString(name) + " lane " + std::to_string(lane) + " argument " +
                                              std::to_string(argument) + " control " + std::to_string(control);
                    // Argument 3 is the out argument after the three inputs. It reports whether
                    // the source was in range, with all bits set for true; when it is false the
                    // result is the lane's own value.
                    EXPECT_EQ(interpreter.Arguments.at(3), source >= 0 ? 0xFFFFFFFFu : 0u) << where;
                    EXPECT_EQ(result, source >= 0 ? 1000 + group + static_cast<uint32_t>(source) : 1000 + lane)
                        << where;
                }
            }
        }
    }
}

// 32 needs no group handling, while 64 makes the helper keep the upper lane bits.
INSTANTIATE_TEST_SUITE_P(SubgroupSizes, Shuffles, ::testing::Values(32, 64));

TEST(HelperShuffles, AWideSubgroupKeepsTheLanesGroup) {
    Common::Arena arena;
    std::vector<Function*> functions;
    HelperFunctionManager manager(arena, functions, ShaderStage::Compute);
    manager.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleXor, 32);
    // With 32 lanes the lane id is used as loaded, and the source %8 goes straight into the
    // shuffle. The range check ends up both in a3 and in the select.
    EXPECT_EQ(IrPrinter::Print(*functions[0]),
              "function ShuffleXor in=3 out=1 returns\n"
              "b0:\n"
              "  %0 = Load{Input} 28\n"
              "  %1 = BitwiseAnd a2, 31\n"
              "  %2 = ShiftRightU32 a2, 8\n"
              "  %3 = BitwiseAnd %2, 31\n"
              "  %4 = BitwiseAnd %0, %3\n"
              "  %5 = BitwiseNot %3\n"
              "  %6 = BitwiseAnd %1, %5\n"
              "  %7 = BitwiseOr %6, %4\n"
              "  %8 = BitwiseExclusiveOr %0, a1\n"
              "  %9 = CompareLessOrEqualU32 %8, %7\n"
              "  a3 = Copy %9\n"
              "  %10 = Shuffle a0, %8\n"
              "  %11 = ConditionalSelect %9, %10, a0\n"
              "  Return %11\n");

    std::vector<Function*> wideFunctions;
    HelperFunctionManager wide(arena, wideFunctions, ShaderStage::Compute);
    wide.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleXor, 64);
    // Here the lane id is first cut to its low five bits, so that clamp, segment and comparison
    // work within one group. The bits under mask 96 are put back after the comparison, just for
    // the shuffle: lane 33 yields 33 & 96 = 32 as its group base.
    EXPECT_EQ(IrPrinter::Print(*wideFunctions[0]),
              "function ShuffleXor in=3 out=1 returns\n"
              "b0:\n"
              "  %0 = Load{Input} 28\n"
              "  %1 = BitwiseAnd %0, 31\n"
              "  %2 = BitwiseAnd a2, 31\n"
              "  %3 = ShiftRightU32 a2, 8\n"
              "  %4 = BitwiseAnd %3, 31\n"
              "  %5 = BitwiseAnd %1, %4\n"
              "  %6 = BitwiseNot %4\n"
              "  %7 = BitwiseAnd %2, %6\n"
              "  %8 = BitwiseOr %7, %5\n"
              "  %9 = BitwiseExclusiveOr %1, a1\n"
              "  %10 = CompareLessOrEqualU32 %9, %8\n"
              "  a3 = Copy %10\n"
              "  %11 = Load{Input} 28\n"
              "  %12 = BitwiseAnd %11, 96\n"
              "  %13 = BitwiseOr %12, %9\n"
              "  %14 = Shuffle a0, %13\n"
              "  %15 = ConditionalSelect %10, %14, a0\n"
              "  Return %15\n");
}

// Runs a texture scaling helper with the support buffer's render scales.
uint32_t RunScaling(Function& function, float scale, uint32_t input, uint32_t textureIndex, bool selectY = false,
                    uint32_t fragScaleCount = 0) {
    IrInterpreter interpreter(function);
    // Serves two kinds of load. An input load asks for the fragment position, x or y by its second
    // source; the rest read constant buffer 0, where field 4 is the number of fragment scales and
    // field 5 the array of scales.
    interpreter.OnLoad = [&](StorageKind kind, std::span<const uint32_t> sources) -> uint32_t {
        if (kind == StorageKind::Input) {
            EXPECT_EQ(sources[0], static_cast<uint32_t>(IoVariable::FragmentCoord));
            return Testing::FloatBits(sources[1] == 0 ? 13.5f : 6.5f);
        }
        EXPECT_EQ(kind, StorageKind::ConstantBuffer);
        EXPECT_EQ(sources[0], 0u);
        if (sources[1] == 4) {
            return fragScaleCount;
        }
        EXPECT_EQ(sources[1], 5u);
        // Element 0 of the array is skipped and the fragment stage's scales come next. Texture 1
        // with a count of 4 is therefore read from element 1 + 4 + 1 = 6.
        EXPECT_EQ(sources[2], 1 + fragScaleCount + textureIndex);
        return Testing::FloatBits(scale);
    };
    // The third argument is set for every helper, though just the fragment form of TexelFetchScale
    // has an input for it.
    interpreter.Arguments = {{0, input}, {1, textureIndex}, {2, selectY ? 0xFFFFFFFFu : 0u}};
    return interpreter.Run().Value.value();
}

TEST(HelperTextureScaling, TexelFetchScaleMultipliesTheCoordinate) {
    Common::Arena arena;
    std::vector<Function*> functions;
    HelperFunctionManager compute(arena, functions, ShaderStage::Compute);
    Function& scale = *functions[static_cast<size_t>(compute.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale))];
    EXPECT_EQ(scale.InArgumentsCount, 2);
    EXPECT_EQ(RunScaling(scale, 1.0f, 7, 2), 7u);
    EXPECT_EQ(RunScaling(scale, 2.0f, 7, 2), 14u);
    // 7 × 1.5 is 10.5, and the conversion back to an integer drops the fraction.
    EXPECT_EQ(RunScaling(scale, 1.5f, 7, 0), 10u);

    std::vector<Function*> fragmentFunctions;
    HelperFunctionManager fragment(arena, fragmentFunctions, ShaderStage::Fragment);
    Function& fragmentScale = *fragmentFunctions[static_cast<size_t>(
        fragment.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale))];
    // The third input says whether the coordinate is y, which the helper must know to take the
    // matching component of the fragment position.
    EXPECT_EQ(fragmentScale.InArgumentsCount, 3);
    EXPECT_EQ(RunScaling(fragmentScale, 2.0f, 7, 1), 14u);
    // A negative scale adds the fragment position within the scaled texel:
    // 7 × 2 + 13.5 mod 2 (x), or + 6.5 mod 2 (y).
    EXPECT_EQ(RunScaling(fragmentScale, -2.0f, 7, 1), 15u);
    // 6.5 mod 2 leaves 0.5, so the sum 14.5 is cut to 14. In the x case above, 13.5 mod 2 leaves
    // 1.5, and 15.5 is cut to 15.
    EXPECT_EQ(RunScaling(fragmentScale, -2.0f, 7, 1, /*selectY=*/true), 14u);

    std::vector<Function*> vertexFunctions;
    HelperFunctionManager vertex(arena, vertexFunctions, ShaderStage::Vertex);
    Function& vertexScale = *vertexFunctions[static_cast<size_t>(
        vertex.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale))];
    // Vertex shader textures come after the fragment shader's scales.
    EXPECT_EQ(RunScaling(vertexScale, 3.0f, 5, 1, false, /*fragScaleCount=*/4), 15u);
}

TEST(HelperTextureScaling, TextureSizeUnscaleDividesByTheScalesMagnitude) {
    Common::Arena arena;
    std::vector<Function*> functions;
    HelperFunctionManager manager(arena, functions, ShaderStage::Fragment);
    Function& unscale =
        *functions[static_cast<size_t>(manager.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale))];
    // Two inputs even in the fragment stage, since a size does not depend on the fragment
    // position.
    EXPECT_EQ(unscale.InArgumentsCount, 2);
    EXPECT_EQ(RunScaling(unscale, 1.0f, 640, 0), 640u);
    EXPECT_EQ(RunScaling(unscale, 2.0f, 640, 0), 320u);
    EXPECT_EQ(RunScaling(unscale, -2.0f, 640, 3), 320u);
    // A scale of -1 has magnitude 1 and must leave the size unchanged, just like 1 in the first
    // check.
    EXPECT_EQ(RunScaling(unscale, -1.0f, 640, 3), 640u);
}

// Holds both conversion helpers and runs them on raw bit patterns. Comparing bits and not values
// tells -0 from 0 and makes NaNs comparable, which == would not.
class FloatConversions : public ::testing::Test {
protected:
    FloatConversions() : manager(arena, functions, ShaderStage::Compute) {
        toFloat = functions.at(static_cast<size_t>(
            manager.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat)));
        toDouble = functions.at(static_cast<size_t>(
            manager.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble)));
    }

    // The double goes in as two words, the low one as argument 0 and the high one as argument 1.
    uint32_t ToFloat(uint64_t doubleBits) {
        IrInterpreter interpreter(*toFloat);
        interpreter.Arguments = {{0, static_cast<uint32_t>(doubleBits)}, {1, static_cast<uint32_t>(doubleBits >> 32)}};
        return interpreter.Run().Value.value();
    }

    // Argument 0 is the input, so the out arguments follow as 1 for the low word and 2 for the
    // high word. The function itself returns no value.
    uint64_t ToDouble(uint32_t floatBits) {
        IrInterpreter interpreter(*toDouble);
        interpreter.Arguments = {{0, floatBits}};
        EXPECT_FALSE(interpreter.Run().Value.has_value());
        return uint64_t{interpreter.Arguments.at(2)} << 32 | interpreter.Arguments.at(1);
    }

    // What the host's own conversion gives, with NaNs quiet and their upper
    // payload kept.
    static uint32_t ExpectedFloat(uint64_t bits) {
        // NaNs are built by hand because the payload a host cast produces is not fixed by the
        // language. The top 23 of the 52 mantissa bits are kept and the quiet bit is set:
        // 0x7FF4000020000000 becomes 0x7FE00001.
        const double value = std::bit_cast<double>(bits);
        if (std::isnan(value)) {
            return static_cast<uint32_t>(bits >> 32 & 0x80000000u) | 0x7FC00000u |
                   static_cast<uint32_t>(bits >> 29 & 0x7FFFFFu);
        }
        // Relies on the host's default rounding mode, to nearest with ties to even.
        return std::bit_cast<uint32_t>(static_cast<float>(value));
    }

    static uint64_t ExpectedDouble(uint32_t bits) {
        const float value = std::bit_cast<float>(bits);
        if (std::isnan(value)) {
            // The 23 payload bits move up by 29 to the top of the wider mantissa, so 0x7F800001
            // becomes 0x7FF8000020000000.
            return (uint64_t{bits & 0x80000000u} << 32) | 0x7FF8000000000000ull | (uint64_t{bits & 0x7FFFFFu} << 29);
        }
        return std::bit_cast<uint64_t>(static_cast<double>(value));
    }

    void CheckToFloat(uint64_t bits) {
        EXPECT_EQ(ToFloat(bits), ExpectedFloat(bits)) << std::hex << "double 0x" << bits << " ("
                                                      << std::bit_cast<double>(bits) << ")";
    }

    void CheckToDouble(uint32_t bits) {
        EXPECT_EQ(ToDouble(bits), ExpectedDouble(bits)) << std::hex << "float 0x" << bits;
    }

    Common::Arena arena;
    std::vector<Function*> functions;
    HelperFunctionManager manager;
    Function* toFloat = nullptr;
    Function* toDouble = nullptr;
};

TEST_F(FloatConversions, WorkedExamples) {
    EXPECT_EQ(ToFloat(0x3FF0000000000000ull), 0x3F800000u);
    // 1 + 2^-24 is a tie and rounds to even; 1 + 3 × 2^-24 rounds up.
    EXPECT_EQ(ToFloat(std::bit_cast<uint64_t>(1.0 + std::ldexp(1.0, -24))), 0x3F800000u);
    // This value lies halfway between 0x3F800001 and 0x3F800002, and the even one is the upper.
    EXPECT_EQ(ToFloat(std::bit_cast<uint64_t>(1.0 + 3 * std::ldexp(1.0, -24))), 0x3F800002u);
    EXPECT_EQ(ToDouble(0x3F800000u), 0x3FF0000000000000ull);
}

TEST_F(FloatConversions, SpecialValuesToFloat) {
    // Held as doubles, so that the sums and products below keep bits that a float would drop.
    const double max = std::numeric_limits<float>::max();
    const double denormMin = std::numeric_limits<float>::denorm_min();
    const double values[] = {
        0.0, -0.0, INFINITY, -INFINITY, 1e300, -1e300,
        max, -max,
        max + std::ldexp(1.0, 103),         // just below the rounding point: stays max
        max + std::ldexp(1.0, 103) * 1.5,   // above it: infinity
        max + std::ldexp(1.0, 104),         // the tie: rounds to even, infinity
        static_cast<double>(std::numeric_limits<float>::min()),
        std::numeric_limits<float>::min() * 0.75,                 // subnormal result
        std::numeric_limits<float>::min() - denormMin / 2,        // tie below the smallest normal
        denormMin, -denormMin, denormMin * 0.5, denormMin * 0.5000001, denormMin * 1.5, denormMin * 2.5,
        denormMin * 0.25, std::ldexp(1.0, -160), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
    };
    for (double value : values) {
        CheckToFloat(std::bit_cast<uint64_t>(value));
    }
    // NaNs, signalling ones made quiet.
    for (uint64_t nan : {0x7FF8000000000000ull, 0xFFF8000000000001ull, 0x7FF0000000000001ull, 0x7FF4000020000000ull,
                         0xFFFFFFFFFFFFFFFFull}) {
        CheckToFloat(nan);
        // For 0x7FF0000000000001 the payload lies entirely in the bits that are shifted out.
        // Without the quiet bit the result would be 0x7F800000, which is infinity.
        EXPECT_TRUE(std::isnan(std::bit_cast<float>(ToFloat(nan))));
    }
}

TEST_F(FloatConversions, RandomDoublesToFloat) {
    // A fixed seed makes a failure repeatable.
    std::mt19937_64 random(1234);
    for (int i = 0; i < 4000; ++i) {
        const uint64_t bits = random();
        CheckToFloat(bits);
        // Exponents around the float range, where rounding and subnormals are.
        const uint64_t exponent = 0x340 + random() % 0x100;
        // The biased exponents 0x340 to 0x43F stand for powers from -191 to 64. That covers
        // results that vanish to zero, subnormals from 2^-149 up and a part of the normal range.
        CheckToFloat((bits & 0x800FFFFFFFFFFFFFull) | exponent << 52);
        // Few mantissa bits set: ties and exact values.
        const uint64_t sparse = (bits & 0x8000000000000000ull) | exponent << 52 | (random() & random() & random()) >> 12;
        // Combining three random numbers with AND leaves a bit set one time in eight, so about six
        // or seven of the 52 mantissa bits remain.
        CheckToFloat(sparse);
    }
}

TEST_F(FloatConversions, EveryClassToDouble) {
    // Both zeros, both infinities, the smallest and largest subnormal, the smallest normal, the
    // largest finite values, and NaNs both quiet and signalling.
    const uint32_t values[] = {0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x00000001u, 0x80000001u,
                               0x007FFFFFu, 0x00400000u, 0x00000300u, 0x00800000u, 0x7F7FFFFFu, 0xFF7FFFFFu,
                               0x3F800000u, 0xBF800001u, 0x7FC00000u, 0x7F800001u, 0xFFBFFFFFu, 0x7FFFFFFFu};
    for (uint32_t value : values) {
        CheckToDouble(value);
    }
    std::mt19937 random(99);
    for (int i = 0; i < 4000; ++i) {
        const uint32_t bits = random();
        CheckToDouble(bits);
        CheckToDouble(bits & 0x807FFFFFu); // subnormals and zeros
        // Shifting moves the highest set bit down step by step. From nine places on the exponent
        // field is zero, which gives subnormals with different numbers of leading zeros to
        // normalise.
        CheckToDouble(bits >> (i % 32));
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
