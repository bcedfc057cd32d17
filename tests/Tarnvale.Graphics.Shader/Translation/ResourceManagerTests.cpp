/*
 * Sends a resource manager the requests that shader translation makes and checks the three things
 * that come out: binding numbers, the declarations under Properties, and the descriptor lists. A
 * request for a new resource takes its number from the accessor, while a known one gets its
 * earlier number back, so the accessor's request list shows whether anything was allocated.
 * Buffers, textures and images draw from one running count in these tests, and it starts at 1
 * because the support buffer holds 0. The expected numbers therefore depend on the order of the
 * calls in each test. Parameterised suites cover the names, usage flags and memory sizes.
 */
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/CountingGpuAccessor.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::BufferDefinition;
using StructuredIr::StructureField;
using Testing::CountingGpuAccessor;

// The array bit stands beside the dimension bits. It shows up in the short type of array names
// ("2da") but is not counted as a dimension when usage flags are chosen.
constexpr SamplerType Array2D = SamplerType::Texture2D | SamplerType::Array;

class ResourceManagerTest : public ::testing::Test {
protected:
    // Replaces the manager of an earlier call, so a reference from that call would dangle. The
    // tests call it once and keep the reference.
    ResourceManager& Make(ShaderStage stage) {
        // With both reservation flags false no bindings are set aside, and the first one handed
        // out is 1.
        manager_ = std::make_unique<ResourceManager>(arena_, stage, accessor_,
                                                     ResourceReservations(false, false));
        return *manager_;
    }

    // A sample from the bound texture constant buffer, as the texture
    // emitters ask for it.
    SetBindingPair Sample(ResourceManager& manager, SamplerType type, int32_t handle,
                          TextureFlags flags = TextureFlags::None) {
        // The slot -1 selects the texture constant buffer, which appears as "tcb" in the names.
        // The length and the separate flag are left out, so this asks for a single combined
        // texture.
        return manager.GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, flags, -1,
                                                handle);
    }

    // The names come back in table order, which is the order of first declaration, so tests can
    // compare whole lists.
    std::vector<std::string> TextureNames(const ResourceManager& manager) const {
        std::vector<std::string> names;
        for (const auto& [key, definition] : manager.Properties().Textures()) {
            names.push_back(definition.Name);
        }
        return names;
    }

    // Members are destroyed in reverse order, so the manager goes before the accessor and the
    // arena that it was built with.
    Common::Arena arena_;
    CountingGpuAccessor accessor_;
    std::unique_ptr<ResourceManager> manager_;
};

TEST_F(ResourceManagerTest, DeclaresTheSupportBufferAtSetZeroBindingZero) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    const auto& buffers = manager.Properties().ConstantBuffers();
    ASSERT_EQ(buffers.Count(), 1u);
    const BufferDefinition& support = buffers.EntryAt(0).second;
    // The key of the table is the binding number.
    EXPECT_EQ(buffers.EntryAt(0).first, 0);
    EXPECT_EQ(support.Layout, BufferDefinition::LayoutStd140);
    EXPECT_EQ(support.Set, 0);
    EXPECT_EQ(support.Binding, 0);
    EXPECT_EQ(support.Name, "support_buffer");
    ASSERT_NE(support.Type, nullptr);
    EXPECT_EQ(support.Type->Fields.size(), 9u);
    // An id of -1 means that the memory has not been declared.
    EXPECT_EQ(manager.LocalMemoryId(), -1);
    EXPECT_EQ(manager.SharedMemoryId(), -1);
    // Binding 0 is fixed for the support buffer and not asked of the accessor.
    EXPECT_TRUE(accessor_.Requests.empty());
    // The support buffer has no slot and so no descriptor.
    manager.SetUsedConstantBufferBinding(0);
    EXPECT_TRUE(manager.GetConstantBufferDescriptors().empty());
}

// Names of every resource kind under every stage prefix.
struct StageCase {
    // One stage and the prefix that the names of its resources should carry.
    ShaderStage stage;
    const char* prefix;
};

class ResourceNamesByStage : public ::testing::TestWithParam<StageCase> {};

TEST_P(ResourceNamesByStage, PrefixesEveryKind) {
    const StageCase& c = GetParam();
    const std::string p = c.prefix;
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(c.stage), p);

    Common::Arena arena;
    CountingGpuAccessor accessor;
    ResourceManager manager(arena, c.stage, accessor, ResourceReservations(false, false));

    // These requests share one count, so their order alone gives the bindings 1 to 5, and the
    // lookups further down use those numbers as keys. Moving a request changes all the numbers
    // after it.
    EXPECT_EQ(manager.GetConstantBufferBinding(3), 1);
    int32_t sbBinding = -1;
    // The location 0x110 identifies the buffer but does not enter its name, which uses the running
    // storage buffer index: the first one is "s0".
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0, 0x110, false, sbBinding));
    EXPECT_EQ(sbBinding, 2);
    SetBindingPair texture = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                              TextureFormat::Unknown, TextureFlags::None, -1, 8);
    SetBindingPair image = manager.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                            TextureFormat::R8G8B8A8Unorm, TextureFlags::None, -1, 12);
    // A separate sampler is asked for as a texture of type None with the last argument true.
    SetBindingPair sampler = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::None,
                                                              TextureFormat::Unknown, TextureFlags::None, -1, 10,
                                                              1, true);
    EXPECT_EQ(texture, SetBindingPair(0, 3));
    EXPECT_EQ(image, SetBindingPair(0, 4));
    EXPECT_EQ(sampler, SetBindingPair(0, 5));

    const auto& properties = manager.Properties();
    // A constant buffer is named after its slot, here 3, and not after its binding, which is 1.
    EXPECT_EQ(properties.ConstantBuffers().TryGet(1)->Name, p + "_c3");
    EXPECT_EQ(properties.StorageBuffers().TryGet(2)->Name, p + "_s0");
    EXPECT_EQ(properties.Textures().TryGet({0, 3})->Name, p + "_t_tcb_8");
    EXPECT_EQ(properties.Images().TryGet({0, 4})->Name, p + "_i_tcb_C_rgba8");
    // Samplers live in the texture table. Handles are written in hexadecimal, so 10 gives "A" here
    // and the image's 12 gives "C".
    EXPECT_EQ(properties.Textures().TryGet({0, 5})->Name, p + "_s_tcb_A");
}

// Besides the six real stages, Count and a value outside the enumeration are tried. Both give the
// prefix "invalid" and still name resources without throwing.
INSTANTIATE_TEST_SUITE_P(Stages, ResourceNamesByStage,
                         ::testing::Values(StageCase{ShaderStage::Compute, "cp"}, StageCase{ShaderStage::Vertex, "vp"},
                                           StageCase{ShaderStage::TessellationControl, "tcp"},
                                           StageCase{ShaderStage::TessellationEvaluation, "tep"},
                                           StageCase{ShaderStage::Geometry, "gp"},
                                           StageCase{ShaderStage::Fragment, "fp"},
                                           StageCase{ShaderStage::Count, "invalid"},
                                           StageCase{static_cast<ShaderStage>(200), "invalid"}));

// Texture, sampler and image names in a fragment shader.
struct NameCase {
    // One request and the name it should lead to.
    Instruction inst;
    SamplerType type;
    TextureFormat format;
    // -1 selects the texture constant buffer ("tcb"); other values are written as "cb" and the
    // slot.
    int32_t cbufSlot;
    int32_t handle;
    // A length above 1 makes the request an array, and for textures and images this puts the short
    // type into the name.
    int32_t arrayLength;
    bool separate;
    // Says which table the definition should land in, so that an image stored as a texture would
    // fail the test.
    bool isImage;
    const char* name;
};

class ResourceNames : public ResourceManagerTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ResourceNames, FollowTheKindSlotHandleAndFormat) {
    const NameCase& c = GetParam();
    ResourceManager& manager = Make(ShaderStage::Fragment);
    SetBindingPair pair = manager.GetTextureOrImageBinding(c.inst, c.type, c.format, TextureFlags::None, c.cbufSlot,
                                                           c.handle, c.arrayLength, c.separate);
    const auto& table = c.isImage ? manager.Properties().Images() : manager.Properties().Textures();
    // Each case has a manager of its own, so exactly one entry proves that the request declared
    // one resource and put it in the right table.
    ASSERT_EQ(table.Count(), 1u);
    const TextureDefinition& definition = *table.TryGet(pair);
    EXPECT_EQ(definition.Name, c.name);
    EXPECT_EQ(definition.ArrayLength, c.arrayLength);
    EXPECT_EQ(definition.Separate, c.separate);
    EXPECT_EQ(definition.Type, c.type);
    // Textures are declared without a format whatever was asked.
    EXPECT_EQ(definition.Format, c.isImage ? c.format : TextureFormat::Unknown);
}

// A name is the stage prefix, the kind letter, the short type for arrays, the slot and the handle
// in hexadecimal; images add the format. For example a 2D multisample array type with slot 2,
// handle 4 and length 4 gives "fp_t2dmsa_cb2_4", while the same kind of request with length 1
// would have plain "t".
INSTANTIATE_TEST_SUITE_P(
    Fragment, ResourceNames,
    ::testing::Values(
        NameCase{Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, -1, 8, 1, false, false,
                 "fp_t_tcb_8"},
        // Single textures never carry the short type.
        NameCase{Instruction::TextureSample, SamplerType::TextureCube | SamplerType::Shadow, TextureFormat::Unknown,
                 -1, 0x2A, 1, false, false, "fp_t_tcb_2A"},
        NameCase{Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, 0, 0x40000000, 32,
                 false, false, "fp_t2d_cb0_40000000"},
        NameCase{Instruction::TextureSample, Array2D | SamplerType::Multisample, TextureFormat::Unknown, 2, 4, 4,
                 false, false, "fp_t2dmsa_cb2_4"},
        // A texture's format is dropped.
        NameCase{Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::R32Uint, 1, 5, 1, false, false,
                 "fp_t_cb1_5"},
        // A negative handle is written as its 32-bit pattern.
        NameCase{Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, -1, -1, 1, false, false,
                 "fp_t_tcb_FFFFFFFF"},
        NameCase{Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R8G8B8A8Unorm, -1, 12, 1, false,
                 true, "fp_i_tcb_C_rgba8"},
        NameCase{Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::R32Uint, 2, 3, 1, false, true,
                 "fp_i_cb2_3_r32ui"},
        // An image without a format ends in "_".
        NameCase{Instruction::ImageStore, SamplerType::TextureBuffer, TextureFormat::Unknown, -1, 0x10, 1, false,
                 true, "fp_i_tcb_10_"},
        NameCase{Instruction::ImageLoad, Array2D, TextureFormat::R32Float, 0, 0x40000000, 32, false, true,
                 "fp_i2da_cb0_40000000_r32f"},
        NameCase{Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, -1, 10, 1, true, false,
                 "fp_s_tcb_A"},
        // Samplers have no short type, even in arrays.
        NameCase{Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, 0, 0x40000000, 32, false,
                 false, "fp_s_cb0_40000000"}));

TEST_F(ResourceManagerTest, ConstantBufferBindingIsTakenOnceAndDeclared) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    EXPECT_EQ(manager.GetConstantBufferBinding(3), 1);
    EXPECT_EQ(manager.GetConstantBufferBinding(3), 1);
    // The second request for slot 3 is answered from the manager's own table, so the accessor has
    // been asked only once.
    EXPECT_EQ(accessor_.Requests.size(), 1u);
    // The texture gets 2, the number after the constant buffer, as both kinds use the same count.
    EXPECT_EQ(Sample(manager, SamplerType::Texture2D, 8), SetBindingPair(0, 2));

    const auto& buffers = manager.Properties().ConstantBuffers();
    ASSERT_EQ(buffers.Count(), 2u);
    const BufferDefinition& cb = *buffers.TryGet(1);
    EXPECT_EQ(cb.Name, "fp_c3");
    EXPECT_EQ(cb.Layout, BufferDefinition::LayoutStd140);
    EXPECT_EQ(cb.Set, 0);
    ASSERT_EQ(cb.Type->Fields.size(), 1u);
    EXPECT_EQ(cb.Type->Fields[0], (StructureField{static_cast<AggregateType>(0x703), "data", 4096}));

    int32_t slot = -1;
    EXPECT_TRUE(manager.TryGetConstantBufferSlot(1, slot));
    EXPECT_EQ(slot, 3);
    EXPECT_FALSE(manager.TryGetConstantBufferSlot(2, slot)); // a texture's binding
    // A failed lookup overwrites the 3 from before with 0. As 0 is also a valid slot, a caller has
    // to go by the return value and not by the slot.
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(manager.TryGetConstantBufferSlot(0, slot)); // the support buffer has no slot
}

TEST_F(ResourceManagerTest, ConstantBufferSlotsOutsideTheTableThrow) {
    ResourceManager& manager = Make(ShaderStage::Vertex);
    // 17 is the highest slot that is accepted and 18 the first that is refused. The extreme values
    // check that a negative slot is refused as well and does not wrap round into the table.
    EXPECT_EQ(manager.GetConstantBufferBinding(17), 1);
    EXPECT_EQ(manager.GetConstantBufferBinding(0), 2);
    for (int32_t slot : {18, 31, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_THROW(manager.GetConstantBufferBinding(slot), Common::IndexOutOfRangeException) << slot;
    }
    // Only the two valid slots reached the accessor: a refused slot throws before a binding is
    // taken, so no number is lost.
    EXPECT_EQ(accessor_.Requests.size(), 2u);
}

TEST_F(ResourceManagerTest, ConstantBufferDescriptorsListUsedSlotsInSlotOrder) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    // The slots are requested out of order so that binding order and slot order differ. Slot 5
    // gets binding 1 and slot 1 gets binding 2, and the descriptors must come out as slot 1, then
    // slot 5.
    int32_t c5 = manager.GetConstantBufferBinding(5); // 1
    int32_t c1 = manager.GetConstantBufferBinding(1); // 2
    int32_t c2 = manager.GetConstantBufferBinding(2); // 3, never marked used
    // Use is marked by binding, not by slot. Marking c1 twice must still give one descriptor.
    manager.SetUsedConstantBufferBinding(c5);
    manager.SetUsedConstantBufferBinding(c1);
    manager.SetUsedConstantBufferBinding(c1);
    manager.SetUsedConstantBufferBinding(77); // no constant buffer has it

    std::vector<BufferDescriptor> descriptors = manager.GetConstantBufferDescriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0].Binding, c1);
    EXPECT_EQ(descriptors[0].Slot, 1);
    EXPECT_EQ(descriptors[1].Binding, c5);
    EXPECT_EQ(descriptors[1].Slot, 5);
    for (const BufferDescriptor& d : descriptors) {
        EXPECT_EQ(d.Set, 0);
        EXPECT_EQ(d.CbufSlot, 0);
        EXPECT_EQ(d.CbufOffset, 0);
        EXPECT_EQ(d.Flags, BufferUsageFlags::None);
    }
    // The unused buffer is declared all the same.
    EXPECT_EQ(manager.Properties().ConstantBuffers().TryGet(c2)->Name, "fp_c2");
}

TEST_F(ResourceManagerTest, StorageBuffersByLocation) {
    ResourceManager& manager = Make(ShaderStage::Compute);
    int32_t binding = -1;
    // The write request comes first and a read of the same location follows. The descriptor must
    // still say Write at the end, so a later read does not take the flag away.
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0, 0x110, true, binding));
    EXPECT_EQ(binding, 1);
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0, 0x110, false, binding));
    EXPECT_EQ(binding, 1);
    // Slot and offset are cut to 8 and 16 bits, so these name the same key.
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0x1C8, 0x30004, false, binding));
    EXPECT_EQ(binding, 2);
    // 0x1C8 cut to 8 bits is 0xC8, and 0x30004 cut to 16 bits is 0x0004. This request therefore
    // finds the entry made just above and gets binding 2 again instead of a third one.
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0xC8, 0x0004, false, binding));
    EXPECT_EQ(binding, 2);

    std::vector<BufferDescriptor> descriptors = manager.GetStorageBufferDescriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0].Binding, 1);
    // Slot counts the storage buffers in the order of their first request. The place the address
    // is read from is in CbufSlot and CbufOffset.
    EXPECT_EQ(descriptors[0].Slot, 0);
    EXPECT_EQ(descriptors[0].CbufSlot, 0);
    EXPECT_EQ(descriptors[0].CbufOffset, 0x110);
    EXPECT_EQ(descriptors[0].Flags, BufferUsageFlags::Write);
    EXPECT_EQ(descriptors[1].Binding, 2);
    EXPECT_EQ(descriptors[1].Slot, 1);
    // The descriptor holds the cut values, not the ones that were passed in.
    EXPECT_EQ(descriptors[1].CbufSlot, 0xC8);
    EXPECT_EQ(descriptors[1].CbufOffset, 4);
    EXPECT_EQ(descriptors[1].Flags, BufferUsageFlags::None);

    const BufferDefinition& sb = *manager.Properties().StorageBuffers().TryGet(2);
    EXPECT_EQ(sb.Name, "cp_s1");
    EXPECT_EQ(sb.Layout, BufferDefinition::LayoutStd430);
    ASSERT_EQ(sb.Type->Fields.size(), 1u);
    EXPECT_EQ(sb.Type->Fields[0], (StructureField{static_cast<AggregateType>(0x406), "data", 0}));
}

TEST_F(ResourceManagerTest, SeventeenthStorageBufferIsRefusedAndNotRecorded) {
    ResourceManager& manager = Make(ShaderStage::Compute);
    int32_t binding = -1;
    // Sixteen different offsets fill the table with bindings 1 to 16. Only the last one is asked
    // for as a write, so the flags can be told apart below.
    for (int32_t i = 0; i < 16; ++i) {
        ASSERT_TRUE(manager.TryGetStorageBufferBinding(1, 4 * i, i == 15, binding));
        EXPECT_EQ(binding, 1 + i);
    }
    // Set to -1 so that the 0 written on refusal can be seen.
    binding = -1;
    EXPECT_FALSE(manager.TryGetStorageBufferBinding(1, 0x100, true, binding));
    EXPECT_EQ(binding, 0);
    // A read of the refused location fails in the same way, so the first attempt has left no entry
    // behind.
    EXPECT_FALSE(manager.TryGetStorageBufferBinding(1, 0x100, false, binding));
    // Known locations keep working.
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(1, 0, true, binding));
    EXPECT_EQ(binding, 1);

    std::vector<BufferDescriptor> descriptors = manager.GetStorageBufferDescriptors();
    ASSERT_EQ(descriptors.size(), 16u);
    EXPECT_EQ(descriptors[15].Slot, 15);
    // The last offset is 4 * 15 = 60.
    EXPECT_EQ(descriptors[15].CbufOffset, 60);
    EXPECT_EQ(descriptors[15].Flags, BufferUsageFlags::Write);
    // Entry 0 was first read and then asked for as a write after the table was full. A repeated
    // request thus adds the Write flag to an existing entry, while entry 1 stays without it.
    EXPECT_EQ(descriptors[0].Flags, BufferUsageFlags::Write);
    EXPECT_EQ(descriptors[1].Flags, BufferUsageFlags::None);
    EXPECT_EQ(manager.Properties().StorageBuffers().Count(), 16u);
    // The refused requests did not ask the accessor for a number, which keeps its count equal to
    // the declarations.
    EXPECT_EQ(accessor_.Requests.size(), 16u);
}

TEST_F(ResourceManagerTest, PropertiesListResourcesInOrderOfFirstDeclaration) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    int32_t binding = 0;
    ASSERT_TRUE(manager.TryGetStorageBufferBinding(0, 8, false, binding)); // 1
    Sample(manager, SamplerType::Texture2D, 9);                            // 2
    manager.GetConstantBufferBinding(4);                                   // 3
    manager.GetConstantBufferBinding(1);                                   // 4
    Sample(manager, SamplerType::Texture2D, 7);                            // 5
    // For a single texture the type is not part of the key, so this finds the entry for handle 9
    // and adds no third name to the list.
    Sample(manager, SamplerType::Texture3D, 9);                            // 2 again

    std::vector<int32_t> cbKeys;
    for (const auto& [key, definition] : manager.Properties().ConstantBuffers()) {
        cbKeys.push_back(key);
    }
    // 0 is the support buffer, declared when the manager is made. Slot 4 comes before slot 1
    // because it was requested first; only the descriptors are sorted by slot.
    EXPECT_EQ(cbKeys, (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(TextureNames(manager), (std::vector<std::string>{"fp_t_tcb_9", "fp_t_tcb_7"}));
    EXPECT_EQ(manager.Properties().StorageBuffers().EntryAt(0).first, 1);
}

TEST_F(ResourceManagerTest, ArrayTakesConsecutiveBindings) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    SetBindingPair array = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                            TextureFormat::Unknown, TextureFlags::None, 0,
                                                            0x40000000, 32);
    EXPECT_EQ(array, SetBindingPair(0, 1));
    // The accessor is asked once for the whole array with its length, not once for each element.
    EXPECT_EQ(accessor_.Requests.back(), (std::pair<std::string, int32_t>{"tex", 32}));
    // The array covers bindings 1 to 32, so the next resource starts at 33.
    EXPECT_EQ(manager.GetConstantBufferBinding(0), 33);
    // The array key holds the type: another type is another array.
    SetBindingPair other = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture3D,
                                                            TextureFormat::Unknown, TextureFlags::None, 0,
                                                            0x40000000, 32);
    // 33 went to the constant buffer in between, so this second array starts at 34.
    EXPECT_EQ(other, SetBindingPair(0, 34));
    // The flag chooses between the image table and the texture table. Binding 1 belongs to a
    // texture array, so the search among the images finds nothing.
    EXPECT_TRUE(manager.IsArrayOfTexturesOrImages(1, false));
    EXPECT_FALSE(manager.IsArrayOfTexturesOrImages(1, true));
}

TEST_F(ResourceManagerTest, ZeroLengthArraysAreRefused) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    for (int32_t length : {0, -1}) {
        EXPECT_THROW(manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                      TextureFormat::Unknown, TextureFlags::None, 0, 1, length),
                     Common::ArgumentOutOfRangeException);
    }
    // The length is checked before anything else is changed: no binding has been taken and no
    // texture declared.
    EXPECT_TRUE(accessor_.Requests.empty());
    EXPECT_TRUE(manager.Properties().Textures().Empty());
}

TEST_F(ResourceManagerTest, SingleTexturesOfDifferentTypesShareOneEntry) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    // The later request for a 3D texture at the same handle gets this binding back, although the
    // type differs.
    EXPECT_EQ(Sample(manager, SamplerType::Texture2D, 8), SetBindingPair(0, 1));
    EXPECT_EQ(Sample(manager, SamplerType::Texture3D, 8), SetBindingPair(0, 1));
    EXPECT_EQ(accessor_.Requests.size(), 1u);

    // The declaration and the descriptor keep the first accurate type, so
    // that the module declares the texture the host binds.
    ASSERT_EQ(manager.Properties().Textures().Count(), 1u);
    EXPECT_EQ(manager.Properties().Textures().TryGet({0, 1})->Type, SamplerType::Texture2D);
    std::vector<TextureDescriptor> descriptors = manager.GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].Type, SamplerType::Texture2D);
}

TEST_F(ResourceManagerTest, QueriedTypesGiveWayToAccurateOnes) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    // Asks only for the size, which gives a type that is not taken as accurate. A sample, in
    // contrast, gives an accurate one.
    auto query = [&](SamplerType type) {
        return manager.GetTextureOrImageBinding(Instruction::TextureQuerySize, type, TextureFormat::Unknown,
                                                TextureFlags::None, -1, 4);
    };
    auto typeOfDescriptor = [&] {
        // The declaration always has the descriptor's type.
        EXPECT_EQ(manager.Properties().Textures().TryGet({0, 1})->Type, manager.GetTextureDescriptors().at(0).Type);
        return manager.GetTextureDescriptors().at(0).Type;
    };

    // The stored type goes from 2D to 1D while only queries have been seen. The sample then sets
    // it to the 2D array type, and from there neither a query nor a sample of another type changes
    // it.
    query(SamplerType::Texture2D);
    EXPECT_EQ(typeOfDescriptor(), SamplerType::Texture2D);
    query(SamplerType::Texture1D); // a query replaces a queried type
    EXPECT_EQ(typeOfDescriptor(), SamplerType::Texture1D);
    Sample(manager, Array2D, 4);
    EXPECT_EQ(typeOfDescriptor(), Array2D);
    query(SamplerType::Texture2D);
    EXPECT_EQ(typeOfDescriptor(), Array2D);
    Sample(manager, SamplerType::Texture3D, 4); // an accurate stored type stays
    EXPECT_EQ(typeOfDescriptor(), Array2D);
}

TEST_F(ResourceManagerTest, ImageFormatsMakeSeparateEntries) {
    ResourceManager& manager = Make(ShaderStage::Compute);
    // The two image requests differ only in their format. The format is part of an image's key, so
    // they become two entries with two bindings.
    SetBindingPair a = manager.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                        TextureFormat::R32Uint, TextureFlags::None, -1, 3);
    SetBindingPair b = manager.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                        TextureFormat::R8G8B8A8Unorm, TextureFlags::None, -1, 3);
    EXPECT_EQ(a, SetBindingPair(0, 1));
    EXPECT_EQ(b, SetBindingPair(0, 2));
    EXPECT_EQ(accessor_.Requests.back().first, "img");
    // The format at the end of the name keeps the two declarations apart, as stage, slot and
    // handle are the same.
    EXPECT_EQ(manager.Properties().Images().TryGet(a)->Name, "cp_i_tcb_3_r32ui");
    EXPECT_EQ(manager.Properties().Images().TryGet(b)->Name, "cp_i_tcb_3_rgba8");
    std::vector<TextureDescriptor> descriptors = manager.GetImageDescriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0].Format, TextureFormat::R32Uint);
    EXPECT_EQ(descriptors[1].Format, TextureFormat::R8G8B8A8Unorm);
    // A texture never looks at the format: both requests share one entry.
    SetBindingPair t1 = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                         TextureFormat::R32Uint, TextureFlags::None, -1, 3);
    SetBindingPair t2 = manager.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                         TextureFormat::R8G8B8A8Unorm, TextureFlags::None, -1, 3);
    EXPECT_EQ(t1, t2);
    // The format that was asked for is dropped on the way into the entry, so the descriptor
    // reports Unknown.
    EXPECT_EQ(manager.GetTextureDescriptors().at(0).Format, TextureFormat::Unknown);
}

// Usage flags of one request.
struct UsageCase {
    ShaderStage stage;
    Instruction inst;
    SamplerType type;
    TextureFlags flags;
    int32_t arrayLength;
    // The whole flag set is compared for equality, so a flag too many fails as well as one too
    // few.
    TextureUsageFlags expected;
};

class TextureUsage : public ResourceManagerTest, public ::testing::WithParamInterface<UsageCase> {};

constexpr TextureUsageFlags Scale = TextureUsageFlags::NeedsScaleValue;
// A resource that can't be rescaled keeps NeedsScaleValue too; the second flag is added to the
// first and does not replace it.
constexpr TextureUsageFlags NoRescale = TextureUsageFlags::NeedsScaleValue | TextureUsageFlags::ResScaleUnsupported;

TEST_P(TextureUsage, FollowsCoordinatesStageAndShape) {
    const UsageCase& c = GetParam();
    ResourceManager& manager = Make(c.stage);
    SetBindingPair pair = manager.GetTextureOrImageBinding(c.inst, c.type, TextureFormat::Unknown, c.flags, 0, 8,
                                                           c.arrayLength);
    // The instruction decides whether the request ends up among the images or the textures, and
    // the test has to look in the same place.
    bool isImage = IntermediateRepresentation::InstructionExtensions::IsImage(c.inst);
    std::vector<TextureDescriptor> descriptors = isImage ? manager.GetImageDescriptors() : manager.GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].Flags, c.expected);
    const auto& table = isImage ? manager.Properties().Images() : manager.Properties().Textures();
    // The declaration must carry the same flags as the descriptor, since both are filled from one
    // request.
    EXPECT_EQ(table.TryGet(pair)->Flags, c.expected);
}

// Integer coordinates, size queries and image access need the scale value. Rescaling is kept for a
// single 2D resource in the vertex, fragment or compute stage: a 3D type, a length of 32, or a
// geometry or tessellation stage each add ResScaleUnsupported, and so does an image store or
// atomic. Coherent adds a flag of its own on images.
INSTANTIATE_TEST_SUITE_P(
    Requests, TextureUsage,
    ::testing::Values(
        // Normalised coordinates need no scale.
        UsageCase{ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::None, 1,
                  TextureUsageFlags::None},
        UsageCase{ShaderStage::Geometry, Instruction::TextureSample, SamplerType::Texture3D, TextureFlags::Gather, 4,
                  TextureUsageFlags::None},
        // Texel fetches.
        UsageCase{ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1,
                  Scale},
        UsageCase{ShaderStage::Compute, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords,
                  1, Scale},
        UsageCase{ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture3D, TextureFlags::IntCoords, 1,
                  NoRescale},
        UsageCase{ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 32,
                  NoRescale},
        UsageCase{ShaderStage::Geometry, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords,
                  1, NoRescale},
        UsageCase{ShaderStage::TessellationControl, Instruction::TextureSample, SamplerType::Texture2D,
                  TextureFlags::IntCoords, 1, NoRescale},
        // The array bit does not change the dimension count.
        UsageCase{ShaderStage::Fragment, Instruction::TextureSample, Array2D, TextureFlags::IntCoords, 1, Scale},
        // Size queries count as integer access; a sampler type of None has no
        // dimensions and so cannot be rescaled, without failing.
        UsageCase{ShaderStage::Fragment, Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, 1,
                  Scale},
        UsageCase{ShaderStage::Fragment, Instruction::TextureQuerySize, SamplerType::None, TextureFlags::None, 1,
                  NoRescale},
        UsageCase{ShaderStage::Fragment, Instruction::TextureQuerySamples, SamplerType::Texture2D, TextureFlags::None,
                  1, TextureUsageFlags::None},
        UsageCase{ShaderStage::Fragment, Instruction::Lod, SamplerType::Texture2D, TextureFlags::None, 1,
                  TextureUsageFlags::None},
        // Images.
        UsageCase{ShaderStage::Fragment, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::None, 1, Scale},
        UsageCase{ShaderStage::Fragment, Instruction::ImageStore, SamplerType::Texture2D, TextureFlags::None, 1,
                  NoRescale | TextureUsageFlags::ImageStore},
        UsageCase{ShaderStage::Compute, Instruction::ImageAtomic, SamplerType::Texture2D, TextureFlags::Coherent, 1,
                  NoRescale | TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent},
        UsageCase{ShaderStage::Compute, Instruction::ImageLoad, SamplerType::TextureBuffer, TextureFlags::Coherent, 1,
                  NoRescale | TextureUsageFlags::ImageCoherent}));

TEST_F(ResourceManagerTest, RepeatedImageRequestsDeclareTheMergedUsage) {
    ResourceManager& manager = Make(ShaderStage::Compute);
    SetBindingPair stored = manager.GetTextureOrImageBinding(Instruction::ImageStore, SamplerType::Texture2D,
                                                             TextureFormat::R32Uint, TextureFlags::Coherent, -1, 6);
    // On its own, a load of a single 2D image in a compute shader would only need the scale value.
    // After the store it must not reset the entry to that.
    SetBindingPair loaded = manager.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                             TextureFormat::R32Uint, TextureFlags::None, -1, 6);
    EXPECT_EQ(stored, loaded);
    constexpr TextureUsageFlags expected =
        NoRescale | TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent;
    // The flags are joined over the requests, so the store, the coherent access and the refusal to
    // rescale all remain.
    EXPECT_EQ(manager.GetImageDescriptors().at(0).Flags, expected);
    EXPECT_EQ(manager.Properties().Images().TryGet(loaded)->Flags, expected);
}

TEST_F(ResourceManagerTest, DescriptorsListSingleResourcesBeforeArrays) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    auto texture = [&](int32_t handle, int32_t length) {
        return manager
            .GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                      TextureFlags::None, 0, handle, length)
            .Binding;
    };
    // The array takes 4 numbers, so the bindings run 1 to 4, then 5, then 6 and 7, then 8. Arrays
    // and single resources alternate so that the order of the descriptors can't be the order of
    // the bindings.
    int32_t arrayA = texture(0x40, 4); // 1-4
    int32_t single1 = texture(0x10, 1); // 5
    int32_t arrayB = texture(0x80, 2); // 6-7
    int32_t single2 = manager
                          .GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::None,
                                                    TextureFormat::Unknown, TextureFlags::None, 0, 0x20, 1, true)
                          .Binding; // 8

    auto bindings = [](const std::vector<TextureDescriptor>& descriptors) {
        std::vector<int32_t> result;
        for (const TextureDescriptor& d : descriptors) {
            result.push_back(d.Binding);
        }
        return result;
    };
    std::vector<TextureDescriptor> all = manager.GetTextureDescriptors(true);
    // Single resources come first and arrays after them, each group in the order of its requests:
    // 5, 8, 1, 6. Passing false leaves out the arrays.
    EXPECT_EQ(bindings(all), (std::vector<int32_t>{single1, single2, arrayA, arrayB}));
    EXPECT_EQ(bindings(manager.GetTextureDescriptors(false)), (std::vector<int32_t>{single1, single2}));
    EXPECT_TRUE(manager.GetImageDescriptors().empty());

    // The sampler was the second single resource, and it is listed among the textures with the
    // type None.
    const TextureDescriptor& sampler = all[1];
    EXPECT_EQ(sampler.Type, SamplerType::None);
    EXPECT_EQ(sampler.CbufSlot, 0);
    EXPECT_EQ(sampler.Handle, 0x20);
    EXPECT_EQ(sampler.ArrayLength, 1);
    EXPECT_TRUE(sampler.Separate);
    EXPECT_EQ(all[2].ArrayLength, 4);
    EXPECT_EQ(all[2].Handle, 0x40);

    // The result is a position in the list, not a binding: arrayA has binding 1 but stands at
    // index 2, behind the two single resources.
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, arrayA), 2);
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, single1), 0);
    // Only the first binding of an array is matched. Binding 2 belongs to arrayA's range, but no
    // descriptor starts there.
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, arrayA + 1), -1); // inside the array
    EXPECT_EQ(ResourceManager::FindDescriptorIndex({}, 1), -1);
}

TEST_F(ResourceManagerTest, LookupsByBinding) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    // Texture and image get different binding numbers, so the checks below can tell which table a
    // lookup has searched.
    int32_t texture = Sample(manager, SamplerType::Texture2D, 0x30).Binding;
    int32_t image = manager
                        .GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                  TextureFormat::Unknown, TextureFlags::None, 3, 0x34, 2)
                        .Binding;

    // Neither 99 is a value that a lookup here returns, so a result that was not written would be
    // noticed.
    int32_t cbufSlot = 99;
    int32_t handle = 99;
    EXPECT_TRUE(manager.TryGetCbufSlotAndHandleForTexture(texture, cbufSlot, handle));
    EXPECT_EQ(cbufSlot, -1);
    EXPECT_EQ(handle, 0x30);
    // Images are not searched.
    EXPECT_FALSE(manager.TryGetCbufSlotAndHandleForTexture(image, cbufSlot, handle));
    // A failed lookup sets both results to 0, which could also be a real slot and handle. Only the
    // return value tells the two apart.
    EXPECT_EQ(cbufSlot, 0);
    EXPECT_EQ(handle, 0);

    // The second argument selects the images. The image at this slot was requested with length 2,
    // so it counts as an array only when searched there.
    EXPECT_FALSE(manager.IsArrayOfTexturesOrImages(texture, false));
    EXPECT_TRUE(manager.IsArrayOfTexturesOrImages(image, true));
    EXPECT_FALSE(manager.IsArrayOfTexturesOrImages(image, false));
    // A binding that nothing uses gives false and does not throw.
    EXPECT_FALSE(manager.IsArrayOfTexturesOrImages(500, true));
}

TEST_F(ResourceManagerTest, TextureQueryUsageChangesTheDescriptorOnly) {
    ResourceManager& manager = Make(ShaderStage::Fragment);
    // A plain sample leaves the flags at None, so whatever the descriptors show later was added by
    // the query calls.
    int32_t binding = Sample(manager, SamplerType::Texture2D, 1).Binding;
    int32_t other = Sample(manager, SamplerType::Texture2D, 2).Binding;

    manager.SetUsageFlagsForTextureQuery(binding, SamplerType::Texture2D);
    manager.SetUsageFlagsForTextureQuery(other, SamplerType::Texture3D);
    manager.SetUsageFlagsForTextureQuery(999, SamplerType::Texture2D); // nothing there

    std::vector<TextureDescriptor> descriptors = manager.GetTextureDescriptors();
    // The type passed to the call decides: 2D in a fragment shader only needs the scale value,
    // while 3D also can't be rescaled.
    EXPECT_EQ(descriptors[0].Flags, Scale);
    EXPECT_EQ(descriptors[1].Flags, NoRescale);
    // The declaration still has the flags of the sample, so after such a call the descriptor and
    // the declaration differ.
    EXPECT_EQ(manager.Properties().Textures().TryGet({0, binding})->Flags, TextureUsageFlags::None);

    // A separate sampler's None type counts as no dimensions.
    int32_t sampler = manager
                          .GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::None,
                                                    TextureFormat::Unknown, TextureFlags::None, -1, 3, 1, true)
                          .Binding;
    manager.SetUsageFlagsForTextureQuery(sampler, SamplerType::None);
    // The sampler is the third single resource, hence index 2.
    EXPECT_EQ(manager.GetTextureDescriptors().at(2).Flags, NoRescale);
}

TEST_F(ResourceManagerTest, TextureQueryUsageOutsideRescalableStages) {
    ResourceManager& manager = Make(ShaderStage::TessellationEvaluation);
    int32_t binding = Sample(manager, SamplerType::Texture2D, 1).Binding;
    manager.SetUsageFlagsForTextureQuery(binding, SamplerType::Texture2D);
    // The same 2D query gives only the scale value in a fragment shader. In this stage the type no
    // longer matters, and rescaling is marked unsupported.
    EXPECT_EQ(manager.GetTextureDescriptors().at(0).Flags, NoRescale);
}

// Local and shared memory declarations.
struct MemoryCase {
    // The size in bytes, passed alike to local and shared memory.
    int32_t size;
    // False means that the shader does not use the memory, so nothing may be declared whatever the
    // size.
    bool used;
    int32_t localWords;  // -1: not declared
    int32_t sharedWords; // -1: not declared
};

class MemorySizes : public ResourceManagerTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemorySizes, RoundUpToWords) {
    const MemoryCase& c = GetParam();
    ResourceManager& manager = Make(ShaderStage::Compute);
    manager.SetCurrentLocalMemory(c.size, c.used);
    manager.SetCurrentSharedMemory(c.size, c.used);
    const auto& properties = manager.Properties();
    // A negative localWords stands for both memories being undeclared; sharedWords is -1 in the
    // same case.
    if (c.localWords < 0) {
        EXPECT_EQ(manager.LocalMemoryId(), -1);
        EXPECT_EQ(manager.SharedMemoryId(), -1);
        EXPECT_TRUE(properties.LocalMemories().Empty());
        EXPECT_TRUE(properties.SharedMemories().Empty());
        return;
    }
    // Both ids are 0 because local and shared memories are numbered separately, each in its own
    // table.
    ASSERT_EQ(manager.LocalMemoryId(), 0);
    ASSERT_EQ(manager.SharedMemoryId(), 0);
    const StructuredIr::MemoryDefinition& local = *properties.LocalMemories().TryGet(0);
    const StructuredIr::MemoryDefinition& shared = *properties.SharedMemories().TryGet(0);
    EXPECT_EQ(local, (StructuredIr::MemoryDefinition{"local_memory", static_cast<AggregateType>(0x406), c.localWords}));
    EXPECT_EQ(shared,
              (StructuredIr::MemoryDefinition{"shared_memory", static_cast<AggregateType>(0x406), c.sharedWords}));
}

// Bytes are rounded up to words of 4: 6 bytes give 2 words, and 4096 give 1024. A size of 0 or
// below falls back to 32 words of local and 1024 words of shared memory. INT32_MAX is 2147483647
// bytes and gives 536870912 words, which checks that rounding up does not overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, MemorySizes,
                         ::testing::Values(MemoryCase{0, true, 32, 1024}, MemoryCase{-4, true, 32, 1024},
                                           MemoryCase{6, true, 2, 2}, MemoryCase{4096, true, 1024, 1024},
                                           MemoryCase{INT32_MAX, true, 536870912, 536870912},
                                           MemoryCase{64, false, -1, -1}));

TEST_F(ResourceManagerTest, VertexAsComputeLocalMemoriesComeFirst) {
    struct Case {
        ShaderStage stage;
        InputTopology topology;
        // The expected local memories in the order of their ids.
        std::vector<std::string> names;
        // Checked for the geometry case only; the 0 in the other cases is not looked at.
        int32_t topologyRemapLength;
    };
    // All three cases start with the vertex data and end with the shader's own local memory. The
    // vertex stage adds two index memories between them, the geometry stage adds three, and
    // tessellation evaluation adds none.
    const Case cases[] = {
        {ShaderStage::Vertex, InputTopology::Points,
         {"local_vertex_data", "local_vertex_index_vr", "local_vertex_index_ir", "local_memory"}, 0},
        {ShaderStage::Geometry, InputTopology::TrianglesAdjacency,
         {"local_vertex_data", "local_topology_remap", "local_geometry_output_vertex", "local_geometry_output_index",
          "local_memory"},
         6},
        {ShaderStage::TessellationEvaluation, InputTopology::Points, {"local_vertex_data", "local_memory"}, 0},
    };
    for (const Case& c : cases) {
        Common::Arena arena;
        CountingGpuAccessor accessor;
        ResourceReservations reservations(false, true);
        // This becomes the length of local_vertex_data, so it has to be set before the
        // reservations are moved into the manager.
        reservations.OutputSizePerInvocation = 11;
        ResourceManager manager(arena, c.stage, accessor, std::move(reservations));
        // Ids are given out in the order of declaration. Calling this before SetCurrentLocalMemory
        // puts the shader's own memory last, which the expected names and the id check below rely
        // on.
        manager.SetVertexAsComputeLocalMemories(c.stage, c.topology);
        manager.SetCurrentLocalMemory(16, true);

        std::vector<std::string> names;
        for (const auto& [id, definition] : manager.Properties().LocalMemories()) {
            // The ids must run from 0 without gaps, so the number of names collected so far is the
            // id that is due next.
            EXPECT_EQ(id, static_cast<int32_t>(names.size()));
            names.push_back(definition.Name);
        }
        EXPECT_EQ(names, c.names);
        // The shader's own memory is the last entry: 4 names in the vertex case give id 3, and 5
        // in the geometry case give id 4.
        EXPECT_EQ(manager.LocalMemoryId(), static_cast<int32_t>(c.names.size()) - 1);
        const auto& data = *manager.Properties().LocalMemories().TryGet(manager.LocalVertexDataMemoryId());
        EXPECT_EQ(data, (StructuredIr::MemoryDefinition{"local_vertex_data", static_cast<AggregateType>(0x403), 11}));
        if (c.stage == ShaderStage::Vertex) {
            EXPECT_EQ(manager.LocalVertexIndexVrMemoryId(), 1);
            EXPECT_EQ(manager.LocalVertexIndexIrMemoryId(), 2);
            EXPECT_EQ(manager.Properties().LocalMemories().TryGet(1)->Type, AggregateType::U32);
        }
        if (c.stage == ShaderStage::Geometry) {
            EXPECT_EQ(manager.LocalTopologyRemapMemoryId(), 1);
            EXPECT_EQ(manager.LocalGeometryOutputVertexMemoryId(), 2);
            EXPECT_EQ(manager.LocalGeometryOutputIndexMemoryId(), 3);
            const auto& remap = *manager.Properties().LocalMemories().TryGet(1);
            EXPECT_EQ(remap.Type, static_cast<AggregateType>(0x406));
            // A triangle with adjacency has 6 vertices, and the remap table has one entry for
            // each.
            EXPECT_EQ(remap.ArrayLength, c.topologyRemapLength);
        }
    }
}

TEST_F(ResourceManagerTest, KeepsTheReservations) {
    Common::Arena arena;
    CountingGpuAccessor accessor;
    // The manager is made here and not through Make, which passes false for both reservation
    // flags. With both set to true, the values below must be readable from the manager as the
    // reservations computed them.
    ResourceManager manager(arena, ShaderStage::Vertex, accessor, ResourceReservations(true, true));
    EXPECT_EQ(manager.Stage(), ShaderStage::Vertex);
    EXPECT_EQ(manager.Reservations().ReservedStorageBuffers, 7);
    EXPECT_EQ(manager.Reservations().VertexInfoConstantBufferBinding, 1);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
