/*
 * Each resource request is turned into a stored key; a key met for the first time takes a set and
 * binding from the GPU accessor and is declared in properties_, and a repeated key gets the stored
 * answer back. Constant and storage buffers live in fixed arrays indexed by slot, textures and
 * images in two insertion-ordered tables whose metadata gathers usage over all requests. The
 * descriptor getters read this same state, so they belong after translation has made its requests.
 * Constant buffers need one more step before that: their binding must be marked as used, or they
 * get no descriptor.
 */
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

#include <utility>

#include "Tarnvale.Common/BitUtils.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/SupportBuffer.h"

namespace Tarnvale::Graphics::Shader::Translation {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::BufferDefinition;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;

namespace {

// Both defaults are in bytes; the declarations divide them by four, giving 32 and 1024 words.
constexpr int32_t DefaultLocalMemorySize = 128;
constexpr int32_t DefaultSharedMemorySize = 4096;
// A constant buffer is declared as 4096 four-component vectors (64 KiB).
constexpr int32_t ConstantBufferVectors = 4096;

// A negative binding marks a slot that has not been requested yet. Zero could not serve as the
// mark, since it is a real binding number.
const SetBindingPair NoBinding(-1, -1);

// Upper-case hexadecimal without leading zeros; a negative value is written
// as its 32-bit two's complement.
std::string Hex(int32_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The unsigned copy makes the shift bring in zeros, so the loop also ends for negative values:
    // -1 gives FFFFFFFF, whose eight digits just fill the buffer.
    uint32_t bits = static_cast<uint32_t>(value);
    char buffer[8];
    int count = 0;
    // The body runs once before the test, so 0 gives "0" and not an empty string. Digits come out
    // lowest first, 0x1A4 as 4, A, 1, and the second loop reads them backwards.
    do {
        buffer[count++] = Digits[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    std::string text;
    while (count > 0) {
        text += buffer[--count];
    }
    return text;
}

// Coordinate count of a sampler type, with None (a separate sampler) counted
// as 0 dimensions rather than refused.
int32_t DimensionsOrZero(SamplerType type) {
    // The comparison looks at the bits under Mask alone, so other bits set in the type do not turn
    // a separate sampler into a texture.
    if ((type & SamplerType::Mask) == SamplerType::None) {
        return 0;
    }
    return SamplerTypeExtensions::Dimensions(type);
}

// Integer-coordinate access in any other stage gets the ResScaleUnsupported flag.
bool IsRescalableStage(ShaderStage stage) noexcept {
    return stage == ShaderStage::Compute || stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
}

[[noreturn]] void ThrowIndexOutOfRange() {
    throw Common::IndexOutOfRangeException("Index was outside the bounds of the array.");
}

} // namespace

// Mixes the same six fields that the defaulted equality compares, so equal keys hash alike. The
// multiplication makes the order count: slot 1 with handle 2 reaches 16370 after two steps, slot 2
// with handle 1 reaches 16400. Overflow wraps, as the arithmetic is unsigned.
std::size_t ResourceManager::TextureInfoHash::operator()(const TextureInfo& info) const noexcept {
    // Field by field, in declaration order.
    uint32_t hash = 17;
    auto mix = [&hash](uint32_t value) { hash = hash * 31u + value; };
    mix(static_cast<uint32_t>(info.CbufSlot));
    mix(static_cast<uint32_t>(info.Handle));
    mix(static_cast<uint32_t>(info.ArrayLength));
    mix(info.Separate ? 1u : 0u);
    mix(static_cast<uint32_t>(info.Type));
    mix(static_cast<uint32_t>(info.Format));
    return hash;
}

// The result is signed so that -1 can mean absence. An array is indexed under its first binding
// alone: if one of length 4 starts at binding 10, its entry is found through 10 and not through 11
// to 13.
std::ptrdiff_t ResourceManager::TextureTable::Find(int32_t binding) const {
    auto it = FirstByBinding.find(binding);
    return it == FirstByBinding.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

ResourceManager::ResourceManager(Common::Arena& arena,
                                 ShaderStage stage,
                                 IGpuAccessor& gpuAccessor,
                                 ResourceReservations reservations)
    : arena_(arena),
      gpuAccessor_(gpuAccessor),
      stage_(stage),
      stagePrefix_(GetShaderStagePrefix(stage)),
      reservations_(std::move(reservations)) {
    // Both arrays must start out as unrequested, because the getters ask the accessor for a number
    // exactly when the stored binding is negative.
    cbSlotToBinding_.fill(NoBinding);
    sbSlotToBinding_.fill(NoBinding);

    // The support buffer is declared directly, without the accessor and without an entry in
    // cbSlotToBinding_, which is why it never shows up among the constant-buffer descriptors.
    const StructureType* supportBuffer = SupportBuffer::GetStructureType(arena_);
    properties_.AddOrUpdateConstantBuffer(
        BufferDefinition{BufferDefinition::LayoutStd140, 0, 0, "support_buffer", supportBuffer});
}

std::string_view ResourceManager::GetShaderStagePrefix(ShaderStage stage) noexcept {
    static constexpr std::string_view Prefixes[] = {"cp", "vp", "tcp", "tep", "gp", "fp"};
    // Ties the table to the enumeration: a stage added there stops the build until it has a prefix
    // here.
    static_assert(std::size(Prefixes) == static_cast<std::size_t>(ShaderStage::Count));
    // A negative value converts to a very large index, so the single upper-bound test below covers
    // both ends.
    auto index = static_cast<std::size_t>(stage);
    return index < std::size(Prefixes) ? Prefixes[index] : std::string_view("invalid");
}

// Each call with used set declares a further memory and makes its id the current one. The size is
// rounded up to whole 32-bit words, so 130 bytes become 33 elements.
void ResourceManager::SetCurrentLocalMemory(int32_t size, bool used) {
    if (used) {
        int32_t bytes = size <= 0 ? DefaultLocalMemorySize : size;
        localMemoryId_ = AddMemoryDefinition("local_memory", AggregateType::U32 | AggregateType::Array,
                                             Common::BitUtils::DivRoundUp(bytes, 4));
    } else {
        // This drops the current id; a memory declared by an earlier call stays in properties_.
        localMemoryId_ = -1;
    }
}

// Works like SetCurrentLocalMemory, but the declaration goes to the shared memories, so the id
// must be used with those and not with the local ones.
void ResourceManager::SetCurrentSharedMemory(int32_t size, bool used) {
    if (used) {
        int32_t bytes = size <= 0 ? DefaultSharedMemorySize : size;
        sharedMemoryId_ = properties_.AddSharedMemory(MemoryDefinition{
            "shared_memory", AggregateType::U32 | AggregateType::Array, Common::BitUtils::DivRoundUp(bytes, 4)});
    } else {
        sharedMemoryId_ = -1;
    }
}

// The vertex data array is declared for whatever stage is passed, with its length taken from the
// reservations. The stage then selects the extra memories; ids of the branch not taken keep their
// earlier value, which is 0 at first. The topology matters for geometry shaders alone.
void ResourceManager::SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology topology) {
    localVertexDataMemoryId_ = AddMemoryDefinition("local_vertex_data", AggregateType::FP32 | AggregateType::Array,
                                                   reservations_.OutputSizePerInvocation);
    if (stage == ShaderStage::Vertex) {
        localVertexIndexVrMemoryId_ = AddMemoryDefinition("local_vertex_index_vr", AggregateType::U32, 1);
        localVertexIndexIrMemoryId_ = AddMemoryDefinition("local_vertex_index_ir", AggregateType::U32, 1);
    } else if (stage == ShaderStage::Geometry) {
        // The remap table has one element per input vertex of the primitive, so its length follows
        // the topology.
        localTopologyRemapMemoryId_ = AddMemoryDefinition("local_topology_remap",
                                                          AggregateType::U32 | AggregateType::Array,
                                                          InputTopologyExtensions::InputVertexCount(topology));
        localGeometryOutputVertexMemoryId_ = AddMemoryDefinition("local_geometry_output_vertex", AggregateType::U32, 1);
        localGeometryOutputIndexMemoryId_ = AddMemoryDefinition("local_geometry_output_index", AggregateType::U32, 1);
    }
}

int32_t ResourceManager::AddMemoryDefinition(const std::string& name, AggregateType type, int32_t arrayLength) {
    return properties_.AddLocalMemory(MemoryDefinition{name, type, arrayLength});
}

// Requesting a binding declares the buffer but does not mark it as used;
// SetUsedConstantBufferBinding does that.
int32_t ResourceManager::GetConstantBufferBinding(int32_t slot) {
    // The test must come before the array access, which does no bounds check of its own.
    if (slot < 0 || slot >= MaxConstantBuffers) {
        ThrowIndexOutOfRange();
    }
    // Held by reference, so the new pair lands in the table and the next request for this slot
    // skips the accessor. With the prefix "fp", slot 3 is declared as "fp_c3".
    SetBindingPair& pair = cbSlotToBinding_[static_cast<std::size_t>(slot)];
    if (pair.Binding < 0) {
        pair = gpuAccessor_.CreateConstantBufferBinding();
        AddNewConstantBuffer(pair.SetIndex, pair.Binding, std::string(stagePrefix_) + "_c" + std::to_string(slot));
    }
    return pair.Binding;
}

bool ResourceManager::TryGetConstantBufferSlot(int32_t binding, int32_t& slot) const {
    for (int32_t candidate = 0; candidate < MaxConstantBuffers; ++candidate) {
        if (cbSlotToBinding_[static_cast<std::size_t>(candidate)].Binding == binding) {
            slot = candidate;
            return true;
        }
    }
    slot = 0;
    return false;
}

bool ResourceManager::TryGetStorageBufferBinding(int32_t cbufSlot, int32_t cbufOffset, bool write, int32_t& binding) {
    // Packs the location into 24 bits: slot 2 with offset 0x110 gives 0x020110. The field widths
    // match the 8-bit CbufSlot and 16-bit CbufOffset that GetStorageBufferDescriptors unpacks
    // again.
    uint32_t key = ((static_cast<uint32_t>(cbufSlot) & 0xFFu) << 16) | (static_cast<uint32_t>(cbufOffset) & 0xFFFFu);

    int32_t index;
    auto known = sbKeyToIndex_.find(key);
    if (known != sbKeyToIndex_.end()) {
        index = known->second;
    } else {
        // The next free index is the number of keys so far. The map and the vector must grow
        // together, since a key's position in the vector is its index.
        index = static_cast<int32_t>(sbIndexToKey_.size());
        // The limit is tested before either container changes, so a refused location leaves no
        // trace, while locations already known are still served when the table is full.
        if (index >= MaxStorageBuffers) {
            binding = 0;
            return false;
        }
        sbKeyToIndex_.emplace(key, index);
        sbIndexToKey_.push_back(key);
    }

    SetBindingPair& pair = sbSlotToBinding_[static_cast<std::size_t>(index)];
    if (pair.Binding < 0) {
        pair = gpuAccessor_.CreateStorageBufferBinding();
        AddNewStorageBuffer(pair.SetIndex, pair.Binding, std::string(stagePrefix_) + "_s" + std::to_string(index));
    }

    if (write) {
        // The bit is set on a write and not cleared by later reads, so one write is enough to make
        // the descriptor writable. Indices stay below 16 and fit the 32-bit mask.
        sbWriteMask_ |= 1u << static_cast<uint32_t>(index);
    }

    binding = pair.Binding;
    return true;
}

SetBindingPair ResourceManager::GetTextureOrImageBinding(Instruction inst,
                                                         SamplerType type,
                                                         TextureFormat format,
                                                         TextureFlags flags,
                                                         int32_t cbufSlot,
                                                         int32_t handle,
                                                         int32_t arrayLength,
                                                         bool separate) {
    bool isImage = InstructionExtensions::IsImage(inst);
    bool isWrite = InstructionExtensions::IsImageStore(inst);
    // The type given by a query is provisional; MergeTextureMeta lets a later operation replace
    // it.
    bool accurateType = !InstructionExtensions::IsTextureQuery(inst);
    // These are the accesses for which a scale value is needed: images, fetches by integer
    // coordinates and size queries.
    bool intCoords = isImage || HasFlag(flags, TextureFlags::IntCoords) || inst == Instruction::TextureQuerySize;
    bool coherent = HasFlag(flags, TextureFlags::Coherent);

    // The format is part of the table key. Clearing it for textures lets requests that differ in
    // format alone share one entry and one binding.
    if (!isImage) {
        format = TextureFormat::Unknown;
    }

    return GetTextureOrImageBinding(cbufSlot, handle, arrayLength, type, format, isImage, intCoords, isWrite,
                                    accurateType, coherent, separate);
}

// One failing condition is enough. A single 2D texture read in a fragment shader can be rescaled;
// an array of them, a store to it or a 3D texture cannot.
bool ResourceManager::IsResScaleUnsupported(int32_t arrayLength, bool write, SamplerType type) const {
    return !IsRescalableStage(stage_) || arrayLength != 1 || write || DimensionsOrZero(type) != 2;
}

SetBindingPair ResourceManager::GetTextureOrImageBinding(int32_t cbufSlot,
                                                         int32_t handle,
                                                         int32_t arrayLength,
                                                         SamplerType type,
                                                         TextureFormat format,
                                                         bool isImage,
                                                         bool intCoords,
                                                         bool write,
                                                         bool accurateType,
                                                         bool coherent,
                                                         bool separate) {
    // The accessor hands out arrayLength consecutive numbers; fewer than one
    // would give the next resource the same binding.
    if (arrayLength < 1) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'arrayLength')");
    }

    TextureUsageFlags usageFlags = TextureUsageFlags::None;
    // Access by other coordinates sets neither scaling flag, but flags stored by earlier requests
    // survive the merge below.
    if (intCoords) {
        usageFlags |= TextureUsageFlags::NeedsScaleValue;
        if (IsResScaleUnsupported(arrayLength, write, type)) {
            usageFlags |= TextureUsageFlags::ResScaleUnsupported;
        }
    }
    if (write) {
        usageFlags |= TextureUsageFlags::ImageStore;
    }
    if (coherent) {
        usageFlags |= TextureUsageFlags::ImageCoherent;
    }

    // Arrays keep their type in the key, so two arrays that differ in type alone get separate
    // binding ranges. For single resources the type is kept in the metadata instead.
    TextureInfo info{cbufSlot, handle, arrayLength, separate, arrayLength > 1 ? type : SamplerType::None, format};
    TextureTable& table = isImage ? usedImages_ : usedTextures_;

    TextureMeta meta;
    if (TextureMeta* stored = table.Entries.TryGet(info)) {
        // The zero set and binding are placeholders; the merge takes both from the stored entry.
        TextureMeta request{0, 0, accurateType, type, usageFlags};
        meta = MergeTextureMeta(request, *stored);
        *stored = meta;
    } else {
        SetBindingPair pair = isImage ? gpuAccessor_.CreateImageBinding(arrayLength)
                                      : gpuAccessor_.CreateTextureBinding(arrayLength);
        meta = TextureMeta{pair.SetIndex, pair.Binding, accurateType, type, usageFlags};
        // Count is read before the entry is added, when it equals the position the entry will get;
        // swapping these two lines would index one too far. try_emplace keeps the earlier position
        // if the binding is already present.
        table.FirstByBinding.try_emplace(meta.Binding, table.Entries.Count());
        table.Entries.TryAdd(info, meta);
    }

    // With the prefix "fp", a texture with handle 26 read from slot 2 is named "fp_t_cb2_1A", and
    // one with a negative slot "fp_t_tcb_1A".
    std::string handleText = Hex(handle);
    std::string name(stagePrefix_);
    name += '_';
    if (!isImage && type == SamplerType::None) {
        // A separate sampler.
        name += cbufSlot < 0 ? "s_tcb_" + handleText : "s_cb" + std::to_string(cbufSlot) + "_" + handleText;
    } else {
        name += isImage ? 'i' : 't';
        // Names follow the key: the type is added for arrays, where it tells entries apart, and
        // the format for images below. Without them, resources sharing slot and handle could end
        // up with the same name.
        if (arrayLength != 1) {
            name += SamplerTypeExtensions::ShortTypeName(type);
        }
        name += cbufSlot < 0 ? "_tcb_" + handleText : "_cb" + std::to_string(cbufSlot) + "_" + handleText;
        if (isImage) {
            name += '_';
            name += TextureFormatExtensions::ToGlslFormat(format);
        }
    }

    // The declaration carries the usage of every request so far and the
    // merged type, the same as the descriptor: a store followed by a load
    // still declares a stored, coherent image, and a size query after a
    // sample (whose type may lack the depth-compare or array bits) does not
    // re-declare the sampled texture with the query's type.
    TextureDefinition definition{meta.Set,   meta.Binding, arrayLength,      separate,
                                 std::move(name), meta.Type, format,         meta.UsageFlags};
    if (isImage) {
        properties_.AddOrUpdateImage(definition);
    } else {
        properties_.AddOrUpdateTexture(definition);
    }

    return SetBindingPair(meta.Set, meta.Binding);
}

// Set and binding stay as stored and the usage flags add up. The type is replaced until an
// accurate one arrives and is fixed from then on: a 2D query followed by a 2D depth-compare sample
// ends with the sample's type, and another query afterwards changes nothing but flags.
ResourceManager::TextureMeta ResourceManager::MergeTextureMeta(const TextureMeta& newMeta, const TextureMeta& storedMeta) {
    TextureMeta merged = storedMeta;
    merged.UsageFlags = newMeta.UsageFlags | storedMeta.UsageFlags;
    if (!storedMeta.AccurateType) {
        merged.Type = newMeta.Type;
        merged.AccurateType = newMeta.AccurateType;
    }
    return merged;
}

// An unknown binding is ignored. The flags go into the stored metadata, so they reach the texture
// descriptors.
void ResourceManager::SetUsageFlagsForTextureQuery(int32_t binding, SamplerType type) {
    std::ptrdiff_t position = usedTextures_.Find(binding);
    if (position < 0) {
        return;
    }
    const auto& [info, meta] = usedTextures_.Entries.EntryAt(static_cast<std::size_t>(position));
    TextureMeta updated = meta;
    updated.UsageFlags |= TextureUsageFlags::NeedsScaleValue;
    // A query stores nothing, so this is the test of IsResScaleUnsupported without its write
    // condition. The type judged is the caller's, not the stored one.
    if (!IsRescalableStage(stage_) || info.ArrayLength != 1 || DimensionsOrZero(type) != 2) {
        updated.UsageFlags |= TextureUsageFlags::ResScaleUnsupported;
    }
    // The key is copied first so that the update is not handed a reference into the table it
    // changes.
    TextureInfo key = info;
    usedTextures_.Entries.AddOrUpdate(key, updated);
}

// Takes a binding, not a slot. Marking the same one again has no effect.
void ResourceManager::SetUsedConstantBufferBinding(int32_t binding) {
    usedConstantBufferBindings_.insert(binding);
}

// A slot needs both a binding and a mark to appear. Slots are walked upwards, so if 5 was
// requested before 1 and both are marked, the descriptor of 1 still comes first.
std::vector<BufferDescriptor> ResourceManager::GetConstantBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    for (int32_t slot = 0; slot < MaxConstantBuffers; ++slot) {
        const SetBindingPair& pair = cbSlotToBinding_[static_cast<std::size_t>(slot)];
        if (pair.Binding >= 0 && usedConstantBufferBindings_.contains(pair.Binding)) {
            BufferDescriptor descriptor;
            descriptor.Set = pair.SetIndex;
            descriptor.Binding = pair.Binding;
            descriptor.Slot = static_cast<uint8_t>(slot);
            descriptors.push_back(descriptor);
        }
    }
    return descriptors;
}

std::vector<BufferDescriptor> ResourceManager::GetStorageBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    descriptors.reserve(sbIndexToKey_.size());
    for (std::size_t index = 0; index < sbIndexToKey_.size(); ++index) {
        // The key vector and the binding array share their index, which is also the number in the
        // buffer's name. Key 0x020110 unpacks to slot 2 and offset 0x110.
        uint32_t key = sbIndexToKey_[index];
        const SetBindingPair& pair = sbSlotToBinding_[index];
        BufferDescriptor descriptor;
        descriptor.Set = pair.SetIndex;
        descriptor.Binding = pair.Binding;
        descriptor.Slot = static_cast<uint8_t>(index);
        descriptor.CbufSlot = static_cast<uint8_t>(key >> 16);
        descriptor.CbufOffset = static_cast<uint16_t>(key & 0xFFFFu);
        descriptor.Flags = ((sbWriteMask_ >> index) & 1u) != 0 ? BufferUsageFlags::Write : BufferUsageFlags::None;
        descriptors.push_back(descriptor);
    }
    return descriptors;
}

std::vector<TextureDescriptor> ResourceManager::GetTextureDescriptors(bool includeArrays) const {
    return GetDescriptors(usedTextures_, includeArrays);
}

std::vector<TextureDescriptor> ResourceManager::GetImageDescriptors(bool includeArrays) const {
    return GetDescriptors(usedImages_, includeArrays);
}

// Two passes keep the positions of single resources independent of arrays. A table of single A,
// array B and single C gives A, C, B, and without arrays A, C, so C has index 1 either way. An
// array yields one descriptor that carries its length and first binding.
std::vector<TextureDescriptor> ResourceManager::GetDescriptors(const TextureTable& table, bool includeArrays) {
    std::vector<TextureDescriptor> descriptors;
    descriptors.reserve(table.Entries.Count());
    auto append = [&descriptors](const TextureInfo& info, const TextureMeta& meta) {
        descriptors.push_back(TextureDescriptor{meta.Set, meta.Binding, meta.Type, info.Format, info.CbufSlot,
                                                info.Handle, info.ArrayLength, info.Separate, meta.UsageFlags});
    };
    for (const auto& [info, meta] : table.Entries) {
        if (info.ArrayLength <= 1) {
            append(info, meta);
        }
    }
    if (includeArrays) {
        for (const auto& [info, meta] : table.Entries) {
            if (info.ArrayLength > 1) {
                append(info, meta);
            }
        }
    }
    return descriptors;
}

// Goes back from a binding to the slot and handle it was requested with. Both outputs are written
// on failure too, so the caller must test the result to tell a missing texture from a real slot 0
// and handle 0.
bool ResourceManager::TryGetCbufSlotAndHandleForTexture(int32_t binding, int32_t& cbufSlot, int32_t& handle) const {
    std::ptrdiff_t position = usedTextures_.Find(binding);
    if (position < 0) {
        cbufSlot = 0;
        handle = 0;
        return false;
    }
    const TextureInfo& info = usedTextures_.Entries.EntryAt(static_cast<std::size_t>(position)).first;
    cbufSlot = info.CbufSlot;
    handle = info.Handle;
    return true;
}

// The position is relative to the list passed in, so for render-scale indexing that list must come
// from GetTextureDescriptors.
int32_t ResourceManager::FindDescriptorIndex(std::span<const TextureDescriptor> descriptors, int32_t binding) noexcept {
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        if (descriptors[index].Binding == binding) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

// False covers both a single resource and an unknown binding. Textures and images have separate
// tables, so isImage must match the kind that was requested.
bool ResourceManager::IsArrayOfTexturesOrImages(int32_t binding, bool isImage) const {
    const TextureTable& table = isImage ? usedImages_ : usedTextures_;
    std::ptrdiff_t position = table.Find(binding);
    if (position < 0) {
        return false;
    }
    return table.Entries.EntryAt(static_cast<std::size_t>(position)).first.ArrayLength != 1;
}

void ResourceManager::AddNewConstantBuffer(int32_t setIndex, int32_t binding, const std::string& name) {
    // The block layout is built on first use and then shared by all constant buffers, which differ
    // in name and binding. The arena owns it and the definitions hold a plain pointer. In std140 a
    // four-component vector takes 16 bytes, so 4096 of them make 65536.
    if (constantBufferStructure_ == nullptr) {
        constantBufferStructure_ = arena_.New<StructureType>(std::initializer_list<StructureField>{
            {AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, "data", ConstantBufferVectors}});
    }
    properties_.AddOrUpdateConstantBuffer(
        BufferDefinition{BufferDefinition::LayoutStd140, setIndex, binding, name, constantBufferStructure_});
}

void ResourceManager::AddNewStorageBuffer(int32_t setIndex, int32_t binding, const std::string& name) {
    if (storageBufferStructure_ == nullptr) {
        // One runtime-sized array of words.
        storageBufferStructure_ = arena_.New<StructureType>(
            std::initializer_list<StructureField>{{AggregateType::U32 | AggregateType::Array, "data", 0}});
    }
    // The std430 layout packs the words at a stride of four bytes; std140 would space the elements
    // of a scalar array 16 bytes apart and break word indexing.
    properties_.AddOrUpdateStorageBuffer(
        BufferDefinition{BufferDefinition::LayoutStd430, setIndex, binding, name, storageBufferStructure_});
}

} // namespace Tarnvale::Graphics::Shader::Translation
