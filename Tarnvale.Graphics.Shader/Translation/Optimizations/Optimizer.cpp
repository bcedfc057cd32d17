#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include <bit>
#include <cstdint>

#include "Tarnvale.Common/SmallVector.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;

namespace {

// Use sets change while their uses are rewritten, so rewrites walk a copy.
using NodeSnapshot = Common::SmallVector<Optimizer::INode*, 16>;

void TakeUses(const Operand* operand, NodeSnapshot& snapshot) {
    for (Optimizer::INode* use : operand->UseNodes) {
        snapshot.push_back(use);
    }
}

// Every source of every use of `from` that holds `from` reads `to` instead.
void ReplaceUses(Operand* from, Operand* to) {
    NodeSnapshot uses;
    TakeUses(from, uses);
    for (Optimizer::INode* use : uses) {
        for (int32_t j = 0; j < use->SourcesCount(); ++j) {
            if (use->GetSource(j) == from) {
                use->SetSource(j, to);
            }
        }
    }
}

bool IsConstant(const Operand* operand, int32_t value) {
    return operand->Type == OperandType::Constant && operand->Value == value;
}

Optimizer::Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

bool IsFragmentCoordWLoad(const Operand* operand) {
    return Utils::IsInputLoad(operand->AssigningNode, IoVariable::FragmentCoord, 3);
}

} // namespace

void Optimizer::RunPass(const TransformContext& context) {
    for (BasicBlock* block : context.Blocks) {
        XmadOptimizer::RunPass(context.Arena, block);
    }

    RunOptimizationPasses(context.Arena, context.Blocks, context.ResourceManager);

    GlobalToStorage::RunPass(context.Arena, context.HelperFunctionManager, context.Blocks, context.ResourceManager,
                             context.GpuAccessor, context.TargetLanguage);

    bool hostSupportsShaderFloat64 = context.GpuAccessor.QueryHostSupportsShaderFloat64();

    for (BasicBlock* block : context.Blocks) {
        if (context.TargetApi != TargetApi::OpenGL) {
            BindlessToArray::RunPass(context.Arena, block, context.ResourceManager, context.GpuAccessor);
        } else {
            BindlessToArray::RunPassOgl(context.Arena, block, context.ResourceManager);
        }
        BindlessElimination::RunPass(context.Arena, block, context.ResourceManager, context.GpuAccessor);
        if (context.Stage == ShaderStage::Fragment) {
            EliminateMultiplyByFragmentCoordW(block);
        }
        if (!hostSupportsShaderFloat64) {
            DoubleToFloat::RunPass(context.Arena, context.HelperFunctionManager, block);
        }
    }

    RunOptimizationPasses(context.Arena, context.Blocks, context.ResourceManager);
}

void Optimizer::RunOptimizationPasses(Common::Arena& arena, std::span<BasicBlock* const> blocks,
                                      ResourceManager& resourceManager) {
    bool changed;
    do {
        changed = false;
        for (BasicBlock* block : blocks) {
            INode* node = block->Operations.First();
            while (node != nullptr) {
                // Handling a node may unlink it, never its successor.
                INode* next = node->NextNode();

                if (!HasSideEffects(node) && DestIsLocalVar(node) && DestHasNoUses(node)) {
                    RemoveNode(block, node);
                    changed = true;
                } else if (PhiNode* phi = node->AsPhi()) {
                    if (PropagatePhi(phi)) {
                        RemoveNode(block, phi);
                        changed = true;
                    }
                } else if (Operation* operation = node->AsOperation()) {
                    ConstantFolding::RunPass(arena, resourceManager, operation);
                    Simplification::RunPass(arena, operation);

                    if (DestIsLocalVar(operation)) {
                        if (operation->Inst == Instruction::Copy) {
                            PropagateCopy(operation);
                            RemoveNode(block, operation);
                            changed = true;
                        } else if ((operation->Inst == Instruction::PackHalf2x16 && PropagatePack(operation)) ||
                                   (operation->Inst == Instruction::ShuffleXor && MatchDdxOrDdy(operation))) {
                            changed = true;
                            if (DestHasNoUses(operation)) {
                                RemoveNode(block, operation);
                            }
                        }
                    }
                }

                node = next;
            }

            if (BranchElimination::RunPass(block)) {
                RemoveNode(block, block->GetLastOp());
                changed = true;
            }
        }
    } while (changed);
}

bool Optimizer::DestIsLocalVar(const INode* node) {
    int32_t count = node->DestsCount();
    if (count == 0) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const Operand* dest = node->GetDest(i);
        if (dest != nullptr && dest->Type != OperandType::LocalVariable) {
            return false;
        }
    }
    return true;
}

bool Optimizer::DestHasNoUses(const INode* node) {
    int32_t count = node->DestsCount();
    for (int32_t i = 0; i < count; ++i) {
        const Operand* dest = node->GetDest(i);
        if (dest != nullptr && !dest->UseNodes.Empty()) {
            return false;
        }
    }
    return true;
}

void Optimizer::PropagateCopy(Operation* copy) {
    Operand* dest = copy->Dest();
    Operand* source = copy->GetSource(0);
    if (dest == nullptr) {
        return;
    }
    ReplaceUses(dest, source);
}

bool Optimizer::PropagatePhi(PhiNode* phi) {
    if (!Utils::AreAllSourcesTheSameOperand(phi)) {
        return false;
    }
    if (phi->SourcesCount() == 0 || phi->Dest == nullptr) {
        // Nothing to replace the destination with, or nothing to replace.
        return false;
    }
    Operand* value = phi->GetSource(0);
    ReplaceUses(phi->Dest, value);
    return true;
}

bool Optimizer::PropagatePack(Operation* pack) {
    Operand* dest = pack->Dest();
    if (dest == nullptr) {
        return false;
    }
    Operand* low = pack->GetSource(0);
    Operand* high = pack->GetSource(1);
    NodeSnapshot uses;
    TakeUses(dest, uses);
    bool rewritten = false;
    for (INode* use : uses) {
        Operation* unpack = use->AsOperation();
        if (unpack == nullptr || unpack->Inst != Instruction::UnpackHalf2x16 || unpack->GetSource(0) != dest) {
            continue;
        }
        unpack->TurnInto(Instruction::Copy, unpack->Index == 1 ? high : low);
        rewritten = true;
    }
    return rewritten;
}

bool Optimizer::MatchDdxOrDdy(Operation* shuffle) {
    Operand* value = shuffle->GetSource(0);
    const Operand* laneMask = shuffle->GetSource(1);
    const Operand* clampMask = shuffle->GetSource(2);
    if (!IsConstant(clampMask, 0x1C03) || !(IsConstant(laneMask, 1) || IsConstant(laneMask, 2))) {
        return false;
    }
    bool horizontal = laneMask->Value == 1;
    int32_t swizzle = horizontal ? 0x99 : 0xA5;
    Instruction derivative = horizontal ? Instruction::Ddx : Instruction::Ddy;

    Operand* dest = shuffle->Dest();
    if (dest == nullptr) {
        return false;
    }
    NodeSnapshot uses;
    TakeUses(dest, uses);
    bool rewritten = false;
    for (INode* use : uses) {
        Operation* add = use->AsOperation();
        if (add == nullptr || add->Inst != Instruction::SwizzleAdd) {
            continue;
        }
        if (add->GetSource(0) != dest || add->GetSource(1) != value || !IsConstant(add->GetSource(2), swizzle)) {
            continue;
        }
        add->TurnInto(derivative, value);
        rewritten = true;
    }
    return rewritten;
}

void Optimizer::EliminateMultiplyByFragmentCoordW(BasicBlock* block) {
    for (INode* node : block->Operations) {
        if (Operation* operation = node->AsOperation()) {
            EliminateMultiplyByFragmentCoordW(operation);
        }
    }
}

void Optimizer::EliminateMultiplyByFragmentCoordW(Operation* operation) {
    constexpr Instruction multiply = Instruction::Multiply | Instruction::FP32;
    constexpr Instruction divide = Instruction::Divide | Instruction::FP32;
    if (operation->Inst != multiply) {
        return;
    }

    const Operation* product = AssigningOperation(operation->GetSource(0));
    if (product == nullptr || product->Inst != multiply) {
        return;
    }
    Operand* value = product->GetSource(0);
    if (!IsFragmentCoordWLoad(product->GetSource(1)) || !Utils::IsInputLoad(value->AssigningNode)) {
        return;
    }

    const Operation* reciprocal = AssigningOperation(operation->GetSource(1));
    if (reciprocal == nullptr || reciprocal->Inst != divide) {
        return;
    }
    const Operand* one = reciprocal->GetSource(0);
    if (one->Type != OperandType::Constant || std::bit_cast<float>(one->Value) != 1.0f ||
        !IsFragmentCoordWLoad(reciprocal->GetSource(1))) {
        return;
    }

    operation->TurnInto(Instruction::Copy, value);
}

void Optimizer::RemoveNode(BasicBlock* block, INode* node) {
    block->Operations.Remove(node);

    Common::SmallVector<INode*, 16> queue;
    queue.push_back(node);
    for (size_t head = 0; head < queue.size(); ++head) {
        INode* current = queue[head];
        for (int32_t i = 0; i < current->SourcesCount(); ++i) {
            Operand* source = current->GetSource(i);
            if (source == nullptr || source->Type != OperandType::LocalVariable) {
                continue;
            }
            if (!source->UseNodes.Remove(current) || !source->UseNodes.Empty()) {
                continue;
            }
            INode* writer = source->AssigningNode;
            // A writer with another destination still in use stays live, and
            // so must its own uses.
            if (writer != nullptr && !HasSideEffects(writer) && DestHasNoUses(writer)) {
                queue.push_back(writer);
            }
        }
    }
}

bool Optimizer::HasSideEffects(const INode* node) {
    const Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return false;
    }
    Instruction code = operation->Inst & Instruction::Mask;
    return IntermediateRepresentation::InstructionExtensions::IsAtomic(code) || code == Instruction::Call ||
           code == Instruction::ImageAtomic;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
