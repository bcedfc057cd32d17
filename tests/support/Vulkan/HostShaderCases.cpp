/*
 * Builds the table of cases for shaders that exist as ready-made modules, each with its inputs and
 * the exact words or texels the run must leave behind. Every builder starts from NamedCase, fills
 * in Inputs and works out the expected values on the CPU with the arithmetic the shader has to
 * reproduce. HostShaderCases gathers the results, pairing each case with the name of its module.
 * Buffers are compared as 32-bit words, so floats are stored as their bit patterns, and a change
 * to a shader's arithmetic or output order needs the same change here.
 */
#include "support/Vulkan/HostShaderCases.h"

#include <algorithm>
#include <bit>

#include "support/TestSupport.h"

namespace TestSupport::Vulkan {
namespace {

// Gives the float's bit pattern, not its rounded value: Bits(1.0f) is 0x3F800000.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

std::vector<uint32_t> Zeros(std::size_t count) { return std::vector<uint32_t>(count, 0); }

// The job's key is the module's name rather than the case's, so several cases can run one module:
// support_buffer_defaults and support_buffer_given both use support_buffer.
ExecutionCase NamedCase(std::string name, const std::string& module) {
    ExecutionCase executionCase;
    executionCase.Name = std::move(name);
    executionCase.Job = {{"key", module}, {"stage", "cs"}};
    return executionCase;
}

// Each output word is three times the input word plus its index. Word 2 starts as 11 and must come
// out as 11 * 3 + 2 = 35, so a word read from or written to the wrong index shows up.
HostShaderCase StorageCopy() {
    ExecutionCase c = NamedCase("storage_copy", "storage_copy");
    std::vector<uint32_t> input(128);
    std::vector<uint32_t> output(128);
    for (uint32_t i = 0; i < 128; ++i) {
        input[i] = i * 5 + 1;
        output[i] = (i * 5 + 1) * 3 + i;
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = input},
                               {.CbSlot = 0, .CbOffset = 72, .Initial = Zeros(128), .Expected = output}};
    c.Inputs.Grid = {2, 1, 1};
    return {"storage_copy", c};
}

HostShaderCase ConstantBuffer() {
    ExecutionCase c = NamedCase("constant_buffer", "constant_buffer");
    // 40 words given; the rest of the buffer reads 0. Slot 5 is not bound by
    // the module and is left out.
    std::vector<uint32_t> words(40);
    std::vector<uint32_t> expected(64);
    for (uint32_t i = 0; i < 64; ++i) {
        // Only 40 words exist to be filled. Word 2 is 0x02020302 and expects 0x02020303, while
        // word 40 and those after it read 0 and expect 1.
        if (i < 40) {
            words[i] = 0x01010101u * i + 0x100u;
        }
        expected[i] = (i < 40 ? words[i] : 0) + 1;
    }
    c.Inputs.ConstantBuffers = {{.Slot = 3, .Words = words}, {.Slot = 5, .Words = {1, 2, 3}}};
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(64), .Expected = expected}};
    c.Inputs.Grid = {2, 1, 1};
    return {"constant_buffer", c};
}

// Inputs.Support is left untouched, so the expected words are the values the support buffer has
// when a case sets nothing.
HostShaderCase SupportBufferDefaults() {
    ExecutionCase c = NamedCase("support_buffer_defaults", "support_buffer");
    std::vector<uint32_t> expected = {
        0,                                                      // alpha_test
        0,          0,          0,          0, 0, 0, 0, 0,      // is_bgra
        0x3ACCCCCD, 0x3B360B61, 0,          0,                  // viewport_inverse: 2/1280, 2/720
        0x44A00000, 0x44340000, 0x3F800000, 0,                  // viewport_size: 1280, 720, 1
        0,                                                      // frag_scale_count
        0x3F800000, 0x3F800000, 0x3F800000,                     // render_scale 0, 1 and 72
        0,          0,          0,          0,                  // tfe_offset
        0,                                                      // tfe_vertex_count
        0x3F800000,                                             // point_size
    };
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(expected.size()), .Expected = expected}};
    return {"support_buffer", c};
}

// The counterpart of the defaults case, with values set in every field. The expected words follow
// the order in which the shader writes them, not the buffer's own layout: render_scale 72 comes
// directly after render_scale 1. IsBgra[3] lands in word 4, after alpha_test and three zeros, and
// the offset -4 is seen as 0xFFFFFFFC.
HostShaderCase SupportBufferGiven() {
    ExecutionCase c = NamedCase("support_buffer_given", "support_buffer");
    SupportBufferValues& values = c.Inputs.Support;
    values.AlphaTest = 7;
    values.IsBgra[3] = 1;
    values.ViewportInverse = {0.5f, 0.25f, 2.0f, 4.0f};
    values.ViewportSize = {4.0f, 8.0f, 16.0f, 32.0f};
    values.FragScaleCount = 2;
    values.RenderScale[0] = 1.5f;
    values.RenderScale[1] = 0.5f;
    values.RenderScale[72] = 2.0f;
    values.TfeOffset = {1, 2, 3, -4};
    values.TfeVertexCount = 9;
    values.PointSize = 4.0f;
    std::vector<uint32_t> expected = {
        7,          0,          0,          0,          1,          0, 0, 0, 0, // alpha_test, is_bgra
        Bits(0.5f), Bits(0.25f), Bits(2.0f), Bits(4.0f),                         // viewport_inverse
        Bits(4.0f), Bits(8.0f),  Bits(16.0f), Bits(32.0f),                        // viewport_size
        2,                                                                        // frag_scale_count
        Bits(1.5f), Bits(0.5f),  Bits(2.0f),                                      // render_scale 0, 1, 72
        1,          2,           3,           0xFFFFFFFCu,                        // tfe_offset
        9,                                                                        // tfe_vertex_count
        Bits(4.0f),                                                               // point_size
    };
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(expected.size()), .Expected = expected}};
    return {"support_buffer", c};
}

// The words at c0[0x110]: address low, high, size, then a word of the case.
HostShaderCase StorageAddress(std::string name, std::optional<uint64_t> address, std::optional<int32_t> alignment,
                        std::size_t words, std::vector<uint32_t> seen) {
    ExecutionCase c = NamedCase(std::move(name), "storage_address");
    // Without an alignment the job gets no "sbuf_align" member at all, which is not the same as
    // giving it a value.
    if (alignment.has_value()) {
        c.Job["sbuf_align"] = *alignment;
    }
    std::vector<uint32_t> constants(72, 0);
    // Byte offset 0x110 is word 68, so word 71 is the fourth of the group and the only one the
    // case supplies. The address and size before it stay 0 here, yet the shader must see them
    // filled in.
    constants[71] = 0xABCD;
    c.Inputs.ConstantBuffers = {{.Slot = 0, .Words = constants}};
    std::vector<uint32_t> expected = Zeros(words);
    // What the shader saw goes to the front of the buffer and the other words must stay 0. The
    // list must not be longer than `words`, or the copy would run past the end of the vector.
    std::copy(seen.begin(), seen.end(), expected.begin());
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 68, .Address = address, .Initial = Zeros(words), .Expected = expected}};
    return {"storage_address", c};
}

HostShaderCase SharedReverse() {
    ExecutionCase c = NamedCase("shared_reverse", "shared_reverse");
    std::vector<uint32_t> input(192);
    std::vector<uint32_t> output(192);
    for (uint32_t i = 0; i < 192; ++i) {
        input[i] = i * 7 + 1;
    }
    // The order is reversed within each group of 64, never across groups. For group 1, local 0,
    // output[64] takes input[127], which is 127 * 7 + 1 = 890.
    for (uint32_t group = 0; group < 3; ++group) {
        for (uint32_t local = 0; local < 64; ++local) {
            output[group * 64 + local] = input[group * 64 + 63 - local];
        }
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = input},
                               {.CbSlot = 0, .CbOffset = 72, .Initial = Zeros(192), .Expected = output}};
    c.Inputs.Grid = {3, 1, 1};
    return {"shared_reverse", c};
}

HostShaderCase Atomics() {
    ExecutionCase c = NamedCase("atomics", "atomics");
    // The third word takes a minimum, so it has to start at the largest value; from 0 it could
    // never rise to the expected 100. The last eight words are the sums.
    std::vector<uint32_t> initial = {0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 256 invocations: i * 3 peaks at 765, i + 100 bottoms at 100, every bit
    // of i % 32 occurs; sums[k] adds k + 8m for m = 0..31.
    std::vector<uint32_t> expected = {256, 765, 100, 0xFFFFFFFF};
    // The numbers 0 to 31 add up to 496, so sums[k] is 32 * k + 8 * 496: 3968 for k = 0 and 4000
    // for k = 1.
    for (uint32_t k = 0; k < 8; ++k) {
        expected.push_back(32 * k + 8 * 496);
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = initial, .Expected = expected}};
    c.Inputs.Grid = {4, 1, 1};
    return {"atomics", c};
}

HostShaderCase ThreadIds() {
    ExecutionCase c = NamedCase("thread_ids", "thread_ids");
    std::vector<uint32_t> expected(128);
    for (uint32_t z = 0; z < 4; ++z) {
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                // The grid of 2 x 2 x 2 groups covers 8 x 4 x 4 threads, so a group is 4 x 2 x 2.
                // Thread (5, 3, 2) has local index 1 + 4 + 0 = 5, and word 5 + 24 + 64 = 93 must
                // hold 0x05020305.
                uint32_t localIndex = (x % 4) + 4 * (y % 2) + 8 * (z % 2);
                expected[x + 8 * y + 32 * z] = x | y << 8 | z << 16 | localIndex << 24;
            }
        }
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(128), .Expected = expected}};
    c.Inputs.Grid = {2, 2, 2};
    return {"thread_ids", c};
}

// Texel words of a float format.
std::vector<uint32_t> FloatTexels(const std::vector<float>& values) {
    std::vector<uint32_t> words;
    for (float value : values) {
        words.push_back(Bits(value));
    }
    return words;
}

HostShaderCase Textures() {
    ExecutionCase c = NamedCase("textures", "textures");
    // 2D, 4x4 and 2x2 levels: r counts texels from 1, g from 100; level 1
    // holds 50 + x + 2y, 60 + x + 2y, 70 + x, 80 + y.
    std::vector<float> plane;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            plane.insert(plane.end(), {float(x + 4 * y + 1), float(100 + x + 4 * y), float(-(x + 1)), 0.5f * y});
        }
    }
    // Level 1 follows level 0 in the same array: 16 texels of four floats, then 4 more texels.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            plane.insert(plane.end(), {float(50 + x + 2 * y), float(60 + x + 2 * y), float(70 + x), float(80 + y)});
        }
    }
    // These repeat the r and g formulas of level 0, so the expected list can name texels by
    // position. r2d(1, 2) is 10 and g2d(1, 2) is 109; a change to the plane must be made here too.
    auto r2d = [](int x, int y) { return float(x + 4 * y + 1); };
    auto g2d = [](int x, int y) { return float(100 + x + 4 * y); };
    std::vector<float> volume;
    // The expected 5.25 is texel (1, 0, 1) and 6.25 is texel (0, 1, 1).
    for (int i = 0; i < 8; ++i) {
        volume.push_back(float(i) + 0.25f); // x + 2y + 4z
    }
    std::vector<float> layers;
    for (int layer = 0; layer < 3; ++layer) {
        for (int i = 0; i < 4; ++i) {
            layers.push_back(float(layer * 100 + i)); // x + 2y
        }
    }
    std::vector<uint32_t> buffer;
    for (uint32_t i = 0; i < 8; ++i) {
        buffer.push_back(0x01010101u * i + 0x100u);
    }
    // The samples of one texel lie together, so texel (1, 0) holds 10, 11, 12 and 13.
    std::vector<float> samples;
    for (int texel = 0; texel < 4; ++texel) {
        for (int s = 0; s < 4; ++s) {
            samples.push_back(float(texel * 10 + s));
        }
    }
    // Rows run along x, so (0, 0) is 0.75, (1, 0) is 0.25, (0, 1) is 1 and (1, 1) is 0. Against a
    // reference of 0.5 with LessOrEqual, (0, 0) and (0, 1) pass, which gives 1, 0 for the two
    // single lookups and 1, 0, 0, 1 for the gather.
    const std::vector<float> depths = {0.75f, 0.25f, 1.0f, 0.0f};
    std::vector<float> lines; // layer * 10 + x
    for (int layer = 0; layer < 2; ++layer) {
        for (int x = 0; x < 4; ++x) {
            lines.push_back(float(layer * 10 + x));
        }
    }
    std::vector<float> faces; // two cubes of single texels: the layer + 0.5
    for (int layer = 0; layer < 12; ++layer) {
        faces.push_back(float(layer) + 0.5f);
    }
    // Repeat brings coordinates outside the texture back in from the other side, which the wrapped
    // lookup relies on. The linear lookup between texels 1 and 2 of the top row gives (2 + 3) / 2
    // = 2.5.
    SamplerState linearWrap{.MagFilter = TextureFilter::Linear,
                            .MinFilter = TextureFilter::Linear,
                            .AddressU = TextureAddress::Repeat,
                            .AddressV = TextureAddress::Repeat};
    c.Inputs.Textures = {
        {.Handle = 8, .Format = TexelFormat::R32G32B32A32Float, .Width = 4, .Height = 4, .Levels = 2,
         .Texels = FloatTexels(plane), .Sampler = linearWrap},
        {.Handle = 9, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Depth = 2,
         .Texels = FloatTexels(volume)},
        {.Handle = 10, .Format = TexelFormat::R32Float, .Layers = 6,
         .Texels = FloatTexels({1.0f, 11.0f, 21.0f, 31.0f, 41.0f, 51.0f})},
        {.Handle = 11, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Layers = 3,
         .Texels = FloatTexels(layers)},
        {.Handle = 12, .Format = TexelFormat::R32Uint, .Width = 8, .Texels = buffer},
        {.Handle = 13, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Samples = 4,
         .Texels = FloatTexels(samples)},
        {.Handle = 14, .Format = TexelFormat::D32Float, .Width = 2, .Height = 2, .Texels = FloatTexels(depths),
         .Sampler = {.Compare = CompareOp::LessOrEqual}},
        {.Handle = 15, .Format = TexelFormat::R32Float, .Width = 4, .Layers = 2, .Texels = FloatTexels(lines)},
        {.Handle = 16, .Format = TexelFormat::R32Float, .Layers = 12, .Texels = FloatTexels(faces)},
    };
    // Linear filtering halfway between texels weighs each by exactly 0.5.
    std::vector<float> expected = {
        r2d(1, 2), g2d(1, 2), -2.0f, 1.0f,       // fetch (1, 2)
        51.0f, 61.0f, 71.0f, 80.0f,              // fetch (1, 0) of level 1
        (r2d(1, 0) + r2d(2, 0)) / 2, r2d(0, 0),  // linear, wrapped
        r2d(1, 2), r2d(2, 2), r2d(2, 1), r2d(1, 1), // gather of r around (2, 2)
        g2d(0, 2), g2d(1, 2), g2d(1, 1), g2d(0, 1), // gather of g one texel left
        5.25f, 6.25f,                            // 3D
        1.0f, 11.0f, 21.0f, 31.0f, 41.0f, 51.0f, // cube faces
        202.0f, 101.0f,                          // array layers
    };
    // The shader's output mixes floats and integers, so the float results are turned into words
    // first and the rest is appended in the order of the output.
    std::vector<uint32_t> words = FloatTexels(expected);
    words.push_back(buffer[5]);
    words.push_back(Bits(12.0f)); // sample 2 of texel (1, 0)
    // 0.5 <= depth: texels (0, 0) and (1, 0); the gather's order is (0, 1),
    // (1, 1), (1, 0), (0, 0).
    for (float value : {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}) {
        words.push_back(Bits(value));
    }
    // Among the textures only layer 11 of `faces` holds 11.5, which is face 5 of the second cube
    // (6 + 5).
    words.insert(words.end(), {0x00020002u, 2u, 4u, 8u, Bits(12.0f), Bits(11.5f)});
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(words.size()), .Expected = words}};
    return {"textures", c};
}

HostShaderCase Images() {
    ExecutionCase c = NamedCase("images", "images");
    std::vector<uint32_t> counters = {0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0x12340000u, 0xFFFFFFFFu, 0, 0xAB, 0xAB};
    // Read against the starting counters texel by texel: the fifth climbs from 0 to 441, the sixth
    // drops from the largest value to 5, and the eighth has its low 16 bits set while 0x1234 above
    // them is kept. The two 0xAB texels at the end must come through unchanged.
    std::vector<uint32_t> countersAfter = {16, 16, 16, 16, 63 * 7, 5, 0xFFFFFFFFu, 0x1234FFFFu,
                                           0x80000000u, 0xC0DE, 0xAB, 0xAB};
    // rgba8 texels; each becomes the texel mirrored in x with r and b swapped.
    auto pixel = [](uint32_t x, uint32_t y) {
        return (x * 16 + y) | (0x40 + x) << 8 | (0x80 + y) << 16 | (0xFF - x) << 24;
    };
    std::vector<uint32_t> picture;
    std::vector<uint32_t> pictureAfter;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            picture.push_back(pixel(x, y));
            uint32_t from = pixel(3 - x, y);
            // Swaps the lowest byte with the third and leaves the other two in place. Texel (0, 0)
            // takes pixel(3, 0), which is 0xFC804330, and becomes 0xFC304380.
            pictureAfter.push_back((from >> 16 & 0xFF) | (from & 0xFF00) | (from & 0xFF) << 16 | (from & 0xFF000000u));
        }
    }
    std::vector<uint32_t> texels;
    std::vector<uint32_t> texelsAfter;
    for (uint32_t i = 0; i < 64; ++i) {
        texels.push_back(i * 5 + 3);
    }
    for (uint32_t i = 0; i < 64; ++i) {
        // Computed from the starting texels, not from ones already replaced: entry 0 is texels[63]
        // * 3 = 318 * 3 = 954, and entry 1 is 313 * 3 + 1 = 940.
        texelsAfter.push_back(texels[63 - i] * 3 + i);
    }
    std::vector<float> volume;
    for (int i = 0; i < 8; ++i) {
        volume.push_back(float(i) * 0.5f);
    }
    std::vector<uint32_t> layersAfter;
    for (uint32_t i = 0; i < 6; ++i) {
        layersAfter.push_back(i * 100 + 7);
    }
    std::vector<uint32_t> line;
    std::vector<uint32_t> lineAfter;
    for (uint32_t i = 0; i < 8; ++i) {
        line.push_back(i * 10);
        // Each texel must fall by its own index, so the last goes from 70 to 63.
        lineAfter.push_back(i * 9);
    }
    // Handles 19 and 20 give no starting texels, only what the run must leave in them.
    c.Inputs.Images = {
        {.Handle = 16, .Width = 4, .Height = 3, .Texels = counters, .Expected = countersAfter},
        {.Handle = 17, .Width = 4, .Height = 4, .Texels = picture, .Expected = pictureAfter},
        {.Handle = 18, .Width = 64, .Texels = texels, .Expected = texelsAfter},
        {.Handle = 19, .Width = 2, .Height = 2, .Depth = 2, .Expected = FloatTexels(volume)},
        {.Handle = 20, .Width = 2, .Layers = 3, .Expected = layersAfter},
        {.Handle = 21, .Format = TexelFormat::R32Sint, .Width = 8, .Texels = line, .Expected = lineAfter},
    };
    // Several words repeat texels of the finished images: 507, 3.5 and 63 are the last entries of
    // layersAfter, volume and lineAfter, followed further on by the first entries of texelsAfter
    // and pictureAfter. Changing one of those formulas can change this list as well.
    std::vector<uint32_t> expected = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 1,
                                      507, Bits(3.5f), 63, texelsAfter[0], pictureAfter[0], 3};
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = Zeros(expected.size()), .Expected = expected}};
    return {"images", c};
}

} // namespace

// The three storage_address cases differ in where the buffer sits. In the unaligned one, 0x5630
// rounds down to 0x5600, which is 48 bytes lower; the buffer has 16 words or 64 bytes, so the size
// seen is 64 - 48 = 16. The aligned ones see all 8 words, 32 bytes.
std::vector<HostShaderCase> HostShaderCases() {
    return {
        StorageCopy(),
        ConstantBuffer(),
        SupportBufferDefaults(),
        SupportBufferGiven(),
        // An address of the case's, bound where it points.
        StorageAddress("storage_address_given", 0x0000'0007'1234'5600ull, std::nullopt, 8,
                       {0x12345600, 7, 32, 0xABCD}),
        // Unaligned storage buffers: bound from the address rounded down to
        // 64, so the size counts from the address to the buffer's end.
        StorageAddress("storage_address_unaligned", 0x0000'0007'1234'5630ull, 64, 16,
                       {0x12345630, 7, 16, 0xABCD}),
        // The host's own first address.
        StorageAddress("storage_address_picked", std::nullopt, std::nullopt, 8, {0x00000000, 5, 32, 0xABCD}),
        SharedReverse(),
        Atomics(),
        ThreadIds(),
        Textures(),
        Images(),
    };
}

// GoogleTest prints a parameter through this operator when there is one, so failures show the
// case's name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const HostShaderCase& shaderCase) { return out << shaderCase.Case.Name; }

// Points into the source tree, not the build folder.
std::filesystem::path HostShaderDir() { return SourceDir() / "tests" / "Execution" / "Shaders"; }

} // namespace TestSupport::Vulkan
