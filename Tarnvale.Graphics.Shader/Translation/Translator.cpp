// Decoding: the shader's definitions from its program header (or the compute
// local size), and the decoder's program.

#include "Tarnvale.Graphics.Shader/Translation/Translator.h"

#include <memory>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

namespace Tarnvale::Graphics::Shader::Translation::Translator {

namespace {

// A compute shader has no program header here to declare its local memory, so DecodeShader gives
// every one this fixed size in bytes.
constexpr int32_t ComputeLocalMemorySize = 4096;

// The end of the last decoded block, over all functions.
uint64_t CodeEnd(const Decoders::DecodedProgram& program) {
    // Takes the maximum over all blocks, so nothing depends on the order of functions or blocks. A
    // program without blocks gives 0.
    uint64_t end = 0;
    for (const Decoders::DecodedFunction* function : program) {
        for (const Decoders::Block* block : function->Blocks()) {
            if (block->EndAddress > end) {
                end = block->EndAddress;
            }
        }
    }
    return end;
}

} // namespace

TranslatorContext DecodeShader(uint64_t address, IGpuAccessor& gpuAccessor, TranslationOptions options) {
    // Everything the decoder builds lives in this arena. Holding it by unique_ptr lets ownership
    // pass to the context without moving the arena itself, so pointers into it stay valid.
    auto arena = std::make_unique<Common::Arena>();
    const bool isCompute = HasFlag(options.Flags, TranslationFlags::Compute);
    std::optional<ShaderDefinitions> definitions;
    int32_t localMemorySize = 0;
    uint64_t codeAddress = address;
    if (isCompute) {
        definitions.emplace(CreateComputeDefinitions(gpuAccessor));
        localMemorySize = ComputeLocalMemorySize;
    } else {
        const ShaderHeader header(gpuAccessor, address);
        definitions.emplace(CreateGraphicsDefinitions(gpuAccessor, header));
        localMemorySize = GetLocalMemorySize(header);
        // Compares by subtraction because the addition below would wrap silently: an address
        // within the last ShaderHeaderSize bytes of the 64-bit range would otherwise give a code
        // address near 0.
        if (address > UINT64_MAX - ShaderHeaderSize) {
            Common::ThrowArgumentOutOfRange("address");
        }
        codeAddress = address + ShaderHeaderSize;
    }

    Decoders::DecodedProgram program = Decoders::Decoder::Decode(*arena, *definitions, gpuAccessor, codeAddress);

    // Bytes covered by the shader, header included, truncated to 32 bits.
    const uint64_t covered = CodeEnd(program) + (isCompute ? 0 : ShaderHeaderSize);
    // A graphics shader whose last block ends at 256 gets 256 + 80 = 336, a compute shader with
    // the same end 256.
    const auto size = static_cast<int32_t>(static_cast<uint32_t>(covered));

    // The definitions are moved out only now because Decode above works on them by reference.
    return TranslatorContext(std::move(arena), std::move(*definitions), gpuAccessor, address, localMemorySize, size,
                             program, options);
}

ShaderDefinitions CreateComputeDefinitions(IGpuAccessor& gpuAccessor) {
    const int32_t x = gpuAccessor.QueryComputeLocalSizeX();
    const int32_t y = gpuAccessor.QueryComputeLocalSizeY();
    const int32_t z = gpuAccessor.QueryComputeLocalSizeZ();
    return ShaderDefinitions(x, y, z);
}

ShaderDefinitions CreateGraphicsDefinitions(IGpuAccessor& gpuAccessor, const ShaderHeader& header) {
    uint64_t varyingMap = 0;
    // Must run before the return below: varyingMap is filled through the reference and then passed
    // on together with the outputs.
    std::optional<std::vector<TransformFeedbackOutput>> outputs = GetTransformFeedbackOutputs(gpuAccessor, varyingMap);
    const GpuGraphicsState state = gpuAccessor.QueryGraphicsState();
    // The header's passthrough bit counts for geometry shaders only; on any other stage it is
    // ignored.
    const bool passthrough = header.Stage == ShaderStage::Geometry && header.GpPassthrough;
    return ShaderDefinitions(header.Stage, state, passthrough, header.ThreadsPerInputPrimitive, header.OutputTopology,
                             header.MaxOutputVertexCount, header.ImapTypes, header.OmapTarget, header.OmapSampleMask,
                             header.OmapDepth, /*scaledAttributesAsFloat=*/true, varyingMap, std::move(outputs));
}

std::optional<std::vector<TransformFeedbackOutput>> GetTransformFeedbackOutputs(IGpuAccessor& gpuAccessor,
                                                                                uint64_t& varyingMap) {
    // Cleared before the query so that the caller sees map 0 whenever no outputs are returned.
    varyingMap = 0;
    if (!gpuAccessor.QueryTransformFeedbackEnabled()) {
        return std::nullopt;
    }
    // The accessor has no way to describe the captured outputs; translating
    // as if nothing were captured would silently lose them.
    throw Common::NotImplementedException("Transform feedback is not supported.");
}

// The Crs size counts for a thirty-second, rounded down: Low 256, High 0 and Crs 1024 give 256 + 0
// + 32 = 288.
int32_t GetLocalMemorySize(const ShaderHeader& header) {
    // Each field has 24 bits, so the sum fits.
    return header.ShaderLocalMemoryLowSize + header.ShaderLocalMemoryHighSize + header.ShaderLocalMemoryCrsSize / 32;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Translator
