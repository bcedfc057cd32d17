#pragma once
// CommentNode: the debug text of one Maxwell instruction, carried through the
// passes into the generated code. Its instruction is Comment, with no
// destinations and no sources.

#include <string_view>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class CommentNode : public Operation {
public:
    // The text is copied into the arena.
    static CommentNode* New(Common::Arena& arena, std::string_view comment) {
        return arena.NewIn<CommentNode>(Common::Arena::Lane::Nodes, arena, comment);
    }

    std::string_view Comment;

protected:
    friend class Common::Arena;

    CommentNode(Common::Arena& arena, std::string_view comment)
        : Operation(arena, Instruction::Comment, /*index=*/0, Operands(), Operands()),
          Comment(arena.NewString(comment)) {}
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
