#pragma once
// A small interpreter of flat IR operation lists, so that tests can check
// what emitted code computes and not only how it reads.
//
// Every value is 32 bits: integers, IR booleans (-1 true, 0 false) and
// single-precision floats by their bit pattern. Registers, arguments and
// locals hold values; loads are answered by a callback and stores recorded.
// Instructions outside the supported set, a read of a value nothing wrote,
// and running past the step limit fail the test through an exception, so the
// interpreter never guesses.
//
// Operations whose IR value is undefined (a shift by 32 or more, a bitfield
// reaching past bit 31) give an undefined local, and so does every operation
// that reads one, except a select that does not choose it. An undefined
// value that reaches a register, an argument, a store, a branch condition or
// a return fails the test: code may compute such values but must select
// around them.

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
class TextureOperation;
}

namespace Tarnvale::Graphics::Shader::Testing {

class IrInterpreter {
public:
    struct StoreRecord {
        IntermediateRepresentation::StorageKind Kind;
        std::vector<uint32_t> Operands; // target, indices, value
    };

    struct Result {
        bool Discarded = false;
        // Set by a Return with a value.
        std::optional<uint32_t> Value;
    };

    explicit IrInterpreter(std::span<IntermediateRepresentation::Operation* const> operations);
    // A function in blocks: control follows the blocks' Next and Branch
    // links.
    explicit IrInterpreter(const IntermediateRepresentation::Function& function);

    // Register values by Register::GetHashCode; a read of an unset register
    // fails.
    std::map<int32_t, uint32_t> Registers;
    // Arguments by number, inputs first; outputs are written here.
    std::map<int32_t, uint32_t> Arguments;
    // Answers a Load: the storage kind and the source values.
    std::function<uint32_t(IntermediateRepresentation::StorageKind, std::span<const uint32_t>)> OnLoad;
    // Performs an atomic operation and answers the memory's old value.
    std::function<uint32_t(IntermediateRepresentation::Instruction, IntermediateRepresentation::StorageKind,
                           std::span<const uint32_t>)>
        OnAtomic;
    // Answers a TextureSample with one destination: the operation (for its
    // binding and component mask) and the source values.
    std::function<uint32_t(const IntermediateRepresentation::TextureOperation&, std::span<const uint32_t>)>
        OnTextureSample;
    // Answers a Shuffle (value, lane index) of a generated helper.
    std::function<uint32_t(uint32_t value, uint32_t lane)> OnShuffle;
    std::vector<StoreRecord> Stores;

    Result Run(int32_t stepLimit = 100000);

private:
    // One operation that is not control flow.
    void Execute(const IntermediateRepresentation::Operation& operation);
    Result RunBlocks(int32_t stepLimit);

    uint32_t Read(const IntermediateRepresentation::Operand* operand) const;
    bool IsUndefined(const IntermediateRepresentation::Operand* operand) const;
    // Read, failing for an undefined value; what names where it goes.
    uint32_t ReadDefined(const IntermediateRepresentation::Operand* operand, const char* what) const;
    void Write(const IntermediateRepresentation::Operand* operand, uint32_t value);
    uint32_t Evaluate(const IntermediateRepresentation::Operation& operation, std::span<const uint32_t> sources);

    std::span<IntermediateRepresentation::Operation* const> operations_;
    const IntermediateRepresentation::Function* function_ = nullptr;
    std::unordered_map<const IntermediateRepresentation::Operand*, size_t> labels_;
    std::unordered_map<const IntermediateRepresentation::Operand*, uint32_t> locals_;
    std::unordered_set<const IntermediateRepresentation::Operand*> undefinedLocals_;
    // Set by Evaluate when the operation's value is undefined.
    bool undefinedResult_ = false;
};

inline uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

} // namespace Tarnvale::Graphics::Shader::Testing
