#pragma once
// AstComment: a comment line carried into the generated code (debug mode).

#include <string_view>

#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstComment final : public IAstNode {
public:
    // The text must live as long as the node (an arena copy).
    explicit AstComment(std::string_view comment) noexcept : IAstNode(AstNodeKind::Comment), Comment(comment) {}

    static bool IsKind(AstNodeKind kind) noexcept { return kind == AstNodeKind::Comment; }

    std::string_view Comment;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
