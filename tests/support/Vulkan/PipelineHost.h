#pragma once
// Creates the pipeline for translated modules on lavapipe the way a host
// does: a compute pipeline from one module, or a graphics pipeline from a
// vertex module and a fragment module, each with its result file
// (<key>.res.json).
//
// Set 0 is laid out from the result files: the support buffer at binding 0,
// constant buffers as uniform buffers, storage buffers, textures (combined
// image samplers, sampled images, samplers or uniform texel buffers) and
// images (storage images or storage texel buffers) at their bindings. The
// stages of a graphics pipeline share the set, but each was translated on
// its own with bindings numbered from 1: the fragment module's bindings
// (all but the support buffer's) move past the vertex module's, in the
// layout and in the Binding decorations of the module the driver gets, and
// failures name bindings as moved. The vertex input
// state has one binding per user input of the vertex module (the result file
// does not describe attributes), the render pass one four-component colour
// attachment per user output location of the fragment module, with the
// output's number kind; viewport and scissor are fixed at 1280x720.
//
// Every call creates its own device on lavapipe, with exactly the features
// and extensions that the modules' capabilities and extensions need, and
// the store features of vertex and fragment stages whose result files name
// storage buffers or images. A
// capability whose feature the device lacks fails, unless the caller
// tolerates it: then the layer's reports on it are excused and the result
// names it. Any driver error and any other validation-layer report fails
// with an InvalidOperationException that names the modules and quotes the
// layer; the driver's warnings are handed back.
// Creating a pipeline draws and dispatches nothing; Draw (below) also
// records one draw into colour images and reads them back.
//
// Not handled: tessellation and geometry stages, 64-bit and 16-bit vertex
// inputs and fragment outputs (refused with NotImplementedException).

#include <spirv/unified1/spirv.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/Vulkan/ComputeHost.h"
#include "support/Vulkan/ResourceDescription.h"
#include "support/Vulkan/SupportBufferData.h"
#include "support/Vulkan/TextureData.h"

namespace TestSupport::Vulkan {

// A module as a host loads it.
struct PipelineModule {
    std::string Name; // names the module in failures
    std::vector<uint32_t> Words;
    ResourceDescription Resources;
};

// Reads <key>.spv and <key>.res.json; the module is named after its file.
// Errors are ArgumentExceptions (FileNotFoundException for a missing file).
PipelineModule ReadPipelineModule(const std::filesystem::path& module, const std::filesystem::path& description);

struct PipelineResult {
    // The tolerated capabilities the device lacks, by name, in the order the
    // modules declare them. The pipeline was created all the same, without
    // their features; the layer's reports on exactly these capabilities and
    // their extensions were excused, and the driver got the modules as they are.
    std::vector<std::string> MissingCapabilities;
    // Warnings of the driver's compiler, which are no failure: lavapipe
    // warns about SPIR-V it handles only in part (a member decorated
    // Invariant, a capability it lacks) that the layer finds valid.
    std::vector<std::string> DriverWarnings;
};

// Capabilities translated modules may declare that lavapipe has no feature
// or extension for; a test tolerates these and nothing else.
inline constexpr uint32_t CapabilitiesLavapipeLacks[] = {
    spv::CapabilityShaderViewportMaskNV,        // VK_NV_viewport_array2, NVIDIA only
    spv::CapabilityGeometryShaderPassthroughNV, // VK_NV_geometry_shader_passthrough, NVIDIA only
    spv::CapabilityStorageImageReadWithoutFormat, // shaderStorageImageReadWithoutFormat, not in Mesa 22.3
};

// `tolerated`: spv::Capability values a missing device feature may excuse.
PipelineResult CreateComputePipeline(const PipelineModule& compute, std::span<const uint32_t> tolerated = {});
PipelineResult CreateGraphicsPipeline(const PipelineModule& vertex, const PipelineModule& fragment,
                                      std::span<const uint32_t> tolerated = {});

// A draw with a vertex and fragment pair: one triangle list of VertexCount
// vertices into colour images of Width x Height (the viewport and scissor
// cover them), each cleared to 0 first. Each user input of the vertex module
// takes its words from the attribute of its location: its components (of 32
// bits) for each vertex, one vertex after another. Each stage gets its
// constant buffers by slot (as ExecutionInputs does; a slot the stage does
// not bind is left out) and its textures and images (TextureData.h). The
// support buffer holds Support, except that its viewport size and inverse
// are the extent's, as a host gives them. Stages with storage buffers are
// not handled yet (NotImplementedException).
struct VertexAttributeInput {
    uint32_t Location = 0;
    std::vector<uint32_t> Words{};
};

struct DrawStageInputs {
    std::vector<ConstantBufferInput> ConstantBuffers{};
    std::vector<TextureInput> Textures{};
    std::vector<TextureInput> Images{};
};

struct DrawInputs {
    uint32_t Width = 16;
    uint32_t Height = 16;
    uint32_t VertexCount = 3;
    std::vector<VertexAttributeInput> Attributes{};
    DrawStageInputs Vertex{};
    DrawStageInputs Fragment{};
    SupportBufferValues Support{};
};

// The drawn colour image of one location: four 32-bit components per pixel
// (of the output's number kind), row by row from the top left.
struct ColourOutput {
    uint32_t Location = 0;
    uint32_t Width = 0;
    std::vector<uint32_t> Words;

    // The four words of pixel (x, y); a pixel outside raises ArgumentException.
    std::array<uint32_t, 4> Pixel(uint32_t x, uint32_t y) const;
};

struct DrawResult {
    PipelineResult Pipeline;
    std::vector<ColourOutput> Colours; // by location, only the locations written
    // As ExecutionOutput::Images, per stage.
    std::vector<ImageOutput> VertexImages;
    std::vector<ImageOutput> FragmentImages;
};

DrawResult Draw(const PipelineModule& vertex, const PipelineModule& fragment, const DrawInputs& inputs,
                std::span<const uint32_t> tolerated = {});

// "ShaderViewportMaskNV"; the decimal value for a capability this host has
// no row for.
std::string CapabilityName(uint32_t capability);

} // namespace TestSupport::Vulkan
