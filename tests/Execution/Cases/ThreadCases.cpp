// Translated Maxwell compute shaders that read their thread and workgroup
// ids: a three-dimensional grid of three-dimensional workgroups, each
// invocation writing its ids to the word its own ids select.

#include <cstdint>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

constexpr uint32_t LocalX = 4;
constexpr uint32_t LocalY = 2;
constexpr uint32_t LocalZ = 2;
constexpr uint32_t GridX = 3;
constexpr uint32_t GridY = 2;
constexpr uint32_t GridZ = 2;

// Invocation (x, y, z) of workgroup (cx, cy, cz) writes
// x | y << 4 | z << 8 | cx << 12 | cy << 16 | cz << 20 to word
// ((cz * 6 + cy * 3 + cx) * 16 + z * 8 + y * 4 + x) of buffer c0[0x110], and the
// packed thread id (SR_TID: x | y << 16 | z << 26) to the same word of
// buffer c0[0x120].
constexpr const char* ThreadIds = R"(
        S2r R0 SReg=33
        S2r R1 SReg=34
        S2r R2 SReg=35
        S2r R3 SReg=37
        S2r R4 SReg=38
        S2r R10 SReg=39
        IscaddR R5, R1, R0 ShiftAmount=4
        ShlI R6, R2, 8
        IaddR R5, R5, R6
        ShlI R6, R3, 12
        IaddR R5, R5, R6
        ShlI R6, R4, 16
        IaddR R5, R5, R6
        ShlI R6, R10, 20
        IaddR R5, R5, R6
        ShlI R6, R4, 1
        IaddR R6, R6, R4
        IaddR R6, R6, R3
        ShlI R11, R10, 1
        IaddR R11, R11, R10
        ShlI R11, R11, 1
        IaddR R6, R6, R11
        ShlI R6, R6, 4
        ShlI R7, R2, 3
        IaddR R6, R6, R7
        ShlI R7, R1, 2
        IaddR R6, R6, R7
        IaddR R6, R6, R0
        ShlI R6, R6, 2
        IaddC R8, R6, c[0][0x110]
        Stg R5, R8 Size=4
        S2r R9 SReg=32
        IaddC R8, R6, c[0][0x120]
        Stg R9, R8 Size=4
        Exit
)";

ExecutionCase ThreadIdsCase() {
    constexpr uint32_t groupSize = LocalX * LocalY * LocalZ;
    std::vector<uint32_t> expected(GridX * GridY * GridZ * groupSize);
    std::vector<uint32_t> packed(expected.size());
    for (uint32_t group = 0; group < GridX * GridY * GridZ; ++group) {
        uint32_t cx = group % GridX;
        uint32_t cy = group / GridX % GridY;
        uint32_t cz = group / (GridX * GridY);
        for (uint32_t local = 0; local < groupSize; ++local) {
            uint32_t x = local % LocalX;
            uint32_t y = local / LocalX % LocalY;
            uint32_t z = local / (LocalX * LocalY);
            uint32_t index = group * groupSize + local;
            expected[index] = x | y << 4 | z << 8 | cx << 12 | cy << 16 | cz << 20;
            packed[index] = x | y << 16 | z << 26;
        }
    }
    ExecutionCase c;
    c.Name = "thread_ids";
    c.Job = {{"local", {LocalX, LocalY, LocalZ}}};
    c.Code = MaxwellCode(ThreadIds);
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected},
                               {.CbSlot = 0,
                                .CbOffset = 0x48,
                                .Initial = std::vector<uint32_t>(packed.size(), 0xFFFFFFFFu),
                                .Expected = packed}};
    c.Inputs.Grid = {GridX, GridY, GridZ};
    return c;
}

std::vector<ExecutionCase> ThreadCases() { return {ThreadIdsCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(Thread, ThreadCases);

} // namespace TestSupport::Vulkan
