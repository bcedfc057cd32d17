/*
 * Rewrites global-memory accesses as storage-buffer accesses by finding the constant-buffer words
 * that hold the buffer's base address. The low address word is traced back through constant adds,
 * and through values stored earlier in local or shared memory. One known base gives an inline
 * storage operation or a call of a generated function; otherwise bases are gathered through phi
 * nodes, and a generated function compares the address with their ranges at run time. GtsContext
 * carries the recorded stores and the generated functions through one run, so a store helps only
 * the accesses handled after it.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionBuilder.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::Function;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;
using IntermediateRepresentation::StorageKind;
using namespace EmitterContextInsts;

// Where a base address was found: the constant-buffer word pair holding it,
// and what the address adds to it.
struct SearchResult {
    // -1 when no base was found.
    int32_t SbCbSlot = -1;
    // Word offset of the base address's low word; always even.
    int32_t SbCbOffset = 0;
    // The part of the address that varies; null when unknown.
    Operand* Offset = nullptr;
    // Byte constant still to be added to Offset.
    int32_t ConstOffset = 0;

    // A default-made result counts as not found, so the searches return {} for failure. Offset can
    // be null even when this is true.
    bool Found() const noexcept { return SbCbSlot != -1; }
};

// (word offset << 16) | slot. Bases are only accepted at word offsets that fit
// in 16 bits (constant buffers hold at most 16384 words), so a key names its
// base without loss.
uint32_t TargetKey(const SearchResult& result) noexcept {
    // Slot 2 with word offset 16 gives 0x00100002. The word offset sits in the high half, so
    // sorted keys are ordered by offset first and by slot second.
    return (static_cast<uint32_t>(result.SbCbOffset) & 0xFFFFu) << 16 |
           (static_cast<uint32_t>(result.SbCbSlot) & 0xFFFFu);
}

int32_t WrappingAdd(int32_t a, int32_t b) noexcept {
    // The sum goes through uint32_t because signed overflow is undefined in C++. Address constants
    // are meant to wrap at 32 bits: 8 plus 0xFFFFFFFC (-4) gives 4.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// -value without overflow for the most negative value.
int32_t WrappingNegate(int32_t value) noexcept {
    // Used to turn an alignment into a mask: 16 gives 0xFFFFFFF0, which clears the low four bits.
    // This works for powers of two.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

// Part of the location key, so that both memories can share one table.
enum class LsMemoryType : int32_t { Local = 0, Shared = 1 };

// One local- or shared-memory location.
struct LsKey {
    // Shared memory: the local the byte address is built from; local memory:
    // null.
    const Operand* BaseOffset = nullptr;
    // Shared memory: byte constant added to BaseOffset; local memory: the
    // word index.
    int32_t ConstOffset = 0;
    LsMemoryType Type = LsMemoryType::Local;

    // Base operands are compared by pointer, not by value. Two locals that happen to hold the same
    // address are two locations, and a store through one is not found through the other.
    friend bool operator==(const LsKey& a, const LsKey& b) noexcept {
        return a.BaseOffset == b.BaseOffset && a.ConstOffset == b.ConstOffset && a.Type == b.Type;
    }
};

struct LsKeyHash {
    // Mixes the same three fields that operator== compares, so equal keys hash alike as
    // unordered_map requires. A field hashed here must be compared there too.
    std::size_t operator()(const LsKey& key) const noexcept {
        std::size_t hash = std::hash<const Operand*>()(key.BaseOffset);
        hash = hash * 31 + std::hash<int32_t>()(key.ConstOffset);
        return hash * 31 + static_cast<std::size_t>(key.Type);
    }
};

bool IsGlobalMemoryKind(StorageKind kind) noexcept {
    return kind == StorageKind::GlobalMemory || kind == StorageKind::GlobalMemoryS8 ||
           kind == StorageKind::GlobalMemoryS16 || kind == StorageKind::GlobalMemoryU8 ||
           kind == StorageKind::GlobalMemoryU16;
}

// The 8- and 16-bit kinds. They share a storage word with their neighbours, so loads have to
// extract bits and stores have to merge them into the word.
bool IsNarrowKind(StorageKind kind) noexcept {
    return IsGlobalMemoryKind(kind) && kind != StorageKind::GlobalMemory;
}

// Answers two questions for the callers: whether the access carries a value source, and whether
// the storage buffer is requested for writing.
bool IsStoreOrAtomic(Instruction inst) noexcept {
    return inst == Instruction::Store || InstructionExtensions::IsAtomic(inst);
}

// A global-memory access with every source its instruction needs: the two
// address words, then the value (a store or atomic), or the compare and new
// values (compare-and-swap).
bool IsGlobalMemoryAccess(const Operation* operation) noexcept {
    if (!IsGlobalMemoryKind(operation->StorageKind)) {
        return false;
    }
    const Instruction inst = operation->Inst;
    int32_t needed;
    if (inst == Instruction::Load) {
        needed = 2;
    } else if (inst == Instruction::AtomicCompareAndSwap) {
        // Tested ahead of the general atomic case, which would ask for one source fewer and let an
        // access without its new value through.
        needed = 4;
    } else if (IsStoreOrAtomic(inst)) {
        needed = 3;
    } else {
        return false;
    }
    return operation->SourcesCount() >= needed;
}

// The operation that assigns the operand, or null (a phi, or nothing).
Operation* AssigningOperation(const Operand* operand) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

bool IsConstant(const Operand* operand) noexcept {
    return operand != nullptr && operand->Type == OperandType::Constant;
}

bool IsCbuf(const Operand* operand) noexcept {
    return operand != nullptr && operand->Type == OperandType::ConstantBuffer;
}

bool IsLocal(const Operand* operand) noexcept {
    return operand != nullptr && operand->IsLocal();
}

// An Add of exactly two sources.
bool IsAdd(const Operation* operation) noexcept {
    // Null is accepted, so the result of AssigningOperation can be passed in unchecked.
    return operation != nullptr && operation->Inst == Instruction::Add && operation->SourcesCount() == 2;
}

// Of an Add of a constant and a local variable (either order), the local
// and the constant; false otherwise.
bool SplitLocalPlusConstant(const Operation* add, Operand*& local, Operand*& constant) noexcept {
    // The outputs are written only on a match. Callers give them a value beforehand and keep that
    // value when there is no match.
    if (!IsAdd(add)) {
        return false;
    }
    Operand* s0 = add->GetSource(0);
    Operand* s1 = add->GetSource(1);
    if (IsLocal(s0) && IsConstant(s1)) {
        local = s0;
        constant = s1;
        return true;
    }
    if (IsConstant(s0) && IsLocal(s1)) {
        local = s1;
        constant = s0;
        return true;
    }
    return false;
}

// One generated access function.
struct Entry {
    int32_t FunctionId;
    Instruction Inst;
    IntermediateRepresentation::StorageKind Kind;
    // Part of the identity because the two forms take different arguments: a single-target
    // function takes one byte offset, a multi-target function both address words. The same single
    // key can occur in both forms.
    bool IsMultiTarget;
    // Compared element by element, so the order counts. Multi-target lists are sorted before they
    // get here.
    std::vector<uint32_t> TargetCbs;
};

// The state of one run of the pass over one function.
class GtsContext {
public:
    GtsContext(Common::Arena& arena, HelperFunctionManager& helperFunctionManager, ResourceManager& resourceManager,
               IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage)
        : Arena(arena),
          HelperFunctions(helperFunctionManager),
          Resources(resourceManager),
          GpuAccessor(gpuAccessor),
          Language(targetLanguage) {}

    // Adds an entry without looking for an equal one, so TryGetFunctionId has to be asked first or
    // the same function is registered twice.
    int32_t AddFunction(const Operation* operation, bool isMultiTarget, const std::vector<uint32_t>& targets,
                        Function* function) {
        const int32_t id = HelperFunctions.AddFunction(function);
        entries_.push_back(Entry{id, operation->Inst, operation->StorageKind, isMultiTarget, targets});
        return id;
    }

    // Finds a function generated earlier in this run for the same instruction, storage kind, form
    // and target list, so that equal accesses share one function. The id is -1 when there is none.
    bool TryGetFunctionId(const Operation* operation, bool isMultiTarget, const std::vector<uint32_t>& targets,
                          int32_t& functionId) const {
        for (const Entry& entry : entries_) {
            if (entry.Inst == operation->Inst && entry.Kind == operation->StorageKind &&
                entry.IsMultiTarget == isMultiTarget && entry.TargetCbs == targets) {
                functionId = entry.FunctionId;
                return true;
            }
        }
        functionId = -1;
        return false;
    }

    // Notes that a store left an address with this base at the location. Storing cb0[4] + a and
    // later cb0[4] + b keeps one entry for the base but drops its offset; storing an address based
    // on cb0[8] adds a second entry, after which TryGetMemoryTargetCb no longer answers for that
    // location.
    void AddMemoryTargetCb(LsMemoryType type, const Operand* baseOffset, int32_t constOffset, uint32_t targetKey,
                           const SearchResult& result) {
        std::vector<std::pair<uint32_t, SearchResult>>& targets = memoryTargets_[LsKey{baseOffset, constOffset, type}];
        for (auto& [key, entry] : targets) {
            if (key != targetKey) {
                continue;
            }
            // A null offset is final: once two stores have disagreed, a later store that matches
            // one of them does not bring the offset back. An identical store changes nothing.
            if (entry.Offset == nullptr ||
                (entry.Offset == result.Offset && entry.ConstOffset == result.ConstOffset)) {
                return;
            }
            // The base is still known; its offset is no longer unique.
            entry = SearchResult{result.SbCbSlot, result.SbCbOffset, nullptr, 0};
            return;
        }
        targets.emplace_back(targetKey, result);
    }

    // Succeeds only when exactly one base was recorded for the location. The result may still have
    // a null Offset, which the caller has to check if it needs one.
    bool TryGetMemoryTargetCb(LsMemoryType type, const Operand* baseOffset, int32_t constOffset,
                              SearchResult& result) const {
        auto found = memoryTargets_.find(LsKey{baseOffset, constOffset, type});
        if (found == memoryTargets_.end()) {
            return false;
        }
        const SearchResult* unique = nullptr;
        int32_t count = 0;
        for (const auto& [key, entry] : found->second) {
            if (entry.Found()) {
                unique = &entry;
                ++count;
            }
        }
        // With two bases the loaded address could belong to either buffer, so the location counts
        // as unknown.
        if (count != 1 || found->second.size() != 1) {
            return false;
        }
        result = *unique;
        return true;
    }

    // These are references to objects owned by the caller, which must outlive the run.
    Common::Arena& Arena;
    HelperFunctionManager& HelperFunctions;
    ResourceManager& Resources;
    IGpuAccessor& GpuAccessor;
    TargetLanguage Language;

private:
    // Searched from front to back. Functions generated by another GtsContext are not found here.
    std::vector<Entry> entries_;
    // Looked up only, never iterated; each location's targets keep the order
    // they were stored in.
    std::unordered_map<LsKey, std::vector<std::pair<uint32_t, SearchResult>>, LsKeyHash> memoryTargets_;
};

// A base only when the word is a constant-buffer word at an even offset that
// a target key can hold.
SearchResult GetBaseAddressCbWithOffset(const Operand* base, Operand* offset, int32_t constOffset) {
    if (!IsCbuf(base)) {
        return {};
    }
    const int32_t wordOffset = base->GetCbufOffset();
    if ((wordOffset & 1) != 0 || wordOffset > 0xFFFF) {
        return {};
    }
    return SearchResult{base->GetCbufSlot(), wordOffset, offset, constOffset};
}

// Splits the location of a shared-memory access into a local and a byte constant. A word index of
// (t + 16) >> 2 gives baseOffset t and constOffset 16, while t >> 2 gives t and 0. An index that
// is not a right shift by the constant 2 is not recognised.
bool TryGetSharedMemoryOffsets(const Operation* operation, const Operand*& baseOffset, int32_t& constOffset) {
    baseOffset = nullptr;
    constOffset = 0;
    if (operation->SourcesCount() < 2) {
        return false;
    }
    const Operation* shift = AssigningOperation(operation->GetSource(1));
    if (shift == nullptr || shift->Inst != Instruction::ShiftRightU32 || shift->SourcesCount() != 2 ||
        !IsConstant(shift->GetSource(1)) || shift->GetSource(1)->Value != 2) {
        return false;
    }
    Operand* byteAddress = shift->GetSource(0);
    Operand* local = nullptr;
    Operand* constant = nullptr;
    if (SplitLocalPlusConstant(AssigningOperation(byteAddress), local, constant)) {
        baseOffset = local;
        constOffset = constant->Value;
    } else {
        baseOffset = byteAddress;
    }
    // A constant byte address leaves no local to key on, so such an access is not tracked.
    return IsLocal(baseOffset);
}

// Only a constant word index names a fixed location. An access with a varying index is neither
// recorded nor looked up.
bool TryGetLocalMemoryOffset(const Operation* operation, int32_t& constOffset) {
    constOffset = 0;
    if (operation->SourcesCount() < 2 || !IsConstant(operation->GetSource(1))) {
        return false;
    }
    constOffset = operation->GetSource(1)->Value;
    return true;
}

// Gives the location a load or store touches, in the form the table is keyed by. Recording and
// lookup both go through here, which is what makes a load find the store that came before it.
bool TryGetMemoryOffsets(const Operation* operation, LsMemoryType& type, const Operand*& baseOffset,
                         int32_t& constOffset) {
    type = LsMemoryType::Local;
    baseOffset = nullptr;
    constOffset = 0;
    if (operation->Inst != Instruction::Load && operation->Inst != Instruction::Store) {
        return false;
    }
    if (operation->StorageKind == StorageKind::SharedMemory) {
        type = LsMemoryType::Shared;
        return TryGetSharedMemoryOffsets(operation, baseOffset, constOffset);
    }
    if (operation->StorageKind == StorageKind::LocalMemory) {
        return TryGetLocalMemoryOffset(operation, constOffset);
    }
    return false;
}

SearchResult FindBaseAddressCbFromMemory(const GtsContext& context, const Operation* operation, int32_t constOffset,
                                         bool requireOffset) {
    // Null means the trace ended at a phi or at a value that no operation assigns, so there is no
    // load to look up.
    if (operation == nullptr) {
        return {};
    }
    LsMemoryType type;
    const Operand* baseOffset;
    int32_t memoryConstOffset;
    if (!TryGetMemoryOffsets(operation, type, baseOffset, memoryConstOffset)) {
        return {};
    }
    SearchResult entry;
    if (!context.TryGetMemoryTargetCb(type, baseOffset, memoryConstOffset, entry)) {
        return {};
    }
    // The base is known but its offset is not unique. A caller that subtracts the base at run time
    // can live with that; one that needs the offset as an operand cannot.
    if (entry.Offset == nullptr && requireOffset) {
        return {};
    }
    // Constants added before the store and after the load are summed: cb0[4] + r + 8 stored,
    // reloaded and moved on by 16 gives a constant offset of 24.
    entry.ConstOffset = WrappingAdd(entry.ConstOffset, constOffset);
    return entry;
}

// The last step of the search: an Add whose constant-buffer source is the
// base and whose other source is the offset.
SearchResult BaseFromAdd(const Operation* add, int32_t constOffset) {
    Operand* first = add->GetSource(0);
    Operand* second = add->GetSource(1);
    // If both sources are constant-buffer words, the second is tried as the base and the first
    // becomes the offset. If neither is, the second fails the test in GetBaseAddressCbWithOffset
    // and nothing is found.
    if (IsCbuf(first) && !IsCbuf(second)) {
        return GetBaseAddressCbWithOffset(first, second, constOffset);
    }
    return GetBaseAddressCbWithOffset(second, first, constOffset);
}

// Traces an address to the one constant-buffer pair it is built on. For ((cb0[4] + r) + 8) + 16
// the loop peels off 16, then 8, and stops at the add of cb0[4] and r: the result is slot 0, word
// offset 4, Offset r and ConstOffset 24. With requireOffset false, a base whose offset is unknown
// is accepted as well.
SearchResult FindUniqueBaseAddressCb(GtsContext& context, const BasicBlock* block, Operand* address,
                                     bool requireOffset) {
    Operand* value = Utils::FindLastOperation(address, block, true);
    if (IsCbuf(value)) {
        // The address is the base itself. The offset is a constant zero rather than null, because
        // null stands for an unknown offset.
        Operand* zero = OperandHelper::Constant(context.Arena, 0);
        return GetBaseAddressCbWithOffset(value, zero, 0);
    }

    // Every add of a constant between the address and its base (an immediate
    // added to the register, then the access's own offset) moves the
    // constant offset on.
    // A value that adds a constant to itself around a loop makes the chain a
    // cycle, so the walk is bounded: an address further from its base than
    // any real code puts it is treated as one without a base.
    constexpr int32_t MaxConstantAdds = 1024;
    const Operation* operation = AssigningOperation(value);
    int32_t constOffset = 0;
    Operand* local = nullptr;
    Operand* constant = nullptr;
    for (int32_t steps = 0; SplitLocalPlusConstant(operation, local, constant); ++steps) {
        if (steps == MaxConstantAdds) {
            return {};
        }
        Operand* traced = Utils::FindLastOperation(local, block, true);
        // If the local turns out to be the base, this add's constant becomes the Offset operand
        // and only the constants peeled off earlier go into ConstOffset: (cb0[4] + 8) + 16 gives
        // Offset 8 and ConstOffset 16.
        SearchResult result = GetBaseAddressCbWithOffset(traced, constant, constOffset);
        if (result.Found()) {
            return result;
        }
        constOffset = WrappingAdd(constOffset, constant->Value);
        operation = AssigningOperation(traced);
    }
    // The chain ends at something other than a two-source add. Only a load from local or shared
    // memory can still lead to a base.
    if (!IsAdd(operation)) {
        return FindBaseAddressCbFromMemory(context, operation, constOffset, requireOffset);
    }
    return BaseFromAdd(operation, constOffset);
}

// Inserts inst with a new local destination before the node; returns the
// local.
Operand* InsertBefore(Common::Arena& arena, INode* node, Instruction inst, std::initializer_list<Operand*> sources) {
    // Each new operation goes directly before the node, so several calls for one node leave their
    // operations in call order, and a later one can read the local an earlier one returned.
    Operand* dest = OperandHelper::LocalVariable(arena);
    Operation* operation = Operation::New(arena, inst, dest, sources);
    node->List()->AddBefore(node, operation);
    return dest;
}

// Builds the name from the instruction, the narrow kind, the form and the targets. For the key
// 0x00100002 the target part is "_c2o16": slot 2, word offset 16.
std::string GetFunctionName(const Operation* operation, bool isMultiTarget, const std::vector<uint32_t>& targets) {
    std::string name(IntermediateRepresentation::InstructionName(operation->Inst));
    switch (operation->StorageKind) {
    case StorageKind::GlobalMemoryS8:
        name += "S8";
        break;
    case StorageKind::GlobalMemoryS16:
        name += "S16";
        break;
    case StorageKind::GlobalMemoryU8:
        name += "U8";
        break;
    case StorageKind::GlobalMemoryU16:
        name += "U16";
        break;
    default:
        break;
    }
    if (isMultiTarget) {
        name += "Multi";
    }
    for (uint32_t key : targets) {
        name += "_c" + std::to_string(key & 0xFFFFu) + "o" + std::to_string(key >> 16);
    }
    return name;
}

// Read the word, compute the new value from it, and swap it in unless
// another invocation changed the word in between; returns the word as it was
// before the successful swap.
Operand* GenerateAtomicCasLoop(HelperFunctionBuilder& b, Operand* word, int32_t binding,
                               const std::function<Operand*(Operand*)>& newValue) {
    EmitterContext& context = b.context;
    Operand* loop = b.Label();
    // The label stands before the load, so a retry reads the word again and computes the new value
    // from what is there now. A label after the load would compare with the stale word on every
    // turn.
    b.Mark(loop);
    Operand* field = b.C(0);
    Operand* old = Load(context, StorageKind::StorageBuffer, binding, field, word);
    Operand* value = newValue(old);
    Operand* casField = b.C(0);
    Operand* current = AtomicCompareAndSwap(context, StorageKind::StorageBuffer, binding, casField, word, old, value);
    // The swap yields the word it found. If that equals the word loaded before, the new value was
    // written and the loop ends; otherwise it starts over.
    Operand* changed = ICompareNotEqual(context, current, old);
    BranchIfTrue(context, loop, changed);
    return old;
}

// The storage-buffer access of one global-memory access at the byte offset;
// result receives the value the access yields (null for stores).
bool TryGenerateStorageOp(GtsContext& context, HelperFunctionBuilder& b, Instruction inst, StorageKind kind,
                          Operand* offset, Operand* compare, Operand* value, const SearchResult& target,
                          Operand*& result) {
    // Cleared first because a store returns true without setting it, and callers take null to mean
    // that the access yields no value.
    result = nullptr;
    int32_t binding;
    // The binding is requested before any operation of the access is emitted. Atomics ask for
    // write access just as stores do.
    if (!context.Resources.TryGetStorageBufferBinding(target.SbCbSlot, target.SbCbOffset, IsStoreOrAtomic(inst),
                                                      binding)) {
        return false;
    }
    EmitterContext& emitter = b.context;
    Operand* two = b.C(2);
    // The offset counts bytes while the buffer is indexed in 32-bit words: byte offset 20 is word
    // 5.
    Operand* word = ShiftRightU32(emitter, offset, two);
    const bool narrow = IsNarrowKind(kind);

    if (InstructionExtensions::IsAtomic(inst)) {
        if (narrow) {
            // Atomics exist here for whole words only. A narrow one ends the pass with this
            // exception instead of being logged and replaced by zero.
            throw Common::NotImplementedException("The method or operation is not implemented.");
        }
        // For languages other than SPIR-V, signed minimum and maximum are built from a
        // compare-and-swap loop. The loop returns the word as it was before the update, which is
        // also what the access yields.
        if ((inst == Instruction::AtomicMinS32 || inst == Instruction::AtomicMaxS32) &&
            context.Language != TargetLanguage::Spirv) {
            const bool isMax = inst == Instruction::AtomicMaxS32;
            result = GenerateAtomicCasLoop(b, word, binding, [&](Operand* old) {
                return isMax ? IMaximumS32(emitter, old, value) : IMinimumS32(emitter, old, value);
            });
            return true;
        }
        // A local of the generated function, which the function then returns. The destination in
        // the shader itself is assigned from the call.
        Operand* dest = OperandHelper::LocalVariable(context.Arena);
        Operand* bindingOperand = b.C(binding);
        Operand* field = b.C(0);
        if (inst == Instruction::AtomicCompareAndSwap) {
            emitter.Add(Operation::New(context.Arena, inst, StorageKind::StorageBuffer, dest,
                                       {bindingOperand, field, word, compare, value}));
        } else {
            emitter.Add(Operation::New(context.Arena, inst, StorageKind::StorageBuffer, dest,
                                       {bindingOperand, field, word, value}));
        }
        result = dest;
        return true;
    }

    if (inst == Instruction::Store) {
        if (!narrow) {
            Operand* field = b.C(0);
            Store(emitter, StorageKind::StorageBuffer, binding, field, word, value);
            return true;
        }
        Operand* bit = HelperFunctionManager::GetBitOffset(emitter, offset);
        const int32_t bits = kind == StorageKind::GlobalMemoryS8 || kind == StorageKind::GlobalMemoryU8 ? 8 : 16;
        // A narrow store rewrites the whole word with only its 8 or 16 bits replaced. The
        // compare-and-swap loop keeps a write that another invocation makes to the neighbouring
        // bits in the meantime; a plain load and store would overwrite it.
        GenerateAtomicCasLoop(b, word, binding, [&](Operand* old) {
            Operand* size = b.C(bits);
            return BitfieldInsert(emitter, old, value, bit, size);
        });
        return true;
    }

    if (inst != Instruction::Load) {
        return false;
    }
    // Only narrow loads need the position of the value within its word, so a whole-word load emits
    // nothing for it.
    Operand* bit = narrow ? HelperFunctionManager::GetBitOffset(emitter, offset) : nullptr;
    Operand* field = b.C(0);
    Operand* loaded = Load(emitter, StorageKind::StorageBuffer, binding, field, word);
    switch (kind) {
    case StorageKind::GlobalMemoryS8:
    case StorageKind::GlobalMemoryS16: {
        // Moves the value down to bit 0 and then sign-extends it. For S8 with the word 0x00008000
        // and bit position 8, the shift gives 0x80 and the extraction 0xFFFFFF80, which is -128.
        Operand* shifted = ShiftRightS32(emitter, loaded, bit);
        Operand* zero = b.C(0);
        Operand* bits = b.C(kind == StorageKind::GlobalMemoryS8 ? 8 : 16);
        result = BitfieldExtractS32(emitter, shifted, zero, bits);
        break;
    }
    case StorageKind::GlobalMemoryU8:
    case StorageKind::GlobalMemoryU16: {
        // The same steps without a sign: 0x00008000 at bit position 8 gives 0x80 after the shift,
        // and the mask clears whatever lies above the value.
        Operand* shifted = ShiftRightU32(emitter, loaded, bit);
        Operand* mask = b.C(kind == StorageKind::GlobalMemoryU8 ? 0xFF : 0xFFFF);
        result = BitwiseAnd(emitter, shifted, mask);
        break;
    }
    default:
        result = loaded;
        break;
    }
    return true;
}

void ReturnResult(HelperFunctionBuilder& b, Operand* result) {
    if (result != nullptr) {
        Return(b.context, result);
    } else {
        b.ReturnNoValue();
    }
}

// Gives the function for an access with one known base, reusing an earlier one if it can. The
// varying part of the address is an argument, so accesses that differ only in their offset share
// the function.
bool TryGenerateSingleTargetStorageOp(GtsContext& context, const Operation* operation, const SearchResult& target,
                                      int32_t& functionId) {
    const std::vector<uint32_t> targets{TargetKey(target)};
    if (context.TryGetFunctionId(operation, false, targets, functionId)) {
        return true;
    }
    HelperFunctionBuilder b(context.Arena);
    const Instruction inst = operation->Inst;
    // The argument order must match the sources GenerateCallStorageOp passes with an offset: the
    // byte offset, then the compare value if there is one, then the value.
    Operand* offset = b.Arg(0);
    Operand* compare = nullptr;
    Operand* value = nullptr;
    int32_t inputs = 1;
    if (inst == Instruction::AtomicCompareAndSwap) {
        compare = b.Arg(1);
        value = b.Arg(2);
        inputs = 3;
    } else if (IsStoreOrAtomic(inst)) {
        value = b.Arg(1);
        inputs = 2;
    }
    Operand* result = nullptr;
    // Nothing has been registered at this point, so a failure leaves no entry that a later access
    // could pick up.
    if (!TryGenerateStorageOp(context, b, inst, operation->StorageKind, offset, compare, value, target, result)) {
        functionId = 0;
        return false;
    }
    ReturnResult(b, result);
    Function* function = b.Finish(GetFunctionName(operation, false, targets), result != nullptr, inputs, 0);
    functionId = context.AddFunction(operation, false, targets, function);
    return true;
}

// Handles an access whose base is not unique, such as a pointer chosen by a branch. It collects
// the possible bases and gives a function that picks the right one at run time. Finding no base is
// not a failure; only a storage buffer that cannot be bound makes it return false.
bool TryGenerateMultiTargetStorageOp(GtsContext& context, BasicBlock* block, const Operation* operation,
                                     int32_t& functionId) {
    std::vector<uint32_t> targets;
    auto addTarget = [&targets](uint32_t key) {
        // Several phi sources may lead to the same base. A key kept twice would emit the same
        // range test twice and lead to a different function name.
        if (std::find(targets.begin(), targets.end(), key) == targets.end()) {
            targets.push_back(key);
        }
    };

    Operand* addressLow = operation->GetSource(0);
    Operand* start = addressLow;
    Operand* local = nullptr;
    Operand* constant = nullptr;
    // A constant added after the paths join does not change which bases are possible, so the
    // search looks through one such add to reach the phi.
    if (SplitLocalPlusConstant(AssigningOperation(addressLow), local, constant)) {
        start = local;
    }

    // Looked up only, never iterated.
    std::unordered_set<const PhiNode*> visited;
    std::deque<const PhiNode*> queue;
    const PhiNode* startPhi = start->AssigningNode != nullptr ? start->AssigningNode->AsPhi() : nullptr;
    if (startPhi != nullptr) {
        visited.insert(startPhi);
        queue.push_back(startPhi);
    } else {
        // Without a phi there may still be one known base whose offset is not unique. That is
        // enough here, because the function subtracts the base itself.
        SearchResult result = FindUniqueBaseAddressCb(context, block, addressLow, false);
        if (result.Found()) {
            addTarget(TargetKey(result));
        }
    }
    while (!queue.empty()) {
        const PhiNode* phi = queue.front();
        queue.pop_front();
        for (int32_t i = 0; i < phi->SourcesCount(); ++i) {
            Operand* source = phi->GetSource(i);
            // Each source is traced from the block it arrives from, since that is where its last
            // assignment has to be looked for.
            SearchResult result = FindUniqueBaseAddressCb(context, phi->GetBlock(i), source, false);
            if (result.Found()) {
                addTarget(TargetKey(result));
                continue;
            }
            const PhiNode* inner = source->AssigningNode != nullptr ? source->AssigningNode->AsPhi() : nullptr;
            // Phi nodes of a loop can refer to each other. Queuing each one only once makes the
            // search end.
            if (inner != nullptr && visited.insert(inner).second) {
                queue.push_back(inner);
            }
        }
    }

    // Makes the list independent of the order of discovery, so accesses that reach the same bases
    // by different paths share one function.
    std::sort(targets.begin(), targets.end());
    const Instruction inst = operation->Inst;
    if (targets.empty()) {
        // The access is still turned into a call. With no ranges to test, the function consists of
        // its final return alone.
        context.GpuAccessor.Log("Failed to find storage buffer for global memory operation \"" +
                                std::string(IntermediateRepresentation::InstructionName(inst)) + "\".");
    }

    if (context.TryGetFunctionId(operation, true, targets, functionId)) {
        return true;
    }

    HelperFunctionBuilder b(context.Arena);
    EmitterContext& emitter = b.context;
    // Both address words are needed because the range test is done in 64 bits. This order must
    // match the sources GenerateCallStorageOp passes when it is given no offset.
    Operand* argLow = b.Arg(0);
    Operand* argHigh = b.Arg(1);
    Operand* compare = nullptr;
    Operand* value = nullptr;
    int32_t inputs = 2;
    if (inst == Instruction::AtomicCompareAndSwap) {
        compare = b.Arg(2);
        value = b.Arg(3);
        inputs = 4;
    } else if (IsStoreOrAtomic(inst)) {
        value = b.Arg(2);
        inputs = 3;
    }

    for (uint32_t key : targets) {
        const auto slot = static_cast<int32_t>(key & 0xFFFFu);
        const auto wordOffset = static_cast<int32_t>(key >> 16);
        Operand* baseLow = OperandHelper::ConstantBuffer(context.Arena, slot, wordOffset);
        Operand* baseHigh = OperandHelper::ConstantBuffer(context.Arena, slot, wordOffset + 1);
        // The word after the base pair is taken as the buffer's size. It is compared with a
        // difference of addresses, so it counts bytes.
        Operand* size = OperandHelper::ConstantBuffer(context.Arena, slot, wordOffset + 2);

        // 0 <= address - base < size in 64 bits: the low words' difference
        // is below the size, and the high word less the borrow is the base's.
        Operand* difference = ISubtract(emitter, argLow, baseLow);
        // A true comparison is -1, so adding it takes the borrow off. For address 0x1_00000010,
        // base 0x0_FFFFFFF0 and size 0x40, the difference is 0x20, the low words borrow, and 1 +
        // (-1) equals the base's high word 0: the address is in range.
        Operand* borrow = ICompareLessUnsigned(emitter, argLow, baseLow);
        Operand* inLow = ICompareLessUnsigned(emitter, difference, size);
        Operand* highAdjusted = IAdd(emitter, argHigh, borrow);
        Operand* inHigh = ICompareEqual(emitter, highAdjusted, baseHigh);
        Operand* inRange = BitwiseAnd(emitter, inLow, inHigh);
        Operand* skip = b.Label();
        BranchIfFalse(emitter, skip, inRange);

        const int32_t alignment = context.GpuAccessor.QueryHostStorageBufferOffsetAlignment();
        // The offset is measured from the base rounded down to the host's alignment. With an
        // alignment of 16 and a base of 0x1234, address 0x1240 has offset 0x10, not 0xC. For a
        // base already aligned the mask changes nothing.
        Operand* alignMask = b.C(WrappingNegate(alignment));
        Operand* alignedBase = BitwiseAnd(emitter, baseLow, alignMask);
        Operand* offset = ISubtract(emitter, argLow, alignedBase);

        Operand* result = nullptr;
        const SearchResult target{slot, wordOffset, nullptr, 0};
        // One target without a binding gives up the whole function, even if earlier targets were
        // emitted. The function is not registered, so the caller falls back as if no base had been
        // found.
        if (!TryGenerateStorageOp(context, b, inst, operation->StorageKind, offset, compare, value, target, result)) {
            functionId = 0;
            return false;
        }
        ReturnResult(b, result);
        // A matching range has returned by now, so code after the label runs only when this range
        // did not match. When ranges overlap, the one with the lowest key wins.
        b.Mark(skip);
    }

    const bool returnsValue = operation->Dest() != nullptr;
    if (returnsValue) {
        // Reached when the address lies in none of the ranges: the access then yields zero.
        Operand* zero = b.C(0);
        Return(emitter, zero);
    } else {
        b.ReturnNoValue();
    }
    Function* function = b.Finish(GetFunctionName(operation, true, targets), returnsValue, inputs, 0);
    functionId = context.AddFunction(operation, true, targets, function);
    return true;
}

// Replaces the access by a call of the function; returns the position after
// which the walk goes on.
INode* GenerateCallStorageOp(Common::Arena& arena, Operation* operation, Operand* offset, int32_t functionId) {
    // The sources are the function id followed by the function's arguments. A given offset
    // replaces both address words, so copying starts at source 2; without one, the address words
    // are passed on as they are.
    std::vector<Operand*> sources;
    sources.push_back(OperandHelper::Constant(arena, functionId));
    if (offset != nullptr) {
        sources.push_back(offset);
        for (int32_t i = 2; i < operation->SourcesCount(); ++i) {
            sources.push_back(operation->GetSource(i));
        }
    } else {
        for (int32_t i = 0; i < operation->SourcesCount(); ++i) {
            sources.push_back(operation->GetSource(i));
        }
    }

    Operand* dest = operation->Dest() != nullptr ? OperandHelper::LocalVariable(arena) : nullptr;
    Operation* call = Operation::New(arena, Instruction::Call, dest, sources);
    call->Index = 0;
    operation->List()->AddBefore(operation, call);
    if (dest != nullptr) {
        // The call writes to a new local and the old operation becomes a copy of it. The operation
        // thus keeps its place and its own destination, and code that reads that destination needs
        // no change.
        operation->TurnInto(Instruction::Copy, dest);
        operation->StorageKind = StorageKind::None;
        return operation;
    }
    Utils::DeleteNode(operation);
    return call;
}

// Puts the storage operation straight into the block, without a function. The caller has checked
// with CanUseInlineStorageOp that one whole-word operation is enough. Returns null if no binding
// is available, in which case the operation is left as it was.
INode* GenerateInlineStorageOp(GtsContext& context, Operation* operation, Operand* offset,
                               const SearchResult& target) {
    const Instruction inst = operation->Inst;
    int32_t binding;
    if (!context.Resources.TryGetStorageBufferBinding(target.SbCbSlot, target.SbCbOffset, IsStoreOrAtomic(inst),
                                                      binding)) {
        return nullptr;
    }
    Common::Arena& arena = context.Arena;
    Operand* two = OperandHelper::Constant(arena, 2);
    Operand* word = InsertBefore(arena, operation, Instruction::ShiftRightU32, {offset, two});

    // The binding, the field index 0 and the word index take the place of the two address words.
    // The values of a store or atomic follow, in the same order as in the global access.
    std::vector<Operand*> sources{OperandHelper::Constant(arena, binding), OperandHelper::Constant(arena, 0), word};
    const int32_t count = operation->SourcesCount();
    if (inst == Instruction::AtomicCompareAndSwap) {
        sources.push_back(operation->GetSource(count - 2));
        sources.push_back(operation->GetSource(count - 1));
    } else if (IsStoreOrAtomic(inst)) {
        sources.push_back(operation->GetSource(count - 1));
    }
    Operation* replacement = Operation::New(arena, inst, StorageKind::StorageBuffer, operation->Dest(), sources);
    operation->List()->AddBefore(operation, replacement);
    Utils::DeleteNode(operation);
    return replacement;
}

// Tells whether one storage operation can stand for the access. Narrow kinds need bit extraction
// or a loop, and signed minimum and maximum outside SPIR-V need a loop, so these go through a
// generated function. The conditions must agree with the cases TryGenerateStorageOp treats
// specially.
bool CanUseInlineStorageOp(const Operation* operation, TargetLanguage targetLanguage) noexcept {
    if (operation->StorageKind != StorageKind::GlobalMemory) {
        return false;
    }
    const bool signedMinMax =
        operation->Inst == Instruction::AtomicMinS32 || operation->Inst == Instruction::AtomicMaxS32;
    return !signedMinMax || targetLanguage == TargetLanguage::Spirv;
}

// Returns the position after which the walk goes on, or null when the
// access could not be replaced.
INode* ReplaceGlobalMemoryWithStorage(GtsContext& context, BasicBlock* block, Operation* operation) {
    Operand* addressLow = operation->GetSource(0);
    // The offset is required here because it may become an operand below. A base with an unknown
    // offset therefore goes to the multi-target path, which works the offset out from the address.
    SearchResult result = FindUniqueBaseAddressCb(context, block, addressLow, true);
    if (!result.Found()) {
        int32_t functionId;
        if (TryGenerateMultiTargetStorageOp(context, block, operation, functionId)) {
            return GenerateCallStorageOp(context.Arena, operation, nullptr, functionId);
        }
        return nullptr;
    }

    Common::Arena& arena = context.Arena;
    Operand* offset;
    if (context.GpuAccessor.QueryHasUnalignedStorageBuffer()) {
        // The buffer is bound from its base aligned down to the host's
        // alignment.
        const int32_t alignment = context.GpuAccessor.QueryHostStorageBufferOffsetAlignment();
        Operand* baseLow = OperandHelper::ConstantBuffer(arena, result.SbCbSlot, result.SbCbOffset);
        Operand* mask = OperandHelper::Constant(arena, WrappingNegate(alignment));
        // The full address is used in this case, so the constants found by the search are already
        // in it and ConstOffset must not be added again. With an alignment of 16, base 0x1234 and
        // address 0x1240, the mask gives 0x1230 and the offset is 0x10.
        Operand* alignedBase = InsertBefore(arena, operation, Instruction::BitwiseAnd, {baseLow, mask});
        offset = InsertBefore(arena, operation, Instruction::Subtract, {addressLow, alignedBase});
    } else if (result.ConstOffset != 0) {
        Operand* constOffset = OperandHelper::Constant(arena, result.ConstOffset);
        // The search split the constant adds from the varying part, so they are put back together
        // here. For an Offset r and a ConstOffset of 24 the byte offset is r + 24.
        offset = InsertBefore(arena, operation, Instruction::Add, {result.Offset, constOffset});
    } else {
        offset = result.Offset;
    }

    if (CanUseInlineStorageOp(operation, context.Language)) {
        return GenerateInlineStorageOp(context, operation, offset, result);
    }
    int32_t functionId;
    if (TryGenerateSingleTargetStorageOp(context, operation, result, functionId)) {
        return GenerateCallStorageOp(arena, operation, offset, functionId);
    }
    return nullptr;
}

// Records the base address a store to local or shared memory leaves there.
void RecordMemoryTarget(GtsContext& context, BasicBlock* block, const Operation* operation) {
    // A store needs its two location sources and a value. Loads leave nothing behind and are
    // passed over.
    if (operation->Inst != Instruction::Store || operation->SourcesCount() < 3) {
        return;
    }
    LsMemoryType type;
    const Operand* baseOffset;
    int32_t constOffset;
    if (!TryGetMemoryOffsets(operation, type, baseOffset, constOffset)) {
        return;
    }
    Operand* value = operation->GetSource(operation->SourcesCount() - 1);
    // The base alone is worth recording, even when its offset is unknown, because the multi-target
    // path can use it.
    SearchResult result = FindUniqueBaseAddressCb(context, block, value, false);
    if (result.Found()) {
        context.AddMemoryTargetCb(type, baseOffset, constOffset, TargetKey(result), result);
    }
}

// Handles one node of the walk; returns the node after which the walk goes
// on, or null for the original successor of a deleted first node.
INode* HandleNode(GtsContext& context, BasicBlock* block, INode* node) {
    Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return node;
    }
    if (IsGlobalMemoryAccess(operation)) {
        INode* position = ReplaceGlobalMemoryWithStorage(context, block, operation);
        if (position != nullptr) {
            return position;
        }
        context.GpuAccessor.Log("Failed to reserve storage buffer for global memory operation \"" +
                                std::string(IntermediateRepresentation::InstructionName(operation->Inst)) + "\".");
        // Read after the attempted replacement, so it may be a helper operation inserted for the
        // access. It is null when the access stands first in its block, and the walk then uses the
        // successor it saved.
        INode* previous = operation->PreviousNode();
        if (operation->Dest() != nullptr) {
            Operand* zero = OperandHelper::Constant(context.Arena, 0);
            // Code may still read the destination, so a failed load or atomic becomes a copy of
            // zero instead of being removed. The storage kind is cleared because a copy touches no
            // memory.
            operation->TurnInto(Instruction::Copy, zero);
            operation->StorageKind = StorageKind::None;
            return operation;
        }
        Utils::DeleteNode(operation);
        return previous;
    }
    // These operations stay as they are. Only the address a store leaves behind matters, for a
    // later load from the same place.
    if (operation->StorageKind == StorageKind::SharedMemory || operation->StorageKind == StorageKind::LocalMemory) {
        RecordMemoryTarget(context, block, operation);
    }
    return node;
}

} // namespace

// Takes in shared and local memory as well as global memory, because the stores there have to be
// seen for addresses that are reloaded from them. Leaving them out would lose those bases.
bool GlobalToStorage::IsCandidate(const Operation* operation) noexcept {
    const StorageKind kind = operation->StorageKind;
    return IsGlobalMemoryKind(kind) || kind == StorageKind::SharedMemory || kind == StorageKind::LocalMemory;
}

// Walks the given blocks completely. Block order matters: an address stored in one block helps a
// load in another only if the storing block comes earlier in the span.
void GlobalToStorage::RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                              std::span<IntermediateRepresentation::BasicBlock* const> blocks,
                              ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                              TargetLanguage targetLanguage) {
    GtsContext context(arena, helperFunctionManager, resourceManager, gpuAccessor, targetLanguage);
    for (BasicBlock* block : blocks) {
        INode* node = block->Operations.First();
        while (node != nullptr) {
            // Taken before the node is handled, since the node may be deleted and have no
            // predecessor from which to go on.
            INode* next = node->NextNode();
            INode* position = HandleNode(context, block, node);
            // Nodes made for an access stand before it and are not looked at.
            node = position != nullptr ? position->NextNode() : next;
        }
    }
}

// Does the same work for a list of candidates taken beforehand, and marks in the schedule what
// changed around them. Candidates are handled in list order, so a store must come before the
// accesses that depend on its record.
void GlobalToStorage::RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                              ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                              TargetLanguage targetLanguage, std::span<const SweepSchedule::Found> candidates,
                              SweepSchedule& schedule) {
    GtsContext context(arena, helperFunctionManager, resourceManager, gpuAccessor, targetLanguage);
    std::span<BasicBlock* const> blocks = schedule.Blocks();
    for (const SweepSchedule::Found& found : candidates) {
        BasicBlock* block = blocks[static_cast<std::size_t>(found.Block)];
        INode* node = found.Node;
        // Removed since the candidates were taken.
        if (node->List() != &block->Operations) {
            continue;
        }
        Operation* operation = node->AsOperation();
        if (operation == nullptr || !IsGlobalMemoryAccess(operation)) {
            // Such a node is at most recorded, never changed, so nothing has to be marked. The
            // returned position is not needed because the candidate list drives the loop.
            HandleNode(context, block, node);
            continue;
        }
        // The access is replaced, rewritten or deleted, and what replaces it
        // stands between its neighbours.
        INode* previous = node->PreviousNode();
        INode* next = node->NextNode();
        // Marked while the node is still linked and its operands can be reached; handling it may
        // delete it.
        schedule.MarkAround(node);
        // Copied because the operation may be deleted or turned into a copy, after which its
        // former sources could no longer be read from it.
        const std::vector<Operand*> sources(operation->Sources().begin(), operation->Sources().end());
        HandleNode(context, block, node);
        // Everything now between the two old neighbours was made for this access or is what
        // remains of it. Without a previous node the range starts at the block's first node, and
        // it is empty if the access was simply deleted.
        INode* made = previous != nullptr ? previous->NextNode() : block->Operations.First();
        for (; made != nullptr && made != next; made = made->NextNode()) {
            schedule.MarkAround(made);
        }
        schedule.MarkLost(sources);
        schedule.MarkRemoval(block);
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
