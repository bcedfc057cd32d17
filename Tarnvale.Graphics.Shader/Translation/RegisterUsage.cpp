/*
 * Works out which registers a function takes from its caller and hands back, and turns them into
 * explicit arguments. RunPass solves a data-flow problem over the blocks, then inserts copies from
 * arguments at the entry and copies to arguments before a return. CompleteCall adds the same
 * registers to a call, in the same order. RunAll visits callees before callers where the call
 * graph allows, so that a caller's analysis sees the registers of its calls, and completes the
 * remaining calls at the end.
 */
#include "Tarnvale.Graphics.Shader/Translation/RegisterUsage.h"

#include <algorithm>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;
using Decoders::Register;
using Decoders::RegisterType;
using RegisterMask = RegisterUsage::RegisterMask;

uint64_t RegisterMask::GetMask(int32_t index) const {
    if (index < 0 || index >= WordCount) {
        Common::ThrowArgumentOutOfRange("index");
    }
    return Words[static_cast<size_t>(index)];
}

bool RegisterMask::IsEmpty() const noexcept {
    for (uint64_t word : Words) {
        if (word != 0) {
            return false;
        }
    }
    return true;
}

RegisterMask operator&(const RegisterMask& a, const RegisterMask& b) noexcept {
    RegisterMask result;
    for (size_t i = 0; i < result.Words.size(); ++i) {
        result.Words[i] = a.Words[i] & b.Words[i];
    }
    return result;
}

RegisterMask operator|(const RegisterMask& a, const RegisterMask& b) noexcept {
    RegisterMask result;
    for (size_t i = 0; i < result.Words.size(); ++i) {
        result.Words[i] = a.Words[i] | b.Words[i];
    }
    return result;
}

RegisterMask operator~(const RegisterMask& a) noexcept {
    RegisterMask result;
    for (size_t i = 0; i < result.Words.size(); ++i) {
        // The complement also sets positions that the shader never touches, so intersect it with
        // another mask, as RunPass does, before listing registers from it.
        result.Words[i] = ~a.Words[i];
    }
    return result;
}

std::size_t RegisterMask::GetHashCode() const noexcept {
    uint64_t hash = 14695981039346656037ull; // FNV-1a over the words
    for (uint64_t word : Words) {
        hash = (hash ^ word) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

// Builds a mask with at most one bit. Words 0 to 3 hold 256 general registers, word 4 the
// predicates and word 5 the flags: GPR 70 becomes bit 6 of word 1, predicate 3 becomes bit 3 of
// word 4. Other kinds give an empty mask.
RegisterMask RegisterUsage::GetMask(Register reg) {
    RegisterMask mask;
    int32_t firstWord;
    int32_t words;
    switch (reg.Type) {
    case RegisterType::Gpr:
        firstWord = 0;
        words = 4;
        break;
    case RegisterType::Predicate:
        firstWord = 4;
        words = 1;
        break;
    case RegisterType::Flag:
        firstWord = 5;
        words = 1;
        break;
    default:
        return mask;
    }
    // Without this test GPR 256 would land in the predicate word.
    if (reg.Index < 0 || reg.Index >= words * 64) {
        Common::ThrowIndexOutOfRange();
    }
    auto index = static_cast<uint32_t>(reg.Index);
    mask.Words[static_cast<size_t>(firstWord) + index / 64] = uint64_t{1} << (index % 64);
    return mask;
}

std::pair<RegisterType, int32_t> RegisterUsage::GetRegTypeAndBaseIndex(int32_t word) {
    if (word >= 0 && word < 4) {
        return {RegisterType::Gpr, 64 * word};
    }
    if (word == 4) {
        return {RegisterType::Predicate, 0};
    }
    if (word == 5) {
        return {RegisterType::Flag, 0};
    }
    Common::ThrowArgumentOutOfRange("word");
}

namespace {

bool IsRegister(const Operand* operand) {
    return operand != nullptr && operand->Type == OperandType::Register;
}

bool EndsWithReturn(const BasicBlock* block) {
    const INode* last = block->GetLastOp();
    const Operation* operation = last != nullptr ? last->AsOperation() : nullptr;
    return operation != nullptr && operation->Inst == Instruction::Return;
}

// The registers of a mask in mask order.
std::vector<Register> RegistersOf(const RegisterMask& mask) {
    std::vector<Register> registers;
    // Ascending words and bits give a fixed order. Argument numbers in the callee follow it, and
    // the lists filled from it give the caller the same order.
    for (int32_t word = 0; word < RegisterMask::WordCount; ++word) {
        auto [type, base] = RegisterUsage::GetRegTypeAndBaseIndex(word);
        uint64_t bits = mask.Words[static_cast<size_t>(word)];
        for (int32_t bit = 0; bit < 64; ++bit) {
            if ((bits >> bit & 1) != 0) {
                registers.emplace_back(base + bit, type);
            }
        }
    }
    return registers;
}

// Copies from the input arguments into the registers, at the block's start.
void LoadLocals(Common::Arena& arena, BasicBlock* block, const RegisterMask& mask, std::vector<Register>& inputs) {
    // A list that already has entries was filled for an earlier block, so this block adds its
    // copies without listing the registers again.
    bool fill = inputs.empty();
    INode* previous = nullptr;
    int32_t argument = 0;
    for (Register reg : RegistersOf(mask)) {
        if (fill) {
            inputs.push_back(reg);
        }
        Operand* dest = OperandHelper::Register(arena, reg);
        Operand* source = OperandHelper::Argument(arena, argument++);
        Operation* copy = Operation::New(arena, Instruction::Copy, dest, {source});
        if (previous == nullptr) {
            block->Operations.AddFirst(copy);
        } else {
            block->Operations.AddAfter(previous, copy);
        }
        previous = copy;
    }
}

// Copies from the registers into the output arguments, before the return.
void StoreLocals(Common::Arena& arena, BasicBlock* block, const RegisterMask& mask, int32_t firstArgument,
                 std::vector<Register>& outputs) {
    bool fill = outputs.empty();
    INode* previous = nullptr;
    // Outputs are numbered after the inputs: with three inputs the first output is argument 3.
    int32_t argument = firstArgument;
    for (Register reg : RegistersOf(mask)) {
        if (fill) {
            outputs.push_back(reg);
        }
        Operand* dest = OperandHelper::Argument(arena, argument++);
        Operand* source = OperandHelper::Register(arena, reg);
        Operation* copy = Operation::New(arena, Instruction::Copy, dest, {source});
        if (previous == nullptr) {
            block->Operations.AddBefore(block->GetLastOp(), copy);
        } else {
            block->Operations.AddAfter(previous, copy);
        }
        previous = copy;
    }
}

} // namespace

RegisterUsage::FunctionRegisterUsage RegisterUsage::RunPass(Common::Arena& arena, const ControlFlowGraph& graph) {
    size_t count = graph.Blocks.size();
    // For a block, use holds the registers read before being written in it, def those it writes,
    // mustDef those written on all paths to its start, mayDef those written on some path through
    // it, and in those whose caller's value may still be needed at its start. The vectors are
    // indexed by block Index.
    std::vector<RegisterMask> use(count), def(count), in(count), mustDef(count), mayDef(count);
    auto slot = [count](const BasicBlock* block) {
        if (block->Index < 0 || static_cast<size_t>(block->Index) >= count) {
            Common::ThrowIndexOutOfRange();
        }
        return static_cast<size_t>(block->Index);
    };

    // What each block reads before writing it, and what it writes. A Call
    // counts with the registers FixupCalls gave it (RunAll completes a
    // function's calls first where it can); one not completed yet has none.
    for (const BasicBlock* block : graph.Blocks) {
        size_t b = slot(block);
        for (const INode* node : block->Operations) {
            const Operation* operation = node->AsOperation();
            if (operation == nullptr) {
                continue;
            }
            // Sources are examined before destinations, so an operation such as r1 = r1 + 1 counts
            // as a use of the incoming r1.
            for (const Operand* source : operation->Sources()) {
                if (IsRegister(source)) {
                    RegisterMask mask = RegisterUsage::GetMask(source->GetRegister());
                    if ((def[b] & mask).IsEmpty()) {
                        use[b] |= mask;
                    }
                }
            }
            for (const Operand* dest : operation->Dests()) {
                if (IsRegister(dest)) {
                    def[b] |= RegisterUsage::GetMask(dest->GetRegister());
                }
            }
        }
    }

    RegisterMask allDef;
    // Starting full makes this the neutral value for the intersections at the returns. If none is
    // applied it stays full, and the entry loads nothing extra for the outputs.
    RegisterMask allMustDef = RegisterMask::All();
    bool firstSweep = true;
    bool changed;
    // The sweeps end because the sets move one way over a finite number of bits: in and mayDef
    // grow, while mustDef can just shrink once the first sweep has filled it.
    do {
        changed = false;
        // Forward, in reverse post-order: what is written on every path to
        // the block and on some path through it.
        for (size_t i = graph.PostOrderBlocks.size(); i-- > 0;) {
            const BasicBlock* block = graph.PostOrderBlocks[i];
            size_t b = slot(block);
            if (block->Predecessors.empty()) {
                if (mayDef[b] != def[b]) {
                    mayDef[b] = def[b];
                    allDef |= def[b];
                    changed = true;
                }
                continue;
            }
            size_t first = slot(block->Predecessors[0]);
            RegisterMask common = def[first] | mustDef[first];
            RegisterMask any = mayDef[first];
            for (size_t j = 1; j < block->Predecessors.size(); ++j) {
                size_t p = slot(block->Predecessors[j]);
                common &= def[p] | mustDef[p];
                any |= mayDef[p];
            }
            // A register written on some incoming paths but not all still holds the caller's value
            // on the others. If one arm of a branch writes r1 and the other does not, r1 is in any
            // but not in common at the join, so it is needed here. This growth sets no flag
            // because the backward walk reads it in the same sweep.
            in[b] |= any & ~common;
            // In the first sweep mustDef is still empty, and intersecting with it would erase the
            // result.
            if (!firstSweep) {
                common &= mustDef[b];
            }
            if (EndsWithReturn(block)) {
                allMustDef &= common | def[b];
            }
            if (mustDef[b] != common) {
                mustDef[b] = common;
                changed = true;
            }
            any |= def[b];
            RegisterMask oldMayDef = mayDef[b];
            mayDef[b] |= any;
            if (mayDef[b] != oldMayDef) {
                allDef |= any;
                changed = true;
            }
        }
        // Backward, in post-order: what may still hold the caller's value.
        for (const BasicBlock* block : graph.PostOrderBlocks) {
            size_t b = slot(block);
            RegisterMask live = use[b];
            if (block->Next() != nullptr) {
                live |= in[slot(block->Next())];
            }
            if (block->Branch() != nullptr) {
                live |= in[slot(block->Branch())];
            }
            // What is written on all paths to the block can no longer be the caller's value.
            live &= ~mustDef[b];
            RegisterMask oldIn = in[b];
            in[b] |= live;
            if (in[b] != oldIn) {
                changed = true;
            }
        }
        firstSweep = false;
    } while (changed);

    FunctionRegisterUsage usage;
    for (BasicBlock* block : graph.Blocks) {
        size_t b = slot(block);
        if (block->Predecessors.empty()) {
            // Returns copy out all of allDef, even on a path that wrote just part of it. If one
            // arm writes r1 and the other does not, the second has to hand back the caller's r1,
            // so registers missing from allMustDef are loaded as well.
            LoadLocals(arena, block, in[b] | (allDef & ~allMustDef), usage.InArguments);
        }
        if (EndsWithReturn(block)) {
            // Output numbers start after the inputs, so the input list has to be complete by now;
            // for a block that is both entry and return, LoadLocals has just run. The returns
            // share allDef and thus one numbering.
            StoreLocals(arena, block, allDef, static_cast<int32_t>(usage.InArguments.size()), usage.OutArguments);
        }
    }
    return usage;
}

namespace {

// Gives one call the callee's input registers as extra sources and its
// output registers as extra destinations; operands is scratch space.
void CompleteCall(Common::Arena& arena, Operation* operation,
                  std::span<const RegisterUsage::FunctionRegisterUsage> usages, std::vector<Operand*>& operands) {
    // Operands are appended, so a call must come through here once; a second time would repeat the
    // registers.
    const Operand* id = operation->GetSource(0);
    if (id->Type != OperandType::Constant) {
        throw Common::InvalidOperationException("The first source of a call is not a constant function id.");
    }
    if (id->Value < 0 || static_cast<size_t>(id->Value) >= usages.size()) {
        Common::ThrowIndexOutOfRange();
    }
    const RegisterUsage::FunctionRegisterUsage& usage = usages[static_cast<size_t>(id->Value)];
    // The operands are made in argument order and appended together.
    operands.clear();
    for (Register reg : usage.InArguments) {
        operands.push_back(OperandHelper::Register(arena, reg));
    }
    operation->AppendSources(operands);
    // The leading null takes the first appended destination, and the output registers follow it in
    // the order of OutArguments.
    operands.assign(1, nullptr); // the call's own result position
    for (Register reg : usage.OutArguments) {
        operands.push_back(OperandHelper::Register(arena, reg));
    }
    operation->AppendDests(operands);
}

} // namespace

void RegisterUsage::FixupCalls(Common::Arena& arena, std::span<BasicBlock* const> blocks,
                               std::span<const FunctionRegisterUsage> usages) {
    std::vector<Operand*> operands;
    for (BasicBlock* block : blocks) {
        for (INode* node : block->Operations) {
            Operation* operation = node->AsOperation();
            if (operation != nullptr && operation->Inst == Instruction::Call) {
                CompleteCall(arena, operation, usages, operands);
            }
        }
    }
}

namespace {

// The ids of the functions that a function's calls name, in the order of the
// calls, each once; ids that name no function are left to CompleteCall to
// refuse.
std::vector<size_t> Callees(const ControlFlowGraph& graph, size_t count) {
    std::vector<size_t> callees;
    for (const Operation* operation : graph.Calls) {
        if (operation->SourcesCount() == 0) {
            continue;
        }
        const Operand* id = operation->GetSource(0);
        if (id->Type != OperandType::Constant || id->Value < 0 || static_cast<size_t>(id->Value) >= count) {
            continue;
        }
        size_t callee = static_cast<size_t>(id->Value);
        if (std::find(callees.begin(), callees.end(), callee) == callees.end()) {
            callees.push_back(callee);
        }
    }
    return callees;
}

// FixupCalls on the calls the graph found when it was made.
void CompleteCalls(Common::Arena& arena, const ControlFlowGraph& graph,
                   std::span<const RegisterUsage::FunctionRegisterUsage> usages) {
    std::vector<Operand*> operands;
    for (Operation* operation : graph.Calls) {
        CompleteCall(arena, operation, usages, operands);
    }
}

} // namespace

std::vector<RegisterUsage::FunctionRegisterUsage> RegisterUsage::RunAll(Common::Arena& arena,
                                                                        std::span<const ControlFlowGraph> graphs) {
    const size_t count = graphs.size();
    std::vector<std::vector<size_t>> callees(count);
    for (size_t i = 0; i < count; ++i) {
        callees[i] = Callees(graphs[i], count);
    }

    // Callees before callers: a depth-first walk of the call graph from
    // every function in id order, each function placed after all the
    // functions it reaches that are not on the walk's current path.
    enum class Mark { None, OnPath, Placed };
    std::vector<Mark> marks(count, Mark::None);
    std::vector<size_t> order;
    order.reserve(count);
    std::vector<std::pair<size_t, size_t>> path; // function, next callee to visit
    // If function 0 calls 1 and 2, and 1 calls 2, the walk goes 0, 1, 2 and places 2, then 1, then
    // 0.
    for (size_t root = 0; root < count; ++root) {
        if (marks[root] != Mark::None) {
            continue;
        }
        marks[root] = Mark::OnPath;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            auto& [function, next] = path.back();
            if (next < callees[function].size()) {
                // next is advanced before the push because emplace_back may move the elements of
                // path and leave both references dangling. The loop then continues and binds new
                // ones.
                size_t callee = callees[function][next++];
                if (marks[callee] == Mark::None) {
                    marks[callee] = Mark::OnPath;
                    path.emplace_back(callee, 0);
                }
                continue;
            }
            marks[function] = Mark::Placed;
            // function refers into path, so it has to be stored before the pop.
            order.push_back(function);
            path.pop_back();
        }
    }

    std::vector<FunctionRegisterUsage> usages(count);
    // The entry function takes no arguments and is never analysed.
    std::vector<bool> analysed(count, false);
    if (count != 0) {
        // The usage of function 0 stays empty, so a call to it gains no registers and does not
        // hold back its caller.
        analysed[0] = true;
    }
    std::vector<bool> completed(count, false);
    for (size_t function : order) {
        if (function == 0) {
            continue;
        }
        // In a cycle some callee has not been analysed yet. A function that calls itself is such a
        // case, as its own mark is set after RunPass.
        bool calleesKnown = std::all_of(callees[function].begin(), callees[function].end(),
                                        [&](size_t callee) { return analysed[callee]; });
        if (calleesKnown) {
            // Completion comes before RunPass so that the registers its callees read and write
            // enter this function's use and def sets.
            CompleteCalls(arena, graphs[function], usages);
            completed[function] = true;
        }
        usages[function] = RunPass(arena, graphs[function]);
        analysed[function] = true;
    }
    // All usages are final here, so the calls of function 0 and of functions held back by a cycle
    // can be completed. The flag keeps calls done above from being extended twice.
    for (size_t i = 0; i < count; ++i) {
        if (!completed[i]) {
            CompleteCalls(arena, graphs[i], usages);
        }
    }
    return usages;
}

} // namespace Tarnvale::Graphics::Shader::Translation
