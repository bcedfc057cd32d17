// The optimiser on one function of about 5,000 operations (and on smaller and
// larger ones, to show that its cost grows linearly): blocks chained by
// fall-through, each merging the previous block's value in a phi and holding
// the shapes the emitters produce most: XMAD expansions of 32-bit multiplies,
// copy chains of register moves, constant arithmetic, dead values, a
// constant-buffer load and a store.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"

namespace {

using namespace Tarnvale::Graphics::Shader;
using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;
using IntermediateRepresentation::StorageKind;
using Tarnvale::Common::Arena;
namespace Optimizations = Translation::Optimizations;

// Answers the translator's queries with fixed values, so that runs are repeatable and need no GPU.
// Only the binding numbers change from call to call.
class BenchmarkAccessor final : public IGpuAccessor {
public:
    std::span<const uint64_t> GetCode(uint64_t, int32_t) override { return {}; }
    int32_t ConstantBuffer1Read(int32_t) override { return 0; }
    SamplerType QuerySamplerType(int32_t, int32_t) override { return SamplerType::Texture2D; }
    TextureFormat QueryTextureFormat(int32_t, int32_t) override { return TextureFormat::Unknown; }
    int32_t QueryComputeLocalSizeX() override { return 1; }
    int32_t QueryComputeLocalSizeY() override { return 1; }
    int32_t QueryComputeLocalSizeZ() override { return 1; }
    int32_t QueryComputeSharedMemorySize() override { return 0; }
    GpuGraphicsState QueryGraphicsState() override { return {}; }
    bool QueryHostSupportsShaderFloat64() override { return true; }
    bool QueryHostReducedPrecision() override { return false; }
    int32_t QueryHostGatherBiasPrecision() override { return 0; }
    bool QueryHasUnalignedStorageBuffer() override { return false; }
    int32_t QueryHostStorageBufferOffsetAlignment() override { return 16; }
    int32_t QueryHostSubgroupSize() override { return 32; }
    SetBindingPair CreateConstantBufferBinding() override { return Take(); }
    SetBindingPair CreateStorageBufferBinding() override { return Take(); }
    SetBindingPair CreateTextureBinding(int32_t) override { return Take(); }
    SetBindingPair CreateImageBinding(int32_t) override { return Take(); }

private:
    // The four kinds of binding share one counter, so no two calls on the same accessor return the
    // same number. The first is 1, and the set stays 0.
    SetBindingPair Take() { return SetBindingPair(0, next_++); }
    int32_t next_ = 1;
};

// Appends operations to the block that block_ points to, so that pointer must be set before any
// helper that emits is called. Blocks, operands and operations are allocated through the arena,
// which must outlive them.
class FunctionBuilder {
public:
    FunctionBuilder(Arena& arena, int32_t cbufBinding) : arena_(arena), binding_(cbufBinding) {}

    // About 40 operations per block.
    std::vector<BasicBlock*> Build(int32_t blockCount) {
        // blockCount must be at least 1, because the return is appended to the last block made. A
        // block comes to 41 operations, so 120 blocks with the final return give 120 * 41 + 1 =
        // 4921.
        std::vector<BasicBlock*> blocks;
        Operand* carried = Const(0);
        for (int32_t i = 0; i < blockCount; ++i) {
            BasicBlock* block = BasicBlock::New(arena_);
            block->Index = i;
            if (!blocks.empty()) {
                blocks.back()->SetNext(block);
            }
            blocks.push_back(block);
            block_ = block;
            // The sum of this block feeds the phi of the next, which makes one dependency chain
            // through the whole function.
            carried = FillBlock(carried, i);
        }
        // Returning the last sum keeps the chain of carried values in use up to the end.
        Emit(Instruction::Return, nullptr, {carried});
        return blocks;
    }

private:
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena_, value); }

    // Handing back the destination lets calls be nested. The inner calls run first, so operands
    // are appended before the operation that reads them. Operations without a result pass a null
    // destination.
    Operand* Emit(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
        block_->Operations.AddLast(Operation::New(arena_, inst, dest, sources));
        return dest;
    }
    Operand* Op(Instruction inst, std::initializer_list<Operand*> sources) {
        // A new local for each result means that each one is assigned exactly once.
        Operand* dest = OperandHelper::LocalVariable(arena_);
        return Emit(inst, dest, sources);
    }
    // For 0x12345678, Lo gives 0x5678, Hi gives 0x1234 and Shl gives 0x56780000.
    Operand* Lo(Operand* v) { return Op(Instruction::BitwiseAnd, {v, Const(0xffff)}); }
    Operand* Hi(Operand* v) { return Op(Instruction::ShiftRightU32, {v, Const(16)}); }
    Operand* Shl(Operand* v) { return Op(Instruction::ShiftLeft, {v, Const(16)}); }

    // Forms the low 32 bits of a * b from 16-bit halves. With a = 0x00020003 and b = 0x00040005:
    // low is 3 * 5 = 15, cross is 3 * 4 = 12, merge is 0x0005000C, and sum is 0x000C000F. The high
    // part is 2 * 5 shifted left by 16, 0x000A0000, and the result is 0x0016000F.
    Operand* Multiply32(Operand* a, Operand* b) {
        Operand* low = Op(Instruction::Multiply, {Lo(a), Lo(b)});
        Operand* cross = Op(Instruction::Multiply, {Lo(a), Hi(b)});
        // Packs the low half of the cross product below the low half of b, so that Hi(merge) later
        // yields the low half of b again.
        Operand* merge = Op(Instruction::BitwiseOr, {Lo(cross), Shl(b)});
        Operand* sum = Op(Instruction::Add, {low, Shl(merge)});
        Operand* high = Shl(Op(Instruction::Multiply, {Hi(a), Hi(merge)}));
        return Op(Instruction::Add, {high, sum});
    }

    Operand* FillBlock(Operand* carried, int32_t index) {
        PhiNode* phi = PhiNode::New(arena_, OperandHelper::LocalVariable(arena_));
        // The phi has a single source. In the first block that is the constant 0, later the sum of
        // the block before.
        phi->AddSource(block_, carried);
        block_->Operations.AddLast(phi);

        Operand* input = OperandHelper::LocalVariable(arena_);
        Operand* variable = Const(static_cast<int32_t>(IoVariable::UserDefined));
        // Cycles through the components 0 to 3; block 6 reads component 2.
        Operand* component = Const(index & 3);
        block_->Operations.AddLast(
            Operation::New(arena_, Instruction::Load, StorageKind::Input, input, {variable, component}));

        // Register moves.
        Operand* moved = input;
        // Each copy reads the one before, so the last of the eight still equals the loaded input
        // and copy propagation can remove the whole chain.
        for (int32_t i = 0; i < 8; ++i) {
            moved = Op(Instruction::Copy, {moved});
        }
        // Constant arithmetic and identities.
        Operand* constant = Op(Instruction::Add, {Const(index), Const(3)});
        // The value depends on constants alone and can be folded completely: for index 5 it is (5
        // + 3) << 2 = 32, and the OR with 0 leaves it at 32.
        constant = Op(Instruction::ShiftLeft, {constant, Const(2)});
        constant = Op(Instruction::BitwiseOr, {constant, Const(0)});
        // Multiplying by one changes nothing, so the product below can be reduced to work on the
        // input directly.
        Operand* scaled = Op(Instruction::Multiply, {moved, Const(1)});

        Operand* product = Multiply32(scaled, phi->Dest);
        Operand* word = OperandHelper::LocalVariable(arena_);
        // The third source wraps after 64 blocks, so block 64 repeats the load of block 0.
        block_->Operations.AddLast(Operation::New(arena_, Instruction::Load, StorageKind::ConstantBuffer, word,
                                                  {Const(binding_), Const(0), Const(index & 63), Const(1)}));
        Operand* sum = Op(Instruction::Add, {product, word});
        sum = Op(Instruction::Add, {sum, constant});

        // Dead values.
        Operand* dead = Op(Instruction::Subtract, {sum, input});
        // Each value is read only by the next and the last by nothing. Removing the last one makes
        // the one before it dead, so the optimiser has to follow the chain back through seven
        // operations.
        for (int32_t i = 0; i < 6; ++i) {
            dead = Op(Instruction::BitwiseExclusiveOr, {dead, Const(i)});
        }

        // A store to shared memory has an effect outside the function, so the sum and the multiply
        // behind it must survive. The index differs from block to block.
        block_->Operations.AddLast(Operation::New(arena_, Instruction::Store, StorageKind::SharedMemory, nullptr,
                                                  {Const(0), Const(index), sum}));
        return sum;
    }

    Arena& arena_;
    int32_t binding_;
    BasicBlock* block_ = nullptr;
};

// Everything one run builds; the next run's setup frees it, outside the
// measurement.
struct BuiltFunction {
    // The arena comes first because later members are constructed from it. Members are destroyed
    // in reverse order, so it also goes last. For the same reasons the accessor stands before the
    // resources and the functions before the helpers.
    Arena arena;
    BenchmarkAccessor accessor;
    Translation::ResourceManager resources{arena, ShaderStage::Compute, accessor,
                                           Translation::ResourceReservations(false, false)};
    Translation::ShaderDefinitions definitions{1, 1, 1};
    std::vector<IntermediateRepresentation::Function*> functions;
    Translation::HelperFunctionManager helpers{arena, functions, ShaderStage::Compute};
    FeatureFlags features = FeatureFlags::None;
    std::vector<BasicBlock*> blocks;
};

void BM_OptimizeFunction(benchmark::State& state) {
    auto blockCount = static_cast<int32_t>(state.range(0));
    size_t operations = 0;
    std::unique_ptr<BuiltFunction> translation;
    for (auto _ : state) {
        // Freeing the previous function and building the next one both happen while the clock is
        // stopped.
        state.PauseTiming();
        // Frees the old function before the new one is allocated, so the two do not occupy memory
        // at the same time.
        translation.reset();
        translation = std::make_unique<BuiltFunction>();
        int32_t binding = translation->resources.GetConstantBufferBinding(1);
        FunctionBuilder builder(translation->arena, binding);
        translation->blocks = builder.Build(blockCount);
        operations = 0;
        // Counted before the pass, which alters the lists: the number describes the input.
        for (BasicBlock* block : translation->blocks) {
            operations += block->Operations.Count();
        }
        state.ResumeTiming();

        BuiltFunction& f = *translation;
        Translation::TransformContext context{f.helpers,   f.blocks,   f.definitions,       f.resources,
                                              f.accessor,  f.features, TargetApi::Vulkan,   TargetLanguage::Spirv,
                                              ShaderStage::Compute,    f.arena};
        // The pass rewrites the blocks in place, which is why each iteration needs a newly built
        // function.
        Optimizations::Optimizer::RunPass(context);
        benchmark::DoNotOptimize(f.blocks.data());
    }
    state.counters["operations"] = static_cast<double>(operations);
    // The complexity fit uses operations rather than blocks as its size, from 30 * 41 + 1 = 1231
    // for the smallest argument to 1920 * 41 + 1 = 78721 for the largest.
    state.SetComplexityN(static_cast<int64_t>(operations));
}

// 120 blocks make about 5,000 operations.
BENCHMARK(BM_OptimizeFunction)->Arg(30)->Arg(120)->Arg(480)->Arg(1920)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
