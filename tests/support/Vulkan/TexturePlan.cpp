/*
 * Matches the textures and images a case describes with the entries a module binds, and produces
 * one planned binding per array element, without touching any graphics API. Matching runs first
 * and rejects cases and modules that do not fit each other; then bindings fed by the same case
 * input are linked to the earliest of them, their owner. A last pass in list order settles
 * formats, checks the word counts and, for owners, the shape. That order matters, because a
 * sharing binding copies format and samples from an owner that must already be settled. The plan
 * holds pointers into the entries and the case's inputs, so both must outlive it.
 */
#include "support/Vulkan/TexturePlan.h"

#include <algorithm>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::NotImplementedException;
namespace Bits = SamplerTypeBits;

bool IsBuffer(TextureBindingKind kind) {
    return kind == TextureBindingKind::TexelBuffer || kind == TextureBindingKind::StorageTexelBuffer;
}

// The format a binding views its image in. An image entry of a known format
// takes that format; one of unknown format is declared with float texels,
// so an integer image is viewed as floats of its texel size, bit for bit.
TexelFormat ViewFormatOf(const TextureEntry& entry, bool image, TexelFormat format) {
    // Textures are viewed in the format they are made in; just images can differ from their entry.
    if (!image) {
        return format;
    }
    // A known entry format wins over the case's: an image made as R32Float whose entry says
    // R32Uint is viewed as R32Uint. PlanTextureBindings refuses the pair afterwards if the texel
    // sizes differ.
    if (std::optional<TexelFormat> own = TexelFormatFromName(entry.Format)) {
        return *own;
    }
    if (!IsIntegerFormat(format)) {
        return format;
    }
    // Each choice keeps the texel size, which an image view must do. R16G16Uint has 4 bytes and is
    // viewed as R32Float, R32G32Uint has 8 and is viewed as R32G32Float. One byte has no float
    // format here, so it becomes R8Unorm.
    switch (TexelBytes(format)) {
    case 1:
        return TexelFormat::R8Unorm;
    case 2:
        return TexelFormat::R16Float;
    case 4:
        return TexelFormat::R32Float;
    case 8:
        return TexelFormat::R32G32Float;
    default:
        return TexelFormat::R32G32B32A32Float;
    }
}

// The checks of an image's (not a buffer's) size against its entry's type;
// sets the samples.
void CheckImageShape(PlannedBinding& bound, const ResourceDescription& resources) {
    const TextureInput& input = *bound.Input;
    const int32_t type = bound.Entry->Type;
    const int32_t dimension = type & Bits::DimensionMask;
    const bool arrayed = (type & Bits::Array) != 0;
    const bool multisample = (type & Bits::Multisample) != 0;
    const std::string& name = bound.Name;
    // Throws, so each check below can rely on the ones above it having passed.
    auto fail = [&](const std::string& problem) {
        throw ArgumentException(name + " of \"" + resources.Key + "\" " + problem + ".");
    };
    if (dimension != Bits::OneD && dimension != Bits::TwoD && dimension != Bits::ThreeD && dimension != Bits::Cube) {
        fail("has the sampler type " + std::to_string(type) + ", which has no image dimension");
    }
    // Zero has to go before the cube check, since 0 layers would pass the test for a multiple of
    // 6.
    if (input.Width == 0 || input.Height == 0 || input.Depth == 0 || input.Layers == 0 || input.Levels == 0) {
        fail("has a size of 0");
    }
    if (dimension == Bits::OneD && (input.Height != 1 || input.Depth != 1)) {
        fail("is 1D but has a height or depth");
    }
    if (dimension != Bits::ThreeD && input.Depth != 1) {
        fail("is not 3D but has a depth");
    }
    if (dimension == Bits::ThreeD && input.Layers != 1) {
        fail("is 3D but has layers");
    }
    // A plain cube takes exactly 6 layers; a cube array takes any multiple, so 12 layers are two
    // cubes.
    if (dimension == Bits::Cube &&
        (input.Width != input.Height || input.Layers % 6 != 0 || (!arrayed && input.Layers != 6))) {
        fail("is a cube but is not square with 6 layers per cube");
    }
    if (dimension != Bits::Cube && !arrayed && input.Layers != 1) {
        fail("is no array but has " + std::to_string(input.Layers) + " layers");
    }
    // Counts the levels down to size 1 along the largest side. For 5 by 3 the side goes 5, 2, 1,
    // so 3 levels are allowed. Layers do not count, and the bound of 32 keeps the shift defined.
    uint32_t largest = std::max({input.Width, input.Height, input.Depth});
    uint32_t levels = 1;
    while (levels < 32 && (largest >> levels) != 0) {
        ++levels;
    }
    if (input.Levels > levels) {
        fail("has " + std::to_string(input.Levels) + " levels; its size allows " + std::to_string(levels));
    }
    bound.Samples = 1;
    if (multisample) {
        // A sample count left at 1 means 4. PlanTextureBindings applies the same rule when it
        // counts words, before this function has run, so the two must change together.
        bound.Samples = input.Samples == 1 ? 4 : input.Samples;
        if (dimension != Bits::TwoD || input.Levels != 1 ||
            (bound.Samples != 2 && bound.Samples != 4 && bound.Samples != 8)) {
            fail("is multisample but not 2D with one level and 2, 4 or 8 samples");
        }
        // Refused outright, because otherwise the expected texels would have nothing to be
        // compared with.
        if (bound.Image && input.Expected.has_value()) {
            throw NotImplementedException("The host reads no multisample images back; " + name + " of \"" +
                                          resources.Key + "\" has expected texels.");
        }
    } else if (input.Samples != 1) {
        fail("is not multisample but has " + std::to_string(input.Samples) + " samples");
    }
    // Depth formats pass just for sampled, single-sample textures, which are filled by a copy and
    // need no storage access.
    if (IsDepthFormat(bound.Format) && (bound.Image || multisample)) {
        throw NotImplementedException("The host makes depth textures only as single-sample textures; " + name +
                                      " of \"" + resources.Key + "\" is not one.");
    }
}

// Works in two passes. The first goes over the case's inputs and refuses repeated ones, ones the
// module does not bind and settings that do not suit their kind. The second goes over the entries
// and finds an input for every element, so a gap on either side is an error.
void Place(std::vector<PlannedBinding>& bounds, bool image, std::span<const TextureInput> inputs,
           const std::vector<TextureEntry>& entries) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const TextureInput& input = inputs[i];
        std::string name = TextureName(image, input.Handle, input.CbufSlot, input.Element);
        for (std::size_t j = 0; j < i; ++j) {
            if (inputs[j].Handle == input.Handle && inputs[j].CbufSlot == input.CbufSlot &&
                inputs[j].Element == input.Element) {
                throw ArgumentException("The case describes " + name + " twice.");
            }
        }
        // One input may match several entries, for example two accesses of one surface; the count
        // is just tested for 0. An input without a slot matches its handle in every slot.
        std::size_t matches = 0;
        for (const TextureEntry& entry : entries) {
            if (entry.Handle == input.Handle && (!input.CbufSlot.has_value() || *input.CbufSlot == entry.CbufSlot)) {
                ++matches;
                // An array length of 0 or less counts as one element, here and in the pass below,
                // so a plain entry accepts element 0 alone.
                if (input.Element < 0 || input.Element >= std::max(entry.ArrayLength, 1)) {
                    throw ArgumentException("The case describes " + name + ", but the module's array has " +
                                            std::to_string(std::max(entry.ArrayLength, 1)) + " elements.");
                }
            }
        }
        if (matches == 0) {
            throw ArgumentException("The case describes " + name + ", which the module does not bind.");
        }
        if (image && input.Sampler.Compare.has_value()) {
            throw ArgumentException("The case gives " + name + " a compare sampler; images have no sampler.");
        }
        if (!image && input.Expected.has_value()) {
            throw ArgumentException("The case expects texels of " + name +
                                    "; only images are read back after the run.");
        }
    }
    for (const TextureEntry& entry : entries) {
        if (entry.Binding < 0) {
            throw ArgumentException("The module binds " + TextureName(image, entry.Handle, entry.CbufSlot, 0) +
                                    " at the negative binding " + std::to_string(entry.Binding) + ".");
        }
        for (int32_t element = 0; element < std::max(entry.ArrayLength, 1); ++element) {
            // Takes the first input that fits. Entries that share a handle can arrive at the same
            // input, and that shared pointer is what later marks them as one image or buffer.
            auto input = std::find_if(inputs.begin(), inputs.end(), [&](const TextureInput& candidate) {
                return candidate.Handle == entry.Handle && candidate.Element == element &&
                       (!candidate.CbufSlot.has_value() || *candidate.CbufSlot == entry.CbufSlot);
            });
            std::string name = TextureName(image, entry.Handle, entry.CbufSlot, element);
            if (input == inputs.end()) {
                throw ArgumentException("The module binds " + name + " (binding " + std::to_string(entry.Binding) +
                                        "), which the case does not describe.");
            }
            PlannedBinding bound;
            bound.Image = image;
            // Both pointers refer to the caller's storage; nothing is copied.
            bound.Entry = &entry;
            bound.Input = &*input;
            // The position in the case's own list, which lets results read back later be returned
            // in the case's order.
            bound.InputIndex = static_cast<std::size_t>(input - inputs.begin());
            bound.Name = name;
            bound.Kind = BindingKindOf(entry, image);
            bound.Binding = static_cast<uint32_t>(entry.Binding);
            bounds.push_back(std::move(bound));
        }
    }
}

} // namespace

// The mask strips the flag bits, so type 0x103, a 2D array, has dimension 3. The order of the
// tests matters: an entry's Separate flag counts just when it is neither a lone sampler nor a
// buffer.
TextureBindingKind BindingKindOf(const TextureEntry& entry, bool image) {
    int32_t dimension = entry.Type & Bits::DimensionMask;
    if (image) {
        return dimension == Bits::Buffer ? TextureBindingKind::StorageTexelBuffer : TextureBindingKind::StorageImage;
    }
    return dimension == Bits::None     ? TextureBindingKind::Sampler
           : dimension == Bits::Buffer ? TextureBindingKind::TexelBuffer
           : entry.Separate            ? TextureBindingKind::SeparateTexture
                                       : TextureBindingKind::CombinedTexture;
}

bool IsDepthFormat(TexelFormat format) { return format == TexelFormat::D16Unorm || format == TexelFormat::D32Float; }

// Goes by the end of the format's name, so an integer format added to the table must end in Uint
// or Sint to be treated as one.
bool IsIntegerFormat(TexelFormat format) {
    std::string_view name = TexelFormatName(format);
    return name.ends_with("Uint") || name.ends_with("Sint");
}

// Halves once per level, rounding down, and stops at 1: a size of 5 gives 5, 2, 1, 1. TexelWords
// uses the same rule, and the two must agree or level offsets would not fit the word counts.
uint32_t LevelSize(uint32_t size, uint32_t level) { return level >= 32 ? 1u : std::max(1u, size >> level); }

// Tightly packed, with no padding between rows or layers: level 1 of a 4 by 4 R8G8B8A8Unorm
// texture with one layer and one sample takes 2 * 2 * 4 = 16 bytes.
uint64_t LevelBytes(const TextureInput& input, TexelFormat format, uint32_t level, uint32_t samples) {
    return static_cast<uint64_t>(LevelSize(input.Width, level)) * LevelSize(input.Height, level) *
           LevelSize(input.Depth, level) * input.Layers * samples * TexelBytes(format);
}

std::vector<PlannedBinding> PlanTextureBindings(const ResourceDescription& resources,
                                                std::span<const TextureInput> textures,
                                                std::span<const TextureInput> images) {
    // Owner values are positions in this list, so it must not be reordered or shortened once they
    // are set.
    std::vector<PlannedBinding> bounds;
    Place(bounds, false, textures, resources.Textures);
    Place(bounds, true, images, resources.Images);

    // Entries of one handle (a sized and a masked access of one surface, say)
    // are bound to one image or buffer, the first entry's.
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        // A binding that has an owner cannot become one, so there are no chains: three bindings of
        // one input give the second and third the first as owner. Lone samplers stay out, since
        // they have no image to share.
        for (std::size_t j = 0; j < i && !bounds[i].Owner.has_value(); ++j) {
            if (bounds[j].Input == bounds[i].Input && !bounds[j].Owner.has_value() &&
                bounds[j].Kind != TextureBindingKind::Sampler && bounds[i].Kind != TextureBindingKind::Sampler) {
                bounds[i].Owner = j;
            }
        }
    }
    for (std::size_t index = 0; index < bounds.size(); ++index) {
        PlannedBinding& bound = bounds[index];
        const TextureInput& input = *bound.Input;
        if (bound.Kind == TextureBindingKind::Sampler) {
            continue;
        }
        // The image's format: the case's, else the first known format of the
        // entries sharing it; each view takes its entry's format where known.
        std::optional<TexelFormat> format = input.Format;
        // Starting at this binding is enough. A binding that shares has an owner, whose format
        // replaces whatever is found here, and an owner is the first of its group.
        for (std::size_t j = index; j < bounds.size() && !format.has_value() && bound.Image; ++j) {
            if (bounds[j].Input == bound.Input) {
                format = TexelFormatFromName(bounds[j].Entry->Format);
            }
        }
        // The owner comes earlier in the list, so its format is already settled. Every binding of
        // the group therefore has the same Format and can differ just in ViewFormat.
        if (bound.Owner.has_value()) {
            format = bounds[*bound.Owner].Format;
        }
        if (!format.has_value()) {
            throw ArgumentException("The case gives " + bound.Name + " of \"" + resources.Key + "\" no texel format" +
                                    (bound.Image ? ", and the module's \"" + bound.Entry->Format + "\" is none" : "") +
                                    ".");
        }
        bound.Format = *format;
        bound.ViewFormat = ViewFormatOf(*bound.Entry, bound.Image, bound.Format);
        const bool buffer = IsBuffer(bound.Kind);
        // A buffer view of another texel size just counts other texels.
        if (!buffer && TexelBytes(bound.ViewFormat) != TexelBytes(bound.Format)) {
            throw NotImplementedException("The module sees " + bound.Name + " of \"" + resources.Key + "\" as " +
                                          std::string(TexelFormatName(bound.ViewFormat)) + " and as " +
                                          std::string(TexelFormatName(bound.Format)) +
                                          "; the host shares an image only between formats of one texel size.");
        }
        const bool multisample = !buffer && (bound.Entry->Type & Bits::Multisample) != 0;
        // Counted from the input because bound.Samples is not set yet. A 2 by 2 multisample
        // R8G8B8A8Unorm texture with its samples left at 1 takes 2 * 2 * 4 * 4 = 64 bytes, so 16
        // words.
        std::size_t words = buffer ? TexelWords(bound.Format, input.Width, 1, 1, 1, 1, 1)
                                   : TexelWords(bound.Format, input.Width, input.Height, input.Depth, input.Layers,
                                                input.Levels,
                                                multisample ? (input.Samples == 1 ? 4 : input.Samples) : input.Samples);
        // An empty list is let through, as it stands for all zeros. Expected below has no such
        // shorthand and must have the full length.
        if (!input.Texels.empty() && input.Texels.size() != words) {
            throw ArgumentException("The case gives " + bound.Name + " of \"" + resources.Key + "\" " +
                                    std::to_string(input.Texels.size()) + " words of texels; its size takes " +
                                    std::to_string(words) + ".");
        }
        if (input.Expected.has_value() && input.Expected->size() != words) {
            throw ArgumentException("The case expects " + std::to_string(input.Expected->size()) +
                                    " words of texels of " + bound.Name + " of \"" + resources.Key +
                                    "\"; its size takes " + std::to_string(words) + ".");
        }
        if (bound.Owner.has_value()) {
            const PlannedBinding& owner = bounds[*bound.Owner];
            // One object cannot be both an image and a texel buffer, nor can one group mix
            // combined and separate textures.
            if (owner.Kind != bound.Kind) {
                throw ArgumentException("The module binds " + bound.Name + " of \"" + resources.Key + "\" as " +
                                        std::to_string(owner.Entry->Type) + " and as " +
                                        std::to_string(bound.Entry->Type) + "; one case texture cannot be both.");
            }
            bound.Samples = owner.Samples;
            continue;
        }
        if (buffer) {
            if (input.Height != 1 || input.Depth != 1 || input.Layers != 1 || input.Levels != 1 || input.Samples != 1) {
                throw ArgumentException(bound.Name + " of \"" + resources.Key +
                                        "\" is a texel buffer; it has only a width.");
            }
            continue;
        }
        // The loop includes the binding itself, so an image whose own view differs from its format
        // is marked too. It works the view formats out afresh because later bindings have not had
        // theirs set yet.
        for (const PlannedBinding& other : bounds) {
            if (other.Input == bound.Input && other.Kind != TextureBindingKind::Sampler &&
                ViewFormatOf(*other.Entry, other.Image, bound.Format) != bound.Format) {
                bound.MutableFormat = true;
            }
        }
        CheckImageShape(bound, resources);
    }
    return bounds;
}

} // namespace TestSupport::Vulkan
