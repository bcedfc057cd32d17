/*
 * Builds the GL textures, buffer textures and samplers that a compute test reads and writes, and
 * hands the resulting image contents back as words. The constructor plans the bindings, checks
 * their units against the driver's limits, then creates storage, uploads texels and makes
 * samplers, recording the results in bounds_. Bind attaches what bounds_ holds, and ReadImages
 * reads the same objects after the dispatch. A binding with an owner takes over the owner's GL
 * names instead of making storage again. Deletion is left to the Cleanup passed in, so the names
 * stay valid only until it runs.
 */
#include "support/OpenGL/GlTextures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::OpenGL {
namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;
using Tarnvale::Common::NotImplementedException;
using Vulkan::TexelFormat;
using Vulkan::TextureBindingKind;
namespace Bits = Vulkan::SamplerTypeBits;

// One row of the translation from a texel format to the enums GL wants: Internal for storage,
// buffer textures and image units, Client with Type for moving texels in and out.
struct GlFormat {
    TexelFormat Format;
    GLenum Internal;
    // The client format and type of the texels as the case packs them.
    GLenum Client;
    GLenum Type;
    bool BufferTexture; // a format buffer textures can have
};

// Integer formats pair with the _INTEGER client formats, because GL rejects a transfer that mixes
// integer and non-integer formats. In the packed _REV types red sits in the lowest bits. The last
// column is false for the signed-normalised, packed and depth formats, and the code that makes
// buffer textures refuses those. A format added here needs all five columns right, since uploads
// and readback use the same row.
constexpr GlFormat GlFormats[] = {
    {TexelFormat::R8Unorm, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8Snorm, GL_R8_SNORM, GL_RED, GL_BYTE, false},
    {TexelFormat::R8Uint, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8Sint, GL_R8I, GL_RED_INTEGER, GL_BYTE, true},
    {TexelFormat::R16Float, GL_R16F, GL_RED, GL_HALF_FLOAT, true},
    {TexelFormat::R16Unorm, GL_R16, GL_RED, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16Snorm, GL_R16_SNORM, GL_RED, GL_SHORT, false},
    {TexelFormat::R16Uint, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16Sint, GL_R16I, GL_RED_INTEGER, GL_SHORT, true},
    {TexelFormat::R32Float, GL_R32F, GL_RED, GL_FLOAT, true},
    {TexelFormat::R32Uint, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, true},
    {TexelFormat::R32Sint, GL_R32I, GL_RED_INTEGER, GL_INT, true},
    {TexelFormat::R8G8Unorm, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8G8Snorm, GL_RG8_SNORM, GL_RG, GL_BYTE, false},
    {TexelFormat::R8G8Uint, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8G8Sint, GL_RG8I, GL_RG_INTEGER, GL_BYTE, true},
    {TexelFormat::R16G16Float, GL_RG16F, GL_RG, GL_HALF_FLOAT, true},
    {TexelFormat::R16G16Unorm, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16G16Snorm, GL_RG16_SNORM, GL_RG, GL_SHORT, false},
    {TexelFormat::R16G16Uint, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16G16Sint, GL_RG16I, GL_RG_INTEGER, GL_SHORT, true},
    {TexelFormat::R32G32Float, GL_RG32F, GL_RG, GL_FLOAT, true},
    {TexelFormat::R32G32Uint, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, true},
    {TexelFormat::R32G32Sint, GL_RG32I, GL_RG_INTEGER, GL_INT, true},
    {TexelFormat::R8G8B8A8Unorm, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8G8B8A8Snorm, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, false},
    {TexelFormat::R8G8B8A8Uint, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, true},
    {TexelFormat::R8G8B8A8Sint, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, true},
    {TexelFormat::R16G16B16A16Float, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true},
    {TexelFormat::R16G16B16A16Unorm, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16G16B16A16Snorm, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, false},
    {TexelFormat::R16G16B16A16Uint, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, true},
    {TexelFormat::R16G16B16A16Sint, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, true},
    {TexelFormat::R32G32B32A32Float, GL_RGBA32F, GL_RGBA, GL_FLOAT, true},
    {TexelFormat::R32G32B32A32Uint, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, true},
    {TexelFormat::R32G32B32A32Sint, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, true},
    {TexelFormat::R10G10B10A2Unorm, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false},
    {TexelFormat::R10G10B10A2Uint, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, false},
    {TexelFormat::R11G11B10Float, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, false},
    {TexelFormat::D16Unorm, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false},
    {TexelFormat::D32Float, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false},
};

// Linear search of the table. The returned reference points into a constant array, so it stays
// valid for the whole run; a format without a row throws instead of falling back to a similar one.
const GlFormat& FormatOf(TexelFormat format) {
    for (const GlFormat& row : GlFormats) {
        if (row.Format == format) {
            return row;
        }
    }
    throw ArgumentException("Texel format " + std::to_string(static_cast<int>(format)) + " has no OpenGL format.");
}

GLint Filter(Vulkan::TextureFilter filter) {
    return filter == Vulkan::TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

// GL folds the minification filter and the mip filter into one enum: a Linear MinFilter with a
// nearest MipFilter gives GL_LINEAR_MIPMAP_NEAREST. The result is a mipmap variant even for a
// single level, which works because the textures get immutable storage with exactly the levels
// they need.
GLint MinFilter(const Vulkan::SamplerState& state) {
    const bool linear = state.MinFilter == Vulkan::TextureFilter::Linear;
    if (state.MipFilter == Vulkan::TextureFilter::Linear) {
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a case. A
// value outside the enum falls through to the throw.
GLint Wrap(Vulkan::TextureAddress address) {
    switch (address) {
    case Vulkan::TextureAddress::Repeat:
        return GL_REPEAT;
    case Vulkan::TextureAddress::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case Vulkan::TextureAddress::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case Vulkan::TextureAddress::ClampToBorder:
        return GL_CLAMP_TO_BORDER;
    case Vulkan::TextureAddress::MirrorClampToEdge:
        return GL_MIRROR_CLAMP_TO_EDGE;
    }
    throw ArgumentException("Unknown texture address mode.");
}

// Maps the comparison one to one. MakeSampler calls this only when a comparison is in force, so
// there is no value here for "no comparison".
GLint CompareFunction(Vulkan::CompareOp op) {
    switch (op) {
    case Vulkan::CompareOp::Never:
        return GL_NEVER;
    case Vulkan::CompareOp::Less:
        return GL_LESS;
    case Vulkan::CompareOp::Equal:
        return GL_EQUAL;
    case Vulkan::CompareOp::LessOrEqual:
        return GL_LEQUAL;
    case Vulkan::CompareOp::Greater:
        return GL_GREATER;
    case Vulkan::CompareOp::NotEqual:
        return GL_NOTEQUAL;
    case Vulkan::CompareOp::GreaterOrEqual:
        return GL_GEQUAL;
    case Vulkan::CompareOp::Always:
        return GL_ALWAYS;
    }
    throw ArgumentException("Unknown compare operation.");
}

// If the query fails, value stays 0, and the callers' range checks then refuse the binding instead
// of passing it on an unset number.
GLint Limit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The compute shader that fills a multisample texture: texels cannot be
// uploaded into one, so the raw words are stored through an unsigned image
// format of the same texel size, sample by sample.
std::string FillSource(uint32_t wordsPerTexel, bool arrayed) {
    // One, two or four 32-bit words make a texel; anything else lands in the four-word case, so
    // FillMultisample filters the sizes before calling.
    std::string format = wordsPerTexel == 1 ? "r32ui" : wordsPerTexel == 2 ? "rg32ui" : "rgba32ui";
    // Reads the texel's words from consecutive buffer slots. The unused components are zeros,
    // since imageStore takes a uvec4 whatever the image format is.
    std::string value = wordsPerTexel == 1   ? "uvec4(words[at], 0u, 0u, 0u)"
                        : wordsPerTexel == 2 ? "uvec4(words[at], words[at + 1u], 0u, 0u)"
                                             : "uvec4(words[at], words[at + 1u], words[at + 2u], words[at + 3u])";
    // A plain multisample image is addressed by x and y alone, an array also by its layer in z.
    std::string coords = arrayed ? "ivec3(texel)" : "ivec2(texel.xy)";
    // The buffer is ordered by layer, row, column and then sample, so the samples of one texel lie
    // side by side. With size (4, 2, 4) and two words a texel, sample 2 of texel (1, 1, 0) starts
    // at ((1 * 4 + 1) * 4 + 2) * 2 = 44. The layer count is not in size, because the index needs
    // only the extents inside a layer.
    return "#version 450\n"
           "layout(local_size_x = 1) in;\n"
           "layout(binding = 0, " +
           format + ") uniform writeonly " + (arrayed ? "uimage2DMSArray" : "uimage2DMS") +
           " target;\n"
           "layout(std430, binding = 0) readonly buffer Texels { uint words[]; };\n"
           "layout(location = 0) uniform uvec3 size;\n"
           "void main() {\n"
           "    uvec3 texel = gl_GlobalInvocationID;\n"
           "    for (uint s = 0u; s < size.z; ++s) {\n"
           "        uint at = (((texel.z * size.y + texel.y) * size.x + texel.x) * size.z + s) * " +
           std::to_string(wordsPerTexel) +
           "u;\n"
           "        imageStore(target, " +
           coords + ", int(s), " + value +
           ");\n"
           "    }\n"
           "}\n";
}

std::string Describe(const Vulkan::PlannedBinding& plan, const Vulkan::ResourceDescription& resources) {
    return plan.Name + " of \"" + resources.Key + "\"";
}

} // namespace

// Works in three passes: plan, check, create. The checks come first, so a binding the host cannot
// place throws before a GL object is made. The number of image inputs is kept because ReadImages
// must return one entry for each.
GlTextures::GlTextures(Cleanup& cleanup, const Vulkan::ResourceDescription& resources,
                       std::span<const Vulkan::TextureInput> textures, std::span<const Vulkan::TextureInput> images)
    : imageInputs_(images.size()) {
    // Plan.Owner is an index into this list, so bounds_ has to keep exactly one entry per planned
    // binding, in the planned order.
    for (Vulkan::PlannedBinding& plan : Vulkan::PlanTextureBindings(resources, textures, images)) {
        Bound bound;
        bound.Plan = std::move(plan);
        bounds_.push_back(std::move(bound));
    }
    const GLint textureUnits = Limit(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS);
    const GLint imageUnits = Limit(GL_MAX_COMPUTE_IMAGE_UNIFORMS);
    for (Bound& bound : bounds_) {
        const Vulkan::PlannedBinding& plan = bound.Plan;
        if (plan.Kind == TextureBindingKind::Sampler || plan.Kind == TextureBindingKind::SeparateTexture) {
            throw NotImplementedException("The OpenGL host has no separate samplers and textures; the module binds " +
                                          Describe(plan, resources) + " as one.");
        }
        // An element takes the unit after its predecessor: binding 3, element 2 gives unit 5. The
        // sum is made in 64 bits, so a huge binding fails the range check instead of wrapping
        // round to a low unit.
        const auto unit = static_cast<int64_t>(plan.Binding) + plan.Input->Element;
        // Image units and texture units are numbered separately in GL, so a texture and an image
        // may both have unit 2 without clashing, and each is held to its own limit.
        const GLint units = plan.Image ? imageUnits : textureUnits;
        if (unit >= units) {
            throw InvalidOperationException(Describe(plan, resources) + " takes " + (plan.Image ? "image" : "texture") +
                                            " unit " + std::to_string(unit) + "; llvmpipe's compute shaders have " +
                                            std::to_string(units) + ".");
        }
        bound.Unit = static_cast<GLuint>(unit);
    }
    // Texel rows are packed without padding. With GL's default alignment of 4, a row of three R8
    // texels would be taken as four bytes and the following rows would shift. The pack setting
    // does the same for the readback in ReadImages.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Vulkan filters cube maps across their faces.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // bounds_ no longer grows here, so the references into it stay valid while objects are made.
    for (Bound& bound : bounds_) {
        if (bound.Plan.Owner.has_value()) {
            // The owner must come earlier in bounds_: its names are copied as they are now, and
            // they would still be zero if it had not been made yet.
            const Bound& owner = bounds_[*bound.Plan.Owner];
            bound.Target = owner.Target;
            bound.Layered = owner.Layered;
            bound.Buffer = owner.Buffer;
            if (bound.Plan.Kind == TextureBindingKind::TexelBuffer ||
                bound.Plan.Kind == TextureBindingKind::StorageTexelBuffer) {
                // A buffer texture of the binding's own format over the
                // owner's buffer.
                const GlFormat& view = FormatOf(bound.Plan.ViewFormat);
                // Tested before the texture is created, so a format that buffer textures cannot
                // have gives this message and not a bare GL error.
                if (!view.BufferTexture) {
                    throw InvalidOperationException("OpenGL makes no " +
                                                    std::string(Vulkan::TexelFormatName(bound.Plan.ViewFormat)) +
                                                    " buffer texture like " + Describe(bound.Plan, resources) + ".");
                }
                glCreateTextures(GL_TEXTURE_BUFFER, 1, &bound.Texture);
                GLuint texture = bound.Texture;
                cleanup.Add([texture] { glDeleteTextures(1, &texture); });
                glTextureBuffer(texture, view.Internal, bound.Buffer);
            } else {
                // The texture object itself is shared. A differing view format matters only for
                // images, where Bind passes it to the image unit.
                bound.Texture = owner.Texture;
            }
        } else {
            MakeTexture(cleanup, bound, resources);
        }
        // The sampler belongs to the binding and not to the texture, so two bindings of one shared
        // texture can filter or wrap differently.
        if (bound.Plan.Kind == TextureBindingKind::CombinedTexture) {
            MakeSampler(cleanup, bound);
        }
        CheckGl("making " + Describe(bound.Plan, resources));
    }
}

// Makes the storage of a binding that has no owner and fills it from the input, or with zeros when
// no texels are given. There are three ways out: a buffer texture returns early, a multisample
// texture is filled by a dispatch, and the rest are uploaded level by level. Target, Layered,
// Texture and Buffer are set on the way for Bind, ReadImages and the bindings that share this one.
void GlTextures::MakeTexture(Cleanup& cleanup, Bound& bound, const Vulkan::ResourceDescription& resources) {
    const Vulkan::PlannedBinding& plan = bound.Plan;
    const Vulkan::TextureInput& input = *plan.Input;
    const GlFormat& format = FormatOf(plan.Format);
    const bool buffer =
        plan.Kind == TextureBindingKind::TexelBuffer || plan.Kind == TextureBindingKind::StorageTexelBuffer;
    if (buffer) {
        const GlFormat& view = FormatOf(plan.ViewFormat);
        if (!view.BufferTexture) {
            throw InvalidOperationException("OpenGL makes no " + std::string(Vulkan::TexelFormatName(plan.ViewFormat)) +
                                            " buffer texture like " + Describe(plan, resources) + ".");
        }
        // The size follows the storage format, while the view format decides how the shader reads
        // it. The cast widens the product: 2^30 texels of 16 bytes would overflow 32 bits.
        const uint64_t bytes = static_cast<uint64_t>(input.Width) * Vulkan::TexelBytes(plan.Format);
        // At least four bytes, so the buffer is never created empty. Three R8 texels take three
        // bytes and get a buffer of four.
        std::vector<uint8_t> data(static_cast<std::size_t>(std::max<uint64_t>(bytes, 4)), 0);
        if (!input.Texels.empty()) {
            // Given texels must cover the full width; their length is not compared with bytes
            // here.
            std::memcpy(data.data(), input.Texels.data(), static_cast<std::size_t>(bytes));
        }
        glCreateBuffers(1, &bound.Buffer);
        GLuint name = bound.Buffer;
        // The name is captured by value, so the deletion does not depend on the Bound entry still
        // existing.
        cleanup.Add([name] { glDeleteBuffers(1, &name); });
        glNamedBufferData(name, static_cast<GLsizeiptr>(data.size()), data.data(), GL_DYNAMIC_COPY);
        glCreateTextures(GL_TEXTURE_BUFFER, 1, &bound.Texture);
        GLuint texture = bound.Texture;
        cleanup.Add([texture] { glDeleteTextures(1, &texture); });
        // Only the real bytes are attached, not the padding: with the three R8 texels above, an R8
        // view has three texels and not four.
        glTextureBufferRange(texture, view.Internal, name, 0, static_cast<GLsizeiptr>(bytes));
        bound.Target = GL_TEXTURE_BUFFER;
        return;
    }

    // Type packs the dimension into the masked bits and carries array and multisample as separate
    // flags, so the target is chosen from all three.
    const int32_t type = plan.Entry->Type;
    const int32_t dimension = type & Bits::DimensionMask;
    const bool arrayed = (type & Bits::Array) != 0;
    const bool multisample = (type & Bits::Multisample) != 0;
    const auto width = static_cast<GLsizei>(input.Width);
    const auto height = static_cast<GLsizei>(input.Height);
    const auto depth = static_cast<GLsizei>(input.Depth);
    const auto layers = static_cast<GLsizei>(input.Layers);
    const auto levels = static_cast<GLsizei>(input.Levels);
    switch (dimension) {
    case Bits::OneD:
        bound.Target = arrayed ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
        break;
    case Bits::ThreeD:
        bound.Target = GL_TEXTURE_3D;
        break;
    case Bits::Cube:
        bound.Target = arrayed ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
        break;
    // Anything that is not 1D, 3D or a cube counts as 2D, the only dimension for which the
    // multisample flag is looked at when choosing the target.
    default:
        bound.Target = multisample ? (arrayed ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE)
                                   : (arrayed ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D);
        break;
    }
    // Bind passes this to the image unit. Without it the shader would see a single layer, slice or
    // face instead of the whole level.
    bound.Layered = arrayed || dimension == Bits::ThreeD || dimension == Bits::Cube;
    glCreateTextures(bound.Target, 1, &bound.Texture);
    GLuint texture = bound.Texture;
    cleanup.Add([texture] { glDeleteTextures(1, &texture); });

    // The texels of all levels; none given: zeros, as GL leaves new storage
    // undefined.
    uint64_t total = 0;
    // Samples are counted in, so the same buffer serves the multisample fill, which needs a value
    // for each sample.
    for (uint32_t level = 0; level < input.Levels; ++level) {
        total += Vulkan::LevelBytes(input, plan.Format, level, plan.Samples);
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(total), 0);
    if (!input.Texels.empty()) {
        // Copies as many bytes as the levels need, so given texels must hold at least that many,
        // for all levels.
        std::memcpy(bytes.data(), input.Texels.data(), bytes.size());
    }

    // Multisample storage takes no level count. GL_TRUE asks for fixed sample locations, the same
    // for every texel.
    if (multisample) {
        const auto samples = static_cast<GLsizei>(plan.Samples);
        if (arrayed) {
            glTextureStorage3DMultisample(texture, samples, format.Internal, width, height, layers, GL_TRUE);
        } else {
            glTextureStorage2DMultisample(texture, samples, format.Internal, width, height, GL_TRUE);
        }
        CheckGl("making the multisample " + Describe(plan, resources));
        // The texels go in through a compute shader, so the upload loop below is skipped.
        FillMultisample(cleanup, bound, bytes);
        return;
    }
    // GL takes the layer count in the first dimension the target leaves free: the height for a 1D
    // array, the depth for a 2D array. A cube map's two-dimensional call allocates all six faces.
    switch (bound.Target) {
    case GL_TEXTURE_1D:
        glTextureStorage1D(texture, levels, format.Internal, width);
        break;
    case GL_TEXTURE_1D_ARRAY:
        glTextureStorage2D(texture, levels, format.Internal, width, layers);
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
        glTextureStorage2D(texture, levels, format.Internal, width, height);
        break;
    case GL_TEXTURE_3D:
        glTextureStorage3D(texture, levels, format.Internal, width, height, depth);
        break;
    default:
        // Layers is passed on unscaled. For a cube array GL counts faces here, so two cubes need
        // 12.
        glTextureStorage3D(texture, levels, format.Internal, width, height, layers);
        break;
    }
    CheckGl("making the storage of " + Describe(plan, resources));
    uint64_t at = 0;
    // The input holds all layers of level 0, then all of level 1, and so on. A 4x4 texture of
    // four-byte texels with three levels has them at offsets 0, 64 and 80. Width, height and depth
    // shrink from level to level, but the layer count does not.
    for (uint32_t level = 0; level < input.Levels; ++level) {
        const auto lw = static_cast<GLsizei>(Vulkan::LevelSize(input.Width, level));
        const auto lh = static_cast<GLsizei>(Vulkan::LevelSize(input.Height, level));
        const auto ld = static_cast<GLsizei>(Vulkan::LevelSize(input.Depth, level));
        const uint8_t* data = bytes.data() + at;
        const auto glLevel = static_cast<GLint>(level);
        switch (bound.Target) {
        case GL_TEXTURE_1D:
            glTextureSubImage1D(texture, glLevel, 0, lw, format.Client, format.Type, data);
            break;
        case GL_TEXTURE_1D_ARRAY:
            glTextureSubImage2D(texture, glLevel, 0, 0, lw, layers, format.Client, format.Type, data);
            break;
        case GL_TEXTURE_2D:
            glTextureSubImage2D(texture, glLevel, 0, 0, lw, lh, format.Client, format.Type, data);
            break;
        case GL_TEXTURE_3D:
            glTextureSubImage3D(texture, glLevel, 0, 0, 0, lw, lh, ld, format.Client, format.Type, data);
            break;
        default: // arrays and cube maps: the layers (faces) as slices
            // The direct-state-access call accepts a plain cube map as well, with its six faces as
            // slices 0 to 5.
            glTextureSubImage3D(texture, glLevel, 0, 0, 0, lw, lh, layers, format.Client, format.Type, data);
            break;
        }
        // The sample count is 1 because multisample textures have already returned.
        at += Vulkan::LevelBytes(input, plan.Format, level, 1);
    }
    CheckGl("uploading the texels of " + Describe(plan, resources));
}

// Copies the bytes into a storage buffer and runs FillSource's shader over the texture. It borrows
// image unit 0, storage binding 0 and the current program and resets them to zero afterwards, so
// it has to run before Bind; the constructor's order sees to that.
void GlTextures::FillMultisample(Cleanup& cleanup, const Bound& bound, const std::vector<uint8_t>& bytes) {
    const Vulkan::PlannedBinding& plan = bound.Plan;
    const Vulkan::TextureInput& input = *plan.Input;
    const uint32_t texelBytes = Vulkan::TexelBytes(plan.Format);
    // The shader moves whole 32-bit words. RGBA8 is one word and RGBA16 two, while R8G8 with its
    // two bytes is refused. Three words are refused too, as there is no three-component image
    // format to store them through.
    const uint32_t words = texelBytes / 4;
    if (texelBytes % 4 != 0 || words == 3 || words == 0) {
        throw NotImplementedException("The host fills multisample textures only of 4, 8 or 16 bytes a texel; " +
                                      plan.Name + " is " + std::string(Vulkan::TexelFormatName(plan.Format)) + ".");
    }
    // Image stores have a sample limit of their own, so storage that was created without trouble
    // can still be impossible to fill here.
    if (static_cast<GLint>(plan.Samples) > Limit(GL_MAX_IMAGE_SAMPLES)) {
        throw InvalidOperationException("llvmpipe stores into images of at most " +
                                        std::to_string(Limit(GL_MAX_IMAGE_SAMPLES)) + " samples; " + plan.Name +
                                        " has " + std::to_string(plan.Samples) + ".");
    }
    const bool arrayed = bound.Target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    GLuint program = LinkProgram(cleanup, {{GL_COMPUTE_SHADER, FillSource(words, arrayed)}});
    GLuint texels = 0;
    glCreateBuffers(1, &texels);
    cleanup.Add([texels] { glDeleteBuffers(1, &texels); });
    // The size is kept at four bytes or more, and the null pointer covers an empty vector, which
    // has no data to copy.
    glNamedBufferData(texels, static_cast<GLsizeiptr>(std::max<std::size_t>(bytes.size(), 4)),
                      bytes.empty() ? nullptr : bytes.data(), GL_STATIC_DRAW);
    // Must agree with the format qualifier FillSource writes for the same word count, and have the
    // texel size of the real format, so that the bits arrive unconverted.
    const GLenum unsignedFormat = words == 1 ? GL_R32UI : words == 2 ? GL_RG32UI : GL_RGBA32UI;
    glBindImageTexture(0, bound.Texture, 0, arrayed ? GL_TRUE : GL_FALSE, 0, GL_WRITE_ONLY, unsignedFormat);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, texels);
    glUseProgram(program);
    // Location 0 is the shader's size: width, height and samples, the last used as its loop bound.
    glUniform3ui(0, input.Width, input.Height, plan.Samples);
    // The local size is 1, so there is one invocation per texel and layer, and each loops over its
    // samples.
    glDispatchCompute(input.Width, input.Height, input.Layers);
    // Image stores are not ordered with later reads by themselves. These bits make them visible to
    // both ways the test's shader can read the texture, as a sampled texture and as an image.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glUseProgram(0);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
    CheckGl("filling the multisample " + plan.Name);
}

// Turns the case's sampler state into a sampler object. State in a sampler object overrides the
// texture's own parameters while both are bound to a unit, so the texture needs none set.
void GlTextures::MakeSampler(Cleanup& cleanup, Bound& bound) {
    const Vulkan::SamplerState& state = bound.Plan.Input->Sampler;
    glCreateSamplers(1, &bound.Sampler);
    GLuint sampler = bound.Sampler;
    cleanup.Add([sampler] { glDeleteSamplers(1, &sampler); });
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, Filter(state.MagFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(state));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Wrap(state.AddressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Wrap(state.AddressV));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, Wrap(state.AddressW));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, state.LodBias);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, state.MinLod);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, state.MaxLod);
    // A shadow read takes a compare sampler, as in the Vulkan host.
    std::optional<Vulkan::CompareOp> compare = state.Compare;
    // A comparison given by the case wins. Only when there is none does a shadow-typed entry fall
    // back to less-or-equal, because a shadow lookup without compare mode has undefined results.
    if (!compare.has_value() && (bound.Plan.Entry->Type & Bits::Shadow) != 0) {
        compare = Vulkan::CompareOp::LessOrEqual;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, compare.has_value() ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    if (compare.has_value()) {
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, CompareFunction(*compare));
    }
    // The two values cover three border colours: transparent black is (0, 0, 0, 0), opaque black
    // (0, 0, 0, 1) and opaque white (1, 1, 1, 1).
    const float alpha = state.Border == Vulkan::BorderColour::TransparentBlack ? 0.0f : 1.0f;
    const float colour = state.Border == Vulkan::BorderColour::OpaqueWhite ? 1.0f : 0.0f;
    // Integer textures take the border as unconverted integers, so it must be set through the Iuiv
    // call; the float call would store the bits of 1.0f rather than the integer 1.
    if (Vulkan::IsIntegerFormat(bound.Plan.Format)) {
        const GLuint border[4] = {static_cast<GLuint>(colour), static_cast<GLuint>(colour),
                                  static_cast<GLuint>(colour), static_cast<GLuint>(alpha)};
        glSamplerParameterIuiv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    } else {
        const GLfloat border[4] = {colour, colour, colour, alpha};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
}

// Uses the units and names the constructor stored and changes nothing in the object, so it can be
// called again when other code has rebound the units.
void GlTextures::Bind() const {
    for (const Bound& bound : bounds_) {
        if (bound.Plan.Image) {
            // The view format, not the storage format, has to match what the shader declares. Only
            // level 0 is bound, with all its layers when Layered is set.
            const GLenum format = FormatOf(bound.Plan.ViewFormat).Internal;
            glBindImageTexture(bound.Unit, bound.Texture, 0, bound.Layered ? GL_TRUE : GL_FALSE, 0, GL_READ_WRITE,
                               format);
        } else {
            glBindTextureUnit(bound.Unit, bound.Texture);
            // Bindings without a sampler pass 0 here, which also removes a sampler left on the
            // unit by earlier work.
            glBindSampler(bound.Unit, bound.Sampler);
        }
    }
    CheckGl("binding the textures and images");
}

// Reads through the client format and type used for the upload, so texels come back in the layout
// they were given in. No memory barrier is issued here; the caller must have made the shader's
// writes visible first.
std::vector<Vulkan::ImageOutput> GlTextures::ReadImages() const {
    // One entry per image input from the start, so the results stay in input order whichever
    // bindings are skipped below.
    std::vector<Vulkan::ImageOutput> output(imageInputs_);
    for (const Bound& bound : bounds_) {
        const Vulkan::PlannedBinding& plan = bound.Plan;
        // A binding with an owner has no storage of its own, so the contents are read only through
        // the owner.
        if (!plan.Image || plan.Owner.has_value()) {
            continue;
        }
        Vulkan::ImageOutput& result = output[plan.InputIndex];
        // Set before the multisample test, so a skipped image still reports its binding along with
        // its empty words.
        result.Binding = static_cast<int32_t>(plan.Binding);
        const Vulkan::TextureInput& input = *plan.Input;
        if (bound.Target == GL_TEXTURE_BUFFER) {
            // The words are zeroed first, so bytes after the last texel have a fixed value when
            // the size is not a multiple of four.
            result.Words.assign(Vulkan::TexelWords(plan.Format, input.Width, 1, 1, 1, 1, 1), 0);
            glGetNamedBufferSubData(bound.Buffer, 0,
                                    static_cast<GLsizeiptr>(static_cast<uint64_t>(input.Width) *
                                                            Vulkan::TexelBytes(plan.Format)),
                                    result.Words.data());
            continue;
        }
        if (bound.Target == GL_TEXTURE_2D_MULTISAMPLE || bound.Target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
            continue; // multisample images are not read back
        }
        result.Words.assign(Vulkan::TexelWords(plan.Format, input.Width, input.Height, input.Depth, input.Layers,
                                               input.Levels, 1),
                            0);
        const GlFormat& format = FormatOf(plan.Format);
        // Each level to its own buffer first: the words end padded.
        auto* to = reinterpret_cast<uint8_t*>(result.Words.data());
        uint64_t at = 0;
        for (uint32_t level = 0; level < input.Levels; ++level) {
            // Same level order and sizes as the upload in MakeTexture. GL is told the exact size
            // and returns all layers or faces of the level in one call.
            const uint64_t size = Vulkan::LevelBytes(input, plan.Format, level, 1);
            std::vector<uint8_t> texels(static_cast<std::size_t>(size));
            glGetTextureImage(bound.Texture, static_cast<GLint>(level), format.Client, format.Type,
                              static_cast<GLsizei>(size), texels.data());
            std::memcpy(to + at, texels.data(), texels.size());
            at += size;
        }
    }
    CheckGl("reading the images back");
    return output;
}

} // namespace TestSupport::OpenGL
