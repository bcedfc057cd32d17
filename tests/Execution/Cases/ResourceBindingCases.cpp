// Translated compute shaders that reach one surface through several entries
// of the result file: a sized access and an access by component mask of the
// same handle, and a texel buffer loaded by byte and by word, are separate
// bindings of their own formats that the host must back with one image or
// buffer, so that what one binding stores the other reads.

#include <cstdint>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

// Four threads: thread t loads word t of row 0 of the 2D image at handle 90
// by size and stores it plus 0x100 by component mask; loads byte t and
// word t of the texel buffer at handle 92; after a barrier loads its
// neighbour's stored word back by size. Buffer c0[0x110] gets, per thread,
// the byte, the word and the neighbour's word.
constexpr const char* SharedSurfaces = R"(
        S2r R0 SReg=33
        Mov32i R1, 0
        SuldD Dest=R4 SrcA=R0 Dim=3 Size=4 Handle=90
        IaddI R4, R4, 0x100
        Sust Dest=R4 SrcA=R0 Dim=3 ComponentMask=1 Handle=90
        SuldD Dest=R5 SrcA=R0 Dim=1 Size=0 Handle=92
        SuldD Dest=R6 SrcA=R0 Dim=1 Size=4 Handle=92
        Membar MembarLevel=1
        Bar BarOp=0
        IaddI R2, R0, 1
        Lop32i R2, R2, 3 LogicOp=0
        Mov32i R3, 0
        SuldD Dest=R7 SrcA=R2 Dim=3 Size=4 Handle=90
        Mov32i R9, 12
        ImadR R8, R0, R9, RZ
        IaddC R10, R8, c[0][0x110] WriteCC=1
        IaddC R11, RZ, c[0][0x114] X=1
        Stg R5, R10 Offset=0 Size=4 E=1
        Stg R6, R10 Offset=4 Size=4 E=1
        Stg R7, R10 Offset=8 Size=4 E=1
        Exit
)";

std::vector<ExecutionCase> ResourceBindingCases() {
    ExecutionCase c;
    c.Name = "shared_surface_bindings";
    c.Job = {{"local", {4, 1, 1}},
             {"img",
              {{"0", {{"type", "2d"}, {"fmt", "R32Uint"}}}, {"1", {{"type", "buffer"}, {"fmt", "R32Uint"}}}}}};
    c.Code = MaxwellCode(SharedSurfaces);
    std::vector<uint32_t> image = {10, 11, 12, 13, 20, 21, 22, 23};
    std::vector<uint32_t> imageAfter = {0x10A, 0x10B, 0x10C, 0x10D, 20, 21, 22, 23};
    std::vector<uint32_t> buffer = {0x44332211, 0x88776655, 0xCCBBAA99, 0x00FFEEDD};
    // The image's format is the case's: the byte loads view the buffer's 16
    // bytes as 16 texels.
    c.Inputs.Images = {{.Handle = 90, .Width = 4, .Height = 2, .Texels = image, .Expected = imageAfter},
                       {.Handle = 92, .Format = TexelFormat::R32Uint, .Width = 4, .Texels = buffer,
                        .Expected = buffer}};
    std::vector<uint32_t> expected;
    for (uint32_t t = 0; t < 4; ++t) {
        expected.insert(expected.end(), {0x11u * (t + 1), buffer[t], imageAfter[(t + 1) % 4]});
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = std::vector<uint32_t>(12, 0),
                                .Expected = expected}};
    return {c};
}

} // namespace

BRIMCAST_EXECUTION_CASES(ResourceBinding, ResourceBindingCases);

} // namespace TestSupport::Vulkan
