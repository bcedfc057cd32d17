// The OpenGL compute host proven on the shaders that prove the Vulkan host
// (support/Vulkan/HostShaderCases): each shader without its descriptor-set
// qualifiers, its hand-written result file and its case, run on llvmpipe,
// must leave the words and texels the case expects; and the host's refusals.

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "support/OpenGL/GlComputeHost.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/HostShaderCases.h"

namespace TestSupport::OpenGL {
namespace {

using Vulkan::HostShaderCase;

// The shader's text as OpenGL takes it: OpenGL has no descriptor sets.
std::string OpenGlText(const std::string& module) {
    std::string text = ReadFile(Vulkan::HostShaderDir() / (module + ".comp"));
    const std::string set = "set = 0, ";
    for (std::size_t at = text.find(set); at != std::string::npos; at = text.find(set, at)) {
        text.erase(at, set.size());
    }
    return text;
}

Vulkan::ResourceDescription Description(const std::string& module) {
    return Vulkan::ReadResourceDescription(Vulkan::HostShaderDir() / (module + ".res.json"));
}

class GlComputeHost : public testing::TestWithParam<HostShaderCase> {};

TEST_P(GlComputeHost, RunsTheHostShader) {
    const HostShaderCase& shaderCase = GetParam();
    Vulkan::ExecutionOutput output = Execute(OpenGlText(shaderCase.Module), Description(shaderCase.Module),
                                             shaderCase.Case.Inputs, Vulkan::CaseStorageBufferMode(shaderCase.Case));
    EXPECT_TRUE(Vulkan::CompareStorageBuffers(shaderCase.Case, output));
    EXPECT_TRUE(Vulkan::CompareImages(shaderCase.Case, output));
}

INSTANTIATE_TEST_SUITE_P(Shaders, GlComputeHost, testing::ValuesIn(Vulkan::HostShaderCases()),
                         [](const testing::TestParamInfo<HostShaderCase>& param) { return param.param.Case.Name; });

HostShaderCase ShaderCase(const std::string& name) {
    for (HostShaderCase& shaderCase : Vulkan::HostShaderCases()) {
        if (shaderCase.Case.Name == name) {
            return shaderCase;
        }
    }
    throw Tarnvale::Common::ArgumentException("No host shader case \"" + name + "\".");
}

// A texture the module binds but the case leaves out, and one the case
// describes but the module does not bind, are the case's fault.
TEST(GlComputeHostTextures, RefusesACaseThatDoesNotFitTheEntries) {
    HostShaderCase shaderCase = ShaderCase("textures");
    const std::string text = OpenGlText("textures");
    const Vulkan::ResourceDescription resources = Description("textures");
    Vulkan::ExecutionInputs missing = shaderCase.Case.Inputs;
    missing.Textures.pop_back();
    try {
        Execute(text, resources, missing);
        ADD_FAILURE() << "no exception";
    } catch (const Tarnvale::Common::ArgumentException& error) {
        EXPECT_NE(std::string(error.what()).find("which the case does not describe"), std::string::npos)
            << error.what();
    }
    Vulkan::ExecutionInputs extra = shaderCase.Case.Inputs;
    extra.Textures.push_back({.Handle = 99, .Format = Vulkan::TexelFormat::R32Float});
    EXPECT_THROW(Execute(text, resources, extra), Tarnvale::Common::ArgumentException);
    Vulkan::ExecutionInputs shortTexels = shaderCase.Case.Inputs;
    shortTexels.Textures[0].Texels.pop_back();
    EXPECT_THROW(Execute(text, resources, shortTexels), Tarnvale::Common::ArgumentException);
}

// A binding past llvmpipe's units cannot be made; a separate sampler has no
// form in the OpenGL text.
TEST(GlComputeHostTextures, RefusesWhatOpenGlCannotBind) {
    HostShaderCase shaderCase = ShaderCase("textures");
    const std::string text = OpenGlText("textures");
    Vulkan::ResourceDescription farAway = Description("textures");
    farAway.Textures[0].Binding = 1000;
    try {
        Execute(text, farAway, shaderCase.Case.Inputs);
        ADD_FAILURE() << "no exception";
    } catch (const Tarnvale::Common::InvalidOperationException& error) {
        EXPECT_NE(std::string(error.what()).find("texture unit 1000"), std::string::npos) << error.what();
    }
    Vulkan::ResourceDescription separate = Description("textures");
    separate.Textures[0].Separate = true;
    try {
        Execute(text, separate, shaderCase.Case.Inputs);
        ADD_FAILURE() << "no exception";
    } catch (const Tarnvale::Common::NotImplementedException& error) {
        EXPECT_NE(std::string(error.what()).find("no separate samplers"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace TestSupport::OpenGL
