#pragma once
// AstOperation: one operation of the tree with its source nodes.
//
// The first InputsCount sources are read by the operation and register it as
// a use; any further entries stand for extra results, which it defines.
// SetSource keeps those links: an operation stays a use of a local as long as
// any of its input entries still holds it.

#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstOperation : public IAstNode {
public:
    using Instruction = IntermediateRepresentation::Instruction;

    // Sources are copied into the arena; entries below inputsCount are
    // inputs, the rest are defined by the operation.
    AstOperation(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                 bool forcePrecise,
                 std::span<IAstNode* const> sources, int32_t inputsCount);

    static bool IsKind(AstNodeKind kind) noexcept {
        return kind == AstNodeKind::Operation || kind == AstNodeKind::TextureOperation;
    }

    // The two bytes first: they fit in the padding at the end of IAstNode.
    bool ForcePrecise;
    // Working bits of the AST optimiser, which records here what it found
    // out about the expression the node heads; zero outside its run. Kept
    // in the node (it fits in padding) so the optimiser needs no map from
    // nodes, and no cache miss for one, per lookup.
    uint8_t OptimizerFacts = 0;
    Instruction Inst;
    IntermediateRepresentation::StorageKind StorageKind;
    // Component mask of operations with a vector result, else the IR index.
    int32_t Index = 0;

    int32_t SourcesCount() const noexcept { return static_cast<int32_t>(sourcesCount_); }
    int32_t InputsCount() const noexcept { return inputsCount_; }
    std::span<IAstNode* const> Sources() const noexcept { return {sources_, sourcesCount_}; }

    // Index outside the sources: IndexOutOfRangeException.
    IAstNode* GetSource(int32_t index) const;
    void SetSource(int32_t index, IAstNode* source);

    // scalarType widened by the number of set bits of Index (2, 3 or 4).
    AggregateType GetVectorType(AggregateType scalarType) const noexcept;

protected:
    AstOperation(AstNodeKind kind, Common::Arena& arena, Instruction inst,
                 IntermediateRepresentation::StorageKind storageKind, bool forcePrecise, std::span<IAstNode* const> sources, int32_t inputsCount);

private:
    // The arena array of the sources, as pointer and count rather than a
    // span: the count then packs with inputsCount_.
    IAstNode** sources_;
    uint32_t sourcesCount_;
    int32_t inputsCount_;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
