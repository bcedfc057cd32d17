/*
 * Checks the tables in which a shader's resources are collected and the two static lookups that
 * settle an image's format. The table tests fill a ShaderProperties through its Add methods and
 * read it back by iteration, position or key, so they cover both the stored definitions and their
 * order. The format tests need no instance: they preset an answer in a CountingGpuAccessor, call
 * the lookup and then compare the messages the accessor has gathered.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"

#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/Translation/CountingGpuAccessor.h" // test helper

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using Testing::CountingGpuAccessor;

// The set is left at its default, and the key SetBindingPair(0, 5) expected below holds only while
// that default is 0.
TextureDefinition Texture(int32_t binding, std::string name, SamplerType type) {
    TextureDefinition definition;
    definition.Binding = binding;
    definition.Name = std::move(name);
    definition.Type = type;
    return definition;
}

TEST(ShaderProperties, TablesKeepFirstInsertionOrderAndReplaceInPlace) {
    ShaderProperties properties;
    StructureType structure{{AggregateType::U32, "data", 1}};
    properties.AddOrUpdateConstantBuffer({BufferDefinition::LayoutStd140, 0, 7, "fp_c1", &structure});
    properties.AddOrUpdateConstantBuffer({BufferDefinition::LayoutStd140, 0, 2, "fp_c0", &structure});
    // Binding 7 is already present, so this replaces the definition but keeps its place: 7, 2, 7
    // gives the order 7, 2, with the newer name under 7.
    properties.AddOrUpdateConstantBuffer({BufferDefinition::LayoutStd140, 0, 7, "fp_c1_again", &structure});

    std::vector<int32_t> bindings;
    for (const auto& [binding, definition] : properties.ConstantBuffers()) {
        EXPECT_EQ(binding, definition.Binding);
        bindings.push_back(binding);
    }
    EXPECT_EQ(bindings, (std::vector<int32_t>{7, 2}));
    EXPECT_EQ(properties.ConstantBuffers().TryGet(7)->Name, "fp_c1_again");
    EXPECT_TRUE(properties.StorageBuffers().Empty());

    properties.AddOrUpdateTexture(Texture(5, "fp_t_tcb_8", SamplerType::Texture2D));
    properties.AddOrUpdateTexture(Texture(3, "fp_t_tcb_9", SamplerType::Texture2D));
    // The same binding with another type changes entry 0 and adds no third one, so the type is not
    // part of the key.
    properties.AddOrUpdateTexture(Texture(5, "fp_t_tcb_8", SamplerType::Texture3D));
    ASSERT_EQ(properties.Textures().Count(), 2u);
    EXPECT_EQ(properties.Textures().EntryAt(0).first, SetBindingPair(0, 5));
    EXPECT_EQ(properties.Textures().EntryAt(0).second.Type, SamplerType::Texture3D);
    EXPECT_TRUE(properties.Images().Empty());

    // Textures and images are separate tables even under one (set, binding).
    properties.AddOrUpdateImage(Texture(5, "fp_i_tcb_8_", SamplerType::Texture2D));
    EXPECT_EQ(properties.Images().Count(), 1u);
    EXPECT_EQ(properties.Textures().Count(), 2u);
}

TEST(ShaderProperties, MemoryIdsCountPerKind) {
    ShaderProperties properties;
    EXPECT_EQ(properties.AddLocalMemory({"local_vertex_data", AggregateType::FP32 | AggregateType::Array, 5}), 0);
    EXPECT_EQ(properties.AddLocalMemory({"local_memory", AggregateType::U32 | AggregateType::Array, 32}), 1);
    // The id is the memory's position among those of its own kind: this one gets 0 although two
    // local memories exist already.
    EXPECT_EQ(properties.AddSharedMemory({"shared_memory", AggregateType::U32 | AggregateType::Array, 1024}), 0);
    EXPECT_EQ(properties.LocalMemories().TryGet(1)->Name, "local_memory");
    EXPECT_EQ(properties.SharedMemories().TryGet(0)->ArrayLength, 1024);
}

TEST(ShaderProperties, DefinitionsCompareFieldByFieldAndStructuresByIdentity) {
    StructureType a{{AggregateType::U32, "data", 1}};
    StructureType b{{AggregateType::U32, "data", 1}};
    // The field lists are equal, so the inequality at the end can come only from the two
    // structures being different objects.
    EXPECT_EQ(a.Fields, b.Fields);
    BufferDefinition first{BufferDefinition::LayoutStd430, 0, 1, "fp_s0", &a};
    BufferDefinition same = first;
    BufferDefinition otherStructure{BufferDefinition::LayoutStd430, 0, 1, "fp_s0", &b};
    EXPECT_EQ(first, same);
    EXPECT_NE(first, otherStructure);
}

TEST(ShaderProperties, LoadedImagesHaveNoFormat) {
    CountingGpuAccessor accessor;
    // This preset answer must not show up in the result, which stays Unknown for a plain load.
    accessor.Formats[{3, 2}] = TextureFormat::R8G8B8A8Unorm;
    EXPECT_EQ(ShaderProperties::GetTextureFormat(accessor, 3, 2), TextureFormat::Unknown);
    EXPECT_EQ(ShaderProperties::GetTextureFormat(accessor, 0x7FFF, -1), TextureFormat::Unknown);
    EXPECT_TRUE(accessor.Messages.empty());
}

TEST(ShaderProperties, AtomicImageFormats) {
    // The two 32-bit integer formats pass through unchanged. Any other answer listed here falls
    // back to R32Sint with one message, in which a value without a name, such as 77, is printed as
    // its number.
    struct Case {
        TextureFormat answered;
        TextureFormat expected;
        const char* message; // nullptr: no message
    };
    const Case cases[] = {
        {TextureFormat::R32Uint, TextureFormat::R32Uint, nullptr},
        {TextureFormat::R32Sint, TextureFormat::R32Sint, nullptr},
        {TextureFormat::Unknown, TextureFormat::R32Sint, "Unsupported format for texture 12: Unknown."},
        {TextureFormat::R32Float, TextureFormat::R32Sint, "Unsupported format for texture 12: R32Float."},
        {static_cast<TextureFormat>(77), TextureFormat::R32Sint, "Unsupported format for texture 12: 77."},
    };
    for (const Case& c : cases) {
        // A new accessor for each case keeps the messages of one case out of the comparison of the
        // next.
        CountingGpuAccessor accessor;
        accessor.Formats[{12, -1}] = c.answered;
        EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 12, -1), c.expected);
        if (c.message == nullptr) {
            EXPECT_TRUE(accessor.Messages.empty());
        } else {
            EXPECT_EQ(accessor.Messages, std::vector<std::string>{c.message});
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
