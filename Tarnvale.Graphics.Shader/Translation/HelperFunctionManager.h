#pragma once
// HelperFunctionManager: small IR functions that stand in for operations the
// host cannot do directly, generated the first time a pass asks for one:
// signed minimum and maximum and 8- and 16-bit stores on shared memory
// (compare-and-swap loops), subgroup shuffles with a clamp and segment mask,
// the texel-coordinate and texture-size scaling of resolution-scaled
// textures, and the conversions between 64- and 32-bit floats for hosts
// without 64-bit floats.
//
// A helper's id is its position in the program's function list; helpers are
// appended after the shader's own functions, in order of first request. Each
// is built like a shader function: operations through a bare emitter
// context, blocks from the control-flow graph. Arguments are numbered inputs
// first, then outputs. Everything lives in the translation's arena.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Translation {

// X(name, value)
#define TARNVALE_HELPER_FUNCTION_NAMES(X) \
    X(Invalid, 0) \
    X(ConvertDoubleToFloat, 1) \
    X(ConvertFloatToDouble, 2) \
    X(SharedAtomicMaxS32, 3) \
    X(SharedAtomicMinS32, 4) \
    X(SharedStore8, 5) \
    X(SharedStore16, 6) \
    X(Shuffle, 7) \
    X(ShuffleDown, 8) \
    X(ShuffleUp, 9) \
    X(ShuffleXor, 10) \
    X(TexelFetchScale, 11) \
    X(TextureSizeUnscale, 12)

enum class HelperFunctionName : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_HELPER_FUNCTION_NAMES(TARNVALE_X)
#undef TARNVALE_X
};

// The member name, or the decimal value for a value that names no member.
std::string ToString(HelperFunctionName name);

class HelperFunctionManager {
public:
    // Helpers are appended to the list, which the caller keeps.
    HelperFunctionManager(Common::Arena& arena, std::vector<IntermediateRepresentation::Function*>& functions,
                          ShaderStage stage);
    HelperFunctionManager(const HelperFunctionManager&) = delete;
    HelperFunctionManager& operator=(const HelperFunctionManager&) = delete;

    // ConvertDoubleToFloat, ConvertFloatToDouble, TexelFetchScale and
    // TextureSizeUnscale; any other name raises ArgumentException.
    int32_t GetOrCreateFunctionId(HelperFunctionName name);
    // The shared-memory helpers (SharedAtomicMaxS32, SharedAtomicMinS32,
    // SharedStore8, SharedStore16) for the shared memory with that id.
    int32_t GetOrCreateFunctionId(HelperFunctionName name, int32_t id);
    // The shuffles, built for the host subgroup size, which is the same for a
    // whole translation.
    int32_t GetOrCreateShuffleFunctionId(HelperFunctionName name, int32_t subgroupSize);

    // Appends a function that a pass built itself (the global-memory access
    // helpers) and returns its id.
    int32_t AddFunction(IntermediateRepresentation::Function* function);

    // Appends (byteOffset & 3) << 3: the bit position of a byte address within
    // its 32-bit word.
    static IntermediateRepresentation::Operand* GetBitOffset(EmitterContext& context,
                                                             IntermediateRepresentation::Operand* byteOffset);

private:
    int32_t GetOrCreate(int64_t key, HelperFunctionName name, int32_t id, int32_t subgroupSize);
    IntermediateRepresentation::Function* Generate(HelperFunctionName name, int32_t id, int32_t subgroupSize);

    Common::Arena& arena_;
    std::vector<IntermediateRepresentation::Function*>& functions_;
    // Looked up only, never iterated.
    std::unordered_map<int64_t, int32_t> functionIds_;
    ShaderStage stage_;
};

} // namespace Tarnvale::Graphics::Shader::Translation
