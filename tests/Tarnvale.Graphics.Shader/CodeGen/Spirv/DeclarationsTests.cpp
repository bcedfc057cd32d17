/*
 * Generates whole modules from programs with chosen resources and reads the declarations back from
 * the module's text. A test fills the program's Properties, usually through the fixture's helpers,
 * generates once the tables are complete, and finds each variable by the name it was given. From a
 * variable's id the free functions follow the pointer type to the block and on to its members, so
 * layouts can be checked without fixed ids. Memories and inputs are found by storage class
 * instead. Refused resources are generated only for their exception, whose message is compared.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstBlockType;
using StructuredIr::BufferDefinition;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;
using Testing::ModuleText;
using Testing::SpirvTestProgram;
using Strings = std::vector<std::string>;

// Short forms for the field lists below. A field's type is one element flag, joined where needed
// with a vector size and the Array flag.
constexpr AggregateType F32 = AggregateType::FP32;
constexpr AggregateType U32 = AggregateType::U32;
constexpr AggregateType Array = AggregateType::Array;
constexpr AggregateType Vec3 = AggregateType::Vector3;
constexpr AggregateType Vec4 = AggregateType::Vector4;

// The struct type behind a Uniform variable.
uint32_t BlockOf(const ModuleText& module, uint32_t variable) {
    const std::string line = module.Definition(variable);                         // %v = OpVariable %p Uniform
    // The 12 is the length of "OpVariable %", so the substring starts at the digits of the pointer
    // type's id. The conversion stops at the space before the storage class.
    const uint32_t pointer = static_cast<uint32_t>(std::stoul(line.substr(line.find("OpVariable %") + 12)));
    const std::string pointerLine = module.Definition(pointer);                   // %p = OpTypePointer Uniform %s
    // The pointee is the last operand of the line, so the last percent sign marks it; the first
    // one belongs to the line's own id.
    return static_cast<uint32_t>(std::stoul(pointerLine.substr(pointerLine.rfind('%') + 1)));
}

// The id of operand n (from 0) of a type line, e.g. a structure member.
uint32_t ElementOf(const ModuleText& module, uint32_t type, std::size_t operand) {
    std::string line = module.Definition(type);
    std::size_t at = 0;
    // The line opens with its own id at position 0, and searching from position 1 skips it. In "%9
    // = OpTypeStruct %7 %8" operand 0 gives 7 and operand 1 gives 8. Literal operands have no
    // percent sign and are not counted.
    for (std::size_t i = 0; i <= operand; ++i) {
        at = line.find('%', at + 1);
    }
    return static_cast<uint32_t>(std::stoul(line.substr(at + 1)));
}

uint32_t NamedVariable(const ModuleText& module, const std::string& name) {
    for (const std::string& line : module.Starting("OpName %")) {
        // Matching the opening quote too keeps a name from being found at the end of a longer one.
        if (line.ends_with(" \"" + name + "\"")) {
            // The 8 is the length of "OpName %", after which the id begins.
            return static_cast<uint32_t>(std::stoul(line.substr(8)));
        }
    }
    // The failure does not stop the test. The 0 returned is never a valid SPIR-V id, so it cannot
    // be mistaken for another variable.
    ADD_FAILURE() << "no variable named " << name;
    return 0;
}

// Holds one program per test and shortens the filling of its tables. The helpers build each name
// from a prefix and the binding, such as "cb1" or "tex3", and the tests look variables up by that
// name, so a binding should be used once per kind within a test.
class DeclarationsTest : public ::testing::Test {
protected:
    DeclarationsTest() : program(1, 1, 1) {}

    // The type lives in the program's arena, so the pointer stored in the buffer definitions lasts
    // as long as the program does.
    const StructureType* Struct(std::initializer_list<StructureField> fields) {
        return program.Arena.New<StructureType>(fields);
    }
    // The set comes last because most tests leave it at 0. The layout decides how member offsets
    // and array strides are worked out.
    void ConstantBuffer(int32_t binding, const StructureType* type, int32_t layout = BufferDefinition::LayoutStd140,
                        int32_t set = 0) {
        program.Properties.AddOrUpdateConstantBuffer(
            BufferDefinition{layout, set, binding, "cb" + std::to_string(binding), type});
    }
    void StorageBuffer(int32_t binding, const StructureType* type, int32_t layout = BufferDefinition::LayoutStd430) {
        program.Properties.AddOrUpdateStorageBuffer(
            BufferDefinition{layout, 0, binding, "sb" + std::to_string(binding), type});
    }
    // An array length of 1 declares a plain texture, 0 an unsized array and a larger number an
    // array of that size. A separate texture is declared without its sampler.
    void Texture(int32_t binding, SamplerType type, int32_t arrayLength = 1, bool separate = false) {
        program.Properties.AddOrUpdateTexture(TextureDefinition{0, binding, arrayLength, separate,
                                                                "tex" + std::to_string(binding), type,
                                                                TextureFormat::Unknown, TextureUsageFlags::None});
    }
    // The array length works as for textures. Unlike there, the format is always given, since it
    // sets the component type and the capabilities an image needs.
    void Image(int32_t binding, SamplerType type, TextureFormat format,
               TextureUsageFlags flags = TextureUsageFlags::None, int32_t arrayLength = 1) {
        program.Properties.AddOrUpdateImage(TextureDefinition{0, binding, arrayLength, false,
                                                              "img" + std::to_string(binding), type, format, flags});
    }
    // The offsets of the members of the buffer's block.
    Strings Offsets(const ModuleText& module, const std::string& name) {
        // Each entry reads as the member's index, the word Offset and the byte position: "1 Offset
        // 16" puts member 1 at byte 16.
        return module.MemberDecorations(BlockOf(module, NamedVariable(module, name)));
    }

    SpirvTestProgram program;
};

TEST_F(DeclarationsTest, AConstantBufferIsAUniformBlockOfVectors) {
    // The set is 3 rather than the default so that the decoration below proves the set is passed
    // on.
    ConstantBuffer(1, Struct({{F32 | Vec4 | Array, "data", 4096}}), BufferDefinition::LayoutStd140, 3);
    ModuleText module = program.Generate();
    const uint32_t variable = NamedVariable(module, "cb1");
    EXPECT_EQ(module.Describe(variable), "Uniform*struct{vec4<float>[4096]}");
    EXPECT_EQ(module.Decorations(variable), (Strings{"DescriptorSet 3", "Binding 1"}));
    const uint32_t block = BlockOf(module, variable);
    EXPECT_EQ(module.Decorations(block), Strings{"Block"});
    EXPECT_EQ(module.MemberDecorations(block), Strings{"0 Offset 0"});
    // The stride belongs to the array type, not to the block or the variable. Four floats of 4
    // bytes make 16.
    EXPECT_EQ(module.Decorations(ElementOf(module, block, 0)), Strings{"ArrayStride 16"});
}

TEST_F(DeclarationsTest, AStorageBufferIsABufferBlockWithAnUnsizedArray) {
    // A field with the Array flag and length 0 becomes a runtime array, whose size is known only
    // when a buffer is bound.
    StorageBuffer(2, Struct({{U32 | Array, "data", 0}}));
    ModuleText module = program.Generate();
    const uint32_t variable = NamedVariable(module, "sb2");
    // Storage buffers are in the Uniform storage class too; the BufferBlock decoration on the type
    // is what tells them from constant buffers.
    EXPECT_EQ(module.Describe(variable), "Uniform*struct{uint32[]}");
    const uint32_t block = BlockOf(module, variable);
    EXPECT_EQ(module.Decorations(block), Strings{"BufferBlock"});
    EXPECT_EQ(module.Decorations(ElementOf(module, block, 0)), Strings{"ArrayStride 4"});
}

TEST_F(DeclarationsTest, MemberOffsetsAreSumsOfAlignedSizes) {
    // The float takes 4 bytes, rounded up to 16, so the vector begins at 16.
    ConstantBuffer(1, Struct({{F32, "a", 1}, {F32 | Vec4, "b", 1}}));
    // Under std430 a three-component vector fills only 12 bytes, and the float after it uses the
    // remaining 4, at offset 12.
    StorageBuffer(2, Struct({{F32 | Vec3, "a", 1}, {F32, "b", 1}}));
    // The two floats end at 8, already a multiple of the 8 bytes that a two-component vector
    // aligns to, so no gap is left.
    StorageBuffer(3, Struct({{F32, "a", 1}, {F32, "b", 1}, {F32 | AggregateType::Vector2, "c", 1}}));
    ModuleText module = program.Generate();
    // std140 rounds every member up to 16 bytes.
    EXPECT_EQ(Offsets(module, "cb1"), (Strings{"0 Offset 0", "1 Offset 16"}));
    // std430 rounds to 4 bytes.
    EXPECT_EQ(Offsets(module, "sb2"), (Strings{"0 Offset 0", "1 Offset 12"}));
    EXPECT_EQ(Offsets(module, "sb3"), (Strings{"0 Offset 0", "1 Offset 4", "2 Offset 8"}));
}

TEST_F(DeclarationsTest, VectorsStartAtTheirOwnAlignment) {
    // A vector right after a scalar would straddle 16 bytes; it moves up.
    StorageBuffer(1, Struct({{F32, "a", 1}, {F32 | Vec4, "b", 1}, {F32, "c", 1}, {F32 | Vec3, "d", 1}}));
    // Three-component array elements are as far apart as four-component ones.
    StorageBuffer(2, Struct({{F32 | Vec3 | Array, "a", 4}, {F32, "b", 1}}));
    ModuleText module = program.Generate();
    // The first float ends at 4 and b moves up to 16. It ends at 32, where c fits at once. That
    // ends at 36, so d moves up to 48, because three components align like four.
    EXPECT_EQ(Offsets(module, "sb1"), (Strings{"0 Offset 0", "1 Offset 16", "2 Offset 32", "3 Offset 48"}));
    // Four elements 16 bytes apart fill 64 bytes, which is where b starts. Packed at 12 bytes each
    // they would end at 48.
    EXPECT_EQ(Offsets(module, "sb2"), (Strings{"0 Offset 0", "1 Offset 64"}));
    const uint32_t block = BlockOf(module, NamedVariable(module, "sb2"));
    EXPECT_EQ(module.Decorations(ElementOf(module, block, 0)), Strings{"ArrayStride 16"});
}

TEST_F(DeclarationsTest, BuffersOfOneLayoutShareTheirTypeAndItsDecorations) {
    // The two buffers get separate StructureType objects with equal fields, so sharing has to come
    // from comparing the contents and not the pointers.
    const StructureType* words = Struct({{U32 | Array, "data", 0}});
    StorageBuffer(1, words);
    StorageBuffer(2, Struct({{U32 | Array, "data", 0}}));
    ModuleText module = program.Generate();
    const uint32_t first = NamedVariable(module, "sb1");
    const uint32_t second = NamedVariable(module, "sb2");
    EXPECT_NE(first, second);
    EXPECT_EQ(BlockOf(module, first), BlockOf(module, second));
    // Decorations apply to an id, so the shared type must be decorated once, however many buffers
    // use it.
    EXPECT_EQ(module.Starting("OpDecorate %" + std::to_string(BlockOf(module, first)) + " BufferBlock").size(), 1u);
    EXPECT_EQ(module.MemberDecorations(BlockOf(module, first)).size(), 1u);
    // The set and binding sit on the variable, which is why two buffers can share a type and still
    // have places of their own.
    EXPECT_EQ(module.Decorations(second), (Strings{"DescriptorSet 0", "Binding 2"}));
}

TEST_F(DeclarationsTest, OneFieldListInTwoLayoutsGetsTwoTypes) {
    // The same array is strided 16 bytes in a uniform block, 4 in a storage block.
    const StructureType* floats = Struct({{F32 | Array, "data", 4}});
    ConstantBuffer(1, floats);
    StorageBuffer(2, floats);
    ModuleText module = program.Generate();
    const uint32_t uniformBlock = BlockOf(module, NamedVariable(module, "cb1"));
    const uint32_t storageBlock = BlockOf(module, NamedVariable(module, "sb2"));
    // A type id carries just one set of decorations. Sharing it here would put Block and
    // BufferBlock, or two different strides, on the same type.
    EXPECT_NE(uniformBlock, storageBlock);
    EXPECT_EQ(module.Decorations(uniformBlock), Strings{"Block"});
    EXPECT_EQ(module.Decorations(storageBlock), Strings{"BufferBlock"});
    // std140 rounds array elements up to 16 bytes even when they are single floats; std430 keeps
    // them 4 bytes apart.
    EXPECT_EQ(module.Decorations(ElementOf(module, uniformBlock, 0)), Strings{"ArrayStride 16"});
    EXPECT_EQ(module.Decorations(ElementOf(module, storageBlock, 0)), Strings{"ArrayStride 4"});
}

TEST_F(DeclarationsTest, OpenGLPutsEveryResourceInSetZero) {
    // The target has to be set before generation, when the decorations are written.
    program.TargetApi = TargetApi::OpenGL;
    ConstantBuffer(1, Struct({{F32 | Vec4 | Array, "data", 16}}), BufferDefinition::LayoutStd140, 2);
    // Written out in full because the Texture helper has no parameter for the set. Sets 2 and 5
    // must both become 0, while bindings 1 and 3 stay as given.
    program.Properties.AddOrUpdateTexture(TextureDefinition{5, 3, 1, false, "tex", SamplerType::Texture2D,
                                                            TextureFormat::Unknown, TextureUsageFlags::None});
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Decorations(NamedVariable(module, "cb1")), (Strings{"DescriptorSet 0", "Binding 1"}));
    EXPECT_EQ(module.Decorations(NamedVariable(module, "tex")), (Strings{"DescriptorSet 0", "Binding 3"}));
}

TEST_F(DeclarationsTest, MemoriesArePrivateAndWorkgroupArraysWithoutNames) {
    program.Properties.AddLocalMemory(MemoryDefinition{"local_memory", F32 | Array, 16});
    program.Properties.AddSharedMemory(MemoryDefinition{"shared_memory", U32 | Array, 256});
    ModuleText module = program.Generate();
    // Without an OpName these variables cannot be found by name, so the storage class leads to
    // them.
    const std::vector<uint32_t> local = module.Variables("Private");
    const std::vector<uint32_t> shared = module.Variables("Workgroup");
    ASSERT_EQ(local.size(), 1u);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(module.Describe(local[0]), "Private*float[16]");
    EXPECT_EQ(module.Describe(shared[0]), "Workgroup*uint32[256]");
    // A memory is not bound from outside, so it has neither a set nor a binding.
    EXPECT_TRUE(module.Decorations(local[0]).empty());
    // There is no other resource in this program, so even a single OpName would mean that a
    // memory's name was written.
    EXPECT_TRUE(module.Starting("OpName").empty());
}

TEST_F(DeclarationsTest, TexturesAreCombinedSeparateOrSamplers) {
    Texture(1, SamplerType::Texture2D);
    Texture(2, SamplerType::Texture2D | SamplerType::Shadow);
    // Separate textures become an image without a sampler, and the type None in the next line
    // gives a sampler without an image.
    Texture(3, SamplerType::Texture2D, 1, /*separate=*/true);
    Texture(4, SamplerType::None, 1, /*separate=*/true);
    Texture(5, SamplerType::TextureCube | SamplerType::Array);
    Texture(6, SamplerType::Texture2D | SamplerType::Multisample);
    Texture(7, SamplerType::TextureBuffer);
    Texture(8, SamplerType::Texture3D, 4);
    ModuleText module = program.Generate();
    // The fields in braces follow OpTypeImage: sampled type, dimension, depth, arrayed,
    // multisampled, sampled, format. Shadow sets the third field, Array the fourth and Multisample
    // the fifth. The sixth is 1 throughout, meaning that the image is read with a sampler.
    const Strings expected = {
        "UniformConstant*sampled image{float, 2D, 0, 0, 0, 1, Unknown}",
        // The sampled type is float whatever the format.
        "UniformConstant*sampled image{float, 2D, 1, 0, 0, 1, Unknown}",
        "UniformConstant*image{float, 2D, 0, 0, 0, 1, Unknown}",
        "UniformConstant*sampler",
        "UniformConstant*sampled image{float, Cube, 0, 1, 0, 1, Unknown}",
        "UniformConstant*sampled image{float, 2D, 0, 0, 1, 1, Unknown}",
        "UniformConstant*sampled image{float, Buffer, 0, 0, 0, 1, Unknown}",
        "UniformConstant*sampled image{float, 3D, 0, 0, 0, 1, Unknown}[4]",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Row i is compared with binding i + 1, so the bindings above must run from 1 without
        // gaps, in the order of the rows.
        const std::string name = "tex" + std::to_string(i + 1);
        EXPECT_EQ(module.Describe(NamedVariable(module, name)), expected[i]) << name;
    }
    // There is no one-dimensional or unsized texture here, so neither the capability nor the
    // extension may appear.
    EXPECT_FALSE(module.Has("OpCapability Sampled1D"));
    EXPECT_TRUE(module.Starting("OpExtension").empty());
}

TEST_F(DeclarationsTest, OneDimensionalAndUnsizedResourcesDeclareTheirCapabilities) {
    Texture(1, SamplerType::Texture1D);
    // Length 0 makes the descriptor array unsized, shown below by the empty brackets.
    Texture(2, SamplerType::Texture2D, 0);
    Image(3, SamplerType::Texture1D, TextureFormat::R32Uint);
    Image(4, SamplerType::Texture2D, TextureFormat::R32Float, TextureUsageFlags::None, 0);
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Describe(NamedVariable(module, "tex2")),
              "UniformConstant*sampled image{float, 2D, 0, 0, 0, 1, Unknown}[]");
    EXPECT_EQ(module.Describe(NamedVariable(module, "img4")), "UniformConstant*image{float, 2D, 0, 0, 0, 2, R32f}[]");
    // One-dimensional resources need one capability when sampled and another as storage images;
    // the single texture and the single image each bring their own.
    EXPECT_EQ(module.Count("OpCapability Sampled1D"), 1);
    EXPECT_EQ(module.Count("OpCapability Image1D"), 1);
    // Both tex2 and img4 need this capability and the extension below, yet each is declared once.
    EXPECT_EQ(module.Count("OpCapability RuntimeDescriptorArray"), 1);
    EXPECT_EQ(module.Starting("OpExtension"), Strings{"OpExtension \"SPV_EXT_descriptor_indexing\""});
}

TEST_F(DeclarationsTest, ImagesTakeTheirFormatsComponentType) {
    // The component type in the expected text follows the format: Uint gives uint32, Sint gives
    // int32, and normalised or float formats give float.
    Image(1, SamplerType::Texture2D, TextureFormat::R32Uint);
    Image(2, SamplerType::Texture2D | SamplerType::Array, TextureFormat::R16G16B16A16Sint);
    Image(3, SamplerType::Texture3D, TextureFormat::R8G8B8A8Unorm, TextureUsageFlags::ImageCoherent);
    Image(4, SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::R32Float);
    ModuleText module = program.Generate();
    // The sixth field is 2 for storage images, which are read and written without a sampler;
    // textures have 1 there.
    EXPECT_EQ(module.Describe(NamedVariable(module, "img1")), "UniformConstant*image{uint32, 2D, 0, 0, 0, 2, R32ui}");
    EXPECT_EQ(module.Describe(NamedVariable(module, "img2")),
              "UniformConstant*image{int32, 2D, 0, 1, 0, 2, Rgba16i}");
    EXPECT_EQ(module.Describe(NamedVariable(module, "img3")), "UniformConstant*image{float, 3D, 0, 0, 0, 2, Rgba8}");
    // The coherent flag adds a third decoration after the set and the binding.
    EXPECT_EQ(module.Decorations(NamedVariable(module, "img3")),
              (Strings{"DescriptorSet 0", "Binding 3", "Coherent"}));
    // Multisampled storage images need their own capability.
    EXPECT_EQ(module.Count("OpCapability StorageImageMultisample"), 1);
    // Each image above has a format, so the capability for writing without one must not be there.
    EXPECT_FALSE(module.Has("OpCapability StorageImageWriteWithoutFormat"));
}

TEST(DeclarationsImageFormatTest, EveryFormatDeclaresAValidStorageImage) {
    // The loop relies on the format values running without gaps from 0 to TextureFormatCount - 1;
    // a gap would make GetImageFormat throw.
    for (int32_t value = 0; value < TextureFormatCount; ++value) {
        const auto format = static_cast<TextureFormat>(value);
        // Each format gets a program of its own, because capabilities belong to the module and one
        // extended format would hide the result of the others.
        SpirvTestProgram program(1, 1, 1);
        program.Properties.AddOrUpdateImage(TextureDefinition{0, 1, 1, false, "img", SamplerType::Texture2D, format,
                                                              TextureUsageFlags::None});
        ModuleText module = program.Generate();
        // The two- and one-component formats other than 32-bit and the
        // packed ones are extended.
        const Spv::Specification::ImageFormat spirvFormat = Declarations::GetImageFormat(format);
        // Formats listed here must not bring in StorageImageExtendedFormats. A new base format has
        // to be added to the list, or this test expects the capability for it.
        const bool isBase = spirvFormat == Spv::Specification::ImageFormat::Unknown ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba32f ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba16f ||
                            spirvFormat == Spv::Specification::ImageFormat::R32f ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba8 ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba8Snorm ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba32i ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba16i ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba8i ||
                            spirvFormat == Spv::Specification::ImageFormat::R32i ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba32ui ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba16ui ||
                            spirvFormat == Spv::Specification::ImageFormat::Rgba8ui ||
                            spirvFormat == Spv::Specification::ImageFormat::R32ui;
        // Comparing the count rather than mere presence also catches a capability that is declared
        // twice.
        EXPECT_EQ(module.Count("OpCapability StorageImageExtendedFormats"), isBase ? 0 : 1) << value;
    }
}

TEST_F(DeclarationsTest, CubeAndMultisampleArraysDeclareTheirCapabilitiesOnce) {
    // The two cube arrays that are sampled share SampledCubeArray, while the cube array image
    // below needs ImageCubeArray. The plain cube adds nothing.
    Texture(1, SamplerType::TextureCube | SamplerType::Array);
    Texture(2, SamplerType::TextureCube | SamplerType::Array | SamplerType::Shadow);
    Texture(3, SamplerType::TextureCube);
    Image(4, SamplerType::TextureCube | SamplerType::Array, TextureFormat::R32Float);
    Image(5, SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array, TextureFormat::R32Float);
    // This is the only image here whose format is extended, so the capability for that is counted
    // once. It shares ImageMSArray with the image before it.
    Image(6, SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array, TextureFormat::R8G8Unorm);
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Count("OpCapability SampledCubeArray"), 1);
    EXPECT_EQ(module.Count("OpCapability ImageCubeArray"), 1);
    EXPECT_EQ(module.Count("OpCapability ImageMSArray"), 1);
    EXPECT_EQ(module.Count("OpCapability StorageImageExtendedFormats"), 1);
}

// The counterpart of the test above: a cube or a multisample image alone is not enough for these
// capabilities, which depend on the Array flag as well.
TEST_F(DeclarationsTest, PlainCubesAndMultisampleImagesNeedNoArrayCapability) {
    Texture(1, SamplerType::TextureCube);
    Image(2, SamplerType::TextureCube, TextureFormat::R32Float);
    Image(3, SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::R32Float);
    ModuleText module = program.Generate();
    EXPECT_FALSE(module.Has("OpCapability SampledCubeArray"));
    EXPECT_FALSE(module.Has("OpCapability ImageCubeArray"));
    EXPECT_FALSE(module.Has("OpCapability ImageMSArray"));
    EXPECT_FALSE(module.Has("OpCapability StorageImageExtendedFormats"));
}

// Drivers refuse multisample images of any dimension but 2D, though the
// module would pass spirv-val; such a resource fails the job by its name.
TEST(DeclarationsMultisampleTest, MultisampleResourcesOfOtherDimensionsAreRefused) {
    struct Case {
        bool IsImage;
        SamplerType Type;
        const char* Message;
    };
    // The quoted sampler type is its short text, with the dimension first, then "ms" and "a" for
    // the flags: "cubemsa" is a multisampled cube array.
    const Case cases[] = {
        {false, SamplerType::Texture3D | SamplerType::Multisample,
         "Cannot declare \"res\": a multisample texture or image must be two-dimensional (sampler type \"3dms\")."},
        {false, SamplerType::TextureCube | SamplerType::Multisample | SamplerType::Array,
         "Cannot declare \"res\": a multisample texture or image must be two-dimensional (sampler type "
         "\"cubemsa\")."},
        {true, SamplerType::Texture1D | SamplerType::Multisample,
         "Cannot declare \"res\": a multisample texture or image must be two-dimensional (sampler type \"1dms\")."},
    };
    for (const Case& c : cases) {
        SpirvTestProgram program(1, 1, 1);
        // One definition serves both tables, so the message has to be the same whether the
        // resource is a texture or an image.
        TextureDefinition definition{0, 1, 1, false, "res", c.Type, TextureFormat::R32Float, TextureUsageFlags::None};
        if (c.IsImage) {
            program.Properties.AddOrUpdateImage(definition);
        } else {
            program.Properties.AddOrUpdateTexture(definition);
        }
        try {
            // The bytes are not looked at; generation has to fail before it returns them.
            program.GenerateBytes();
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const Common::InvalidOperationException& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

TEST_F(DeclarationsTest, StoresToImagesWithoutFormatDeclareTheirCapabilityOnce) {
    // The store flag on the definition is enough. The program contains no store operation, so the
    // capability cannot come from looking at the body.
    Image(1, SamplerType::Texture2D, TextureFormat::Unknown, TextureUsageFlags::ImageStore);
    Image(2, SamplerType::Texture2D, TextureFormat::Unknown, TextureUsageFlags::ImageStore);
    Image(3, SamplerType::Texture2D, TextureFormat::Unknown);
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Count("OpCapability StorageImageWriteWithoutFormat"), 1);
    // Nothing loads from image 3.
    EXPECT_FALSE(module.Has("OpCapability StorageImageReadWithoutFormat"));
}

TEST_F(DeclarationsTest, LoadsFromImagesWithoutFormatDeclareTheirCapability) {
    Image(1, SamplerType::Texture2D, TextureFormat::Unknown);
    Image(2, SamplerType::Texture2D, TextureFormat::R32Float);
    // Builds an ImageLoad that names its image by binding. A two-dimensional image takes two
    // coordinates, both the constant 0.
    auto load = [&](int32_t binding) {
        StructuredIr::IAstNode* sources[] = {program.Constant(0), program.Constant(0)};
        return program.Arena.New<StructuredIr::AstTextureOperation>(
            program.Arena, Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::Unknown,
            IntermediateRepresentation::TextureFlags::None, 0, binding, -1, -1, 1, sources);
    };
    // The loads sit in a block that can never run (after the return), which
    // the generator leaves out: only the declarations look at them.
    program.Statement(program.Body(), Instruction::Return);
    // One load is the condition of the block and the other a statement inside it, so the search
    // for loads has to look in both places.
    StructuredIr::AstBlock* dead = program.Block(program.Body(), AstBlockType::If, load(1));
    dead->AddLast(load(2));
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Count("OpCapability StorageImageReadWithoutFormat"), 1);

    // The same kind of load after a return, but with a formatted image only. It shows that the
    // capability depends on the missing format and not on the load alone.
    SpirvTestProgram formatted(1, 1, 1);
    formatted.Properties.AddOrUpdateImage(TextureDefinition{0, 2, 1, false, "img2", SamplerType::Texture2D,
                                                            TextureFormat::R32Float, TextureUsageFlags::None});
    formatted.Statement(formatted.Body(), Instruction::Return);
    StructuredIr::IAstNode* sources[] = {formatted.Constant(0), formatted.Constant(0)};
    formatted.Body()->AddLast(formatted.Arena.New<StructuredIr::AstTextureOperation>(
        formatted.Arena, Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32Float,
        IntermediateRepresentation::TextureFlags::None, 0, 2, -1, -1, 1, sources));
    EXPECT_FALSE(formatted.Generate().Has("OpCapability StorageImageReadWithoutFormat"));
}

TEST_F(DeclarationsTest, ResourcesWithoutDimensionOrFormatAreRefused) {
    // The value 6 is no known sampler type, so it has no dimension to declare. It is cast because
    // no enumerator names it.
    Texture(1, static_cast<SamplerType>(6));
    try {
        program.GenerateBytes();
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Invalid sampler type \"6\".");
    }

    // A second program is needed, since the first still holds the bad texture and would fail on
    // that before the image mattered.
    SpirvTestProgram images(1, 1, 1);
    images.Properties.AddOrUpdateImage(TextureDefinition{0, 1, 1, false, "img", static_cast<SamplerType>(6),
                                                         TextureFormat::Unknown, TextureUsageFlags::None});
    try {
        images.GenerateBytes();
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException&) {
        ADD_FAILURE() << "images fail as ArgumentException";
    } catch (const Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Invalid sampler type \"6\".");
    }

    try {
        // Called directly, because this error comes from the format table and needs no program. 40
        // lies outside the formats that the loop in the next test accepts.
        Declarations::GetImageFormat(static_cast<TextureFormat>(40));
        ADD_FAILURE() << "no error";
    } catch (const Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Invalid texture format \"40\".");
    }
}

TEST(DeclarationsFormatTest, ImageFormatsMapToTheirSpirvFormats) {
    using Format = Spv::Specification::ImageFormat;
    // These are samples of the mapping: an unknown format, a normalised one, a two-component one
    // and two packed ones. The loop below only checks that the others are accepted, not what they
    // map to.
    EXPECT_EQ(Declarations::GetImageFormat(TextureFormat::Unknown), Format::Unknown);
    EXPECT_EQ(Declarations::GetImageFormat(TextureFormat::R8Snorm), Format::R8Snorm);
    EXPECT_EQ(Declarations::GetImageFormat(TextureFormat::R16G16Uint), Format::Rg16ui);
    EXPECT_EQ(Declarations::GetImageFormat(TextureFormat::R10G10B10A2Uint), Format::Rgb10a2ui);
    EXPECT_EQ(Declarations::GetImageFormat(TextureFormat::R11G11B10Float), Format::R11fG11fB10f);
    // Every format has one.
    for (int32_t format = 0; format < TextureFormatCount; ++format) {
        EXPECT_NO_THROW(Declarations::GetImageFormat(static_cast<TextureFormat>(format))) << format;
    }
}

TEST_F(DeclarationsTest, ResourcesTakeTheirIdsInDeclarationOrder) {
    // Tables are filled out of kind order; declarations go constant buffers,
    // storage buffers, local and shared memories, textures, images, inputs.
    Image(9, SamplerType::Texture2D, TextureFormat::R32Float);
    Texture(8, SamplerType::Texture2D);
    program.Properties.AddSharedMemory(MemoryDefinition{"shared", U32 | Array, 64});
    program.Properties.AddLocalMemory(MemoryDefinition{"local", U32 | Array, 64});
    // Binding 3 is added before binding 2, and the ids below expect sb3 first: within a kind the
    // order of insertion counts, not the binding number.
    StorageBuffer(3, Struct({{U32 | Array, "data", 0}}));
    StorageBuffer(2, Struct({{U32 | Array, "data", 0}}));
    ConstantBuffer(1, Struct({{F32 | Vec4 | Array, "data", 16}}));
    // Using the input is what makes the generator declare a variable for it, the last of the list.
    program.UseIo(IntermediateRepresentation::StorageKind::Input, IntermediateRepresentation::IoVariable::ThreadId);
    ModuleText module = program.Generate();
    // The ids are listed in the expected order of declaration. Entries 3, 4 and 7 are the two
    // memories and the input, which have no names and are therefore left out of the OpName list
    // below. The checked access throws if a variable is missing.
    const std::vector<uint32_t> ids = {
        NamedVariable(module, "cb1"),           NamedVariable(module, "sb3"),
        NamedVariable(module, "sb2"),           module.Variables("Private").at(0),
        module.Variables("Workgroup").at(0),    NamedVariable(module, "tex8"),
        NamedVariable(module, "img9"),          module.Variables("Input").at(0),
    };
    for (std::size_t i = 1; i < ids.size(); ++i) {
        // Ids are handed out as instructions are declared, so each being greater than the one
        // before proves the order without fixing any number.
        EXPECT_LT(ids[i - 1], ids[i]) << i;
    }
    // Names and decorations follow the same order.
    EXPECT_EQ(module.Starting("OpName"),
              (Strings{"OpName %" + std::to_string(ids[0]) + " \"cb1\"", "OpName %" + std::to_string(ids[1]) + " \"sb3\"",
                       "OpName %" + std::to_string(ids[2]) + " \"sb2\"", "OpName %" + std::to_string(ids[5]) + " \"tex8\"",
                       "OpName %" + std::to_string(ids[6]) + " \"img9\""}));
}

TEST_F(DeclarationsTest, LocalsAreFunctionVariablesAfterTheFirstLabel) {
    auto* number = program.Local(AggregateType::S32);
    // This local is never assigned or read, yet it must still be declared.
    auto* vector = program.Local(F32 | Vec4);
    program.Assign(program.Body(), number, program.Constant(1));
    static_cast<void>(vector);
    ModuleText module = program.Generate();
    const Strings body = module.Function();
    // Stops the test before the lines at indexes 1 to 3 are read from a body that is too short.
    ASSERT_GE(body.size(), 4u);
    EXPECT_TRUE(body[1].ends_with("= OpLabel"));
    // The variables come in the order in which the locals were made, the integer first and then
    // the vector.
    EXPECT_EQ(module.Describe(ModuleText::DefinedId(body[2])), "Function*int32");
    EXPECT_EQ(module.Describe(ModuleText::DefinedId(body[3])), "Function*vec4<float>");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
