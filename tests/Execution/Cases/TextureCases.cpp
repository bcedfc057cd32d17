// Translated texture instructions on lavapipe: TEX, TLD, TLD4, TXD and TXQ and
// the TEXS, TLDS and TLD4S shortcut forms (with their half-precision
// results) sample, fetch, gather and query real textures whose texels the
// tables below define; the expected words come from small models of those
// textures (texel addressing, gather footprints, depth compares), never from
// a translation. Every check runs on inputs read at run time and again on
// inputs the optimiser folds (ResultProgram), so texel offsets are covered
// both as registers (which the texture pass turns into coordinate
// arithmetic) and as constants.
//
// Textures are bound by handle 90 + 2 x slot, whose slot the job's "tex"
// member gives a type. Coordinates sit in the middle of texels, or on the
// edge between two for a gather, so nearest filtering reads one texel
// without any doubt about rounding; sizes are powers of two, so that
// coordinate arithmetic is exact.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

using Texel = std::array<float, 4>;

std::vector<uint32_t> Words(const std::vector<float>& values) {
    std::vector<uint32_t> words;
    for (float value : values) {
        words.push_back(Word(value));
    }
    return words;
}

std::vector<uint32_t> Words(const std::vector<Texel>& texels) {
    std::vector<uint32_t> words;
    for (const Texel& texel : texels) {
        for (float value : texel) {
            words.push_back(Word(value));
        }
    }
    return words;
}

uint32_t Int(int32_t value) { return static_cast<uint32_t>(value); }

// The sampled 2D texture, handle 90: 4x4 with a 2x2 level 1.
constexpr int32_t Colour2D = 90;

Texel ColourTexel(int level, int x, int y) {
    if (level == 0) {
        return {float(x + 4 * y + 1), float(100 + x + 4 * y), float(-(x + 1)), 0.5f * float(y)};
    }
    return {float(50 + x + 2 * y), float(60 + x + 2 * y), float(70 + x), float(80 + y)};
}

TextureInput ColourTexture() {
    std::vector<Texel> texels;
    for (int level = 0; level < 2; ++level) {
        const int size = 4 >> level;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                texels.push_back(ColourTexel(level, x, y));
            }
        }
    }
    return {.Handle = Colour2D,
            .Format = TexelFormat::R32G32B32A32Float,
            .Width = 4,
            .Height = 4,
            .Levels = 2,
            .Texels = Words(texels)};
}

// The centre of texel i of a level `size` texels wide, normalised.
float Centre(int i, int size) { return (float(i) + 0.5f) / float(size); }

// A 2D array, handle 92: 2x2, 3 layers, layer * 100 + x + 2y.
constexpr int32_t Layers2D = 92;

float LayerTexel(int layer, int x, int y) { return float(layer * 100 + x + 2 * y); }

TextureInput LayerTexture() {
    std::vector<float> texels;
    for (int layer = 0; layer < 3; ++layer) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                texels.push_back(LayerTexel(layer, x, y));
            }
        }
    }
    return {.Handle = Layers2D, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Layers = 3,
            .Texels = Words(texels)};
}

// A 3D texture, handle 94: 2x2x2, x + 2y + 4z + 0.25.
constexpr int32_t Volume = 94;

float VolumeTexel(int x, int y, int z) { return float(x + 2 * y + 4 * z) + 0.25f; }

TextureInput VolumeTexture() {
    std::vector<float> texels;
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                texels.push_back(VolumeTexel(x, y, z));
            }
        }
    }
    return {.Handle = Volume, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Depth = 2,
            .Texels = Words(texels)};
}

// A cube, handle 96: one texel per face, the face number + 1 (+X, -X, +Y,
// -Y, +Z, -Z).
constexpr int32_t Cube = 96;

TextureInput CubeTexture() {
    return {.Handle = Cube, .Format = TexelFormat::R32Float, .Layers = 6,
            .Texels = Words(std::vector<float>{1, 2, 3, 4, 5, 6})};
}

// A depth texture, handle 98: 2x2.
constexpr int32_t Depth2D = 98;
const float Depths[4] = {0.75f, 0.25f, 1.0f, 0.0f};

TextureInput DepthTexture() {
    return {.Handle = Depth2D, .Format = TexelFormat::D32Float, .Width = 2, .Height = 2,
            .Texels = Words(std::vector<float>(std::begin(Depths), std::end(Depths)))};
}

// A depth array, handle 106: 2x2, 2 layers; layer 1 holds the depths of
// handle 98 in reverse.
constexpr int32_t DepthLayers = 106;

float LayerDepth(int layer, int x, int y) { return layer == 0 ? Depths[x + 2 * y] : Depths[3 - (x + 2 * y)]; }

TextureInput DepthLayerTexture() {
    std::vector<float> texels;
    for (int layer = 0; layer < 2; ++layer) {
        for (int i = 0; i < 4; ++i) {
            texels.push_back(LayerDepth(layer, i % 2, i / 2));
        }
    }
    return {.Handle = DepthLayers, .Format = TexelFormat::D32Float, .Width = 2, .Height = 2, .Layers = 2,
            .Texels = Words(texels)};
}

// A depth compare passes (1.0) when the reference is at most the texel's depth.
float Compare(float reference, float depth) { return reference <= depth ? 1.0f : 0.0f; }

// A texture buffer, handle 100: 8 elements, 1.5 i.
constexpr int32_t Buffer = 100;

TextureInput BufferTexture() {
    std::vector<float> texels;
    for (int i = 0; i < 8; ++i) {
        texels.push_back(1.5f * float(i));
    }
    return {.Handle = Buffer, .Format = TexelFormat::R32Float, .Width = 8, .Texels = Words(texels)};
}

// A multisample texture, handle 102: 2x2, 4 samples, 10 (x + 2y) + sample.
constexpr int32_t Multisample = 102;

float SampleTexel(int x, int y, int sample) { return float(10 * (x + 2 * y) + sample); }

TextureInput MultisampleTexture() {
    std::vector<float> texels;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            for (int s = 0; s < 4; ++s) {
                texels.push_back(SampleTexel(x, y, s));
            }
        }
    }
    return {.Handle = Multisample, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2, .Samples = 4,
            .Texels = Words(texels)};
}

// The gathered texture, handle 104: 4x4, component c of texel (x, y) is
// 16 c + x + 4 y.
constexpr int32_t Gathered = 104;

float GatherTexel(int component, int x, int y) { return float(16 * component + x + 4 * y); }

TextureInput GatherTexture() {
    std::vector<Texel> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            texels.push_back({GatherTexel(0, x, y), GatherTexel(1, x, y), GatherTexel(2, x, y), GatherTexel(3, x, y)});
        }
    }
    return {.Handle = Gathered, .Format = TexelFormat::R32G32B32A32Float, .Width = 4, .Height = 4,
            .Texels = Words(texels)};
}

// The four texels a gather reads at the corner (i, j) of its footprint
// (the texel below and left of the coordinates, i = floor(u w - 0.5)):
// (i, j + 1), (i + 1, j + 1), (i + 1, j), (i, j), of the given texel
// function, each clamped to the edge of a size x size texture.
template <typename TexelAt>
Texel Footprint(int i, int j, TexelAt texel, int size = 4) {
    auto at = [&](int x, int y) { return texel(std::clamp(x, 0, size - 1), std::clamp(y, 0, size - 1)); };
    return {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), at(i, j)};
}

// Packed 6-bit gather offsets, one per byte.
uint32_t SixBits(int b0, int b1, int b2 = 0, int b3 = 0) {
    return (Int(b0) & 0x3F) | (Int(b1) & 0x3F) << 8 | (Int(b2) & 0x3F) << 16 | (Int(b3) & 0x3F) << 24;
}

// The "tex" member giving every slot its type (slot = (handle - 90) / 2).
nlohmann::json TextureTypes() {
    return {{"1", "2darray"}, {"2", "3d"}, {"3", "cube"}, {"4", "2d_depth"}, {"5", "buffer"}, {"6", "2dms"},
            {"7", "2d"}, {"8", "2darray_depth"}};
}

// The case of a program, with the texture types and the textures it reads.
ExecutionCase TextureCase(const ResultProgram& program, const std::string& name,
                          std::vector<TextureInput> textures) {
    ExecutionCase c = program.Case(name);
    c.Job["tex"] = TextureTypes();
    c.Inputs.Textures = std::move(textures);
    return c;
}

RegisterWords TexelWords(int first, const Texel& texel, int mask = 0xF) {
    RegisterWords words;
    int reg = first;
    for (int i = 0; i < 4; ++i) {
        if ((mask & (1 << i)) != 0) {
            words.push_back({reg++, Word(texel[static_cast<size_t>(i)])});
        }
    }
    return words;
}

// Packed 4-bit texel offsets: x in bits 0-3, y in 4-7, z in 8-11.
uint32_t Nibbles(int x, int y, int z = 0) {
    return (Int(x) & 0xF) | (Int(y) & 0xF) << 4 | (Int(z) & 0xF) << 8;
}

// --- TEX and TEXS --------------------------------------------------------------------

ExecutionCase Sample() {
    ResultProgram p;
    const RegisterWords at12 = {{4, Word(Centre(1, 4))}, {5, Word(Centre(2, 4))}};
    // Level zero, every component.
    p.Check(at12, "Tex R8, PT, R4, RZ Dim=2 ComponentMask=15 Handle=90 LodMode=1", TexelWords(8, ColourTexel(0, 1, 2)),
            "TEX.LZ");
    // No level of detail outside a fragment shader means level 0.
    p.Check(at12, "Tex R8, PT, R4, RZ Dim=2 ComponentMask=15 Handle=90 LodMode=0", TexelWords(8, ColourTexel(0, 1, 2)),
            "TEX");
    // An explicit level, and a bias, which outside a fragment shader is the
    // level.
    const RegisterWords at10Level1 = {{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, Word(1.0f)}};
    p.Check(at10Level1, "Tex R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=90 LodMode=3",
            TexelWords(8, ColourTexel(1, 1, 0)), "TEX.LL");
    p.Check(at10Level1, "Tex R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=90 LodMode=2",
            TexelWords(8, ColourTexel(1, 1, 0)), "TEX.LB");
    // Masks pick components into consecutive registers.
    p.Check(at12, "Tex R8, PT, R4, RZ Dim=2 ComponentMask=10 Handle=90 LodMode=1",
            TexelWords(8, ColourTexel(0, 1, 2), 10), "TEX.LZ mask yw");
    // Offsets (+1, -1) move to texel (2, 1); at level 1 the offset is one
    // level-1 texel.
    p.Check(Concat(at12, {{6, Nibbles(1, -1)}}), "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=1 Aoffi=1",
            TexelWords(8, ColourTexel(0, 2, 1), 1), "TEX.LZ.AOFFI");
    const RegisterWords at00Level1 = {
        {4, Word(0.125f)}, {5, Word(Centre(0, 2))}, {6, Word(1.0f)}, {7, Nibbles(1, 0)}};
    p.Check(at00Level1, "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=3 Aoffi=1",
            TexelWords(8, ColourTexel(1, 1, 0), 1), "TEX.LL.AOFFI");
    // Array layer first in run A, as an integer.
    p.Check({{4, 2}, {5, Word(Centre(1, 2))}, {6, Word(Centre(0, 2))}},
            "Tex R8, PT, R4, RZ Dim=3 ComponentMask=1 Handle=92 LodMode=1", {{8, Word(LayerTexel(2, 1, 0))}},
            "TEX.LZ 2D array");
    p.Check({{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, Word(Centre(1, 2))}},
            "Tex R8, PT, R4, RZ Dim=4 ComponentMask=1 Handle=94 LodMode=1", {{8, Word(VolumeTexel(1, 0, 1))}},
            "TEX.LZ 3D");
    // A direction picks the cube face.
    p.Check({{4, Word(0.0f)}, {5, Word(-1.0f)}, {6, Word(0.0f)}},
            "Tex R8, PT, R4, RZ Dim=6 ComponentMask=1 Handle=96 LodMode=1", {{8, Word(4.0f)}}, "TEX.LZ cube -Y");
    p.Check({{4, Word(0.0f)}, {5, Word(0.25f)}, {6, Word(-1.0f)}},
            "Tex R8, PT, R4, RZ Dim=6 ComponentMask=1 Handle=96 LodMode=1", {{8, Word(6.0f)}}, "TEX.LZ cube -Z");
    // Depth compare: the reference follows in run B.
    p.Check({{4, Word(Centre(0, 2))}, {5, Word(Centre(0, 2))}, {6, Word(0.5f)}},
            "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=98 LodMode=1 Dc=1", {{8, Word(Compare(0.5f, Depths[0]))}},
            "TEX.LZ.DC pass");
    p.Check({{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, Word(0.5f)}},
            "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=98 LodMode=1 Dc=1", {{8, Word(Compare(0.5f, Depths[1]))}},
            "TEX.LZ.DC fail");
    // A result register of RZ writes nothing: R8 keeps its value.
    p.Check(Concat(at12, {{8, 0x1234u}}), "Tex RZ, PT, R4, RZ Dim=2 ComponentMask=15 Handle=90 LodMode=1",
            {{8, 0x1234u}}, "TEX into RZ");
    return TextureCase(p, "tex", {ColourTexture(), LayerTexture(), VolumeTexture(), CubeTexture(), DepthTexture()});
}

ExecutionCase SampleShortcut() {
    ResultProgram p;
    const Texel t12 = ColourTexel(0, 1, 2);
    const RegisterWords xy = {{4, Word(Centre(1, 4))}, {6, Word(Centre(2, 4))}};
    // Target 1: 2D, x in run A and y in run B; mask index 4 is xy.
    p.Check(xy, "Texs R8, RZ, R4, R6 Handle=90 Target=1 MaskIndex=4", TexelWords(8, t12, 3), "TEXS 2D xy");
    // Both pairs: xyzw over R8, R9, R10, R11.
    p.Check(xy, "Texs R8, R10, R4, R6 Handle=90 Target=1 MaskIndex=4", TexelWords(8, t12), "TEXS 2D xyzw");
    // First pair RZ: of xyz only z is written, to R10.
    p.Check(xy, "Texs RZ, R10, R4, R6 Handle=90 Target=1 MaskIndex=0", {{10, Word(t12[2])}}, "TEXS into RZ, R10");
    // Target 3: explicit level in run B.
    p.Check({{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, Word(1.0f)}},
            "Texs R8, RZ, R4, R6 Handle=90 Target=3 MaskIndex=5", TexelWords(8, ColourTexel(1, 1, 0), 9),
            "TEXS 2D level xw");
    // Halves: x and y packed into R8, z and 0 into R10.
    p.Check(xy, "TexsF16 R8, R10, R4, R6 Handle=90 Target=1 MaskIndex=0",
            {{8, HalfPair(t12[0], t12[1])}, {10, HalfPair(t12[2], 0.0f)}}, "TEXS.F16 xyz");
    // Target 7: 2D array, layer and x in run A, y in run B.
    p.Check({{4, 1}, {5, Word(Centre(1, 2))}, {6, Word(Centre(1, 2))}}, "Texs R8, RZ, R4, R6 Handle=92 Target=7 MaskIndex=0",
            {{8, Word(LayerTexel(1, 1, 1))}}, "TEXS 2D array");
    // Target 4: depth compare with the reference in run B.
    p.Check({{4, Word(Centre(0, 2))}, {5, Word(Centre(1, 2))}, {6, Word(0.5f)}},
            "Texs R8, RZ, R4, R6 Handle=98 Target=4 MaskIndex=0", {{8, Word(Compare(0.5f, Depths[2]))}},
            "TEXS depth compare");
    // Target 10: 3D, z in run B.
    p.Check({{4, Word(Centre(0, 2))}, {5, Word(Centre(1, 2))}, {6, Word(Centre(1, 2))}},
            "Texs R8, RZ, R4, R6 Handle=94 Target=10 MaskIndex=0", {{8, Word(VolumeTexel(0, 1, 1))}}, "TEXS 3D");
    // Target 12: cube, z in run B.
    p.Check({{4, Word(1.0f)}, {5, Word(0.0f)}, {6, Word(0.25f)}}, "Texs R8, RZ, R4, R6 Handle=96 Target=12 MaskIndex=0",
            {{8, Word(1.0f)}}, "TEXS cube +X");
    return TextureCase(p, "texs", {ColourTexture(), LayerTexture(), VolumeTexture(), CubeTexture(), DepthTexture()});
}


// The remaining level modes and shortcut targets.
ExecutionCase SampleModes() {
    ResultProgram p;
    const RegisterWords at12 = {{4, Word(Centre(1, 4))}, {5, Word(Centre(2, 4))}};
    const RegisterWords at10Level1 = {{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, Word(1.0f)}};
    // Modes 4 and 5 take a run-B register and sample level 0 here; 6 is a
    // bias and 7 a level, as 2 and 3.
    p.Check(Concat(at12, {{6, Word(1.0f)}}), "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=4",
            TexelWords(8, ColourTexel(0, 1, 2), 1), "TEX mode 4");
    p.Check(Concat(at12, {{6, Word(1.0f)}}), "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=5",
            TexelWords(8, ColourTexel(0, 1, 2), 1), "TEX mode 5");
    p.Check(at10Level1, "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=6",
            TexelWords(8, ColourTexel(1, 1, 0), 1), "TEX mode 6 (bias)");
    p.Check(at10Level1, "Tex R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=90 LodMode=7",
            TexelWords(8, ColourTexel(1, 1, 0), 1), "TEX mode 7 (level)");
    // A 1D texture is read as the first row of a 2D one.
    p.Check({{4, Word(Centre(3, 4))}}, "Tex R8, PT, R4, RZ Dim=0 ComponentMask=3 Handle=90 LodMode=1",
            TexelWords(8, ColourTexel(0, 3, 0), 3), "TEX 1D");
    // Depth compare on a 2D array at an explicit level; the reference is
    // quantized to 16 bits, which keeps 0.5 and 0.25 on their sides.
    p.Check({{4, 1}, {5, Word(Centre(1, 2))}, {6, Word(Centre(0, 2))}, {7, Word(0.0f)}, {8, Word(0.5f)}},
            "Tex R12, PT, R4, R7 Dim=3 ComponentMask=1 Handle=106 LodMode=3 Dc=1",
            {{12, Word(Compare(0.5f, LayerDepth(1, 1, 0)))}}, "TEX.LL.DC 2D array");
    // Shortcut targets: 0 (1D), 2 (level zero), 5 and 6 (depth compare at a
    // level and at level zero), 8 (array at level zero), 9 (depth array), 11
    // (3D at level zero), 13 (cube at a level).
    p.Check({{4, Word(Centre(2, 4))}}, "Texs R8, RZ, R4, R6 Handle=90 Target=0 MaskIndex=0",
            {{8, Word(ColourTexel(0, 2, 0)[0])}}, "TEXS target 0");
    p.Check({{4, Word(Centre(1, 4))}, {6, Word(Centre(2, 4))}}, "Texs R8, RZ, R4, R6 Handle=90 Target=2 MaskIndex=7",
            TexelWords(8, ColourTexel(0, 1, 2), 12), "TEXS target 2 zw");
    p.Check({{4, Word(Centre(1, 2))}, {5, Word(Centre(1, 2))}, {6, Word(0.5f)}, {7, Word(0.0f)}},
            "Texs R8, RZ, R4, R6 Handle=98 Target=5 MaskIndex=0", {{8, Word(Compare(0.5f, Depths[3]))}},
            "TEXS target 5");
    p.Check({{4, Word(Centre(0, 2))}, {5, Word(Centre(1, 2))}, {6, Word(0.5f)}},
            "Texs R8, RZ, R4, R6 Handle=98 Target=6 MaskIndex=0", {{8, Word(Compare(0.5f, Depths[2]))}},
            "TEXS target 6");
    p.Check({{4, 2}, {5, Word(Centre(0, 2))}, {6, Word(Centre(1, 2))}}, "Texs R8, RZ, R4, R6 Handle=92 Target=8 MaskIndex=0",
            {{8, Word(LayerTexel(2, 0, 1))}}, "TEXS target 8");
    p.Check({{4, 1}, {5, Word(Centre(0, 2))}, {6, Word(Centre(0, 2))}, {7, Word(0.25f)}},
            "Texs R8, RZ, R4, R6 Handle=106 Target=9 MaskIndex=0", {{8, Word(Compare(0.25f, LayerDepth(1, 0, 0)))}},
            "TEXS target 9");
    p.Check({{4, Word(Centre(1, 2))}, {5, Word(Centre(1, 2))}, {6, Word(Centre(0, 2))}},
            "Texs R8, RZ, R4, R6 Handle=94 Target=11 MaskIndex=0", {{8, Word(VolumeTexel(1, 1, 0))}}, "TEXS target 11");
    p.Check({{4, Word(0.0f)}, {5, Word(1.0f)}, {6, Word(0.0f)}, {7, Word(0.0f)}},
            "Texs R8, RZ, R4, R6 Handle=96 Target=13 MaskIndex=0", {{8, Word(3.0f)}}, "TEXS target 13 +Y");
    // TLDS targets 0 and 1 on a 1D texture: the first row of a 2D one.
    p.Check({{4, 3}}, "Tlds R8, RZ, R4, R6 Handle=90 Target=0 MaskIndex=0", {{8, Word(ColourTexel(0, 3, 0)[0])}},
            "TLDS target 0");
    p.Check({{4, 1}, {6, 1}}, "Tlds R8, RZ, R4, R6 Handle=90 Target=1 MaskIndex=1",
            {{8, Word(ColourTexel(1, 1, 0)[1])}}, "TLDS target 1");
    return TextureCase(p, "tex_modes", {ColourTexture(), LayerTexture(), VolumeTexture(), CubeTexture(),
                                        DepthTexture(), DepthLayerTexture()});
}

// --- TLD and TLDS --------------------------------------------------------------------

ExecutionCase Fetch() {
    ResultProgram p;
    p.Check({{4, 1}, {5, 2}}, "Tld R8, PT, R4, RZ Dim=2 ComponentMask=15 Handle=90", TexelWords(8, ColourTexel(0, 1, 2)),
            "TLD.LZ");
    p.Check({{4, 1}, {5, 1}, {6, 1}}, "Tld R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=90 Lod=1",
            TexelWords(8, ColourTexel(1, 1, 1)), "TLD.LL");
    // Offsets (-1, +1) on integer coordinates.
    p.Check({{4, 2}, {5, 1}, {6, Nibbles(-1, 1)}}, "Tld R8, PT, R4, R6 Dim=2 ComponentMask=3 Handle=90 Toff=1",
            TexelWords(8, ColourTexel(0, 1, 2), 3), "TLD.LZ.TOFF");
    p.Check({{4, 1}, {5, 0}, {6, 1}}, "Tld R8, PT, R4, RZ Dim=3 ComponentMask=1 Handle=92",
            {{8, Word(LayerTexel(1, 0, 1))}}, "TLD.LZ 2D array");
    p.Check({{4, 1}, {5, 1}, {6, 0}}, "Tld R8, PT, R4, RZ Dim=4 ComponentMask=1 Handle=94",
            {{8, Word(VolumeTexel(1, 1, 0))}}, "TLD.LZ 3D");
    // A 1D fetch from what the job calls a buffer.
    p.Check({{4, 5}}, "Tld R8, PT, R4, RZ Dim=0 ComponentMask=1 Handle=100", {{8, Word(7.5f)}}, "TLD buffer");
    // Multisample: the sample index in run B, after the offsets.
    p.Check({{4, 1}, {5, 1}, {6, 2}}, "Tld R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=102 Ms=1",
            {{8, Word(SampleTexel(1, 1, 2))}}, "TLD.MS");
    p.Check({{4, 1}, {5, 0}, {6, Nibbles(-1, 1)}, {7, 3}},
            "Tld R8, PT, R4, R6 Dim=2 ComponentMask=1 Handle=102 Ms=1 Toff=1", {{8, Word(SampleTexel(0, 1, 3))}},
            "TLD.MS.TOFF");
    return TextureCase(p, "tld", {ColourTexture(), LayerTexture(), VolumeTexture(), BufferTexture(), MultisampleTexture()});
}

ExecutionCase FetchShortcut() {
    ResultProgram p;
    // Target 2: level zero, x in run A and y in run B.
    p.Check({{4, 3}, {6, 1}}, "Tlds R8, RZ, R4, R6 Handle=90 Target=2 MaskIndex=4", TexelWords(8, ColourTexel(0, 3, 1), 3),
            "TLDS 2D level zero");
    // Target 5: explicit level in run B.
    p.Check({{4, 0}, {5, 1}, {6, 1}}, "Tlds R8, R10, R4, R6 Handle=90 Target=5 MaskIndex=4",
            TexelWords(8, ColourTexel(1, 0, 1)), "TLDS 2D level");
    // Target 4: offsets in run B; target 12: level, then offsets.
    p.Check({{4, 3}, {5, 3}, {6, Nibbles(-2, -1)}}, "Tlds R8, RZ, R4, R6 Handle=90 Target=4 MaskIndex=0",
            TexelWords(8, ColourTexel(0, 1, 2), 1), "TLDS 2D offsets");
    p.Check({{4, 0}, {5, 0}, {6, 1}, {7, Nibbles(1, 1)}}, "Tlds R8, RZ, R4, R6 Handle=90 Target=12 MaskIndex=1",
            TexelWords(8, ColourTexel(1, 1, 1), 2), "TLDS 2D level offsets");
    // Target 8: layer in run A, coordinates in run B.
    p.Check({{4, 2}, {6, 0}, {7, 1}}, "Tlds R8, RZ, R4, R6 Handle=92 Target=8 MaskIndex=0", {{8, Word(LayerTexel(2, 0, 1))}},
            "TLDS 2D array");
    // Target 7: 3D with z in run B.
    p.Check({{4, 0}, {5, 1}, {6, 1}}, "Tlds R8, RZ, R4, R6 Handle=94 Target=7 MaskIndex=0",
            {{8, Word(VolumeTexel(0, 1, 1))}}, "TLDS 3D");
    // Target 0 on a buffer; target 6: the sample index where the level is.
    p.Check({{4, 3}}, "Tlds R8, RZ, R4, R6 Handle=100 Target=0 MaskIndex=0", {{8, Word(4.5f)}}, "TLDS buffer");
    p.Check({{4, 0}, {5, 1}, {6, 3}}, "Tlds R8, RZ, R4, R6 Handle=102 Target=6 MaskIndex=0",
            {{8, Word(SampleTexel(0, 1, 3))}}, "TLDS multisample");
    // Halves of all four components.
    const Texel t = ColourTexel(1, 1, 0);
    p.Check({{4, 1}, {5, 0}, {6, 1}}, "TldsF16 R8, R10, R4, R6 Handle=90 Target=5 MaskIndex=4",
            {{8, HalfPair(t[0], t[1])}, {10, HalfPair(t[2], t[3])}}, "TLDS.F16 xyzw");
    return TextureCase(p, "tlds", {ColourTexture(), LayerTexture(), VolumeTexture(), BufferTexture(), MultisampleTexture()});
}


// --- TLD4 and TLD4S ------------------------------------------------------------------

ExecutionCase Gather() {
    ResultProgram p;
    auto component = [](int c) { return [c](int x, int y) { return GatherTexel(c, x, y); }; };
    // u = v = 0.5 is the edge between texels 1 and 2: footprint corner (1, 1).
    const RegisterWords middle = {{4, Word(0.5f)}, {5, Word(0.5f)}};
    p.Check(middle, "Tld4 R8, PT, R4, RZ Dim=2 ComponentMask=15 Handle=104 GatherComponent=0",
            TexelWords(8, Footprint(1, 1, component(0))), "TLD4.R");
    p.Check(middle, "Tld4 R8, PT, R4, RZ Dim=2 ComponentMask=5 Handle=104 GatherComponent=2",
            TexelWords(8, Footprint(1, 1, component(2)), 5), "TLD4.B mask xz");
    // One offset (+1, -1) for all texels.
    p.Check(Concat(middle, {{6, SixBits(1, -1)}}),
            "Tld4 R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=104 GatherComponent=1 OffsetMode=1",
            TexelWords(8, Footprint(2, 0, component(1))), "TLD4.G.AOFFI");
    // Four offsets, one per texel: texel l is the corner of the footprint
    // moved by offset l.
    const int offsets[4][2] = {{-1, 0}, {2, 0}, {0, -1}, {1, 2}};
    Texel perTexel{};
    for (int l = 0; l < 4; ++l) {
        perTexel[static_cast<size_t>(l)] = GatherTexel(3, 1 + offsets[l][0], 1 + offsets[l][1]);
    }
    p.Check(Concat(middle, {{6, SixBits(offsets[0][0], offsets[0][1], offsets[1][0], offsets[1][1])},
                            {7, SixBits(offsets[2][0], offsets[2][1], offsets[3][0], offsets[3][1])}}),
            "Tld4 R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=104 GatherComponent=3 OffsetMode=2",
            TexelWords(8, perTexel), "TLD4.A.PTP");
    // Depth compare of each texel of the 2x2 depth texture.
    auto compared = [](float reference) {
        return [reference](int x, int y) { return Compare(reference, Depths[x + 2 * y]); };
    };
    p.Check({{4, Word(0.5f)}, {5, Word(0.5f)}, {6, Word(0.5f)}},
            "Tld4 R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=98 Dc=1", TexelWords(8, Footprint(0, 0, compared(0.5f), 2)),
            "TLD4.DC");
    // The layer leads run A.
    p.Check({{4, 2}, {5, Word(0.5f)}, {6, Word(0.5f)}}, "Tld4 R8, PT, R4, RZ Dim=3 ComponentMask=15 Handle=92",
            TexelWords(8, Footprint(0, 0, [](int x, int y) { return LayerTexel(2, x, y); }, 2)), "TLD4 2D array");
    // Shortcut: x in run A, y in run B; both pairs.
    p.Check({{4, Word(0.5f)}, {6, Word(0.5f)}}, "Tld4s R8, R10, R4, R6 Handle=104 GatherComponent=3",
            TexelWords(8, Footprint(1, 1, component(3))), "TLD4S.A");
    p.Check(Concat(middle, {{6, SixBits(1, -1)}}), "Tld4s R8, RZ, R4, R6 Handle=104 GatherComponent=0 Aoffi=1",
            TexelWords(8, Footprint(2, 0, component(0)), 3), "TLD4S.R.AOFFI");
    p.Check({{4, Word(0.5f)}, {5, Word(0.5f)}, {6, Word(0.5f)}}, "Tld4s R8, R10, R4, R6 Handle=98 Dc=1",
            TexelWords(8, Footprint(0, 0, compared(0.5f), 2)), "TLD4S.DC");
    // Run B: the offsets, then the reference.
    p.Check({{4, Word(0.5f)}, {5, Word(0.5f)}, {6, SixBits(1, 0)}, {7, Word(0.25f)}},
            "Tld4s R8, R10, R4, R6 Handle=98 Dc=1 Aoffi=1", TexelWords(8, Footprint(1, 0, compared(0.25f), 2)),
            "TLD4S.DC.AOFFI");
    const Texel halves = Footprint(1, 1, component(1));
    p.Check({{4, Word(0.5f)}, {6, Word(0.5f)}}, "Tld4sF16 R8, R10, R4, R6 Handle=104 GatherComponent=1",
            {{8, HalfPair(halves[0], halves[1])}, {10, HalfPair(halves[2], halves[3])}}, "TLD4S.F16");
    return TextureCase(p, "tld4", {GatherTexture(), DepthTexture(), LayerTexture()});
}

// With a gather bias the coordinates move by 1 / (size * 512), which keeps a
// gather at a texel edge on its footprint; the four-offset gather is split
// and each part biased once.
ExecutionCase GatherWithBias() {
    ResultProgram p;
    auto component = [](int c) { return [c](int x, int y) { return GatherTexel(c, x, y); }; };
    const RegisterWords middle = {{4, Word(0.5f)}, {5, Word(0.5f)}};
    p.Check(middle, "Tld4 R8, PT, R4, RZ Dim=2 ComponentMask=15 Handle=104 GatherComponent=2",
            TexelWords(8, Footprint(1, 1, component(2))), "TLD4.B biased");
    p.Check(Concat(middle, {{6, SixBits(0, 1, 1, 1)}, {7, SixBits(1, 0, 0, 0)}}),
            "Tld4 R8, PT, R4, R6 Dim=2 ComponentMask=15 Handle=104 GatherComponent=0 OffsetMode=2",
            TexelWords(8, Footprint(1, 1, component(0))), "TLD4.R.PTP biased");
    ExecutionCase c = TextureCase(p, "tld4_gather_bias", {GatherTexture()});
    c.Job["gather_bias"] = 8;
    return c;
}

// --- TXQ -----------------------------------------------------------------------------

ExecutionCase Query() {
    ResultProgram p;
    // Width, height and the level count (component 3); at level 1 half the size.
    p.Check({{4, 0}}, "Txq R8, R4 Handle=90 Query=1 ComponentMask=11", {{8, 4}, {9, 4}, {10, 2}}, "TXQ 2D level 0");
    p.Check({{4, 1}}, "Txq R8, R4 Handle=90 Query=1 ComponentMask=3", {{8, 2}, {9, 2}}, "TXQ 2D level 1");
    p.Check({{4, 0}}, "Txq R8, R4 Handle=92 Query=1 ComponentMask=7", {{8, 2}, {9, 2}, {10, 3}}, "TXQ 2D array");
    p.Check({{4, 0}}, "Txq R8, R4 Handle=94 Query=1 ComponentMask=7", {{8, 2}, {9, 2}, {10, 2}}, "TXQ 3D");
    p.Check({{4, 0}}, "Txq R8, R4 Handle=96 Query=1 ComponentMask=3", {{8, 1}, {9, 1}}, "TXQ cube");
    p.Check({{4, 0}}, "Txq R8, R4 Handle=100 Query=1 ComponentMask=1", {{8, 8}}, "TXQ buffer");
    p.Check({{4, 0}}, "Txq R8, R4 Handle=102 Query=1 ComponentMask=3", {{8, 2}, {9, 2}}, "TXQ multisample");
    // The sample count is z; x and y keep their registers.
    p.Check({{4, 0}, {8, 0x11u}, {9, 0x22u}}, "Txq R8, R4 Handle=102 Query=2 ComponentMask=7",
            {{8, 0x11u}, {9, 0x22u}, {10, 4}}, "TXQ samples");
    // Sampler queries are not translated: nothing is written.
    p.Check({{4, 0}, {8, 0x33u}}, "Txq R8, R4 Handle=90 Query=16 ComponentMask=1", {{8, 0x33u}}, "TXQ filter");
    return TextureCase(p, "txq", {ColourTexture(), LayerTexture(), VolumeTexture(), CubeTexture(), BufferTexture(),
                                  MultisampleTexture()});
}

// --- TXD -----------------------------------------------------------------------------

ExecutionCase Derivatives() {
    ResultProgram p;
    // Derivatives of half the texture per texel step select level 1; of a
    // quarter, level 0. Run B: dx/dx, dy/dx, dx/dy, dy/dy.
    const RegisterWords at = {{4, Word(Centre(1, 2))}, {5, Word(Centre(0, 2))}, {6, 0}};
    auto gradients = [](float step) {
        return RegisterWords{{12, Word(step)}, {13, Word(0.0f)}, {14, Word(0.0f)}, {15, Word(step)}};
    };
    p.Check(Concat(at, gradients(0.5f)), "Txd R8, PT, R4, R12 Dim=2 ComponentMask=15 Handle=90",
            TexelWords(8, ColourTexel(1, 1, 0)), "TXD level 1");
    p.Check(Concat(at, gradients(0.25f)), "Txd R8, PT, R4, R12 Dim=2 ComponentMask=15 Handle=90",
            TexelWords(8, ColourTexel(0, 3, 1)), "TXD level 0");
    // The offsets sit above the layer in the third run-A register.
    p.Check(Concat({{4, Word(Centre(1, 4))}, {5, Word(Centre(2, 4))}, {6, Nibbles(1, -1) << 16}}, gradients(0.25f)),
            "Txd R8, PT, R4, R12 Dim=2 ComponentMask=1 Handle=90 Toff=1", TexelWords(8, ColourTexel(0, 2, 1), 1),
            "TXD.TOFF");
    p.Check(Concat({{4, Word(Centre(0, 2))}, {5, Word(Centre(1, 2))}, {6, 2}}, gradients(0.5f)),
            "Txd R8, PT, R4, R12 Dim=3 ComponentMask=1 Handle=92", {{8, Word(LayerTexel(2, 0, 1))}}, "TXD 2D array");
    return TextureCase(p, "txd", {ColourTexture(), LayerTexture()});
}


// --- Bindless handles ----------------------------------------------------------------

// The word offset of a constant-buffer operand "c[3][0x..]".
int32_t WordOffset(const std::string& operand) {
    const std::size_t open = operand.rfind('[');
    return static_cast<int32_t>(std::stoul(operand.substr(open + 1), nullptr, 16) / 4);
}

constexpr int32_t HandleSlot = 3;

// Handles read from a constant buffer: one word, a texture word combined with
// a sampler word, a buffer named by its word; each is resolved to the
// texture at that place. The handle is loaded inside the checked code, so
// that both runs of a check read it from the buffer.
ExecutionCase Bindless() {
    ResultProgram p;
    const std::string handle = p.Constant(0);
    const std::string textureWord = p.Constant(0);
    const std::string samplerWord = p.Constant(0);
    const RegisterWords at12 = {{4, Word(Centre(1, 4))}, {5, Word(Centre(2, 4))}};
    p.Check(at12, "MovC R7, " + handle + "\nTexB R8, PT, R4, R7 Dim=2 ComponentMask=15 LodMode=1",
            TexelWords(8, ColourTexel(0, 1, 2)), "TEXB.LZ one word");
    p.Check({{5, Word(Centre(1, 2))}, {6, Word(Centre(0, 2))}, {7, 0}, {12, Word(0.5f)}, {13, Word(0.0f)},
             {14, Word(0.0f)}, {15, Word(0.5f)}},
            "MovC R4, " + handle + "\nTxdB R8, PT, R4, R12 Dim=2 ComponentMask=1", TexelWords(8, ColourTexel(1, 1, 0), 1),
            "TXDB handle in run A");
    p.Check({{5, 1}}, "MovC R4, " + handle + "\nTxqB R8, R4 Query=1 ComponentMask=3", {{8, 2}, {9, 2}},
            "TXQB level 1");
    p.Check({{4, Word(0.5f)}, {5, Word(0.5f)}},
            "MovC R7, " + textureWord + "\nMovC R12, " + samplerWord +
                "\nLopR R7, PT, R7, R12 LogicOp=1\nTld4B R8, PT, R4, R7 Dim=2 ComponentMask=15 GatherComponent=1",
            TexelWords(8, Footprint(1, 1, [](int x, int y) { return GatherTexel(1, x, y); })),
            "TLD4B texture and sampler words");
    // A bindless 1D fetch at level zero reads a buffer; word 100 of
    // constant buffer 2 is the job's slot 5.
    p.Check({{4, 6}}, "MovC R7, c[2][0x190]\nTldB R8, PT, R4, R7 Dim=0 ComponentMask=1", {{8, Word(9.0f)}},
            "TLDB buffer");

    TextureInput colour = ColourTexture();
    colour.Handle = WordOffset(handle);
    colour.CbufSlot = HandleSlot;
    TextureInput gathered = GatherTexture();
    // The combined handle: texture word, sampler word from bit 14, kind 1
    // from bit 28; the slots: texture slot, sampler slot + 1 from bit 16.
    gathered.Handle = WordOffset(textureWord) | WordOffset(samplerWord) << 14 | 1 << 28;
    gathered.CbufSlot = HandleSlot | (HandleSlot + 1) << 16;
    TextureInput buffer = BufferTexture();
    buffer.CbufSlot = 2;
    ExecutionCase c = TextureCase(p, "bindless", {colour, gathered, buffer});
    c.Inputs.ConstantBuffers.push_back({.Slot = 2, .Words = std::vector<uint32_t>(128, 0)});
    return c;
}

// A handle read from a constant buffer at a run-time index selects an element
// of a 32-texture array (8 bytes per handle). (Only run at run time: with the
// index folded the handle would name one more texture, beyond the host's 32
// samplers.)
ExecutionCase BindlessArray() {
    ExecutionCase c;
    c.Name = "bindless_array";
    c.Code = MaxwellCode(
        "MovC R2, c[0][0x110]\n"
        "MovC R3, c[0][0x114]\n"
        "MovC R4, c[3][0x100]\n"
        "MovC R5, c[3][0x104]\n"
        "MovC R6, c[3][0x108]\n"
        "Ldc R7, R6 Slot=3 Size=4\n"
        "TexB R8, PT, R4, R7 Dim=2 ComponentMask=1 LodMode=1\n"
        "Stg R8, R2 Offset=0 Size=4 E=1\n"
        "Exit\n");
    std::vector<uint32_t> constants(0x40, 0);
    constants.push_back(Word(0.5f));
    constants.push_back(Word(0.5f));
    constants.push_back(8 * 3); // element 3
    c.Inputs.ConstantBuffers = {{.Slot = HandleSlot, .Words = constants}};
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = {0xCDCDCDCDu}, .Expected = {{Word(103.0f)}}}};
    for (int32_t element = 0; element < 32; ++element) {
        c.Inputs.Textures.push_back({.Handle = 0, .CbufSlot = HandleSlot, .Element = element,
                                     .Format = TexelFormat::R32Float,
                                     .Texels = Words(std::vector<float>{100.0f + float(element)})});
    }
    return c;
}

} // namespace

std::vector<ExecutionCase> TextureCases() {
    return {Sample(), SampleShortcut(), SampleModes(), Fetch(), FetchShortcut(), Gather(), GatherWithBias(), Query(), Derivatives(), Bindless(), BindlessArray()};
}

BRIMCAST_EXECUTION_CASES(Texture, TextureCases);

} // namespace TestSupport::Vulkan
