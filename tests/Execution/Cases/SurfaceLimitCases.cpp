// Translated surface increments and decrements that count within a limit
// below all ones, from many threads on one texel at once: the GPU's INC gives
// 0 once the texel reaches the limit, its DEC gives the limit at 0 and above
// it. The returned old values are counted in a histogram, so that a lost or
// repeated update shows as well as a wrong wrap.

#include <cstdint>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

constexpr uint32_t LimitThreads = 64;
constexpr uint32_t LimitGroups = 2;

// Every thread of both workgroups, on buffer 140 (R32Uint):
//   texel 0: INC limit 4, whose old value o counts at (o, 0) of image 142
//   texel 1: DEC limit 9, whose old value o counts at (o, 1) of image 142
//   texel 2: DEC limit 9 as a reduction, starting above the limit
//   texel 3: INC limit 20 as a reduction, starting above the limit
constexpr const char* Limits = R"(
        Mov32i R5, 1
        Mov32i R3, 0
        Mov32i R13, 4
        Suatom Dest=R14 SrcA=R3 SrcB=R13 Dim=1 Size=0 Op=3 Handle=140
        Mov32i R15, 0
        Sured Dest=R5 SrcA=R14 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R3, 1
        Mov32i R13, 9
        Suatom Dest=R16 SrcA=R3 SrcB=R13 Dim=1 Size=0 Op=4 Handle=140
        Mov32i R17, 1
        Sured Dest=R5 SrcA=R16 Dim=3 Op=0 Size=0 Handle=142
        Mov32i R3, 2
        Sured Dest=R13 SrcA=R3 Dim=1 Op=4 Size=0 Handle=140
        Mov32i R3, 3
        Mov32i R18, 20
        Sured Dest=R18 SrcA=R3 Dim=1 Op=3 Size=0 Handle=140
        Exit
)";

uint32_t Step(uint32_t value, uint32_t limit, bool isIncrement) {
    if (isIncrement) {
        return value >= limit ? 0 : value + 1;
    }
    return value == 0 || value > limit ? limit : value - 1;
}

ExecutionCase LimitsCase() {
    const uint32_t total = LimitThreads * LimitGroups;
    const std::vector<uint32_t> buffer = {0, 2, 100, 50};
    std::vector<uint32_t> after = buffer;
    std::vector<uint32_t> histogram(16 * 2, 0);
    // Whatever order the threads run in, each old value of the sequence is
    // seen once.
    for (uint32_t i = 0; i < total; ++i) {
        ++histogram[after[0]];
        after[0] = Step(after[0], 4, true);
        ++histogram[16 + after[1]];
        after[1] = Step(after[1], 9, false);
        after[2] = Step(after[2], 9, false);
        after[3] = Step(after[3], 20, true);
    }

    ExecutionCase c;
    c.Name = "surface_limits";
    c.Job = {{"local", {LimitThreads, 1, 1}}};
    c.Code = MaxwellCode(Limits);
    c.Inputs.Images = {
        {.Handle = 140, .Width = 4, .Texels = buffer, .Expected = after},
        {.Handle = 142, .Width = 16, .Height = 2, .Expected = histogram},
    };
    c.Inputs.Grid = {LimitGroups, 1, 1};
    return c;
}

std::vector<ExecutionCase> SurfaceLimitCases() { return {LimitsCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(SurfaceLimit, SurfaceLimitCases);

} // namespace TestSupport::Vulkan
