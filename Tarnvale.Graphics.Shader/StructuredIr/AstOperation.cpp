/*
 * Stores an operation's sources in one arena array and keeps the use and definition links of those
 * nodes in step with it. The constructor registers the links, and SetSource updates them when an
 * input is replaced. Entries below inputsCount_ are reads and the rest are results, so a position
 * in the array decides which link is made.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

#include <algorithm>
#include <bit>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

AstOperation::AstOperation(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind, bool forcePrecise,
                           std::span<IAstNode* const> sources, int32_t inputsCount)
    : AstOperation(AstNodeKind::Operation, arena, inst, storageKind, forcePrecise, sources, inputsCount) {}

// The count is clamped to the sources: with three of them, 5 makes all three inputs and -1 makes
// all three results.
AstOperation::AstOperation(AstNodeKind kind, Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                           bool forcePrecise, std::span<IAstNode* const> sources, int32_t inputsCount)
    : IAstNode(kind),
      ForcePrecise(forcePrecise),
      Inst(inst),
      StorageKind(storageKind),
      sources_(arena.NewArray<IAstNode*>(sources.size()).data()),
      sourcesCount_(static_cast<uint32_t>(sources.size())),
      inputsCount_(std::clamp<int32_t>(inputsCount, 0, static_cast<int32_t>(sources.size()))) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sources_[i] = sources[i];
        if (static_cast<int32_t>(i) < inputsCount_) {
            AstHelper::AddUse(sources[i], this);
        } else {
            AstHelper::AddDef(sources[i], this);
        }
    }
}

IAstNode* AstOperation::GetSource(int32_t index) const {
    if (index < 0 || index >= SourcesCount()) {
        Common::ThrowIndexOutOfRange();
    }
    return sources_[static_cast<std::size_t>(index)];
}

void AstOperation::SetSource(int32_t index, IAstNode* source) {
    if (index < 0 || index >= SourcesCount()) {
        Common::ThrowIndexOutOfRange();
    }
    auto position = static_cast<std::size_t>(index);
    IAstNode* old = sources_[position];
    sources_[position] = source;
    if (index >= inputsCount_) {
        AstHelper::AddDef(source, this);
        return;
    }
    // The entry is already overwritten, so the scan sees only the remaining reads. With inputs (x,
    // x), replacing entry 0 by y still finds x in entry 1 and keeps its use; replacing entry 1 as
    // well drops it.
    bool stillRead = false;
    for (int32_t i = 0; i < inputsCount_; ++i) {
        if (sources_[static_cast<std::size_t>(i)] == old) {
            stillRead = true;
            break;
        }
    }
    if (!stillRead) {
        AstHelper::RemoveUse(old, this);
    }
    AstHelper::AddUse(source, this);
}

AggregateType AstOperation::GetVectorType(AggregateType scalarType) const noexcept {
    // The cast is needed because std::popcount takes only unsigned types. Mask 0b1011 has three
    // bits and gives Vector3; zero, one or more than four bits leave the scalar type.
    switch (std::popcount(static_cast<uint32_t>(Index))) {
    case 2:
        return scalarType | AggregateType::Vector2;
    case 3:
        return scalarType | AggregateType::Vector3;
    case 4:
        return scalarType | AggregateType::Vector4;
    default:
        return scalarType;
    }
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
