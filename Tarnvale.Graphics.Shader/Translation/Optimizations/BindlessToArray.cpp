/*
 * Finds bindless texture and image operations in a block, recognises from the instructions behind
 * the handle that it was loaded from a constant buffer at an index, and rewrites the operation to
 * use an array binding. Both passes match the handle first, then ask the ResourceManager for a
 * binding, convert the operation, insert index arithmetic ahead of it and store the clamped index
 * as source 0. An operation that fails a match is skipped before anything is changed. RunPass
 * accepts a plain load or one ORed with a sampler word, while RunPassOgl accepts loads from slot 2
 * whose index has a fixed shape.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

// A null operand and an operand without an assigning node both give null, so callers can pass on
// the result of a lookup unchecked and test once.
Operation* AssigningOperation(const Operand* operand) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

bool IsCbuf(const Operand* operand) noexcept {
    return operand != nullptr && operand->Type == OperandType::ConstantBuffer;
}

bool IsConstantEqual(const Operand* operand, int32_t value) noexcept {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

// A load of a constant-buffer element at a computed index: (binding, 0,
// vector, component); slot receives the constant buffer's slot.
bool IsIndexedCbufLoad(const Operation* load, const ResourceManager& resourceManager, int32_t& slot) {
    // The count is tested before any source is read. The vector and component operands are not
    // examined here, so each caller checks what it needs of them. slot is meaningful only when the
    // result is true.
    if (load == nullptr || load->Inst != Instruction::Load || load->StorageKind != StorageKind::ConstantBuffer ||
        load->SourcesCount() != 4) {
        return false;
    }
    const Operand* binding = load->GetSource(0);
    return binding->Type == OperandType::Constant && resourceManager.TryGetConstantBufferSlot(binding->Value, slot) &&
           IsConstantEqual(load->GetSource(1), 0);
}

TextureOperation* AsBindless(INode* node) {
    auto* operation = dynamic_cast<TextureOperation*>(node);
    // The source count test lets callers read source 0, the handle, without a check of their own.
    if (operation == nullptr || !HasFlag(operation->Flags, TextureFlags::Bindless) || operation->SourcesCount() == 0) {
        return nullptr;
    }
    return operation;
}

// Each new operation goes directly in front of node, so successive calls with the same node
// execute in call order and a later one can use the result of an earlier one.
Operand* InsertBefore(Common::Arena& arena, INode* node, Instruction inst, Operand* a, Operand* b) {
    Operand* dest = OperandHelper::LocalVariable(arena);
    Operation* operation = Operation::New(arena, inst, dest, {a, b});
    node->List()->AddBefore(node, operation);
    return dest;
}

} // namespace

void BindlessToArray::RunPass(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                              ResourceManager& resourceManager, IGpuAccessor&) {
    for (INode* node : block->Operations) {
        TextureOperation* operation = AsBindless(node);
        if (operation == nullptr) {
            continue;
        }
        Operation* handle = AssigningOperation(Utils::FindLastOperation(operation->GetSource(0), block, true));
        if (handle == nullptr) {
            continue;
        }

        // Stays null when the whole handle comes from one load; otherwise it is the
        // constant-buffer word ORed into the loaded one.
        const Operand* samplerWord = nullptr;
        // OR is commutative, so both operand orders are tried. If neither fits, handle still
        // points to the OR itself, which then fails the load test below and the operation is left
        // alone.
        if (handle->Inst == Instruction::BitwiseOr && handle->SourcesCount() == 2) {
            Operand* first = Utils::FindLastOperation(handle->GetSource(0), block, true);
            Operand* second = Utils::FindLastOperation(handle->GetSource(1), block, true);
            if (IsCbuf(first) && AssigningOperation(second) != nullptr) {
                handle = AssigningOperation(second);
                samplerWord = first;
            } else if (AssigningOperation(first) != nullptr && IsCbuf(second)) {
                handle = AssigningOperation(first);
                samplerWord = second;
            }
        }

        int32_t slot;
        if (!IsIndexedCbufLoad(handle, resourceManager, slot)) {
            continue;
        }
        Operand* vector = handle->GetSource(2);
        Operand* component = handle->GetSource(3);
        // The index arithmetic below is built for run-time values, so a load with a constant
        // vector or component is not converted here.
        if (!vector->IsLocal() || !component->IsLocal()) {
            continue;
        }

        int32_t cbufSlot = slot;
        int32_t handleValue = 0;
        if (samplerWord != nullptr) {
            const auto samplerSlot = static_cast<uint32_t>(samplerWord->GetCbufSlot());
            const auto samplerOffset = static_cast<uint32_t>(samplerWord->GetCbufOffset());
            // Both slots are packed into one number, the sampler's in the upper half. Adding 1
            // keeps sampler slot 0 distinct from no sampler word: slot 2 with sampler slot 0 gives
            // 0x10002, while slot 2 alone stays 2.
            cbufSlot = static_cast<int32_t>(static_cast<uint32_t>(slot) | (samplerSlot + 1) << 16);
            // The sampler word's offset starts at bit 14, and bit 28 is set whenever there is such
            // a word: offset 5 gives 0x10014000. Accesses without one pass 0.
            handleValue = static_cast<int32_t>(samplerOffset << 14 | 1u << 28);
        }
        // The length of 32 passed here must agree with the clamp to 31 below.
        const SetBindingPair binding =
            resourceManager.GetTextureOrImageBinding(operation->Inst, operation->Type, operation->Format,
                                                     operation->Flags & ~TextureFlags::Bindless, cbufSlot,
                                                     handleValue, 32, false);
        operation->TurnIntoArray(binding);

        // Handles lie 8 bytes apart: element 2v + c / 2, at most the last.
        Operand* one = OperandHelper::Constant(arena, 1);
        // A vector holds four words and a handle takes two, so vector 3 with component 2 gives 3 *
        // 2 + 2 / 2 = element 7.
        Operand* doubled = InsertBefore(arena, operation, Instruction::ShiftLeft, vector, one);
        Operand* oneAgain = OperandHelper::Constant(arena, 1);
        Operand* halved = InsertBefore(arena, operation, Instruction::ShiftRightU32, component, oneAgain);
        Operand* index = InsertBefore(arena, operation, Instruction::Add, doubled, halved);
        Operand* last = OperandHelper::Constant(arena, 31);
        // The minimum is unsigned, so an index that is negative as a signed number counts as huge
        // and also becomes 31.
        Operand* clamped = InsertBefore(arena, operation, Instruction::MinimumU32, index, last);
        operation->SetSource(0, clamped);
    }
}

void BindlessToArray::RunPassOgl(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                                 ResourceManager& resourceManager) {
    for (INode* node : block->Operations) {
        TextureOperation* operation = AsBindless(node);
        if (operation == nullptr) {
            continue;
        }
        const Operation* load = AssigningOperation(operation->GetSource(0));
        int32_t slot;
        // slot is read only after a successful match, which is the only time it is sure to be set.
        if (!IsIndexedCbufLoad(load, resourceManager, slot) || slot != 2) {
            continue;
        }
        // From here the vector index is walked backwards through two right shifts to the addition
        // of a constant byte offset. Any other shape leaves the operation bindless.
        const Operation* outer = AssigningOperation(load->GetSource(2));
        if (outer == nullptr || outer->Inst != Instruction::ShiftRightU32 || outer->SourcesCount() != 2) {
            continue;
        }
        const Operation* inner = AssigningOperation(outer->GetSource(0));
        if (inner == nullptr || inner->Inst != Instruction::ShiftRightU32 || inner->SourcesCount() != 2) {
            continue;
        }
        const Operation* add = AssigningOperation(inner->GetSource(0));
        if (add == nullptr || add->Inst != Instruction::Add || add->SourcesCount() != 2 ||
            add->GetSource(1)->Type != OperandType::Constant) {
            continue;
        }
        Operand* x = add->GetSource(0);
        const int32_t byteOffset = add->GetSource(1)->Value;

        // The constant part of the address becomes a word offset in the binding, so a byte offset
        // of 32 selects word 8. Only x, the part before the addition, goes into the array index.
        const SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
            operation->Inst, operation->Type, operation->Format, operation->Flags & ~TextureFlags::Bindless, 2,
            byteOffset / 4, 4, false);
        operation->TurnIntoArray(binding);

        // Handles lie 8 bytes apart; the index is kept within the four
        // declared elements.
        Operand* three = OperandHelper::Constant(arena, 3);
        // x counts bytes, so dividing by 8 gives the element: 16 becomes element 2, while 40
        // becomes 5 and is clamped to 3.
        Operand* index = InsertBefore(arena, operation, Instruction::ShiftRightU32, x, three);
        Operand* last = OperandHelper::Constant(arena, 3);
        Operand* clamped = InsertBefore(arena, operation, Instruction::MinimumU32, index, last);
        operation->SetSource(0, clamped);
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
