// Pipelines created as a host creates them, proven on modules compiled from
// GLSL (tests/Execution/Shaders/pipeline_*) with hand-written result files:
// a vertex and fragment pair with attributes, interface variables, a shared
// constant-buffer binding, a storage buffer and a texture; a compute module
// that needs a device feature. Pairs that do not fit together must fail
// with the validation layer's report, and descriptions that cannot describe
// one set 0 are refused before the driver sees them. A draw renders a pair
// whose fragment stage reads a texture at the level its derivatives pick.

#include "support/Vulkan/PipelineHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "support/Vulkan/GlslCompiler.h"

namespace TestSupport::Vulkan {
namespace {

namespace fs = std::filesystem;
using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::Exception;
using Tarnvale::Common::InvalidOperationException;

class PipelineHost : public testing::Test {
public:
    // Compiles Shaders/<file>, checks it with spirv-val and reads it with
    // the result file Shaders/<description>.res.json.
    PipelineModule Load(const std::string& file, const std::string& description) {
        fs::path shaders = SourceDir() / "tests" / "Execution" / "Shaders";
        fs::path module = scratch_.Path() / (fs::path(file).stem().string() + ".spv");
        std::vector<uint8_t> bytes = CompileGlsl(shaders / file, module);
        std::string diagnostics = ValidateSpirv(bytes);
        EXPECT_EQ(diagnostics, "") << file;
        return ReadPipelineModule(module, shaders / (description + ".res.json"));
    }

    PipelineModule Vertex() { return Load("pipeline_vertex.vert", "pipeline_vertex"); }
    PipelineModule Fragment() { return Load("pipeline_fragment.frag", "pipeline_fragment"); }
    PipelineModule Compute() { return Load("pipeline_compute.comp", "pipeline_compute"); }

private:
    ScratchDir scratch_;
};

// The message of the failure `create` raises when it is of `Kind`; says so
// when it raises another kind or none.
template <typename Kind>
std::string FailureOf(const std::function<void()>& create) {
    try {
        create();
    } catch (const Kind& error) {
        return error.Message();
    } catch (const Exception& error) {
        return "another kind of failure: " + error.Message();
    }
    return "no failure";
}

// One module: a compute pipeline; two: vertex and fragment.
PipelineResult CreatePipeline(const std::vector<PipelineModule>& modules, std::span<const uint32_t> tolerated) {
    if (modules.size() == 1) {
        return CreateComputePipeline(modules[0], tolerated);
    }
    return CreateGraphicsPipeline(modules.at(0), modules.at(1), tolerated);
}

TEST_F(PipelineHost, CreatesTheGraphicsPipelineOfAPair) {
    PipelineResult result = CreateGraphicsPipeline(Vertex(), Fragment(), CapabilitiesLavapipeLacks);
    EXPECT_TRUE(result.MissingCapabilities.empty());
}

// pipeline_compute.comp computes in double precision: without the feature
// enabled the layer would object to the module.
TEST_F(PipelineHost, CreatesTheComputePipelineWithTheFeaturesItNeeds) {
    PipelineResult result = CreateComputePipeline(Compute(), CapabilitiesLavapipeLacks);
    EXPECT_TRUE(result.MissingCapabilities.empty());
}

// Both stages number their bindings from 1; the fragment module's move past
// the vertex module's, so that a vertex storage buffer and a fragment
// constant buffer both translated at binding 1 coexist. Without the move
// the layout could not describe both, and with a layout moved but a module
// not, the layer would object to every fragment binding.
TEST_F(PipelineHost, TheStagesKeepBindingsOfTheirOwn) {
    PipelineModule vertex = Load("storage_vertex.vert", "storage_vertex");
    EXPECT_TRUE(CreateGraphicsPipeline(vertex, Fragment(), CapabilitiesLavapipeLacks).MissingCapabilities.empty());
}

// A capability lavapipe lacks: excused only when the caller tolerates it;
// the pipeline is then made without it and any other report still fails.
TEST_F(PipelineHost, ACapabilityTheDeviceLacksFailsUnlessTolerated) {
    PipelineModule vertex = Load("viewport_mask.vert", "viewport_mask");
    PipelineResult result = CreateGraphicsPipeline(vertex, Fragment(), CapabilitiesLavapipeLacks);
    EXPECT_EQ(result.MissingCapabilities, std::vector<std::string>{"ShaderViewportMaskNV"});

    EXPECT_EQ(FailureOf<InvalidOperationException>([&] { CreateGraphicsPipeline(vertex, Fragment()); }),
              "The graphics pipeline of \"viewport_mask.spv\" and \"pipeline_fragment.spv\" could not be created: "
              "\"viewport_mask.spv\" declares capability ShaderViewportMaskNV, but the device lacks the extension "
              "VK_NV_viewport_array2.");
}

// Each row spoils one thing that only the modules can tell the driver; the
// layer's report must come through, with the modules named.
struct MismatchCase {
    const char* Name;
    std::vector<PipelineModule> (*Modules)(PipelineHost&);
    const char* Module;   // named in the failure
    const char* Reported; // part of the layer's report
};

class PipelineMismatch : public PipelineHost, public testing::WithParamInterface<MismatchCase> {};

TEST_P(PipelineMismatch, FailsWithTheLayersReport) {
    const MismatchCase& mismatch = GetParam();
    std::vector<PipelineModule> modules = mismatch.Modules(*this);
    std::string failure =
        FailureOf<InvalidOperationException>([&] { CreatePipeline(modules, CapabilitiesLavapipeLacks); });
    EXPECT_NE(failure.find(std::string("\"") + mismatch.Module + "\""), std::string::npos) << failure;
    EXPECT_NE(failure.find("The validation layer reported:"), std::string::npos) << failure;
    EXPECT_NE(failure.find(mismatch.Reported), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, PipelineMismatch,
    testing::Values(
        MismatchCase{"FragmentInputTheVertexStageDoesNotWrite",
                     [](PipelineHost& host) {
                         return std::vector{host.Vertex(), host.Load("unwritten_input.frag", "unwritten_input")};
                     },
                     "unwritten_input.spv", "UNASSIGNED-CoreValidation-Shader-InputNotProduced"},
        MismatchCase{"StorageBufferDescribedAsConstantBuffer",
                     [](PipelineHost& host) {
                         PipelineModule compute = host.Compute();
                         compute.Resources.ConstantBuffers.push_back({compute.Resources.StorageBuffers.at(0).Binding, 0});
                         compute.Resources.StorageBuffers.clear();
                         return std::vector{std::move(compute)};
                     },
                     "pipeline_compute.spv", "VUID-VkComputePipelineCreateInfo-layout-00703"},
        MismatchCase{"TextureMissingFromTheResultFile",
                     [](PipelineHost& host) {
                         PipelineModule fragment = host.Fragment();
                         fragment.Resources.Textures.clear();
                         return std::vector{host.Vertex(), std::move(fragment)};
                     },
                     "pipeline_fragment.spv", "VUID-VkGraphicsPipelineCreateInfo-layout-00756"}),
    [](const testing::TestParamInfo<MismatchCase>& row) { return std::string(row.param.Name); });

// Result files that cannot describe one pipeline's set 0, and modules of
// the wrong stage: refused before any device is made.
TEST_F(PipelineHost, RefusesDescriptionsThatDoNotFitTogether) {
    PipelineModule vertex = Vertex();
    vertex.Resources.StorageBuffers.push_back({.Binding = 1, .Slot = 4, .CbSlot = 0, .CbOffset = 72, .Flags = 0});
    EXPECT_EQ(FailureOf<InvalidOperationException>([&] { CreateGraphicsPipeline(vertex, Fragment()); }),
              "The graphics pipeline of \"pipeline_vertex.spv\" and \"pipeline_fragment.spv\" could not be "
              "created: \"pipeline_vertex.spv\" gives binding 1 to both constant buffer slot 1 and storage buffer 4.");

    PipelineModule support = Vertex();
    support.Resources.StorageBuffers.push_back({.Binding = 0, .Slot = 4, .CbSlot = 0, .CbOffset = 72, .Flags = 0});
    EXPECT_EQ(FailureOf<InvalidOperationException>([&] { CreateGraphicsPipeline(support, Fragment()); }),
              "The graphics pipeline of \"pipeline_vertex.spv\" and \"pipeline_fragment.spv\" could not be "
              "created: \"pipeline_vertex.spv\" gives binding 0 to both the support buffer and storage buffer 4.");

    EXPECT_EQ(FailureOf<ArgumentException>([&] { CreateGraphicsPipeline(Fragment(), Fragment()); }),
              "\"pipeline_fragment.spv\": the module has 0 Vertex entry points; the host builds pipelines from "
              "modules with exactly one");
    PipelineModule compute = Compute();
    compute.Resources.Stage = "fs";
    EXPECT_EQ(FailureOf<ArgumentException>([&] { CreateComputePipeline(compute); }),
              "The result file of \"pipeline_compute.spv\" is not of a compute shader (its \"stage\" is \"fs\").");
}

// 8x8 pixels with coordinates from 0 to 1 over a 32x32 texture: 4 texels a
// pixel, so the implicit level is 2, and each pixel centre reads its own
// texel of that 8x8 level.
TEST_F(PipelineHost, DrawsAndReadsThePixelsBack) {
    PipelineModule vertex = Load("draw_texture_vertex.vert", "draw_texture_vertex");
    PipelineModule fragment = Load("draw_texture_fragment.frag", "draw_texture_fragment");
    auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    DrawInputs inputs;
    inputs.Width = 8;
    inputs.Height = 8;
    inputs.Attributes = {{.Location = 0, .Words = {bits(-1), bits(-1), bits(3), bits(-1), bits(-1), bits(3)}},
                         {.Location = 1, .Words = {bits(0), bits(0), bits(2), bits(0), bits(0), bits(2)}}};
    // Level L holds 1000 L + i + 64 j at texel (i, j).
    std::vector<uint32_t> texels;
    for (uint32_t level = 0; level < 6; ++level) {
        uint32_t size = 32 >> level;
        for (uint32_t j = 0; j < size; ++j) {
            for (uint32_t i = 0; i < size; ++i) {
                texels.push_back(bits(float(1000 * level + i + 64 * j)));
            }
        }
    }
    inputs.Fragment.Textures = {{.Handle = 8, .Format = TexelFormat::R32Float, .Width = 32, .Height = 32, .Levels = 6,
                                 .Texels = texels}};
    DrawResult result = Draw(vertex, fragment, inputs);
    ASSERT_EQ(result.Colours.size(), 1u);
    EXPECT_EQ(result.Colours[0].Location, 0u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            std::array<uint32_t, 4> expected = {bits(float(2000 + x + 64 * y)), bits(0.125f), bits(0.125f),
                                                bits(float(x) + 0.5f)};
            EXPECT_EQ(result.Colours[0].Pixel(x, y), expected);
        }
    }
    EXPECT_THROW(result.Colours[0].Pixel(8, 0), ArgumentException);
}

TEST_F(PipelineHost, RefusesDrawsThatDoNotFitTheModules) {
    PipelineModule vertex = Load("draw_texture_vertex.vert", "draw_texture_vertex");
    PipelineModule fragment = Load("draw_texture_fragment.frag", "draw_texture_fragment");
    DrawInputs inputs;
    inputs.Attributes = {{.Location = 0, .Words = std::vector<uint32_t>(6, 0)},
                         {.Location = 1, .Words = std::vector<uint32_t>(6, 0)}};
    inputs.Fragment.Textures = {{.Handle = 8, .Format = TexelFormat::R32Float}};
    const DrawInputs valid = inputs;
    auto failure = [&] { return FailureOf<InvalidOperationException>([&] { Draw(vertex, fragment, inputs); }); };
    const std::string prefix = "The graphics pipeline of \"draw_texture_vertex.spv\" and \"draw_texture_fragment.spv\" "
                               "could not be created: ";

    inputs.Attributes.pop_back();
    EXPECT_EQ(failure(), prefix + "The draw gives no words for the input at location 1 of \"draw_texture_vertex.spv\".");

    inputs = valid;
    inputs.Attributes[1].Words.pop_back();
    EXPECT_EQ(failure(), prefix + "The draw gives 5 words for the input at location 1; its 3 vertices take 6.");

    inputs = valid;
    inputs.Attributes.push_back({.Location = 4});
    EXPECT_EQ(failure(), prefix + "The draw gives words for location 4, which \"draw_texture_vertex.spv\" does not read.");

    inputs = valid;
    inputs.Fragment.Textures.clear();
    EXPECT_EQ(failure(), prefix + "The module binds texture 8 (c2) (binding 1), which the case does not describe.");

    inputs = valid;
    inputs.Width = 0;
    EXPECT_EQ(failure(), prefix + "A draw of 0x16 pixels; the host draws 1 to 4096 in each direction.");
}

} // namespace
} // namespace TestSupport::Vulkan
