#pragma once
// AstAssignment: Destination = Source. The assignment is a use of its source
// and a definition of its destination (both only for local variables).

#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstAssignment final : public IAstNode {
public:
    AstAssignment(IAstNode* destination, IAstNode* source);

    static bool IsKind(AstNodeKind kind) noexcept { return kind == AstNodeKind::Assignment; }

    // Always an AstOperand in this system.
    IAstNode* Destination;

    IAstNode* Source() const noexcept { return source_; }
    // Moves the use link from the old source to the new one.
    void SetSource(IAstNode* source);

private:
    IAstNode* source_ = nullptr;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
