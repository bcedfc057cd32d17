/*
 * Downcasts a node by testing its stored kind tag, giving null on a mismatch.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

Operation* INode::AsOperation() noexcept {
    // static_cast makes no runtime check, so the tag test has to come first. It also needs the
    // complete class, which is why both node headers are included.
    return kind_ == NodeKind::Operation ? static_cast<Operation*>(this) : nullptr;
}

const Operation* INode::AsOperation() const noexcept {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this) : nullptr;
}

PhiNode* INode::AsPhi() noexcept {
    return kind_ == NodeKind::Phi ? static_cast<PhiNode*>(this) : nullptr;
}

const PhiNode* INode::AsPhi() const noexcept {
    return kind_ == NodeKind::Phi ? static_cast<const PhiNode*>(this) : nullptr;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
