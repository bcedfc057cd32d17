// Building and serialising a module of about 10,000 instructions: a compute
// shader body of dependent arithmetic over a few hundred constants, the shape
// the code generator produces for a large shader.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Spv.Generator/Module.h"

namespace {

namespace Spec = Spv::Specification;
using Spv::Generator::GeneratorPool;
using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using Spv::Generator::Module;

// The item counts below multiply this by ten, so a change to the number of instructions in the
// loop body must be carried over to them.
constexpr int Rounds = 1000; // ten instructions each

// Builds the same module on each call and returns its serialised bytes. The pools may be null, in
// which case the module works with its own.
std::vector<uint8_t> BuildLargeModule(GeneratorPool<Instruction>* instructions,
                                      GeneratorPool<LiteralInteger>* integers) {
    Module m(0x00010300, instructions, integers);
    m.AddCapability(Spec::Capability::Shader);
    m.SetMemoryModel(Spec::AddressingModel::Logical, Spec::MemoryModel::GLSL450);
    Instruction* voidType = m.TypeVoid();
    Instruction* functionType = m.TypeFunction(voidType, {});
    Instruction* main = m.Function(voidType, Spec::FunctionControlMask::MaskNone, functionType);
    m.AddFunction(main);
    Instruction* entry = m.Label();
    m.AddLabel(entry);

    Instruction* floatType = m.TypeFloat(32);
    Instruction* pointerType = m.TypePointer(Spec::StorageClass::Function, floatType);
    Instruction* local = m.Variable(pointerType, Spec::StorageClass::Function);
    // SPIR-V wants function-local variables at the start of the first block, so this comes after
    // the label and before any arithmetic.
    m.AddLocalVariable(local);
    m.Name(local, "accumulator");

    Instruction* value = nullptr;
    for (int i = 0; i < Rounds; ++i) {
        // Types and constants repeat: most of these are found, not declared.
        Instruction* uintType = m.TypeInt(32, 0);
        Instruction* vec4 = m.TypeVector(floatType, 4);
        // The remainders limit the distinct constants to 256 floats and 64 integers. Round 256
        // asks for 0.0 again and so exercises the lookup of a known constant.
        LiteralInteger* scaleLiteral = LiteralInteger::FromFloat32(static_cast<float>(i % 256));
        Instruction* scale = m.Constant(floatType, scaleLiteral);
        LiteralInteger* maskLiteral = LiteralInteger::FromUInt32(static_cast<uint32_t>(i % 64));
        Instruction* mask = m.Constant(uintType, maskLiteral);

        Instruction* loaded = m.Load(floatType, local);
        Instruction* product = m.FMul(floatType, loaded, scale);
        // The first round has no earlier result and adds the scale instead. Later rounds add the
        // previous value, which chains them together.
        Instruction* sum = m.FAdd(floatType, product, value != nullptr ? value : scale);
        Instruction* clamped = m.GlslFClamp(floatType, sum, scale, product);
        Instruction* bits = m.Bitcast(uintType, clamped);
        Instruction* masked = m.BitwiseAnd(uintType, bits, mask);
        Instruction* back = m.Bitcast(floatType, masked);
        std::array<Instruction*, 4> parts = {back, sum, product, loaded};
        Instruction* vector = m.CompositeConstruct(vec4, parts);
        // The lane cycles through the four parts: round 5 takes lane 1, which is the sum.
        std::array<LiteralInteger*, 1> lane = {LiteralInteger::FromInt32(i % 4)};
        value = m.CompositeExtract(floatType, vector, lane);
        // The next round loads this value, a second dependency between rounds besides the one
        // through the sum.
        m.Store(local, value);
    }

    m.Return();
    m.FunctionEnd();
    m.AddEntryPoint(Spec::ExecutionModel::GLCompute, main, "main", {});
    LiteralInteger* one = LiteralInteger::FromInt32(1);
    std::array<LiteralInteger*, 3> size = {one, one, one};
    m.AddExecutionMode(main, Spec::ExecutionMode::LocalSize, size);
    return m.Generate();
}

// The code generator's way: one pair of pools, recycled from module to module.
void BuildAndGenerateRecycledPools(benchmark::State& state) {
    GeneratorPool<Instruction> instructions(1000, 200);
    GeneratorPool<LiteralInteger> integers(1000, 200);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> module = BuildLargeModule(&instructions, &integers);
        // Each run gives a module of the same size, so the last size times the iterations is the
        // total number of bytes.
        bytes = module.size();
        // Keeps the compiler from treating the module as unused.
        benchmark::DoNotOptimize(module.data());
    }
    state.SetItemsProcessed(state.iterations() * Rounds * 10);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BuildAndGenerateRecycledPools)->Unit(benchmark::kMicrosecond);

// A module with pools of its own: the first-module cost.
void BuildAndGenerateFreshPools(benchmark::State& state) {
    for (auto _ : state) {
        // Without shared pools, the cost of setting up and filling new ones falls within the
        // measured time.
        std::vector<uint8_t> module = BuildLargeModule(nullptr, nullptr);
        benchmark::DoNotOptimize(module.data());
    }
    state.SetItemsProcessed(state.iterations() * Rounds * 10);
}
BENCHMARK(BuildAndGenerateFreshPools)->Unit(benchmark::kMicrosecond);

} // namespace
