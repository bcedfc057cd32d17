#pragma once
// Function: one IR function of the translated program. Its id is its position
// in the program's function list. Argument operands number the inputs 0 to
// InArgumentsCount - 1 and the outputs after them.
//
// The function lives in the translation's arena and names its blocks (the
// control-flow graph's block array, in index order) without owning them.

#include <cstdint>
#include <span>
#include <string_view>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class Function {
public:
    // The block array and the name are copied into the arena.
    static Function* New(Common::Arena& arena, std::span<BasicBlock* const> blocks, std::string_view name,
                         bool returnsValue, int32_t inArgumentsCount, int32_t outArgumentsCount) {
        return arena.New<Function>(arena, blocks, name, returnsValue, inArgumentsCount, outArgumentsCount);
    }

    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    std::span<BasicBlock*> Blocks;
    std::string_view Name;
    int32_t InArgumentsCount;
    int32_t OutArgumentsCount;
    bool ReturnsValue;

protected:
    friend class Common::Arena;

    Function(Common::Arena& arena, std::span<BasicBlock* const> blocks, std::string_view name, bool returnsValue,
             int32_t inArgumentsCount, int32_t outArgumentsCount)
        : Blocks(arena.NewArrayCopy<BasicBlock*>(blocks)),
          Name(arena.NewString(name)),
          InArgumentsCount(inArgumentsCount),
          OutArgumentsCount(outArgumentsCount),
          ReturnsValue(returnsValue) {}
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
