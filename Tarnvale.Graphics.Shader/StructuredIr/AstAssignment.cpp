/*
 * Links an assignment to its operands: the constructor registers the use through SetSource, then
 * the definition.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"

#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

AstAssignment::AstAssignment(IAstNode* destination, IAstNode* source)
    : IAstNode(AstNodeKind::Assignment), Destination(destination) {
    SetSource(source);
    AstHelper::AddDef(destination, this);
}

void AstAssignment::SetSource(IAstNode* source) {
    // Removing before adding keeps the link when the same source is set again.
    AstHelper::RemoveUse(source_, this);
    AstHelper::AddUse(source, this);
    source_ = source;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
