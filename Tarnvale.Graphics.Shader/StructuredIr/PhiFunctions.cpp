#include "Tarnvale.Graphics.Shader/StructuredIr/PhiFunctions.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::PhiFunctions {

using namespace IntermediateRepresentation;

void Remove(Common::Arena& arena, std::span<BasicBlock* const> blocks) {
    for (BasicBlock* block : blocks) {
        // The list's iterator has taken the successor before the phi is
        // replaced.
        for (INode* node : block->Operations) {
            PhiNode* phi = node->AsPhi();
            if (phi == nullptr) {
                continue;
            }
            Operand* temp = OperandHelper::LocalVariable(arena);
            for (const PhiNode::PhiSource& source : phi->Sources()) {
                Operation* copy = Operation::New(arena, Instruction::Copy, temp, {source.Operand});
                source.Block->Append(copy);
            }
            Operation* copy = Operation::New(arena, Instruction::Copy, phi->Dest, {temp});
            block->Operations.AddAfter(phi, copy);
            block->Operations.Remove(phi);
            // The removed phi no longer reads its sources: drop its uses so
            // that "has no uses" stays exact for the passes that follow.
            for (int32_t index = 0; index < phi->SourcesCount(); ++index) {
                phi->SetSource(index, nullptr);
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::PhiFunctions
