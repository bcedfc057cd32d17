// Translated Maxwell compute shaders that load, store and combine storage
// images and texel buffers: SULD and SUST with every data size (narrow
// sizes zero- and sign-extended) and every component mask, on 1D, 2D, 3D,
// array and buffer surfaces, with texel and byte addressing; SUATOM and
// SURED with every operation from many threads, whose returned old values
// mark their own words so that a lost or repeated update shows; compare-
// and-swap; the bindless forms, whose handles come from constant buffer 2;
// and stores read back by the thread that made them.
//
// Every thread works on its own texels except where the operation meets
// other threads on purpose (the atomics); images start with patterns whose
// bytes run through both halves of their range.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Execution/Cases/CaseSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

using Cases::ByteBuffer;
using Cases::Pattern;
using Cases::SignExtend;

// --- Data sizes --------------------------------------------------------------

constexpr uint32_t SizeThreads = 64;
constexpr uint32_t SizeWordsPerThread = 20;

// Thread t (R0) reads one element of every size from images 104-116 and
// writes one to images 120-132 (the narrow values with bits set above their
// size), through the bound forms, then through the bindless ones (handles in
// c2 words 180 and 182). The coordinates:
//   R0   t: the texel of the buffers (byte addressed for U8 and B32 ones)
//   R10  2t: byte x of the 16-bit 1D images
//   R11, R12  t % 16, t / 16: x and layer of the 16-bit 1D arrays
//   R13, R14  4 (t % 8), t / 8: byte x and y of the 32-bit 2D images
//   R15-R17   8 (t % 4), t / 4 % 4, t / 16: byte x, y and layer of the
//             64-bit 2D arrays
//   R24-R26   16 (t % 4), t / 4 % 4, t / 16: byte x, y, z of the 3D images
//   R32-R34   t % 4, t / 4 % 4, t / 16: texel x, y, z of the same
// The loaded words go to buffer c0[0x110], 20 words per thread:
//   0 U8 (104, buffer), 1 S8 (106, buffer), 2 U16 (108, 1D), 3 S16 (110,
//   1D array), 4 B32 (112, 2D), 5-6 B64 (114, 2D array), 7-10 B128 (116,
//   3D), 11-14 the second 128-bit size (116), 15 the B32 texel the thread
//   stored to bindless buffer 180 and loaded back, 16 S16 from bindless
//   buffer 182 at byte 2t, 17 the B32 texel the thread stored to image 128
//   and loaded back.
constexpr const char* Sizes = R"(
        S2r R0 SReg=33
        ShlI R10, R0, 1
        Lop32i R11, R0, 15
        ShrI R12, R0, 4
        Lop32i R13, R0, 7
        ShlI R13, R13, 2
        ShrI R14, R0, 3
        Lop32i R15, R0, 3
        ShlI R15, R15, 3
        ShrI R16, R0, 2
        Lop32i R16, R16, 3
        ShrI R17, R0, 4
        Lop32i R24, R0, 3
        ShlI R24, R24, 4
        ShrI R25, R0, 2
        Lop32i R25, R25, 3
        ShrI R26, R0, 4
        Lop32i R32, R0, 3
        ShrI R33, R0, 2
        Lop32i R33, R33, 3
        ShrI R34, R0, 4
        SuldD Dest=R4 SrcA=R0 Dim=1 Size=0 ByteAddress=1 Handle=104
        SuldD Dest=R5 SrcA=R0 Dim=1 Size=1 Handle=106
        SuldD Dest=R6 SrcA=R10 Dim=0 Size=2 ByteAddress=1 Handle=108
        SuldD Dest=R7 SrcA=R11 Dim=2 Size=3 Handle=110
        SuldD Dest=R8 SrcA=R13 Dim=3 Size=4 ByteAddress=1 Handle=112
        SuldD Dest=R20 SrcA=R15 Dim=4 Size=5 ByteAddress=1 Handle=114
        SuldD Dest=R28 SrcA=R24 Dim=5 Size=6 ByteAddress=1 Handle=116
        SuldD Dest=R36 SrcA=R32 Dim=5 Size=7 Handle=116
        Imul32i R41, R0, 7
        Iadd32i R41, R41, 3
        SustD Dest=R41 SrcA=R0 Dim=1 Size=0 ByteAddress=1 Handle=120
        Imul32i R42, R0, 5
        Iadd32i R42, R42, 0x1200
        SustD Dest=R42 SrcA=R0 Dim=1 Size=1 Handle=122
        Imul32i R43, R0, 1000
        Iadd32i R43, R43, 0xABCD0007
        SustD Dest=R43 SrcA=R10 Dim=0 Size=2 ByteAddress=1 Handle=124
        Imul32i R44, R0, 1300
        Iadd32i R44, R44, 0x50000
        SustD Dest=R44 SrcA=R11 Dim=2 Size=3 Handle=126
        Imul32i R45, R0, 0x01010101
        Lop32i R45, R45, 0x80000000 LogicOp=2
        SustD Dest=R45 SrcA=R13 Dim=3 Size=4 ByteAddress=1 Handle=128
        SuldD Dest=R58 SrcA=R13 Dim=3 Size=4 ByteAddress=1 Handle=128
        Iadd32i R46, R0, 0x100
        Lop32i R47, R0, 0xFFFFFFFF LogicOp=2
        SustD Dest=R46 SrcA=R15 Dim=4 Size=5 ByteAddress=1 Handle=130
        Iadd32i R48, R0, 0x1000
        Iadd32i R49, R0, 0x2000
        Iadd32i R50, R0, 0x3000
        Iadd32i R51, R0, 0x4000
        SustD Dest=R48 SrcA=R24 Dim=5 Size=6 ByteAddress=1 Handle=132
        MovC R52, c[2][0x2D0]
        Imul32i R53, R0, 3
        Iadd32i R53, R53, 1
        ShlI R54, R0, 2
        SustDB Dest=R53 SrcA=R54 SrcC=R52 Dim=1 Size=4 ByteAddress=1
        SuldDB Dest=R55 SrcA=R0 SrcC=R52 Dim=1 Size=4
        MovC R56, c[2][0x2D8]
        SuldDB Dest=R57 SrcA=R10 SrcC=R56 Dim=1 Size=3 ByteAddress=1
        Imul32i R60, R0, 80
        IaddC R60, R60, c[0][0x110]
        Stg R4, R60 Size=4
        Stg R5, R60 Offset=4 Size=4
        Stg R6, R60 Offset=8 Size=4
        Stg R7, R60 Offset=12 Size=4
        Stg R8, R60 Offset=16 Size=4
        Stg R20, R60 Offset=20 Size=4
        Stg R21, R60 Offset=24 Size=4
        Stg R28, R60 Offset=28 Size=4
        Stg R29, R60 Offset=32 Size=4
        Stg R30, R60 Offset=36 Size=4
        Stg R31, R60 Offset=40 Size=4
        Stg R36, R60 Offset=44 Size=4
        Stg R37, R60 Offset=48 Size=4
        Stg R38, R60 Offset=52 Size=4
        Stg R39, R60 Offset=56 Size=4
        Stg R55, R60 Offset=60 Size=4
        Stg R57, R60 Offset=64 Size=4
        Stg R58, R60 Offset=68 Size=4
        Exit
)";

ExecutionCase SizesCase() {
    const uint32_t n = SizeThreads;
    // The images read: 8-bit buffers of 64 texels, 16-bit 1D images of 64
    // texels (as 16 x 4 layers for the array), 32-bit 8 x 8, 64-bit 4 x 4 x 4
    // layers, 128-bit 4 x 4 x 4.
    const std::vector<uint32_t> u8 = Pattern(n / 4, 11);
    const std::vector<uint32_t> s8 = Pattern(n / 4, 12);
    const std::vector<uint32_t> u16 = Pattern(n / 2, 13);
    const std::vector<uint32_t> s16 = Pattern(n / 2, 14);
    const std::vector<uint32_t> b32 = Pattern(n, 15);
    const std::vector<uint32_t> b64 = Pattern(2 * n, 16);
    const std::vector<uint32_t> b128 = Pattern(4 * n, 17);
    const std::vector<uint32_t> bindlessS16 = Pattern(n / 2, 18);

    std::vector<uint32_t> out(n * SizeWordsPerThread, 0);
    ByteBuffer stored8u(std::vector<uint32_t>(n / 4, 0));
    ByteBuffer stored8s(std::vector<uint32_t>(n / 4, 0));
    ByteBuffer stored16u(std::vector<uint32_t>(n / 2, 0));
    ByteBuffer stored16s(std::vector<uint32_t>(n / 2, 0));
    std::vector<uint32_t> stored32(n, 0);
    std::vector<uint32_t> stored64(2 * n, 0);
    std::vector<uint32_t> stored128(4 * n, 0);
    std::vector<uint32_t> storedBindless(n, 0);
    for (uint32_t t = 0; t < n; ++t) {
        uint32_t* words = &out[t * SizeWordsPerThread];
        // Texel indices follow from the coordinates: x fastest, then y or the
        // layer, then z.
        words[0] = ByteBuffer(u8).Byte(t);
        words[1] = SignExtend(ByteBuffer(s8).Byte(t), 8);
        words[2] = ByteBuffer(u16).Half(2 * t);
        words[3] = SignExtend(ByteBuffer(s16).Half(2 * t), 16);
        words[4] = b32[t];
        words[5] = b64[2 * t];
        words[6] = b64[2 * t + 1];
        for (uint32_t c = 0; c < 4; ++c) {
            words[7 + c] = b128[4 * t + c];
            words[11 + c] = b128[4 * t + c];
        }
        words[15] = 3 * t + 1;
        words[16] = SignExtend(ByteBuffer(bindlessS16).Half(2 * t), 16);
        words[17] = (t * 0x01010101u) ^ 0x80000000u;

        // The narrow stores keep the low bits of values that do not fit.
        stored8u.SetByte(t, 7 * t + 3);
        stored8s.SetByte(t, 5 * t + 0x1200);
        stored16u.SetHalf(2 * t, 1000 * t + 0xABCD0007u);
        stored16s.SetHalf(2 * t, 1300 * t + 0x50000);
        stored32[t] = (t * 0x01010101u) ^ 0x80000000u;
        stored64[2 * t] = t + 0x100;
        stored64[2 * t + 1] = ~t;
        for (uint32_t c = 0; c < 4; ++c) {
            stored128[4 * t + c] = t + 0x1000 * (c + 1);
        }
        storedBindless[t] = 3 * t + 1;
    }

    ExecutionCase c;
    c.Name = "surface_sizes";
    c.Job = {{"local", {n, 1, 1}}, {"img", {{"45", "buffer"}, {"46", "buffer"}}}};
    c.Code = MaxwellCode(Sizes);
    c.Inputs.ConstantBuffers = {{.Slot = 2, .Words = std::vector<uint32_t>(256, 0)}};
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 0x44, .Initial = std::vector<uint32_t>(out.size(), 0), .Expected = out}};
    c.Inputs.Images = {
        {.Handle = 104, .Width = n, .Texels = u8},
        {.Handle = 106, .Width = n, .Texels = s8},
        {.Handle = 108, .Width = n, .Texels = u16},
        {.Handle = 110, .Width = 16, .Layers = 4, .Texels = s16},
        {.Handle = 112, .Width = 8, .Height = 8, .Texels = b32},
        {.Handle = 114, .Width = 4, .Height = 4, .Layers = 4, .Texels = b64},
        {.Handle = 116, .Width = 4, .Height = 4, .Depth = 4, .Texels = b128},
        {.Handle = 120, .Width = n, .Expected = stored8u.Words()},
        {.Handle = 122, .Width = n, .Expected = stored8s.Words()},
        {.Handle = 124, .Width = n, .Expected = stored16u.Words()},
        {.Handle = 126, .Width = 16, .Layers = 4, .Expected = stored16s.Words()},
        {.Handle = 128, .Width = 8, .Height = 8, .Expected = stored32},
        {.Handle = 130, .Width = 4, .Height = 4, .Layers = 4, .Expected = stored64},
        {.Handle = 132, .Width = 4, .Height = 4, .Depth = 4, .Expected = stored128},
        {.Handle = 180, .Width = n, .Expected = storedBindless},
        {.Handle = 182, .Width = n, .Texels = bindlessS16},
    };
    return c;
}

// --- Atomics and reductions ---------------------------------------------------

constexpr uint32_t AtomicThreads = 64;
constexpr uint32_t AtomicGroups = 2;

// The operand thread i (64g + t) brings to the minimum, maximum and
// exclusive-or operations: spread over the whole word, negative as often as
// not.
uint32_t Operand(uint32_t i) { return i * 0x9E3779B9u + 0x01234567u; }

int32_t Signed(uint32_t value) { return static_cast<int32_t>(value); }

// Thread i of both workgroups, with R8 = Operand(i), R11 = ~(1 << i % 16),
// R12 = 1 << (i % 16 + 8) and R13 = 0xFFFFFFFF (the wrap limit of INC and
// DEC, at which they count like plain increments and decrements):
//   buffer 140 (R32Uint): 0 ADD 1 at byte 0, whose old value o marks texel
//     (o, 0) of image 142; 1 MIN, 2 MAX of R8; 3 AND R11 at byte 12; 4 OR
//     R12; 5 XOR R8; 6 INC, whose old value o marks (o - 5, 1); 7 DEC,
//     whose old value o marks (o - 1000, 2)
//   2D image 144 (R32Sint): (0, 0) MIN, (1, 0) MAX of R8; (0, 1) and (1, 1)
//     the same as reductions
//   2D array 146 (R32Uint), byte-addressed reductions at (x, y, layer):
//     (0,0,0) ADD i, (1,0,0) MIN R8, (0,1,0) MAX R8, (1,1,0) INC, (0,0,1)
//     DEC, (1,0,1) AND R11, (0,1,1) OR R12, (1,1,1) XOR R8
//   bindless buffer 184 (c2 word 184): 0 ADD 1 (SUATOM.B), whose old value
//     o marks (o, 3); 1 ADD i (the second bindless encoding); 2 MAX R8 and
//     3 AND R11 as bindless reductions
//   buffer 148, whose format the job gives (R32Uint): ADD 1 with the size
//     that takes the image's format; the same as a bindless reduction on
//     buffer 186 (c2 word 186), whose format the job gives as R32Sint
// So every mark of image 142 ends as 1.
constexpr const char* Atomics = R"(
        S2r R0 SReg=33
        S2r R1 SReg=37
        IscaddR R2, R1, R0 ShiftAmount=6
        Imul32i R8, R2, 0x9E3779B9
        Iadd32i R8, R8, 0x01234567
        Lop32i R9, R2, 15
        Mov32i R10, 1
        ShlR R10, R10, R9
        Lop32i R11, R10, 0xFFFFFFFF LogicOp=2
        ShlI R12, R10, 8
        Mov32i R13, 0xFFFFFFFF
        Mov32i R5, 1
        Mov32i R3, 0
        Suatom Dest=R6 SrcA=R3 SrcB=R5 Dim=1 Size=0 Op=0 ByteAddress=1 Handle=140
        Mov32i R7, 0
        Sured Dest=R5 SrcA=R6 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R3, 1
        Suatom Dest=RZ SrcA=R3 SrcB=R8 Dim=1 Size=0 Op=1 Handle=140
        Mov32i R3, 2
        Suatom Dest=RZ SrcA=R3 SrcB=R8 Dim=1 Size=0 Op=2 Handle=140
        Mov32i R3, 12
        Suatom Dest=RZ SrcA=R3 SrcB=R11 Dim=1 Size=0 Op=5 ByteAddress=1 Handle=140
        Mov32i R3, 4
        Suatom Dest=RZ SrcA=R3 SrcB=R12 Dim=1 Size=0 Op=6 Handle=140
        Mov32i R3, 5
        Suatom Dest=RZ SrcA=R3 SrcB=R8 Dim=1 Size=0 Op=7 Handle=140
        Mov32i R3, 6
        Suatom Dest=R14 SrcA=R3 SrcB=R13 Dim=1 Size=0 Op=3 Handle=140
        Iadd32i R14, R14, -5
        Mov32i R15, 1
        Sured Dest=R5 SrcA=R14 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R3, 7
        Suatom Dest=R14 SrcA=R3 SrcB=R13 Dim=1 Size=0 Op=4 Handle=140
        Iadd32i R14, R14, -1000
        Mov32i R15, 2
        Sured Dest=R5 SrcA=R14 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R16, 0
        Mov32i R17, 0
        Suatom Dest=RZ SrcA=R16 SrcB=R8 Dim=3 Size=1 Op=1 Handle=144
        Mov32i R16, 1
        Suatom Dest=RZ SrcA=R16 SrcB=R8 Dim=3 Size=1 Op=2 Handle=144
        Mov32i R16, 0
        Mov32i R17, 1
        Sured Dest=R8 SrcA=R16 Dim=3 Op=1 Size=1 Handle=144
        Mov32i R16, 1
        Sured Dest=R8 SrcA=R16 Dim=3 Op=2 Size=1 Handle=144
        Mov32i R24, 0
        Mov32i R25, 0
        Mov32i R26, 0
        Sured Dest=R2 SrcA=R24 Dim=4 Op=0 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 4
        Sured Dest=R8 SrcA=R24 Dim=4 Op=1 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 0
        Mov32i R25, 1
        Sured Dest=R8 SrcA=R24 Dim=4 Op=2 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 4
        Sured Dest=R13 SrcA=R24 Dim=4 Op=3 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 0
        Mov32i R25, 0
        Mov32i R26, 1
        Sured Dest=R13 SrcA=R24 Dim=4 Op=4 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 4
        Sured Dest=R11 SrcA=R24 Dim=4 Op=5 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 0
        Mov32i R25, 1
        Sured Dest=R12 SrcA=R24 Dim=4 Op=6 Size=0 ByteAddress=1 Handle=146
        Mov32i R24, 4
        Sured Dest=R8 SrcA=R24 Dim=4 Op=7 Size=0 ByteAddress=1 Handle=146
        MovC R30, c[2][0x2E0]
        Mov32i R31, 0
        SuatomB Dest=R32 SrcA=R31 SrcB=R5 SrcC=R30 Dim=1 Size=0 Op=0
        Mov32i R33, 3
        Sured Dest=R5 SrcA=R32 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R31, 1
        SuatomB2 Dest=RZ SrcA=R31 SrcB=R2 SrcC=R30 Dim=1 Size=0 Op=0
        Mov32i R31, 2
        SuredB Dest=R8 SrcA=R31 SrcC=R30 Dim=1 Op=2 Size=0
        Mov32i R31, 3
        SuredB Dest=R11 SrcA=R31 SrcC=R30 Dim=1 Op=5 Size=0
        Mov32i R34, 0
        Suatom Dest=RZ SrcA=R34 SrcB=R5 Dim=1 Size=6 Op=0 Handle=148
        MovC R35, c[2][0x2E8]
        SuredB Dest=R5 SrcA=R34 SrcC=R35 Dim=1 Op=0 Size=6
        Exit
)";

ExecutionCase AtomicsCase() {
    const uint32_t total = AtomicThreads * AtomicGroups;
    constexpr uint32_t AndAll = 0xFFFF0000u; // the bits the AND operands clear
    constexpr uint32_t OrAll = 0x00FFFF00u;  // the bits the OR operands set
    uint32_t minU = 0xFFFFFFFFu;
    uint32_t maxU = 0;
    int32_t minS = INT32_MAX;
    int32_t maxS = INT32_MIN;
    uint32_t xorAll = 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t w = Operand(i);
        minU = std::min(minU, w);
        maxU = std::max(maxU, w);
        minS = std::min(minS, Signed(w));
        maxS = std::max(maxS, Signed(w));
        xorAll ^= w;
        sum += i;
    }
    std::vector<uint32_t> buffer = {0, 0xFFFFFFFFu, 0x10, 0xF0F0F0F0u, 0x80000001u, 0x5A5A5A5Au, 5, 1127};
    const std::vector<uint32_t> untouched = Pattern(8, 21);
    buffer.insert(buffer.end(), untouched.begin(), untouched.end());
    std::vector<uint32_t> bufferAfter = buffer;
    bufferAfter[0] = total;
    bufferAfter[1] = std::min(buffer[1], minU);
    bufferAfter[2] = std::max(buffer[2], maxU);
    bufferAfter[3] = buffer[3] & AndAll;
    bufferAfter[4] = buffer[4] | OrAll;
    bufferAfter[5] = buffer[5] ^ xorAll;
    bufferAfter[6] = buffer[6] + total;
    bufferAfter[7] = buffer[7] - total;

    const std::vector<uint32_t> signedImage = {0x7FFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x80000000u};
    const std::vector<uint32_t> signedAfter = {static_cast<uint32_t>(minS), static_cast<uint32_t>(maxS),
                                               static_cast<uint32_t>(minS), static_cast<uint32_t>(maxS)};

    // Texel (x, y, layer) of the array is word 4 layer + 2 y + x.
    const std::vector<uint32_t> reductions = {0x10000000u, 0xFFFFFFFFu, 0, 7, 500, 0xFFFFFFFFu, 0, 0x00C0FFEEu};
    const std::vector<uint32_t> reductionsAfter = {
        reductions[0] + sum, minU,           maxU, reductions[3] + total, reductions[4] - total,
        reductions[5] & AndAll, reductions[6] | OrAll, reductions[7] ^ xorAll};

    const std::vector<uint32_t> bindless = {0, 100, 0, 0x0F0F0F0Fu};
    const std::vector<uint32_t> bindlessAfter = {total, 100 + sum, maxU, bindless[3] & AndAll};

    ExecutionCase c;
    c.Name = "surface_atomics";
    c.Job = {{"local", {AtomicThreads, 1, 1}},
             {"img",
              {{"47", "buffer"},
               {"29", {{"type", "buffer"}, {"fmt", "r32uint"}}},
               {"48", {{"type", "buffer"}, {"fmt", "r32sint"}}}}}};
    c.Code = MaxwellCode(Atomics);
    c.Inputs.ConstantBuffers = {{.Slot = 2, .Words = std::vector<uint32_t>(256, 0)}};
    c.Inputs.Images = {
        {.Handle = 140, .Width = 16, .Texels = buffer, .Expected = bufferAfter},
        {.Handle = 142, .Width = 128, .Height = 4, .Expected = std::vector<uint32_t>(128 * 4, 1)},
        {.Handle = 144, .Width = 2, .Height = 2, .Texels = signedImage, .Expected = signedAfter},
        {.Handle = 146, .Width = 2, .Height = 2, .Layers = 2, .Texels = reductions, .Expected = reductionsAfter},
        {.Handle = 184, .Width = 4, .Texels = bindless, .Expected = bindlessAfter},
        {.Handle = 148, .Width = 1, .Texels = {0}, .Expected = std::vector<uint32_t>{total}},
        {.Handle = 186, .Width = 1, .Texels = {5}, .Expected = std::vector<uint32_t>{5 + total}},
    };
    c.Inputs.Grid = {AtomicGroups, 1, 1};
    return c;
}

// --- Exchange and compare-and-swap ---------------------------------------------

// The 64 threads t of one workgroup on buffer 160 (R32Uint):
//   0: EXCH t, whose old value o marks texel o of buffer 162; after BAR.SYNC
//      thread 0 swaps in 0x80 and marks the value it takes out, the one the
//      last exchange left, so texels 0-64 of 162 (the ids and the initial
//      64) end as 1 whatever order the exchanges ran in
//   1: CAS from 0 to t + 1: exactly one thread sees 0 and adds 1 to texel 66
//      of 162; after BAR.SYNC every other thread finds the value it saw
//      still there (read by an atomic ADD of 0) and adds 1 to texel 67
// And on bindless buffer 192 (c2 word 192), texel t starting as 3t: CAS
// from 3t (even t) or 7777 (odd t) to t + 1000, the old value stored to word
// t of buffer c0[0x110]: even texels change, odd ones stay.
constexpr const char* Exchange = R"(
        S2r R0 SReg=33
        Mov32i R5, 1
        Mov32i R3, 0
        Suatom Dest=R6 SrcA=R3 SrcB=R0 Dim=1 Size=0 Op=8 Handle=160
        Sured Dest=R5 SrcA=R6 Dim=1 Op=0 Size=0 Handle=162
        Mov32i R7, 1
        Mov32i R20, 0
        Iadd32i R21, R0, 1
        SuatomCas Dest=R8 SrcA=R7 SrcB=R20 Dim=1 Size=0 Handle=160
        Imul32i R22, R0, 3
        Lop32i R23, R0, 1
        IsetpI P3, PT, R23, 1, PT IComp=2
        @P3 Mov32i R22, 7777
        Iadd32i R23, R0, 1000
        MovC R25, c[2][0x300]
        SuatomCasB Dest=R24 SrcA=R0 SrcB=R22 SrcC=R25 Dim=1 Size=0
        ShlI R26, R0, 2
        IaddC R26, R26, c[0][0x110]
        Stg R24, R26 Size=4
        Bar BarOp=0
        IsetpI P0, PT, R0, 0, PT IComp=2
        Mov32i R10, 0x80
        @P0 Suatom Dest=R9 SrcA=R3 SrcB=R10 Dim=1 Size=0 Op=8 Handle=160
        @P0 Sured Dest=R5 SrcA=R9 Dim=1 Op=0 Size=0 Handle=162
        Suatom Dest=R11 SrcA=R7 SrcB=RZ Dim=1 Size=0 Op=0 Handle=160
        IsetpI P1, PT, R8, 0, PT IComp=2
        IsetpR P2, PT, R8, R11, PT IComp=2
        Mov32i R12, 66
        @P1 Sured Dest=R5 SrcA=R12 Dim=1 Op=0 Size=0 Handle=162
        Mov32i R12, 67
        @P2 Sured Dest=R5 SrcA=R12 Dim=1 Op=0 Size=0 Handle=162
        Exit
)";

ExecutionCase ExchangeCase() {
    constexpr uint32_t n = 64;
    std::vector<uint32_t> marks(68, 1);
    marks[65] = 0;
    marks[66] = 1;
    marks[67] = n - 1;
    std::vector<uint32_t> texels(n);
    std::vector<uint32_t> texelsAfter(n);
    std::vector<uint32_t> olds(n);
    for (uint32_t t = 0; t < n; ++t) {
        texels[t] = 3 * t;
        texelsAfter[t] = t % 2 == 0 ? t + 1000 : 3 * t;
        olds[t] = 3 * t;
    }
    ExecutionCase c;
    c.Name = "surface_exchange";
    c.Job = {{"local", {n, 1, 1}}, {"img", {{"51", "buffer"}}}};
    c.Code = MaxwellCode(Exchange);
    c.Inputs.ConstantBuffers = {{.Slot = 2, .Words = std::vector<uint32_t>(256, 0)}};
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 0x44, .Initial = std::vector<uint32_t>(n, 0xDEADBEEFu), .Expected = olds}};
    c.Inputs.Images = {
        // Texel 1 ends as the winner's t + 1, which no model can say.
        {.Handle = 160, .Width = 2, .Texels = {n, 0}},
        {.Handle = 162, .Width = 68, .Expected = marks},
        {.Handle = 192, .Width = n, .Texels = texels, .Expected = texelsAfter},
    };
    return c;
}

// --- Component masks -----------------------------------------------------------

constexpr uint32_t MaskThreads = 16;

// Stores with every component mask. The loads with a mask cannot run here:
// their images have no format in the translation, and lavapipe cannot read
// a storage image without one (they are checked as modules instead).
//
// Thread t (16 of them) writes, for every mask m from 1 to 15, texel
// (t, m - 1) of 2D image 152 with the values t + 0.25, t + 0.5, ... (R40-R43)
// in the components of the mask, lowest first (coherent for masks 3 and 7);
// and components x and w of bindless 3D image 190 (c2 word 190) at
// (t % 4, t / 4 % 2, t / 8) with t + 0.25 and t + 0.5. The images' formats
// are unknown to the translation; the case makes them R32G32B32A32Float.
constexpr const char* Masks = R"(
        S2r R0 SReg=33
        I2fR Dest=R39 SrcB=R0 ISrcFmt=2 DstFmt=2
        Fadd32i R40, R39, 0.25
        Fadd32i R41, R39, 0.5
        Fadd32i R42, R39, 0.75
        Fadd32i R43, R39, 1.0
        IaddR R30, R0, RZ
        Mov32i R31, 0
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=1 Handle=152
        Mov32i R31, 1
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=2 Handle=152
        Mov32i R31, 2
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=3 CacheOp=1 Handle=152
        Mov32i R31, 3
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=4 Handle=152
        Mov32i R31, 4
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=5 Handle=152
        Mov32i R31, 5
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=6 Handle=152
        Mov32i R31, 6
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=7 CacheOp=1 Handle=152
        Mov32i R31, 7
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=8 Handle=152
        Mov32i R31, 8
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=9 Handle=152
        Mov32i R31, 9
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=10 Handle=152
        Mov32i R31, 10
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=11 Handle=152
        Mov32i R31, 11
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=12 Handle=152
        Mov32i R31, 12
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=13 Handle=152
        Mov32i R31, 13
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=14 Handle=152
        Mov32i R31, 14
        Sust Dest=R40 SrcA=R30 Dim=3 ComponentMask=15 Handle=152
        Lop32i R23, R0, 3
        ShrI R24, R0, 2
        Lop32i R24, R24, 1
        ShrI R25, R0, 3
        MovC R26, c[2][0x2F8]
        SustB Dest=R40 SrcA=R23 SrcC=R26 Dim=5 ComponentMask=9
        Exit
)";

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

ExecutionCase MasksCase() {
    constexpr uint32_t n = MaskThreads;
    auto value = [](uint32_t t, uint32_t k) { return Bits(static_cast<float>(t) + 0.25f * static_cast<float>(k + 1)); };
    // Texel (t, m - 1) of image 152: the values in the components of mask m,
    // lowest component first; the others keep their initial 0.
    std::vector<uint32_t> written(16 * 15 * 4, 0);
    for (uint32_t m = 1; m <= 15; ++m) {
        for (uint32_t t = 0; t < n; ++t) {
            uint32_t k = 0;
            for (uint32_t component = 0; component < 4; ++component) {
                if ((m >> component & 1) != 0) {
                    written[((m - 1) * 16 + t) * 4 + component] = value(t, k++);
                }
            }
        }
    }
    std::vector<uint32_t> volume(4 * 2 * 2 * 4, 0);
    for (uint32_t t = 0; t < n; ++t) {
        volume[t * 4 + 0] = value(t, 0);
        volume[t * 4 + 3] = value(t, 1);
    }
    ExecutionCase c;
    c.Name = "surface_masks";
    c.Job = {{"local", {n, 1, 1}}};
    c.Code = MaxwellCode(Masks);
    c.Inputs.ConstantBuffers = {{.Slot = 2, .Words = std::vector<uint32_t>(256, 0)}};
    constexpr auto Float4 = TexelFormat::R32G32B32A32Float;
    c.Inputs.Images = {
        {.Handle = 152, .Format = Float4, .Width = 16, .Height = 15, .Expected = written},
        {.Handle = 190, .Format = Float4, .Width = 4, .Height = 2, .Depth = 2, .Expected = volume},
    };
    return c;
}

std::vector<ExecutionCase> SurfaceCases() {
    return {
        SizesCase(),
        AtomicsCase(),
        ExchangeCase(),
        MasksCase(),
    };
}

} // namespace

BRIMCAST_EXECUTION_CASES(Surface, SurfaceCases);

} // namespace TestSupport::Vulkan
