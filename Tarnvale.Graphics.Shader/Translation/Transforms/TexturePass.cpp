// The texture pass: adapts texture operations to the host after
// optimisation. Integer texel fetches and size queries of 2D textures go
// through the render-scale helpers; gathers have their coordinates nudged by
// the host's gather bias; and texel offsets that are not constants (which the
// host only takes as constants) become coordinate arithmetic.
//
// Everything the pass makes is inserted before the operation it serves, and
// the walk resumes after the last node it made or kept, so nothing it built
// is seen by the pass again.

#include "Tarnvale.Graphics.Shader/Translation/Transforms/TexturePass.h"

#include <array>
#include <cstddef>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

namespace {

// Enough for the sources of any texture operation.
constexpr std::size_t MaxSources = 32;

// A short list of operands, filled in order.
class OperandList {
public:
    // Appends at count_, which is both the length and the next free slot. A 33rd operand throws
    // instead of being written past the array.
    void Add(Operand* operand) {
        if (count_ == items_.size()) {
            throw Common::InvalidOperationException("Too many sources for one texture operation.");
        }
        items_[count_++] = operand;
    }
    std::size_t Size() const noexcept { return count_; }
    // Indexing does not check against Size(): a slot below 32 that was not filled yet reads as
    // null.
    Operand*& operator[](std::size_t index) noexcept { return items_[index]; }
    Operand* operator[](std::size_t index) const noexcept { return items_[index]; }
    // The span points into this object, so it must not outlive the list.
    std::span<Operand* const> Span() const noexcept { return {items_.data(), count_}; }

private:
    std::array<Operand*, MaxSources> items_{};
    std::size_t count_ = 0;
};

// The fetch and the size query steps share this test, so a stage that gets its fetch coordinates
// scaled also gets its sizes unscaled.
bool IsScaledStage(ShaderStage stage) noexcept {
    return stage == ShaderStage::Compute || stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
}

bool Is2D(SamplerType type) noexcept {
    return (type & SamplerType::Mask) == SamplerType::Texture2D;
}

// The operation carries a handle or array index as source 0.
bool IsIndexed(const TransformContext& context, const TextureOperation& texture, bool isImage) {
    return HasFlag(texture.Flags, TextureFlags::Bindless) ||
           context.ResourceManager.IsArrayOfTexturesOrImages(texture.Binding, isImage);
}

Operand* Const(const TransformContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena, value);
}

Operand* ConstF(const TransformContext& context, float value) {
    return OperandHelper::ConstantFloat(context.Arena, value);
}

// Inserts inst writing a new local before node; returns the local.
Operand* InsertBefore(const TransformContext& context, INode* node, Instruction inst,
                      std::initializer_list<Operand*> sources) {
    Operand* dest = OperandHelper::LocalVariable(context.Arena);
    IntermediateRepresentation::Operation* operation =
        IntermediateRepresentation::Operation::New(context.Arena, inst, dest, sources);
    // Repeated calls with the same node leave their operations in call order, so the local
    // returned by one call can be a source of the next.
    node->List()->AddBefore(node, operation);
    return dest;
}

// A query or sample serving texture: same type, format and binding, no
// separate sampler, a new local as its only destination. Inserted before
// node; returns the local.
Operand* InsertTextureQuery(const TransformContext& context, INode* node, const TextureOperation& texture,
                            Instruction inst, int32_t index, std::span<Operand* const> sources) {
    Operand* dest = OperandHelper::LocalVariable(context.Arena);
    // The index selects the result component, which for size queries is the axis. The flags are
    // copied whole, so a bindless texture is also queried as bindless.
    TextureOperation* query =
        TextureOperation::New(context.Arena, inst, texture.Type, texture.Format, texture.Flags, texture.Set,
                              texture.Binding, index, std::span<Operand* const>(&dest, 1), sources);
    node->List()->AddBefore(node, query);
    return dest;
}

Operand* GenerateI2f(const TransformContext& context, INode* node, Operand* value) {
    return InsertBefore(context, node, Instruction::ConvertS32ToFP32, {value});
}

Operand* GenerateF2i(const TransformContext& context, INode* node, Operand* value) {
    return InsertBefore(context, node, Instruction::ConvertFP32ToS32, {value});
}

// The sizes of level 0, one per coordinate.
std::vector<Operand*> InsertTextureBaseSize(const TransformContext& context, INode* node,
                                            const TextureOperation& texture, Operand* handle, int32_t count) {
    std::vector<Operand*> sizes;
    // For a 2D texture with a handle this makes two queries, both with the sources handle and 0,
    // the first with index 0 and the second with index 1.
    for (int32_t i = 0; i < count; ++i) {
        OperandList sources;
        if (handle != nullptr) {
            sources.Add(handle);
        }
        sources.Add(Const(context, 0));
        sizes.push_back(InsertTextureQuery(context, node, texture, Instruction::TextureQuerySize, i, sources.Span()));
    }
    return sizes;
}

// The sizes of the level the sample reads, one per coordinate: its explicit
// level when it has one, else in a fragment shader the level the host would
// pick, else level 0.
std::vector<Operand*> InsertTextureLod(const TransformContext& context, INode* node, const TextureOperation& texture,
                                       std::span<Operand* const> leadingSources, Operand* explicitLod,
                                       Operand* handle, int32_t count) {
    Operand* lod = nullptr;
    if (explicitLod != nullptr) {
        lod = explicitLod;
    } else if (context.Stage == ShaderStage::Fragment) {
        lod = InsertTextureQuery(context, node, texture, Instruction::Lod, 0, leadingSources);
    } else {
        // An integer zero has the same bits as 0.0f, so the conversion to an integer below still
        // yields level 0.
        lod = Const(context, 0);
    }
    std::vector<Operand*> sizes;
    for (int32_t i = 0; i < count; ++i) {
        // Explicit and queried levels are floating point, while the size query takes an integer
        // level.
        Operand* level = GenerateF2i(context, node, lod);
        OperandList sources;
        if (handle != nullptr) {
            sources.Add(handle);
        }
        sources.Add(level);
        sizes.push_back(InsertTextureQuery(context, node, texture, Instruction::TextureQuerySize, i, sources.Span()));
    }
    return sizes;
}

// The source positions of a TextureSample, as its type and flags lay them
// out: handle or index, coordinates, layer and depth reference, derivatives,
// level or sample index, offsets, bias, gather component.
struct SampleLayout {
    // Either 0 or 1, so it can be added directly to a source position.
    int32_t Indexed = 0;
    int32_t Dims = 0;
    // First source after the coordinates, layer, reference and derivatives.
    int32_t LodStart = 0;
    int32_t LodCount = 0;
    // Equals LodStart + LodCount, also when the sample has no offsets.
    int32_t OffsetStart = 0;
    int32_t OffsetCount = 0;
    // Sources the layout accounts for.
    int32_t Total = 0;
};

// Walks the sources in their fixed order and adds up what each type bit and flag contributes. An
// indexed 2D array sample with LodLevel and Offset has 1 index, 2 coordinates and 1 layer, so
// LodStart is 4, OffsetStart is 5, OffsetCount is 2 and Total is 7.
SampleLayout GetSampleLayout(const TextureOperation& texture, bool indexed) {
    SampleLayout layout;
    layout.Indexed = indexed ? 1 : 0;
    layout.Dims = SamplerTypeExtensions::Dimensions(texture.Type);
    int32_t position = layout.Indexed + layout.Dims;
    if (HasFlag(texture.Type, SamplerType::Array)) {
        ++position;
    }
    if (HasFlag(texture.Type, SamplerType::Shadow)) {
        ++position;
    }
    if (HasFlag(texture.Flags, TextureFlags::Derivatives)) {
        // Each coordinate has two derivatives, which makes four sources for a 2D texture.
        position += 2 * layout.Dims;
    }
    layout.LodStart = position;
    // The level and the sample index share one slot, so whoever reads LodStart must check the type
    // to know which of them it holds.
    if (HasFlag(texture.Flags, TextureFlags::LodLevel) || HasFlag(texture.Type, SamplerType::Multisample)) {
        layout.LodCount = 1;
    }
    position += layout.LodCount;
    layout.OffsetStart = position;
    if (HasFlag(texture.Flags, TextureFlags::Offset)) {
        layout.OffsetCount = layout.Dims;
    } else if (HasFlag(texture.Flags, TextureFlags::Offsets)) {
        // Four sets stand one after the other, each with one offset per coordinate: eight sources
        // for a 2D texture.
        layout.OffsetCount = 4 * layout.Dims;
    }
    position += layout.OffsetCount;
    if (HasFlag(texture.Flags, TextureFlags::LodBias)) {
        ++position;
    }
    if (HasFlag(texture.Flags, TextureFlags::Gather) && !HasFlag(texture.Type, SamplerType::Shadow)) {
        ++position;
    }
    layout.Total = position;
    // Only a shortage is an error. Sources beyond the total are accepted, and InsertConstOffsets
    // carries them over with the rest.
    if (texture.SourcesCount() < layout.Total) {
        throw Common::InvalidOperationException("A texture sample has fewer sources than its type and flags need.");
    }
    return layout;
}

// Changes the operation in place: each coordinate is passed through a helper call and the call's
// result takes its source slot. The fetch or image load itself stays where it is.
TextureOperation* InsertTexelFetchScale(const TransformContext& context, TextureOperation* texture) {
    const bool isImage = texture->Inst == Instruction::ImageLoad;
    const bool isFetch =
        texture->Inst == Instruction::TextureSample && HasFlag(texture->Flags, TextureFlags::IntCoords);
    // With bindless and array accesses ruled out there is no handle or index in front, so source i
    // is coordinate i, which the loop below relies on.
    if (!(isFetch || isImage) || HasFlag(texture->Flags, TextureFlags::Bindless) ||
        context.ResourceManager.IsArrayOfTexturesOrImages(texture->Binding, isImage) ||
        !IsScaledStage(context.Stage) || !Is2D(texture->Type)) {
        return texture;
    }

    const int32_t functionId = context.HelperFunctionManager.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    // The render-scale values stand in the order of the texture descriptors
    // (arrays last), followed by the images.
    int32_t scaleIndex;
    if (isImage) {
        const std::vector<TextureDescriptor> singles = context.ResourceManager.GetTextureDescriptors(false);
        const std::vector<TextureDescriptor> images = context.ResourceManager.GetImageDescriptors(true);
        // If singles has 3 entries and the binding is found at position 1 of images, the scale
        // index is 3 + 1 = 4.
        scaleIndex = static_cast<int32_t>(singles.size()) +
                     ResourceManager::FindDescriptorIndex(images, texture->Binding);
    } else {
        const std::vector<TextureDescriptor> textures = context.ResourceManager.GetTextureDescriptors(true);
        scaleIndex = ResourceManager::FindDescriptorIndex(textures, texture->Binding);
    }

    // Only the coordinates are scaled; a layer, level or sample index that follows them keeps its
    // value.
    const int32_t dims = SamplerTypeExtensions::Dimensions(texture->Type);
    if (texture->SourcesCount() < dims) {
        throw Common::InvalidOperationException("A texel fetch has fewer sources than its coordinates.");
    }
    for (int32_t i = 0; i < dims; ++i) {
        Operand* function = Const(context, functionId);
        Operand* scale = Const(context, scaleIndex);
        Operand* scaled = nullptr;
        // The fragment form of the call has one more argument, the axis, which is 0 for x and 1
        // for y.
        if (context.Stage == ShaderStage::Fragment) {
            Operand* axis = Const(context, i);
            scaled = InsertBefore(context, texture, Instruction::Call, {function, texture->GetSource(i), scale, axis});
        } else {
            scaled = InsertBefore(context, texture, Instruction::Call, {function, texture->GetSource(i), scale});
        }
        // The call has already taken the old coordinate as its argument, so the slot can now be
        // given the scaled one.
        texture->SetSource(i, scaled);
    }
    return texture;
}

// Leaves the query as it is and redirects the readers of its result to a new local, which a helper
// call computes from that result.
TextureOperation* InsertTextureSizeUnscale(const TransformContext& context, TextureOperation* texture) {
    // Only width (index 0) and height (index 1) are unscaled; a query for another index keeps the
    // host's answer.
    if (texture->Inst != Instruction::TextureQuerySize || (texture->Index != 0 && texture->Index != 1) ||
        HasFlag(texture->Flags, TextureFlags::Bindless) ||
        context.ResourceManager.IsArrayOfTexturesOrImages(texture->Binding, false) || !IsScaledStage(context.Stage) ||
        !Is2D(texture->Type)) {
        return texture;
    }

    const int32_t functionId =
        context.HelperFunctionManager.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale);
    const std::vector<TextureDescriptor> textures = context.ResourceManager.GetTextureDescriptors(true);
    const int32_t scaleIndex = ResourceManager::FindDescriptorIndex(textures, texture->Binding);

    // Each call is put directly after the query, so going down from the last destination leaves
    // the calls in destination order.
    for (int32_t d = texture->DestsCount() - 1; d >= 0; --d) {
        Operand* dest = texture->GetDest(d);
        if (dest == nullptr) {
            continue;
        }
        Operand* unscaled = OperandHelper::LocalVariable(context.Arena);
        // Copy the uses first: replacing a source changes the use set.
        const std::vector<INode*> uses(dest->UseNodes.begin(), dest->UseNodes.end());
        for (INode* use : uses) {
            // One reader may use the size in several sources, so the search goes on after the
            // first match.
            for (int32_t i = 0; i < use->SourcesCount(); ++i) {
                if (use->GetSource(i) == dest) {
                    use->SetSource(i, unscaled);
                }
            }
        }
        Operand* function = Const(context, functionId);
        Operand* scale = Const(context, scaleIndex);
        // The call is made only after the readers were redirected, because it reads dest itself.
        // Made earlier, it would count as a reader and end up taking its own result as input.
        IntermediateRepresentation::Operation* call =
            IntermediateRepresentation::Operation::New(context.Arena, Instruction::Call, unscaled,
                                                       {function, dest, scale});
        // This is the one step that inserts after its operation, since the call needs the query's
        // result. Should the walk reach the call, RunPass returns it unchanged because it is not a
        // TextureOperation.
        texture->List()->AddAfter(texture, call);
    }
    return texture;
}

// Every texture this translator's accessor describes takes normalised
// coordinates, so no sample needs its coordinates scaled by the size.
TextureOperation* InsertCoordNormalization(const TransformContext&, TextureOperation* texture) {
    return texture;
}

// Adds a small fraction of a texel to the gather's coordinates, in place, so that the host picks
// the intended footprint when a coordinate falls on a texel boundary.
TextureOperation* InsertCoordGatherBias(const TransformContext& context, TextureOperation* texture) {
    if (!HasFlag(texture->Flags, TextureFlags::Gather)) {
        return texture;
    }
    const int32_t precision = context.GpuAccessor.QueryHostGatherBiasPrecision();
    // A host that reports 0 needs no bias, and the gather is left alone.
    if (precision == 0) {
        return texture;
    }

    const bool indexed = IsIndexed(context, *texture, false);
    const int32_t first = indexed ? 1 : 0;
    // A cube has three coordinates but its faces have only a width and a height, so there is no
    // third size to derive a bias from.
    const int32_t count = (texture->Type & SamplerType::Mask) == SamplerType::TextureCube
                              ? 2
                              : SamplerTypeExtensions::Dimensions(texture->Type);
    if (texture->SourcesCount() < first + count) {
        throw Common::InvalidOperationException("A gather has fewer sources than its coordinates.");
    }
    // 2^(p+1) as a 32-bit shift, computed without signed overflow.
    const uint32_t shift = (static_cast<uint32_t>(precision) + 1u) & 31u;
    // A precision of 8 gives a shift of 9 and a factor of 512. On an axis of 256 texels the bias
    // is then 1 / (256 * 512), which is 1/512 of a texel in normalised coordinates.
    const float factor = static_cast<float>(static_cast<int32_t>(1u << shift));

    for (int32_t i = 0; i < count; ++i) {
        OperandList sources;
        if (indexed) {
            sources.Add(texture->GetSource(0));
        }
        sources.Add(Const(context, 0));
        Operand* size = InsertTextureQuery(context, texture, *texture, Instruction::TextureQuerySize, i,
                                           sources.Span());
        Operand* sizeF = GenerateI2f(context, texture, size);
        Operand* scaled =
            InsertBefore(context, texture, Instruction::Multiply | Instruction::FP32, {sizeF, ConstF(context, factor)});
        Operand* bias =
            InsertBefore(context, texture, Instruction::Divide | Instruction::FP32, {ConstF(context, 1.0f), scaled});
        Operand* biased = InsertBefore(context, texture, Instruction::Add | Instruction::FP32,
                                       {texture->GetSource(first + i), bias});
        // Writing the source back here means that InsertConstOffsets, which runs later, copies the
        // biased coordinate into the gathers it makes.
        texture->SetSource(first + i, biased);
    }
    return texture;
}

// offset / size, added to the coordinate, in floating point.
Operand* InsertOffsetCoordinate(const TransformContext& context, INode* node, Operand* coordinate, Operand* offset,
                                Operand* size) {
    // Both values are converted before the division: an offset of 3 on an axis of 64 texels adds 3
    // / 64 = 0.046875, where an integer division would give 0.
    Operand* offsetF = GenerateI2f(context, node, offset);
    Operand* sizeF = GenerateI2f(context, node, size);
    Operand* texels = InsertBefore(context, node, Instruction::Divide | Instruction::FP32, {offsetF, sizeF});
    return InsertBefore(context, node, Instruction::Add | Instruction::FP32, {coordinate, texels});
}

// Returns the node after which the walk goes on. That is the texture itself when nothing had to
// change; otherwise the texture is deleted and replaced, and the caller must not use it again.
INode* InsertConstOffsets(const TransformContext& context, TextureOperation* texture) {
    const bool hasOffset = HasFlag(texture->Flags, TextureFlags::Offset);
    const bool hasOffsets = HasFlag(texture->Flags, TextureFlags::Offsets);
    if (!hasOffset && !hasOffsets) {
        return texture;
    }
    const bool indexed = IsIndexed(context, *texture, false);
    const SampleLayout layout = GetSampleLayout(*texture, indexed);

    bool allConstant = true;
    for (int32_t i = 0; i < layout.OffsetCount; ++i) {
        // One offset that is not a constant is enough to move the whole set, constants included,
        // into the coordinates.
        if (texture->GetSource(layout.OffsetStart + i)->Type != OperandType::Constant) {
            allConstant = false;
        }
    }
    if (allConstant) {
        return texture;
    }

    // Every source but the offsets, in order; the leading ones are the
    // handle and the coordinates.
    OperandList kept;
    OperandList offsets;
    for (int32_t i = 0; i < texture->SourcesCount(); ++i) {
        // With OffsetStart 5 and OffsetCount 2, sources 5 and 6 go to offsets, and a bias at
        // source 7 moves up to slot 5 of kept. Positions below OffsetStart are the same in both
        // lists.
        if (i >= layout.OffsetStart && i < layout.OffsetStart + layout.OffsetCount) {
            offsets.Add(texture->GetSource(i));
        } else {
            kept.Add(texture->GetSource(i));
        }
    }
    OperandList leading;
    // These are the sources of the level query in InsertTextureLod, which takes neither layer nor
    // depth reference.
    for (int32_t i = 0; i < layout.Indexed + layout.Dims; ++i) {
        leading.Add(kept[static_cast<std::size_t>(i)]);
    }
    Operand* handle = indexed ? kept[0] : nullptr;
    const int32_t dims = layout.Dims;
    const bool isGather = HasFlag(texture->Flags, TextureFlags::Gather);
    const bool isShadow = HasFlag(texture->Type, SamplerType::Shadow);
    // The flags have to go together with the sources they describe, or the new operation would
    // announce offsets that it does not carry.
    const TextureFlags flags = texture->Flags & ~(TextureFlags::Offset | TextureFlags::Offsets);
    auto coordinate = [&](int32_t m) -> std::size_t { return static_cast<std::size_t>(layout.Indexed + m); };

    if (hasOffsets && isGather && !isShadow) {
        // One gather per wanted component l, at the coordinates moved by
        // offset set l; its w is the corner texel of that footprint, which is
        // the texel l the four-offset gather returns.
        const std::vector<Operand*> sizes = InsertTextureBaseSize(context, texture, *texture, handle, dims);
        // Each new gather becomes the anchor for the next, so the gathers end up in reverse order
        // of their components. The size queries were inserted once before them all, and every
        // gather can read their results.
        INode* position = texture;
        int32_t k = 0;
        for (int32_t l = 0; l < 4; ++l) {
            // Index is a mask of wanted components, and the destinations are packed. A mask of
            // binary 1010 writes component 1 to destination 0 and component 3 to destination 1.
            if ((texture->Index & (1 << l)) == 0) {
                continue;
            }
            const int32_t destIndex = k++;
            // A wanted component with no destination left gets no gather, as nothing could take
            // its result.
            if (destIndex >= texture->DestsCount()) {
                continue;
            }
            // Starting again from the unmoved coordinates keeps the offsets of one component out
            // of the next.
            OperandList sources = kept;
            for (int32_t m = 0; m < dims; ++m) {
                // Offset set l starts at l * dims, so for l = 2 in a 2D texture the offsets 4 and
                // 5 are used.
                sources[coordinate(m)] =
                    InsertOffsetCoordinate(context, position, kept[coordinate(m)],
                                           offsets[static_cast<std::size_t>(l * dims + m)],
                                           sizes[static_cast<std::size_t>(m)]);
            }
            Operand* dest = texture->GetDest(destIndex);
            // The mask 8 has only bit 3 set, which selects w and matches the single destination.
            // The type, format and binding stay those of the old gather.
            TextureOperation* gather =
                TextureOperation::New(context.Arena, Instruction::TextureSample, texture->Type, texture->Format, flags,
                                      texture->Set, texture->Binding, 8, std::span<Operand* const>(&dest, 1),
                                      sources.Span());
            position->List()->AddBefore(position, gather);
            position = gather;
        }
    } else {
        OperandList sources = kept;
        // Integer coordinates already count texels, so the offset is added directly and no size is
        // needed: 5 with an offset of -2 becomes 3.
        if (HasFlag(texture->Flags, TextureFlags::IntCoords)) {
            for (int32_t m = 0; m < dims; ++m) {
                sources[coordinate(m)] =
                    InsertBefore(context, texture, Instruction::Add,
                                 {kept[coordinate(m)], offsets[static_cast<std::size_t>(m)]});
            }
        } else {
            // A sample at an explicit level is offset by the size of that
            // level.
            Operand* explicitLod = nullptr;
            // For a multisample texture the slot at LodStart holds the sample index, which must
            // not be taken for a level.
            if (HasFlag(texture->Flags, TextureFlags::LodLevel) && !HasFlag(texture->Type, SamplerType::Multisample)) {
                explicitLod = texture->GetSource(layout.LodStart);
            }
            // A gather reads level 0, so its offsets are divided by the base sizes, while other
            // samples need the sizes of the level they read. At level 1 of a 64-texel axis, one
            // texel is 1/32 and not 1/64.
            const std::vector<Operand*> sizes =
                isGather ? InsertTextureBaseSize(context, texture, *texture, handle, dims)
                         : InsertTextureLod(context, texture, *texture, leading.Span(), explicitLod, handle, dims);
            for (int32_t m = 0; m < dims; ++m) {
                sources[coordinate(m)] = InsertOffsetCoordinate(context, texture, kept[coordinate(m)],
                                                                offsets[static_cast<std::size_t>(m)],
                                                                sizes[static_cast<std::size_t>(m)]);
            }
        }
        // One new sample takes over the whole component mask and all destinations, so the readers
        // of the results need no change.
        TextureOperation* sample = TextureOperation::New(context.Arena, Instruction::TextureSample, texture->Type,
                                                         texture->Format, flags, texture->Set, texture->Binding,
                                                         texture->Index, texture->Dests(), sources.Span());
        texture->List()->AddBefore(texture, sample);
    }

    // Resume after everything made here: the node just before the old
    // operation is the last new sample (for four offsets, the gather made
    // first, which stands last).
    INode* resume = texture->PreviousNode();
    // The previous node has to be fetched before this, while the old operation still has its place
    // in the list.
    Optimizations::Utils::DeleteNode(texture);
    return resume;
}

} // namespace

// There is no shader-wide condition to test; each step decides for itself whether an operation
// concerns it.
bool TexturePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return true;
}

bool TexturePass::IsCandidate(const Operation* operation) noexcept {
    // The mask drops modifier bits such as FP32, so that only the plain instruction code is
    // compared.
    const Instruction code = operation->Inst & Instruction::Mask;
    return code == Instruction::TextureSample || IntermediateRepresentation::InstructionExtensions::IsTextureQuery(code) ||
           IntermediateRepresentation::InstructionExtensions::IsImage(code);
}

TexturePass::Operation* TexturePass::RunPass(const TransformContext& context, Operation* operation) {
    // Candidates are picked by instruction code alone, while the steps need the fields of a
    // TextureOperation, so anything else is handed back untouched.
    auto* texture = dynamic_cast<TextureOperation*>(operation);
    if (texture == nullptr) {
        return operation;
    }
    texture = InsertTexelFetchScale(context, texture);
    texture = InsertTextureSizeUnscale(context, texture);
    // Image operations and queries are finished here, since the remaining steps deal with samples
    // only.
    if (texture->Inst != Instruction::TextureSample) {
        return texture;
    }
    texture = InsertCoordNormalization(context, texture);
    texture = InsertCoordGatherBias(context, texture);
    // This step comes last because it may delete the texture, and because it has to see the
    // coordinates with the gather bias already added.
    INode* resume = InsertConstOffsets(context, texture);
    // The node is either the texture itself or one inserted before it, so the walk can go on only
    // if it really is an operation.
    Operation* resumeOperation = resume != nullptr ? resume->AsOperation() : nullptr;
    if (resumeOperation == nullptr) {
        throw Common::InvalidOperationException("The texture pass lost its place in the block.");
    }
    return resumeOperation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
