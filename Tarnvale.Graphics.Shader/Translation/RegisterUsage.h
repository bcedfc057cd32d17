#pragma once
// RegisterUsage: turns the registers that Maxwell subroutines share with
// their callers into IR arguments.
//
// RunPass works out, for a function other than the entry, which registers it
// may read before writing them or writes on only some paths to a return (its
// inputs) and which it writes at all (its outputs); it inserts copies from
// the input arguments at its entry and into the output arguments before each
// of its returns. FixupCalls then gives every Call the callee's input
// registers as extra sources and its output registers as extra destinations,
// so that SSA construction sees the values flow through the call. RunAll
// does both for a whole program, callees first.
//
// Register order everywhere is the mask order: general-purpose registers by
// index, then predicates, then condition flags.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Tarnvale::Graphics::Shader::Translation {

class RegisterUsage {
public:
    RegisterUsage() = delete;

    // One bit per register: words 0-3 the general-purpose registers (index i
    // is bit i & 63 of word i >> 6), word 4 the predicates, word 5 the flags.
    struct RegisterMask {
        static constexpr int32_t WordCount = 6;
        std::array<uint64_t, WordCount> Words{};

        static RegisterMask All() noexcept {
            RegisterMask mask;
            mask.Words.fill(~uint64_t{0});
            return mask;
        }

        // The word at index 0-5; any other raises ArgumentOutOfRangeException.
        uint64_t GetMask(int32_t index) const;
        bool IsEmpty() const noexcept;

        friend RegisterMask operator&(const RegisterMask& a, const RegisterMask& b) noexcept;
        friend RegisterMask operator|(const RegisterMask& a, const RegisterMask& b) noexcept;
        friend RegisterMask operator~(const RegisterMask& a) noexcept;
        RegisterMask& operator&=(const RegisterMask& other) noexcept { return *this = *this & other; }
        RegisterMask& operator|=(const RegisterMask& other) noexcept { return *this = *this | other; }
        friend bool operator==(const RegisterMask&, const RegisterMask&) = default;

        // Deterministic, and equal for equal masks.
        std::size_t GetHashCode() const noexcept;
    };

    struct FunctionRegisterUsage {
        // Argument i is InArguments[i].
        std::vector<Decoders::Register> InArguments;
        // Output j is argument InArguments.size() + j.
        std::vector<Decoders::Register> OutArguments;
    };

    // The mask with only that register's bit; a type other than Flag, Gpr
    // and Predicate gives the empty mask. An index outside its words raises
    // IndexOutOfRangeException.
    static RegisterMask GetMask(Decoders::Register reg);
    // Words 0-3 give (Gpr, 64 x word), 4 (Predicate, 0), 5 (Flag, 0); other
    // words raise ArgumentOutOfRangeException.
    static std::pair<Decoders::RegisterType, int32_t> GetRegTypeAndBaseIndex(int32_t word);

    // Analyses one function, inserts its argument copies (in the arena) and
    // returns its arguments.
    static FunctionRegisterUsage RunPass(Common::Arena& arena, const ControlFlowGraph& graph);

    // Completes the Call operations of one function's blocks; usages is
    // indexed by function id (the entry function's entry is empty). An id
    // outside the array raises IndexOutOfRangeException.
    static void FixupCalls(Common::Arena& arena, std::span<IntermediateRepresentation::BasicBlock* const> blocks,
                           std::span<const FunctionRegisterUsage> usages);

    // RunPass for every function but the entry (graph 0) and FixupCalls for
    // every function, returning the usages by function id. A function's
    // calls are completed before its own analysis whenever its callees are
    // analysed already (callees first, by the call graph), so that a
    // subroutine that calls another passes on the registers its callee reads
    // and writes even where it does not touch them itself. Only a function
    // in a cycle of calls is analysed before one of its callees; its calls
    // then count for nothing there.
    static std::vector<FunctionRegisterUsage> RunAll(Common::Arena& arena, std::span<const ControlFlowGraph> graphs);
};

} // namespace Tarnvale::Graphics::Shader::Translation

template <>
struct std::hash<Tarnvale::Graphics::Shader::Translation::RegisterUsage::RegisterMask> {
    std::size_t operator()(
        const Tarnvale::Graphics::Shader::Translation::RegisterUsage::RegisterMask& mask) const noexcept {
        return mask.GetHashCode();
    }
};
