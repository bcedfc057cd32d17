// The hand-written shaders of the corpus: one or a few per stage, each made
// to reach as many of the built instruction forms and translation paths as a
// realistic shader of that stage does (control flow, calls, predicates,
// memory of every kind, attributes, interpolation, discard).

#include "support/Corpus/CorpusShaders.h"

#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace TestSupport::Corpus {
namespace {

using Tarnvale::Graphics::Shader::ShaderStage;
using TestSupport::Maxwell::GraphicsHeaderOptions;

// Two bits per component of an input's header byte.
constexpr uint8_t PerspectiveXyzw = 0xAA;

// Compute: a counted loop, an if/else joined by SSY/SYNC, a call, the thread
// and group ids, predicates combined and moved through registers, a 64-bit
// storage-buffer address from constant buffer 0 advanced with carry, and
// constant buffers read directly and indexed.
constexpr const char* ComputeControl = R"(
        S2r R0 SReg=33
        S2r R10 SReg=37
        Mov32i R1, 0
        Mov32i R2, 0
    loop:
        IaddR R1, R1, R2
        IaddI R2, R2, 1
        IsetpI P0, PT, R2, 8, PT IComp=1
        @P0 Bra loop
        IsetpR P1, PT, R0, R10, PT IComp=4
        Ssy join
        @P1 Bra other
        Cal helper
        Sync
    other:
        IaddI R1, R1, 3
        Sync
    join:
        MovC R3, c[1][0x10]
        IaddR R1, R1, R3
        ShlI R6, R0, 4
        Ldc R7, R6 Slot=2 Offset=0 Size=4
        IaddR R1, R1, R7
        Psetp P2, PT, PT Src1Pred=P0 Src2Pred=P1 BoolOpAB=1
        P2rI R8, RZ, 0xFF
        SelR R9, R1, R8, P2
        ShlI R6, R0, 2
        IaddC R4, R6, c[0][0x110] WriteCC=1
        IaddC R5, RZ, c[0][0x114] X=1
        Stg R9, R4 Size=4 E=1
        Exit
    helper:
        IaddI R1, R1, 5
        Ret
)";

// Compute: shared memory written, a barrier, read back reversed; a loop left
// by BRK; a global load and store through one storage buffer and an atomic
// add on another; a memory barrier.
constexpr const char* ComputeMemory = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        Sts R0, R1 Size=4
        Bar BarOp=0
        Lop32i R2, R0, 63 LogicOp=2
        ShlI R2, R2, 2
        Lds R3, R2 Size=4
        Mov32i R6, 0
        Pbk done
    top:
        IaddI R6, R6, 1
        IsetpI P0, PT, R6, 4, PT IComp=6
        @P0 Brk
        IaddR R3, R3, R6
        Bra top
    done:
        IaddC R4, R1, c[0][0x110] WriteCC=1
        IaddC R5, RZ, c[0][0x114] X=1
        Ldg R7, R4 Size=4 E=1
        IaddR R7, R7, R3
        Stg R7, R4 Size=4 E=1
        Membar MembarLevel=1
        MovC R8, c[0][0x120]
        MovC R9, c[0][0x124]
        Mov32i R11, 1
        Red R8, R11 Size=0 Op=0 E=1
        Atoms R12, RZ, R11 Op=0 Size=0
        Exit
)";

// Compute: arithmetic of every family (integer, logic, bitfields, shifts,
// XMAD, conversions, single, double and half precision, MUFU, min/max,
// video), warp votes and shuffles and the lane id, each result stored into
// its own word of one storage buffer.
constexpr const char* ComputeArithmetic = R"(
        S2r R0 SReg=33
        S2r R1 SReg=0
        MovC R20, c[0][0x110]
        MovC R21, c[0][0x114]
        I2fR R2, R0 DstFmt=2 ISrcFmt=2
        FfmaI R3, R2, 0.5, R2
        Mufu R4, R3 MufuOp=4
        F2iR R5, R4 IDstFmt=2 SrcFmt=2
        Lop3R R6, PT, R0, R1, R5 TruthTable=0x96
        BfeI R7, R6, 0x0804
        FloR R8, R6
        PopcR R9, R6
        XmadR R10, R0, R6, R7
        ImnmxR R11, R10, R9, PT Signed=1
        ShfLR R12, R11, R0, R9
        Iadd3R R13, R0, R6, R11
        ImadI R14, R0, 7, R13
        FmnmxR R15, R2, R3, PT
        F2fR R16, R15 DstFmt=3 SrcFmt=2
        DaddR R16, R16, R16
        F2fR R18, R16 DstFmt=2 SrcFmt=3
        Hadd2R R19, R0 SrcB=R6
        Vote R22, P1, PT VoteMode=1
        Shfl Dest=R23 DestPred=PT SrcA=R0 BImm=1 SrcBImm=1 CImm=1 SrcCImm=0x1F ShuffleMode=3
        Vmad R24, R0, R6, RZ
        Stg R2, R20 Offset=0 Size=4 E=1
        Stg R3, R20 Offset=4 Size=4 E=1
        Stg R4, R20 Offset=8 Size=4 E=1
        Stg R5, R20 Offset=12 Size=4 E=1
        Stg R6, R20 Offset=16 Size=4 E=1
        Stg R7, R20 Offset=20 Size=4 E=1
        Stg R8, R20 Offset=24 Size=4 E=1
        Stg R9, R20 Offset=28 Size=4 E=1
        Stg R10, R20 Offset=32 Size=4 E=1
        Stg R11, R20 Offset=36 Size=4 E=1
        Stg R12, R20 Offset=40 Size=4 E=1
        Stg R13, R20 Offset=44 Size=4 E=1
        Stg R14, R20 Offset=48 Size=4 E=1
        Stg R15, R20 Offset=52 Size=4 E=1
        Stg R18, R20 Offset=56 Size=4 E=1
        Stg R19, R20 Offset=60 Size=4 E=1
        Stg R22, R20 Offset=64 Size=4 E=1
        Stg R23, R20 Offset=68 Size=4 E=1
        Stg R24, R20 Offset=72 Size=4 E=1
        Exit
)";

// Compute: a switch through BRX, its table of case offsets in constant
// buffer 1 at 0x40 (filled in from the assembled case addresses).
constexpr const char* ComputeSwitch = R"(
        S2r R0 SReg=33
        Lop32i R2, R0, 3 LogicOp=0
        ImnmxI R1, R2, 2, PT
        ShlI R3, R1, 2
        Ldc R4, R3 Slot=1 Offset=0x40 Size=4
        Brx R4, cases
    cases:
        Mov32i R5, 10
        Bra join
    case1:
        Mov32i R5, 11
        Bra join
    case2:
        Mov32i R5, 12
    join:
        MovC R20, c[0][0x110]
        MovC R21, c[0][0x114]
        ShlI R6, R0, 2
        IaddR R20, R20, R6
        Stg R5, R20 Size=4 E=1
        Exit
)";

// Vertex: the vertex and instance ids, made floats, as the position.
constexpr const char* VertexIds = R"(
        Ald R0, RZ Imm11=0x2FC SrcC=RZ
        Ald R1, RZ Imm11=0x2F8 SrcC=RZ
        I2fR R4, R0 DstFmt=2 ISrcFmt=2
        I2fR R5, R1 DstFmt=2 ISrcFmt=2
        Mov32i R6, 0.0
        Mov32i R7, 1.0
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Exit
)";

// Fragment: two render targets (all of target 0, the red of target 1) and
// the depth, taken from the fragment's own depth.
constexpr const char* FragmentTargetsAndDepth = R"(
        Ipa R5, RZ, RZ, RZ Imm10=0x78
        Mov32i R0, 0.25
        Mov32i R1, 0.5
        Mov32i R2, 0.75
        Mov32i R3, 1.0
        FaddI R4, R5, 0.5
        MovR R6, R5
        Exit
)";

// Vertex: a signed and an unsigned integer attribute, the position made of
// them, a flat integer output, the point size and two clip distances.
constexpr const char* VertexTyped = R"(
        Ald R0, RZ Imm11=0x80 Size=3 SrcC=RZ
        Ald R4, RZ Imm11=0x90 SrcC=RZ
        I2fR R8, R0 DstFmt=2 ISrcFmt=6
        I2fR R9, R1 DstFmt=2 ISrcFmt=6
        Mov32i R10, 0.0
        Mov32i R11, 1.0
        Ast RZ, R8, RZ Imm11=0x70 Size=3
        IaddR R12, R4, R2
        Ast RZ, R12, RZ Imm11=0x80
        Mov32i R13, 2.0
        Ast RZ, R13, RZ Imm11=0x6C
        Ast RZ, R8, RZ Imm11=0x2C0 Size=1
        Exit
)";

// Fragment: the flat integer input, one added, written to an unsigned
// integer render target.
constexpr const char* FragmentFlat = R"(
        Ipa R0, RZ, RZ, RZ Imm10=0x80 InterpolationMode=2
        IaddI R1, R0, 1
        Mov32i R2, 0
        Mov32i R3, 1
        Exit
)";

// Geometry: each of the three input vertices' position and first output
// passed on in a loop that emits a vertex per pass, then the strip cut.
constexpr const char* GeometryPassOn = R"(
        Mov32i R0, 0
    next:
        Ald R4, RZ Imm11=0x70 Size=3 SrcC=R0
        Ald R8, RZ Imm11=0x80 Size=1 SrcC=R0
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Ast RZ, R8, RZ Imm11=0x80 Size=1
        OutR R1, R1, RZ OutType=1
        IaddI R0, R0, 1
        IsetpI P0, PT, R0, 3, PT IComp=1
        @P0 Bra next
        OutR R1, R1, RZ OutType=2
        Exit
)";

// Tessellation control: the invocation's vertex passed on, and the outer
// and inner levels written per patch.
constexpr const char* TessControlLevels = R"(
        S2r R0 SReg=17
        Ald R4, RZ Imm11=0x70 Size=3 SrcC=R0
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Mov32i R8, 2.0
        Mov32i R9, 2.0
        Mov32i R10, 2.0
        Mov32i R11, 2.0
        Ast RZ, R8, RZ Imm11=0x0 P=1 Size=3
        Ast RZ, R8, RZ Imm11=0x10 P=1 Size=1
        Exit
)";

// Tessellation evaluation: the position blended from the patch's three
// vertices by the tessellation coordinate.
constexpr const char* TessEvaluationBlend = R"(
        Ald R0, RZ Imm11=0x2F0 Size=1 SrcC=RZ
        Mov32i R2, 1.0
        FaddR R2, R2, R0 NegB=1
        FaddR R2, R2, R1 NegB=1
        Mov32i R20, 1
        Mov32i R21, 2
        Ald R4, RZ Imm11=0x70 Size=3 SrcC=RZ
        Ald R8, RZ Imm11=0x70 Size=3 SrcC=R20
        Ald R12, RZ Imm11=0x70 Size=3 SrcC=R21
        FmulR R4, R4, R0
        FfmaR R4, R8, R1, R4
        FfmaR R4, R12, R2, R4
        FmulR R5, R5, R0
        FfmaR R5, R9, R1, R5
        FfmaR R5, R13, R2, R5
        FmulR R6, R6, R0
        FfmaR R6, R10, R1, R6
        FfmaR R6, R14, R2, R6
        FmulR R7, R7, R0
        FfmaR R7, R11, R1, R7
        FfmaR R7, R15, R2, R7
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Exit
)";

// Vertex: a four-component attribute and a two-component one loaded, the
// position and two generic outputs stored, one of them computed.
constexpr const char* VertexAttributes = R"(
        Ald R0, RZ Imm11=0x80 Size=3 SrcC=RZ
        Ald R4, RZ Imm11=0x90 Size=1 SrcC=RZ
        MovC R6, c[1][0x0]
        FmulR R0, R0, R6
        Ast RZ, R0, RZ Imm11=0x70 Size=3
        Ast RZ, R4, RZ Imm11=0x80 Size=1
        FaddR R7, R4, R5
        Ast RZ, R7, RZ Imm11=0x90
        Exit
)";

// Fragment: perspective interpolation of two inputs (multiplied by the
// reciprocal of the interpolated w), a discard under a compare, and the four
// components of render target 0 in R0-R3 at the exit.
constexpr const char* FragmentInterpolation = R"(
        Ipa R8, RZ, RZ, RZ Imm10=0x7C
        Mufu R8, R8 MufuOp=4
        Ipa R0, RZ, R8, RZ Imm10=0x80 InterpolationMode=1
        Ipa R1, RZ, R8, RZ Imm10=0x84 InterpolationMode=1
        Ipa R2, RZ, R8, RZ Imm10=0x90 InterpolationMode=1
        Ipa R9, RZ, RZ, RZ Imm10=0x70
        FaddR R1, R1, R9
        FsetpI P0, PT, R2, 0.5, PT FComp=1
        @P0 Kil
        Mov32i R3, 1.0
        Exit
)";

// Compute: texture reads of every kind the job names ("tex": slots 0-5 at
// handles 90-100): a level-zero sample, a fetch and a gather of a 2D texture
// and its size, level-zero samples of a 3D texture, a cube and a 2D array, a
// buffer fetch and one sample of a multisample texture; each stored into its
// own word of one storage buffer.
constexpr const char* ComputeTextures = R"(
        S2r R0 SReg=33
        Mov32i R1, 0
        I2fR R2, R0 DstFmt=2 ISrcFmt=2
        Mov32i R3, 0.5
        Mov32i R4, 0.25
        Tex R8, PT, R2, RZ Dim=2 ComponentMask=15 Handle=90 LodMode=1
        Tld R12, PT, R0, RZ Dim=2 ComponentMask=1 Handle=90
        Tld4 R13, PT, R2, RZ Dim=2 ComponentMask=15 Handle=90 GatherComponent=1
        Txq R17, R1 Handle=90 Query=1 ComponentMask=3
        Tex R19, PT, R2, RZ Dim=4 ComponentMask=1 Handle=92 LodMode=1
        Tex R20, PT, R2, RZ Dim=6 ComponentMask=1 Handle=94 LodMode=1
        Tex R21, PT, R1, RZ Dim=3 ComponentMask=1 Handle=96 LodMode=1
        Tld R22, PT, R0, RZ Dim=0 ComponentMask=1 Handle=98
        Tld R23, PT, R0, R1 Dim=2 ComponentMask=1 Handle=100 Ms=1
        ShlI R5, R0, 6
        IaddC R6, R5, c[0][0x110] WriteCC=1
        IaddC R7, RZ, c[0][0x114] X=1
        Stg R8, R6 Offset=0 Size=6 E=1
        Stg R12, R6 Offset=16 Size=6 E=1
        Stg R16, R6 Offset=32 Size=6 E=1
        Stg R20, R6 Offset=48 Size=6 E=1
        Exit
)";

// Compute: storage images the job names ("img": a 2D R32Uint image at handle
// 90, an R32Uint texel buffer at 92, a 3D R32Float image at 94): a load and
// a store of the 2D image, an atomic add on it that returns the old value, a
// reduction on the buffer, sized loads of the buffer and a store into the 3D
// image. Loads go by data size: a load by component mask reads an image of
// unknown format, which lavapipe cannot (no shaderStorageImageReadWithoutFormat).
// A sized access and one by component mask of the same handle are two
// images of their own formats.
constexpr const char* ComputeImages = R"(
        S2r R0 SReg=33
        Mov32i R1, 0
        Mov32i R2, 0
        SuldD Dest=R4 SrcA=R0 Dim=3 Size=4 Handle=90
        IaddI R4, R4, 1
        Sust Dest=R4 SrcA=R0 Dim=3 ComponentMask=1 Handle=90
        Mov32i R5, 3
        Suatom Dest=R6 SrcA=R0 SrcB=R5 Dim=3 Size=0 Op=0 Handle=90
        Sured Dest=R5 SrcA=R0 Dim=1 Op=0 Size=0 Handle=92
        SuldD Dest=R7 SrcA=R0 Dim=1 Size=4 Handle=92
        SuldD Dest=R8 SrcA=R0 Dim=1 Size=0 Handle=92
        Sust Dest=R6 SrcA=R0 Dim=5 ComponentMask=1 Handle=94
        ShlI R9, R0, 2
        IaddC R10, R9, c[0][0x110] WriteCC=1
        IaddC R11, RZ, c[0][0x114] X=1
        IaddR R7, R7, R8
        Stg R7, R10 Size=4 E=1
        Exit
)";

// Fragment: texture reads that need the pixel quad: an implicit-level
// sample, a sample with explicit gradients, the level a sample would take,
// and a depth compare; the colour of target 0 in R0-R3.
constexpr const char* FragmentTextures = R"(
        Ipa R4, RZ, RZ, RZ Imm10=0x80
        Ipa R5, RZ, RZ, RZ Imm10=0x84
        Tex R0, PT, R4, RZ Dim=2 ComponentMask=3 Handle=90 LodMode=0
        Mov32i R8, 0.125
        Mov32i R9, 0.0
        Mov32i R10, 0.0
        Mov32i R11, 0.125
        Txd R2, PT, R4, R8 Dim=2 ComponentMask=1 Handle=90
        Tmml R12, R4, RZ Dim=2 ComponentMask=1 Handle=90
        Mov32i R6, 0.5
        Tex R3, PT, R4, R6 Dim=2 ComponentMask=1 Handle=92 Dc=1 LodMode=0
        FaddR R3, R3, R12
        Exit
)";

CorpusEntry Compute(std::string key, const char* assembly, nlohmann::json job, ResultFacts facts) {
    Maxwell::Program program = Maxwell::Assemble(assembly);
    CorpusEntry entry;
    entry.Key = std::move(key);
    entry.Job = std::move(job);
    entry.Job["stage"] = "cs";
    entry.Code = program.Bytes();
    entry.InstructionCount = program.InstructionAddresses.size();
    entry.Facts = std::move(facts);
    // Every answer the accessor needs is in the job: no note.
    if (!entry.Facts.Notes) {
        entry.Facts.Notes = std::vector<std::string>{};
    }
    return entry;
}

CorpusEntry Graphics(std::string key, std::string stage, const GraphicsHeaderOptions& header,
                     const char* assembly, nlohmann::json job, ResultFacts facts, std::string pipeline) {
    Maxwell::Program program = Maxwell::Assemble(assembly);
    CorpusEntry entry;
    entry.Key = std::move(key);
    entry.Job = std::move(job);
    entry.Job["stage"] = std::move(stage);
    entry.Code = Maxwell::GraphicsShaderBytes(header, program);
    entry.InstructionCount = program.InstructionAddresses.size();
    entry.Facts = std::move(facts);
    // Every answer the accessor needs is in the job: no note.
    if (!entry.Facts.Notes) {
        entry.Facts.Notes = std::vector<std::string>{};
    }
    entry.Pipeline = std::move(pipeline);
    return entry;
}

using Slots = std::vector<uint32_t>;
using Buffers = std::vector<StorageBufferFact>;
using Textures = std::vector<TextureFact>;

// "c1" of a job: the words as little-endian bytes in hexadecimal.
std::string HexBytes(const std::vector<uint32_t>& words) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; i++) {
            const uint32_t byte = (word >> (8 * i)) & 0xFF;
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    return text;
}

GraphicsHeaderOptions Header(ShaderStage stage) {
    GraphicsHeaderOptions header;
    header.Stage = stage;
    return header;
}

} // namespace

std::vector<CorpusEntry> HandWrittenShaders() {
    std::vector<CorpusEntry> entries;
    // Constant buffer 0 is read only for storage-buffer addresses, which
    // become the storage buffers.
    entries.push_back(Compute("cs_control", ComputeControl, {{"local", {64, 1, 1}}},
                              {.ConstantBufferSlots = Slots{1, 2}, .StorageBuffers = Buffers{{0, 0x44}}}));
    entries.push_back(Compute("cs_memory", ComputeMemory, {{"local", {64, 1, 1}}, {"shared", 256}},
                              {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{{0, 0x44}, {0, 0x48}}}));
    entries.push_back(Compute("cs_arithmetic", ComputeArithmetic, {{"local", {32, 1, 1}}},
                              {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{{0, 0x44}}}));
    // The same shaders on hosts without 64-bit floats, and with storage
    // buffers bound below their addresses: then the code reads the addresses
    // in constant buffer 0 for its offsets into the bindings.
    entries.push_back(Compute("cs_arithmetic_softfloat64", ComputeArithmetic,
                              {{"local", {32, 1, 1}}, {"softfloat64", true}},
                              {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{{0, 0x44}}}));
    entries.push_back(Compute("cs_memory_unaligned", ComputeMemory,
                              {{"local", {64, 1, 1}}, {"shared", 256}, {"sbuf_align", 64}},
                              {.ConstantBufferSlots = Slots{0}, .StorageBuffers = Buffers{{0, 0x44}, {0, 0x48}}}));

    {
        // The table holds each case's offset from the first case.
        Maxwell::Program program = Maxwell::Assemble(ComputeSwitch);
        const uint64_t cases = program.Address("cases");
        std::vector<uint32_t> table(0x4C / 4, 0);
        table[0x40 / 4] = 0;
        table[0x44 / 4] = static_cast<uint32_t>(program.Address("case1") - cases);
        table[0x48 / 4] = static_cast<uint32_t>(program.Address("case2") - cases);
        entries.push_back(Compute("cs_switch", ComputeSwitch, {{"local", {32, 1, 1}}, {"c1", HexBytes(table)}},
                                  {.ConstantBufferSlots = Slots{1}, .StorageBuffers = Buffers{{0, 0x44}}}));
    }

    // Every texture and image slot named, so no note; the sampler types
    // follow from the names (the multisample one from "2dms").
    entries.push_back(Compute("cs_textures", ComputeTextures,
                              {{"local", {8, 1, 1}},
                               {"tex",
                                {{"0", "2d"}, {"1", "3d"}, {"2", "cube"}, {"3", "2darray"}, {"4", "buffer"},
                                 {"5", "2dms"}}}},
                              {.ConstantBufferSlots = Slots{},
                               .StorageBuffers = Buffers{{0, 0x44}},
                               .Textures = Textures{{90, 3}, {92, 4}, {94, 5}, {96, 0x103}, {98, 2}, {100, 0x203}},
                               .Images = Textures{}}));
    entries.push_back(Compute("cs_images", ComputeImages,
                              {{"local", {8, 1, 1}},
                               {"img",
                                {{"0", {{"type", "2d"}, {"fmt", "R32Uint"}}},
                                 {"1", {{"type", "buffer"}, {"fmt", "R32Uint"}}},
                                 {"2", {{"type", "3d"}, {"fmt", "R32Float"}}}}}},
                              {.ConstantBufferSlots = Slots{},
                               .StorageBuffers = Buffers{{0, 0x44}},
                               .Textures = Textures{},
                               .Images = Textures{{90, 3}, {90, 3}, {92, 2}, {92, 2}, {94, 4}}}));

    GraphicsHeaderOptions vertex = Header(ShaderStage::Vertex);
    vertex.ImapTypes[0] = PerspectiveXyzw;
    vertex.ImapTypes[1] = PerspectiveXyzw;
    entries.push_back(Graphics("vs_attributes", "vs", vertex, VertexAttributes, {},
                               {.ConstantBufferSlots = Slots{1}, .StorageBuffers = Buffers{}, .FragOutMap = 0},
                               "attributes"));

    GraphicsHeaderOptions fragment = Header(ShaderStage::Fragment);
    fragment.KillsPixels = true;
    fragment.ImapTypes[0] = PerspectiveXyzw;
    fragment.ImapTypes[1] = PerspectiveXyzw;
    fragment.OmapTarget = 0xF;
    entries.push_back(Graphics("fs_interpolation", "fs", fragment, FragmentInterpolation, {},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}, .UsesFragCoord = true,
                                .FragOutMap = 0xF},
                               "attributes"));

    GraphicsHeaderOptions sampling = Header(ShaderStage::Fragment);
    sampling.ImapTypes[0] = PerspectiveXyzw;
    sampling.OmapTarget = 0xF;
    entries.push_back(Graphics("vs_attributes_textures", "vs", vertex, VertexAttributes, {},
                               {.ConstantBufferSlots = Slots{1}, .StorageBuffers = Buffers{}}, "textures"));
    entries.push_back(Graphics("fs_textures", "fs", sampling, FragmentTextures,
                               {{"tex", {{"0", "2d"}, {"1", "2d_depth"}}}},
                               {.ConstantBufferSlots = Slots{},
                                .StorageBuffers = Buffers{},
                                .Textures = Textures{{90, 3}, {92, 0x403}},
                                .Images = Textures{},
                                .FragOutMap = 0xF},
                               "textures"));

    entries.push_back(Graphics("vs_ids", "vs", Header(ShaderStage::Vertex), VertexIds, {},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}}, "targets"));
    GraphicsHeaderOptions targets = Header(ShaderStage::Fragment);
    targets.MrtEnable = true;
    targets.OmapTarget = 0x1F;
    targets.OmapDepth = true;
    entries.push_back(Graphics("fs_targets_depth", "fs", targets, FragmentTargetsAndDepth, {},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}, .FragOutMap = 0x1F},
                               "targets"));

    entries.push_back(Graphics("vs_typed", "vs", Header(ShaderStage::Vertex), VertexTyped,
                               {{"attr", {{"0", "sint"}, {"1", "uint"}}}},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}}, "typed"));
    GraphicsHeaderOptions flat = Header(ShaderStage::Fragment);
    flat.ImapTypes[0] = 0x01; // x constant
    flat.OmapTarget = 0xF;
    entries.push_back(Graphics("fs_flat", "fs", flat, FragmentFlat, {{"fout", {{"0", "uint"}}}},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}, .FragOutMap = 0xF},
                               "typed"));

    GraphicsHeaderOptions geometry = Header(ShaderStage::Geometry);
    geometry.OutputTopology = 7; // triangle strip
    geometry.MaxOutputVertexCount = 3;
    geometry.ThreadsPerInputPrimitive = 1;
    geometry.ImapTypes[0] = PerspectiveXyzw;
    entries.push_back(Graphics("gs_pass_on", "gs", geometry, GeometryPassOn, {},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}}, ""));

    GraphicsHeaderOptions control = Header(ShaderStage::TessellationControl);
    control.ThreadsPerInputPrimitive = 3; // output vertices
    entries.push_back(Graphics("tcs_levels", "tcs", control, TessControlLevels, {},
                               {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}}, ""));
    entries.push_back(Graphics("tes_blend", "tes", Header(ShaderStage::TessellationEvaluation), TessEvaluationBlend,
                               {}, {.ConstantBufferSlots = Slots{}, .StorageBuffers = Buffers{}}, ""));
    return entries;
}

} // namespace TestSupport::Corpus
