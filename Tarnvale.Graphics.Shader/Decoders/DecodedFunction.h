#pragma once
// A decoded function: its entry address, its blocks and who calls it.

#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/OrderedSet.h"
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"

namespace Tarnvale::Graphics::Shader::Decoders {

enum class DecodedFunctionType : uint8_t {
    // Emitted, and called by its id.
    Regular = 0,
    // Not emitted: no callers left, or a routine the translator replaces.
    Unused = 1,
    // Fragment-shader-interlock routines: a call to them becomes the begin
    // or end of the interlock.
    FSIBegin = 2,
    FSIEnd = 3,
};

class DecodedFunction {
public:
    DecodedFunction(Common::Arena& arena, uint64_t address) : Address(address), Callers(arena) {}
    DecodedFunction(const DecodedFunction&) = delete;
    DecodedFunction& operator=(const DecodedFunction&) = delete;

    // Address of the first instruction: the entry block's start.
    const uint64_t Address;
    // Functions that contain a call to this one, in the order first found.
    Common::OrderedSet<DecodedFunction*> Callers;
    // Index among the emitted functions; -1 until the translator numbers them.
    int32_t Id = -1;
    DecodedFunctionType Type = DecodedFunctionType::Regular;

    // Sorted by start address; empty until set.
    std::span<Block* const> Blocks() const noexcept { return blocks_; }
    bool HasBlocks() const noexcept { return hasBlocks_; }
    // Stores the blocks (the storage must live as long as the function); a
    // second call raises InvalidOperationException "Blocks have already been
    // set.".
    void SetBlocks(std::span<Block* const> blocks);

    // Forgets a caller; when it was one and none are left, the function
    // becomes Unused.
    void RemoveCaller(DecodedFunction* caller);

private:
    std::span<Block* const> blocks_;
    bool hasBlocks_ = false;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
