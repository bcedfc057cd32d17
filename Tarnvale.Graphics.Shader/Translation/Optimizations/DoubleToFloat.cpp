/*
 * Walks one block and swaps 64-bit float work for 32-bit float work. RunPass hands over one
 * operation at a time, and InsertSoftFloat64 either puts a helper call in its place or converts it
 * where it stands. The operation handed back is still linked into the block, and the walk relies
 * on that to step to the next node.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;

void DoubleToFloat::RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                            IntermediateRepresentation::BasicBlock* block) {
    INode* node = block->Operations.First();
    while (node != nullptr) {
        if (Operation* operation = node->AsOperation()) {
            // The operation passed in may be deleted by this call, so the walk goes on from
            // whatever took its place.
            node = InsertSoftFloat64(arena, helperFunctionManager, operation);
        }
        node = node->NextNode();
    }
}

Operation* DoubleToFloat::InsertSoftFloat64(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                                            Operation* operation) {
    if (operation->Inst == Instruction::PackDouble2x32 && operation->SourcesCount() == 2) {
        int32_t functionId = helperFunctionManager.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);
        Operand* dest = operation->Dest();
        // The destination is detached first, so the old operation no longer claims it when the
        // call becomes its assigner.
        operation->SetDest(nullptr);
        Operand* function = OperandHelper::Constant(arena, functionId);
        Operation* call = Operation::New(arena, Instruction::Call, dest,
                                         {function, operation->GetSource(0), operation->GetSource(1)});
        operation->List()->AddBefore(operation, call);
        Utils::DeleteNode(operation);
        return call;
    }

    if (operation->Inst == Instruction::UnpackDouble2x32 && operation->SourcesCount() == 1) {
        int32_t functionId = helperFunctionManager.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble);
        // The word asked for goes to the destination, the other one to a
        // local that nothing reads.
        Operand* dest = operation->Dest();
        bool high = operation->Index == 1;
        // Index 0 with destination d gives low = d and a fresh local for the high word; Index 1
        // gives the reverse. Without a destination both words go to fresh locals.
        Operand* low = high || dest == nullptr ? OperandHelper::LocalVariable(arena) : dest;
        Operand* highWord = high && dest != nullptr ? dest : OperandHelper::LocalVariable(arena);
        operation->SetDest(nullptr);
        Operand* function = OperandHelper::Constant(arena, functionId);
        // The call has no destination of its own, so the assigning node of both words has to be
        // set by hand.
        Operation* call =
            Operation::New(arena, Instruction::Call, nullptr, {function, operation->GetSource(0), low, highWord});
        // The call writes both words through its output arguments.
        low->AssigningNode = call;
        highWord->AssigningNode = call;
        operation->List()->AddBefore(operation, call);
        Utils::DeleteNode(operation);
        return call;
    }

    // A pack or unpack with another number of sources also ends up here.
    operation->TurnDoubleIntoFloat();
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
