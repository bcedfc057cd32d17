// Whole translations of large generated compute shaders (support/Maxwell/
// LargeShader.h) of 1k, 4k, 16k and 64k Maxwell instructions: instructions per
// second, time and peak heap per instruction, and the time of each phase
// (decode, emit, SSA, optimiser, transforms, structuring, generation).
//
// Heap use is counted by this program's own global operator new and delete;
// the peak is taken per translation, from the heap in use when it starts.
// The phases are timed by driving the steps TranslatorContext::Translate and
// Generate take, one by one.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/RegisterUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/LargeShader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace {

// Both counters are constant-initialised, so they are ready before any static initialiser
// allocates. They hold usable block sizes as malloc reports them, not the sizes asked for, and are
// atomic because operator new may run on any thread.
std::atomic<std::size_t> heapInUse{0};
// High-water mark since the last reset, not since the program began: the benchmarks set it back to
// the heap in use before each translation, and the phase benchmark does so again after each lap.
std::atomic<std::size_t> heapPeak{0};

// Adds a new block to the heap in use and raises the peak to match.
void* Counted(void* block) {
    // The allocators below pass malloc's result on unchecked, so this is the one place where a
    // failed allocation becomes an exception. The nothrow operators catch it and return null.
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // fetch_add returns the total before the addition, so the block's size is added once more to
    // get the total with it. With 1000 bytes in use and a block of 24 usable bytes, it returns
    // 1000 and now is 1024.
    const std::size_t now = heapInUse.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t peak = heapPeak.load();
    // A failed exchange reloads peak with the current value, so the loop ends either when this
    // thread stores its total or when another thread has already raised the peak at least as high.
    // A plain store could overwrite a higher peak.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

// malloc may answer a size of zero with null, which Counted would take for a failure, while
// operator new must return a real pointer; hence at least one byte.
void* CountedAllocate(std::size_t size) { return Counted(std::malloc(size == 0 ? 1 : size)); }

// Over-aligned objects (the generator's pooled instructions) come through
// the aligned forms; they are counted like the others.
void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) {
    // Size 100 at alignment 64 rounds to (100 + 63) / 64 * 64 = 128. Size 0 becomes one whole
    // alignment unit, so the request is never empty.
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size == 0 ? align : (size + align - 1) / align * align);
    return Counted(std::aligned_alloc(align, rounded));
}

// Serves plain and aligned blocks alike, because free accepts what either malloc or aligned_alloc
// returned. Null is allowed, as operator delete requires.
void CountedFree(void* block) noexcept {
    if (block != nullptr) {
        // The size must be read while the block is still allocated. It comes from the same
        // function that Counted adds with, so a block takes away exactly what it added.
        heapInUse.fetch_sub(malloc_usable_size(block));
        std::free(block);
    }
}

} // namespace

// Replacement operators must be global, so they stand outside the unnamed namespace and serve the
// whole program, libraries' use of new included. Every form is replaced together: a block from an
// uncounted new that ended in CountedFree would pull heapInUse below the truth. Direct malloc
// calls are not counted.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
// noexcept means an escaping exception would end the program, so the bad_alloc thrown by Counted
// is turned into the null that nothrow callers test for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
// The size given by the compiler is ignored: what was added was malloc's usable size, which can be
// larger.
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
void* operator new(std::size_t size, std::align_val_t alignment) { return CountedAllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return CountedAllocateAligned(size, alignment); }
// The same turn from exception to null as in the unaligned nothrow form; the array form below
// forwards here.
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
// The alignment is not needed to release the block, so the aligned deletes share CountedFree with
// the plain ones.
void operator delete(void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }

namespace {

using namespace Tarnvale::Graphics::Shader;
namespace Ir = IntermediateRepresentation;
using Clock = std::chrono::steady_clock;

// One generated shader, assembled once in the constructor and then translated over and over.
// Instructions is the key by which ShaderOf finds it again.
struct Shader {
    explicit Shader(uint32_t instructions)
        : Instructions(instructions),
          Accessor(TestSupport::Maxwell::Assemble(TestSupport::Maxwell::LargeComputeShaderSource(instructions))) {
        Accessor.LocalSizeX = 64;
        Accessor.SharedMemorySize = TestSupport::Maxwell::LargeShaderSharedMemorySize;
    }
    uint32_t Instructions;
    TestSupport::Maxwell::FakeGpuAccessor Accessor;
};

// Returns the shader of this size, assembling it on first use. The benchmark library may call a
// benchmark function several times while it settles on an iteration count, and the cache spares
// the later calls the assembly. The unique_ptr keeps each Shader at its address when the vector
// grows, so references handed out earlier stay valid.
Shader& ShaderOf(uint32_t instructions) {
    static std::vector<std::unique_ptr<Shader>> shaders;
    for (const std::unique_ptr<Shader>& shader : shaders) {
        if (shader->Instructions == instructions) {
            return *shader;
        }
    }
    shaders.push_back(std::make_unique<Shader>(instructions));
    return *shaders.back();
}

// Shared by both benchmarks, so that the whole translation and the phased one work under the same
// options.
TranslationOptions Options() {
    return TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::Compute);
}

// Both rates start from the instructions translated over all iterations; the library divides by
// the measured time, and kInvert then takes the reciprocal. 1024 instructions over 10 iterations
// in 0.01 s give 1,024,000 instructions/s, or about 0.98 microseconds each. The heap figure is a
// plain value, since peakBytes already belongs to a single translation.
void Report(benchmark::State& state, uint32_t instructions, std::size_t peakBytes) {
    const auto count = static_cast<double>(instructions);
    state.counters["instructions/s"] =
        benchmark::Counter(count * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["time/instruction"] = benchmark::Counter(
        count * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_heap/instruction"] = benchmark::Counter(static_cast<double>(peakBytes) / count);
    // This maximum covers the whole process and never falls, so a small shader run after a large
    // one still shows the large one's peak, divided by its own smaller count.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kibibytes on Linux: the process's peak so far.
    state.counters["process_peak_rss/instruction"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / count;
}

// The whole translation as the tool runs it.
void TranslateLargeShader(benchmark::State& state) {
    const auto instructions = static_cast<uint32_t>(state.range(0));
    // Fetched before the timed loop, so assembly is not measured. The shader's own memory is
    // already in heapInUse when the baseline is read, so it does not count towards the
    // translation's peak either.
    Shader& shader = ShaderOf(instructions);
    std::size_t peak = 0;
    for (auto _ : state) {
        // The baseline for this iteration. Starting heapPeak from the same value keeps the later
        // subtraction from going below zero.
        const std::size_t before = heapInUse.load();
        heapPeak.store(before);
        {
            // The inner scope destroys the context and the program before the iteration ends, so
            // their memory is not part of the next baseline. Their destruction is inside the timed
            // loop and counts towards the time.
            Translation::TranslatorContext context =
                Translation::Translator::DecodeShader(0, shader.Accessor, Options());
            ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
            benchmark::DoNotOptimize(program);
        }
        // Freeing does not lower heapPeak, so reading it after the scope still gives the height
        // reached inside. The largest iteration is kept.
        peak = std::max(peak, heapPeak.load() - before);
    }
    Report(state, instructions, peak);
}

// The values index PhaseNames, seconds and phasePeaks, so PhaseCount must stay last and the names
// must keep this order. A phase added without a name would leave a null pointer for std::string to
// read.
enum Phase { Decode, Emit, Ssa, Optimiser, Transforms, Structuring, Generation, PhaseCount };
constexpr const char* PhaseNames[PhaseCount] = {"decode",     "emit",        "ssa",       "optimiser",
                                                "transforms", "structuring", "generation"};

// The same translation driven step by step, each phase timed on its own.
void TranslateLargeShaderByPhase(benchmark::State& state) {
    const auto instructions = static_cast<uint32_t>(state.range(0));
    Shader& shader = ShaderOf(instructions);
    // Times are summed over all iterations and divided at the end; peaks keep the largest value
    // seen.
    double seconds[PhaseCount] = {};
    std::size_t phasePeaks[PhaseCount] = {};
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse.load();
        heapPeak.store(before);
        Clock::time_point mark = Clock::now();
        // Charges everything since the previous lap to the given phase, so the calls must follow
        // the work they measure. A phase may be lapped many times, as happens once per function
        // below, and its times add up.
        auto lap = [&mark, &seconds, &phasePeaks, before](Phase phase) {
            const Clock::time_point now = Clock::now();
            seconds[phase] += std::chrono::duration<double>(now - mark).count();
            mark = now;
            // Measured from the start of the iteration, not of the phase, so memory kept from
            // earlier phases is included. The peak then restarts from the current use: with a
            // baseline of 100, a phase that reaches 500 and falls back to 300 records 400, and the
            // next one starts at 200.
            phasePeaks[phase] = std::max(phasePeaks[phase], heapPeak.load() - before);
            heapPeak.store(heapInUse.load());
        };
        {
            Translation::TranslatorContext context =
                Translation::Translator::DecodeShader(0, shader.Accessor, Options());
            lap(Decode);

            Tarnvale::Common::Arena& arena = context.Arena();
            Translation::ResourceManager& resources = context.CreateResourceManager(false);
            // The memory sizes are set before EmitShader is given the resource manager, with the
            // feature flags as they stand after decoding.
            resources.SetCurrentLocalMemory(context.LocalMemorySize,
                                            HasFlag(context.Program.UsedFeatures, FeatureFlags::LocalMemory));
            resources.SetCurrentSharedMemory(shader.Accessor.QueryComputeSharedMemorySize(),
                                             HasFlag(context.Program.UsedFeatures, FeatureFlags::SharedMemory));
            int32_t initializationOperations = 0;
            std::vector<Translation::Translator::FunctionOperations> emitted = Translation::Translator::EmitShader(
                context, resources, context.Program, false, true, initializationOperations);
            lap(Emit);

            // Copied after EmitShader, which is handed the program, so any feature it adds there
            // is included.
            FeatureFlags features = context.Program.UsedFeatures;
            std::vector<Translation::ControlFlowGraph> graphs;
            for (const Translation::Translator::FunctionOperations& operations : emitted) {
                graphs.push_back(Translation::ControlFlowGraph::Create(arena, operations));
            }
            // Takes the graphs of all functions at once and must come before the loop, which reads
            // usages[i] for the argument counts. Building the graphs and this step are both
            // charged to the SSA phase.
            const std::vector<Translation::RegisterUsage::FunctionRegisterUsage> usages =
                Translation::RegisterUsage::RunAll(arena, graphs);
            lap(Ssa);

            // Sized up front so that slot i belongs to graph i, although helpers is constructed
            // from the vector before any slot is filled.
            std::vector<Ir::Function*> functions(graphs.size(), nullptr);
            Translation::HelperFunctionManager helpers(arena, functions, context.Definitions.Stage);
            for (std::size_t i = 0; i < graphs.size(); ++i) {
                std::span<Ir::BasicBlock* const> blocks = graphs[i].Blocks;
                // A function without blocks skips SSA and the passes but still gets its Function
                // below, so no slot of a graph stays null.
                if (!blocks.empty()) {
                    // The order matters: dominance frontiers are derived from the dominators, and
                    // SSA renaming relies on both.
                    Translation::Dominance::FindDominators(graphs[i]);
                    Translation::Dominance::FindDominanceFrontiers(blocks);
                    Translation::Ssa::Rename(arena, blocks);
                    lap(Ssa);
                    // Built anew for each function because blocks differs; the helpers, resources
                    // and features are the same objects for all of them.
                    const Translation::TransformContext transform{
                        helpers,           blocks,   context.Definitions, resources,
                        shader.Accessor,   features, context.TargetApi,   context.TargetLanguage,
                        context.Definitions.Stage, arena};
                    Translation::Optimizations::Optimizer::RunPass(transform);
                    lap(Optimiser);
                    Translation::Transforms::TransformPasses::RunAll(transform);
                    lap(Transforms);
                }
                // No lap follows, so this step's time goes to the next function's SSA lap or,
                // after the last function, to structuring.
                functions[i] = Ir::Function::New(arena, blocks, "fun" + std::to_string(i), false,
                                                 static_cast<int32_t>(usages[i].InArguments.size()),
                                                 static_cast<int32_t>(usages[i].OutArguments.size()));
            }

            // Needs the complete list of functions, so it runs once after the loop.
            StructuredIr::StructuredProgramInfo* structured = StructuredIr::StructuredProgram::MakeStructuredProgram(
                arena, functions, *context.Program.AttributeUsage, context.Definitions, resources,
                context.TargetLanguage, false);
            lap(Structuring);

            // Reduced precision and 64-bit floats are asked of the accessor; the other
            // capabilities set here are fixed to true.
            Translation::HostCapabilities host;
            host.ReducedPrecision = shader.Accessor.QueryHostReducedPrecision();
            host.SupportsFragmentShaderInterlock = true;
            host.SupportsGeometryShaderPassthrough = true;
            host.SupportsShaderBallot = true;
            host.SupportsShaderBarrierDivergence = true;
            host.SupportsShaderFloat64 = shader.Accessor.QueryHostSupportsShaderFloat64();
            host.SupportsTextureShadowLod = true;
            host.SupportsViewportMask = true;
            const CodeGen::CodeGenParameters parameters{*context.Program.AttributeUsage, context.Definitions,
                                                        resources.Properties(), host, shader.Accessor,
                                                        context.TargetApi};
            std::vector<uint8_t> code = CodeGen::Spirv::SpirvGenerator::Generate(*structured, parameters);
            benchmark::DoNotOptimize(code);
            lap(Generation);
        }
        // Each lap restarts heapPeak, so the peak of the whole translation has to be put together
        // from the phases' peaks.
        for (std::size_t phasePeak : phasePeaks) {
            peak = std::max(peak, phasePeak);
        }
        // Covers what came after the last lap, which is the destruction at the end of the scope.
        peak = std::max(peak, heapPeak.load() - before);
    }
    Report(state, instructions, peak);
    const auto iterations = static_cast<double>(state.iterations());
    // These are plain values, already averaged here: 0.5 s in a phase over 100 iterations of 1024
    // instructions gives 0.5e9 / 100 / 1024, about 4883 ns per instruction.
    for (int phase = 0; phase < PhaseCount; ++phase) {
        // Nanoseconds per instruction spent in the phase.
        state.counters[std::string(PhaseNames[phase]) + "_ns/instruction"] =
            seconds[phase] * 1e9 / iterations / static_cast<double>(instructions);
        // Peak heap of the translation while in the phase, per instruction.
        state.counters[std::string(PhaseNames[phase]) + "_peak_heap/instruction"] =
            static_cast<double>(phasePeaks[phase]) / static_cast<double>(instructions);
    }
}

// Each size is four times the one before, so a cost that grows faster than the shader shows up as
// a rising per-instruction figure.
BENCHMARK(TranslateLargeShader)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslateLargeShaderByPhase)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace
