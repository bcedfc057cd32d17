/*
 * Turns the bindless texture and image operations of one basic block, whose handle is a value in
 * source 0, into operations on declared bindings. RunPass walks the block and first lets
 * TryConvertBindless trace the handle back to constant-buffer words; if that works, SetHandle
 * requests a binding made from their slots and offsets. Otherwise GenerateBindlessAccess emits
 * code that splits the handle at run time and indexes texture and sampler arrays. If it refuses
 * too, the operation is logged and its results become zero. Both attempts return false only before
 * they change the operation, so the next step finds it as it was.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

// Accepts null, like the helpers below, so callers can test an operand before they know that there
// is one.
bool IsCbuf(const Operand* operand) noexcept {
    return operand != nullptr && operand->Type == OperandType::ConstantBuffer;
}

bool IsConstant(const Operand* operand) noexcept {
    return operand != nullptr && operand->Type == OperandType::Constant;
}

bool IsConstantEqual(const Operand* operand, int32_t value) noexcept {
    return IsConstant(operand) && operand->Value == value;
}

// Null for a null operand, for one that no node writes, and for one whose writer is not an
// operation; AssigningPhi covers the phis.
Operation* AssigningOperation(const Operand* operand) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

const PhiNode* AssigningPhi(const Operand* operand) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsPhi();
}

// Both operands are constant-buffer words of equal value.
bool AreBothEqualConstantBuffers(const Operand* a, const Operand* b) noexcept {
    return IsCbuf(a) && IsCbuf(b) && a->Value == b->Value;
}

// The source count is part of the test because callers go on to read sources 0 and 1.
bool IsBinaryOr(const Operation* operation) noexcept {
    return operation != nullptr && operation->Inst == Instruction::BitwiseOr && operation->SourcesCount() == 2;
}

// Two locals written by ORs of the same two constant-buffer words.
bool IsSameOperand(const Operand* a, const Operand* b) noexcept {
    // Sources are compared position by position, so a | b and b | a count as different. A
    // constant-buffer word used directly, without an OR, does not match either.
    if (a == nullptr || b == nullptr || !a->IsLocal() || !b->IsLocal()) {
        return false;
    }
    const Operation* x = AssigningOperation(a);
    const Operation* y = AssigningOperation(b);
    return IsBinaryOr(x) && IsBinaryOr(y) && AreBothEqualConstantBuffers(x->GetSource(0), y->GetSource(0)) &&
           AreBothEqualConstantBuffers(x->GetSource(1), y->GetSource(1));
}

// The operation of the node; a phi counts when all its sources are the same
// combination of constant-buffer words.
bool TryGetOperation(INode* node, Operation*& operation) {
    operation = nullptr;
    if (node == nullptr) {
        return false;
    }
    if (const PhiNode* phi = node->AsPhi()) {
        if (phi->SourcesCount() == 0) {
            return false;
        }
        // When all sources are equal, the OR behind the first one can stand for the phi whichever
        // way control came. A phi with a single source passes without a comparison.
        Operand* first = phi->GetSource(0);
        for (int32_t i = 1; i < phi->SourcesCount(); ++i) {
            if (!IsSameOperand(phi->GetSource(i), first)) {
                return false;
            }
        }
        // One level only: if the first source is itself written by a phi, that phi is not looked
        // through.
        node = first->AssigningNode;
        if (node == nullptr) {
            return false;
        }
    }
    operation = node->AsOperation();
    return operation != nullptr;
}

// The constant-buffer word that an AND with the mask keeps.
Operand* GetSourceForMaskedHandle(const Operation* andOperation, int32_t mask) {
    if (andOperation->SourcesCount() != 2) {
        return nullptr;
    }
    Operand* x = andOperation->GetSource(0);
    Operand* y = andOperation->GetSource(1);
    if (IsCbuf(x) && IsCbuf(y)) {
        // With two constant-buffer words the mask is itself read from a buffer, so its value
        // cannot be compared here. A first word in slot 1 is taken for the mask and the second
        // returned; otherwise the first is returned.
        return x->GetCbufSlot() == 1 ? y : x;
    }
    if (IsCbuf(x) && IsConstantEqual(y, mask)) {
        return x;
    }
    if (IsConstantEqual(x, mask) && IsCbuf(y)) {
        return y;
    }
    return nullptr;
}

bool IsShiftLeftBy20(const Operation* operation) noexcept {
    return operation != nullptr && operation->Inst == Instruction::ShiftLeft && operation->SourcesCount() == 2 &&
           IsConstantEqual(operation->GetSource(1), 20);
}

// Binds the operation to the texture that handle and cbufSlot describe. The handle is either a
// plain word offset or the packed form built in TryConvertBindless. Type, sources and flags are
// corrected first, because the binding is looked up by the final type and flags.
void SetHandle(Common::Arena& arena, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TextureOperation* operation,
               int32_t handle, int32_t cbufSlot, bool querySamplerType, bool isImage) {
    if (querySamplerType) {
        const SamplerType answer = gpuAccessor.QuerySamplerType(handle, cbufSlot);
        // A query has no coordinates to adapt, so it simply takes the type the accessor reports.
        if (InstructionExtensions::IsTextureQuery(operation->Inst)) {
            operation->Type = answer;
        } else if (operation->Type == SamplerType::TextureBuffer && answer == SamplerType::Texture1D) {
            // A buffer texture bound as a 2D texture: read row 0, level 0.
            if (operation->SourcesCount() >= 2) {
                // Source 0 is still the handle and source 1 is x, so y goes in at index 2:
                // (handle, x) becomes (handle, x, 0).
                operation->InsertSource(2, OperandHelper::Constant(arena, 0));
            }
            if (!isImage && HasFlag(operation->Flags, TextureFlags::IntCoords) &&
                !HasFlag(operation->Flags, TextureFlags::LodLevel)) {
                // An integer-coordinate fetch from a 2D texture needs a level. It follows y,
                // giving (handle, x, 0, 0), so y has to be inserted first. Images take no level,
                // and an operation that already has the flag keeps its own.
                operation->Flags = operation->Flags | TextureFlags::LodLevel;
                if (operation->SourcesCount() >= 3) {
                    operation->InsertSource(3, OperandHelper::Constant(arena, 0));
                }
            }
            operation->Type = SamplerType::Texture2D;
        }
    }
    const SetBindingPair binding =
        resourceManager.GetTextureOrImageBinding(operation->Inst, operation->Type, operation->Format,
                                                 operation->Flags & ~TextureFlags::Bindless, cbufSlot, handle);
    operation->SetBinding(binding);
}

// Handles and slots are packed with unsigned shifts and masks, then cast back with S because
// SetHandle takes signed integers.
uint32_t U(int32_t value) noexcept {
    return static_cast<uint32_t>(value);
}

int32_t S(uint32_t value) noexcept {
    return static_cast<int32_t>(value);
}

// Handles are recognized in four shapes: a single constant-buffer word with texture and sampler
// together, or an OR of a texture part and a sampler part, whose form is recorded as kind 1, 2 or
// 3. Images have no sampler part, so for them only the single word counts.
bool TryConvertBindless(Common::Arena& arena, const BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                        TextureOperation* operation) {
    const Instruction inst = operation->Inst;
    if (inst == Instruction::TextureSample || InstructionExtensions::IsTextureQuery(inst)) {
        Operand* source = operation->GetSource(0);
        if (const Operation* shuffle = AssigningOperation(source);
            shuffle != nullptr && shuffle->Inst == Instruction::Shuffle && shuffle->SourcesCount() >= 1) {
            // The trace goes on from the shuffled value. It succeeds only if that value comes from
            // constant-buffer words and constants, which are the same for all invocations, so the
            // shuffle makes no difference then.
            source = shuffle->GetSource(0);
        }
        Operand* traced = Utils::FindLastOperation(source, block, true);
        // The accessor is asked only where the declared type is not enough: buffer textures, which
        // may turn out to be bound as something else, and the two queries listed here.
        const bool querySamplerType = operation->Type == SamplerType::TextureBuffer ||
                                      inst == Instruction::TextureQuerySamples ||
                                      inst == Instruction::TextureQuerySize;
        if (IsCbuf(traced)) {
            SetHandle(arena, resourceManager, gpuAccessor, operation, traced->GetCbufOffset(), traced->GetCbufSlot(),
                      querySamplerType, false);
            return true;
        }

        Operation* combine;
        if (!TryGetOperation(traced->AssigningNode, combine) || !IsBinaryOr(combine)) {
            return false;
        }
        Operand* p = Utils::FindLastOperation(combine->GetSource(0), block, true);
        Operand* q = Utils::FindLastOperation(combine->GetSource(1), block, true);
        // Moves a lone constant to q, so that only q has to be tested for one below.
        if (IsConstant(p) && !IsConstant(q)) {
            std::swap(p, q);
        }

        // Kind 1 is also the default for two plain constant-buffer words joined by the OR. Any
        // other shape leaves a texture or sampler word that fails the IsCbuf checks further down.
        int32_t kind = 1;
        Operand* textureWord = p;
        Operand* samplerWord = q;
        Operation* pOperation = AssigningOperation(p);
        Operation* qOperation = AssigningOperation(q);
        if (pOperation != nullptr && qOperation != nullptr && pOperation->Inst == Instruction::BitwiseAnd &&
            qOperation->Inst == Instruction::BitwiseAnd) {
            // The low 20 bits select the texture and the high 12 the sampler. The OR may have its
            // halves in either order, so if this pairing fails, both words are looked up again the
            // other way round.
            textureWord = GetSourceForMaskedHandle(pOperation, 0xFFFFF);
            samplerWord = GetSourceForMaskedHandle(qOperation, S(0xFFF00000u));
            if (textureWord == nullptr || samplerWord == nullptr) {
                textureWord = GetSourceForMaskedHandle(qOperation, 0xFFFFF);
                samplerWord = GetSourceForMaskedHandle(pOperation, S(0xFFF00000u));
            }
            if (textureWord == nullptr || samplerWord == nullptr) {
                return false;
            }
        } else if (pOperation != nullptr) {
            if (IsShiftLeftBy20(pOperation)) {
                // The sampler word holds a bare index that the shader shifts into the high 12 bits
                // itself; the other side of the OR is then the texture word.
                kind = 2;
                textureWord = q;
                samplerWord = pOperation->GetSource(0);
            }
        } else if (IsShiftLeftBy20(qOperation)) {
            kind = 2;
            samplerWord = qOperation->GetSource(0);
        } else if (qOperation == nullptr && IsConstant(q) && (U(q->Value) & 0xFFFFFu) == 0) {
            // The sampler index is a constant in the high 12 bits. The low 20 bits must be zero,
            // or the OR would change the texture index.
            kind = 3;
        }

        if (!IsCbuf(textureWord)) {
            return false;
        }
        const uint32_t slot = U(textureWord->GetCbufSlot());
        const uint32_t offset = U(textureWord->GetCbufOffset());
        if (kind == 3) {
            // The constant's sampler index takes the place of the sampler offset, with kind 3 in
            // the bits from 28 up. For texture offset 8 and constant 0x00500000, the index is 5
            // and the handle 0x30014008.
            const uint32_t handle = offset | ((U(q->Value) >> 20) & 0xFFFu) << 14 | 0x30000000u;
            SetHandle(arena, resourceManager, gpuAccessor, operation, S(handle), S(slot | 0x10000u), querySamplerType,
                      false);
            return true;
        }
        if (!IsCbuf(samplerWord)) {
            return false;
        }
        const uint32_t samplerSlot = U(samplerWord->GetCbufSlot());
        const uint32_t samplerOffset = U(samplerWord->GetCbufOffset());
        // Bits 0 to 13 hold the texture offset, bits 14 to 27 the sampler offset, and the kind
        // starts at bit 28, so both offsets have to fit in 14 bits. Offsets 8 and 9 with kind 1
        // give 0x10024008.
        const uint32_t handle = offset | samplerOffset << 14 | U(kind) << 28;
        // The sampler slot is stored plus one, so that a zero upper half means no separate sampler
        // slot. Texture slot 2 and sampler slot 3 give 0x00040002.
        const uint32_t cbufSlot = (samplerSlot + 1) << 16 | slot;
        SetHandle(arena, resourceManager, gpuAccessor, operation, S(handle), S(cbufSlot), querySamplerType, false);
        return true;
    }

    if (InstructionExtensions::IsImage(inst)) {
        Operand* traced = Utils::FindLastOperation(operation->GetSource(0), block, true);
        if (!IsCbuf(traced)) {
            return false;
        }
        const int32_t slot = traced->GetCbufSlot();
        const int32_t offset = traced->GetCbufOffset();
        // The format is part of the binding lookup in SetHandle, so an unknown one has to be
        // filled in before that call.
        if (operation->Format == TextureFormat::Unknown) {
            operation->Format = inst == Instruction::ImageAtomic
                                    ? StructuredIr::ShaderProperties::GetTextureFormatAtomic(gpuAccessor, offset, slot)
                                    : StructuredIr::ShaderProperties::GetTextureFormat(gpuAccessor, offset, slot);
        }
        SetHandle(arena, resourceManager, gpuAccessor, operation, offset, slot,
                  operation->Type == SamplerType::TextureBuffer, true);
        return true;
    }
    return false;
}

// A handle the host can index its texture arrays with: a constant-buffer
// word, or a value read from an input or a storage buffer.
bool IsBindlessAccessAllowed(const Operand* operand) noexcept {
    if (IsCbuf(operand)) {
        return true;
    }
    const Operation* load = AssigningOperation(operand);
    return load != nullptr && load->Inst == Instruction::Load &&
           (load->StorageKind == StorageKind::Input || load->StorageKind == StorageKind::StorageBuffer);
}

// Emits dest = inst(a, constant) directly before the node and returns dest. Successive calls for
// the same node keep their order, so a later one may use an earlier result.
Operand* InsertBefore(Common::Arena& arena, INode* node, Instruction inst, Operand* a, int32_t constant) {
    Operand* dest = OperandHelper::LocalVariable(arena);
    Operand* b = OperandHelper::Constant(arena, constant);
    Operation* operation = Operation::New(arena, inst, dest, {a, b});
    node->List()->AddBefore(node, operation);
    return dest;
}

// Fallback for handles known only at run time. All checks come before the first insertion, so a
// refusal leaves the block unchanged.
bool GenerateBindlessAccess(Common::Arena& arena, ResourceManager& resourceManager, TextureOperation* operation) {
    Operand* handle = operation->GetSource(0);
    if (const PhiNode* phi = AssigningPhi(handle)) {
        for (int32_t i = 0; i < phi->SourcesCount(); ++i) {
            Operand* source = phi->GetSource(i);
            // A source that is itself written by a phi is accepted without being followed, so phis
            // that feed each other in a loop cause no endless search.
            if (AssigningPhi(source) == nullptr && !IsBindlessAccessAllowed(source)) {
                return false;
            }
        }
    } else if (!IsBindlessAccessAllowed(handle)) {
        return false;
    }

    Operand* texture = InsertBefore(arena, operation, Instruction::BitwiseAnd, handle, 0xFFFFF);
    Operand* sampler = InsertBefore(arena, operation, Instruction::ShiftRightU32, handle, 20);
    // The arrays are requested with 32 entries, so 31 is the last valid index. Handle 0x02800007
    // gives texture 7 and sampler 40, which is clamped to 31. The shift and the minimum are
    // unsigned, so a handle with its top bit set cannot yield a negative index.
    Operand* textureIndex = InsertBefore(arena, operation, Instruction::MinimumU32, texture, 31);
    operation->SetSource(0, textureIndex);

    const bool isImage = InstructionExtensions::IsImage(operation->Inst);
    const SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
        operation->Inst, operation->Type, operation->Format, operation->Flags & ~TextureFlags::Bindless, 0,
        0x40000000, 32, !isImage);
    if (isImage) {
        operation->TurnIntoArray(binding);
        return true;
    }
    Operand* samplerIndex = InsertBefore(arena, operation, Instruction::MinimumU32, sampler, 31);
    // The sampler index goes right behind the texture index, ahead of the coordinates.
    operation->InsertSource(1, samplerIndex);
    // The samplers get an array binding of their own, requested with SamplerType::None and no
    // flags.
    const SetBindingPair samplerBinding = resourceManager.GetTextureOrImageBinding(
        operation->Inst, SamplerType::None, operation->Format, TextureFlags::None, 0, 0x40000000, 32, false);
    operation->TurnIntoArray(binding, samplerBinding);
    return true;
}

} // namespace

void BindlessElimination::RunPass(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                                  ResourceManager& resourceManager, IGpuAccessor& gpuAccessor) {
    INode* node = block->Operations.First();
    while (node != nullptr) {
        // Taken before any change, since the node may be deleted below. Nodes added on the way go
        // in front of the current one and are not visited.
        INode* next = node->NextNode();
        auto* operation = dynamic_cast<TextureOperation*>(node);
        // The source count is checked because both attempts read source 0 as the handle.
        if (operation == nullptr || !HasFlag(operation->Flags, TextureFlags::Bindless) ||
            operation->SourcesCount() == 0) {
            node = next;
            continue;
        }
        if (TryConvertBindless(arena, block, resourceManager, gpuAccessor, operation) ||
            GenerateBindlessAccess(arena, resourceManager, operation)) {
            node = next;
            continue;
        }

        const std::string typeName =
            InstructionExtensions::IsImage(operation->Inst)
                ? SamplerTypeExtensions::GetGlslImageTypeName(
                      operation->Type, TextureFormatExtensions::GetComponentType(operation->Format))
                : SamplerTypeExtensions::GlslTextureTypeName(operation->Type);
        gpuAccessor.Log("Failed to find handle source for bindless access of type \"" + typeName + "\".");
        for (int32_t i = 0; i < operation->DestsCount(); ++i) {
            Operand* dest = operation->GetDest(i);
            if (dest == nullptr) {
                continue;
            }
            Operand* zero = OperandHelper::Constant(arena, 0);
            // Later code may still read the results, so each one present is given a defined value.
            // The copies go in before the deletion, while the operation still marks the place in
            // the list.
            operation->List()->AddBefore(operation, Operation::New(arena, Instruction::Copy, dest, {zero}));
        }
        Utils::DeleteNode(operation);
        node = next;
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
