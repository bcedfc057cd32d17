#pragma once
// TransformPasses: the driver of the transform passes that run on each of the
// shader's functions after the optimiser.
//
// A pass is a type with two static members:
//   static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags);
//   static Operation* RunPass(const TransformContext&, Operation*);
// RunPass looks at one operation and returns the operation after which the
// walk resumes: a pass that replaces an operation inserts the replacement
// before it, deletes it (Utils::DeleteNode) and returns the replacement; a
// pass that rewrites in place, or does nothing, returns what it got.

#include <concepts>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

// The transform passes in the order they run on a function.
#define TARNVALE_TRANSFORM_PASSES(X) \
    X(DrawParametersReplace) \
    X(ForcePreciseEnable) \
    X(VectorComponentSelect) \
    X(TexturePass) \
    X(SharedStoreSmallIntCas) \
    X(SharedAtomicSignedCas) \
    X(ShufflePass) \
    X(VertexToCompute) \
    X(GeometryToCompute)

// A pass that names the operations it may change (IsCandidate holds for
// every operation its RunPass rewrites, replaces or deletes) is handed those
// only, found by one walk shared by all such passes.
template <typename TPass>
concept NamesItsCandidates = requires(const IntermediateRepresentation::Operation* operation) {
    { TPass::IsCandidate(operation) } -> std::convertible_to<bool>;
};

class TransformPasses {
public:
    TransformPasses() = delete;

    // Asks the pass whether it applies (with the features as they stand now)
    // and, when it does, hands it every operation of every block in order.
    template <typename TPass>
    static void RunPass(const TransformContext& context) {
        if (!TPass::IsEnabled(context.GpuAccessor, context.Stage, context.TargetLanguage, context.UsedFeatures)) {
            return;
        }
        Walk<TPass>(context);
    }

    // Every transform pass, in order.
    static void RunAll(const TransformContext& context) {
        Candidates candidates;
#define TARNVALE_X(pass) RunPass<pass>(context, candidates);
        TARNVALE_TRANSFORM_PASSES(TARNVALE_X)
#undef TARNVALE_X
    }

private:
    using Operation = IntermediateRepresentation::Operation;

    // The operations, in block order, that any pass naming its candidates
    // may change. None of those passes makes an operation another of them
    // acts on, so one walk serves them all; a pass that walks every block
    // may make anything, so the list is taken again after one ran.
    struct Candidates {
        std::vector<Operation*> Operations;
        bool Taken = false;
    };

    template <typename TPass>
    static void Walk(const TransformContext& context) {
        for (IntermediateRepresentation::BasicBlock* block : context.Blocks) {
            IntermediateRepresentation::INode* node = block->Operations.First();
            while (node != nullptr) {
                if (Operation* operation = node->AsOperation()) {
                    node = TPass::RunPass(context, operation);
                }
                node = node->NextNode();
            }
        }
    }

    static bool IsAnyCandidate(const Operation* operation) noexcept {
        bool any = false;
#define TARNVALE_X(pass) any = any || IsCandidateOf<pass>(operation);
        TARNVALE_TRANSFORM_PASSES(TARNVALE_X)
#undef TARNVALE_X
        return any;
    }

    template <typename TPass>
    static bool IsCandidateOf(const Operation* operation) noexcept {
        if constexpr (NamesItsCandidates<TPass>) {
            return TPass::IsCandidate(operation);
        } else {
            return false;
        }
    }

    template <typename TPass>
    static void RunPass(const TransformContext& context, Candidates& candidates) {
        if (!TPass::IsEnabled(context.GpuAccessor, context.Stage, context.TargetLanguage, context.UsedFeatures)) {
            return;
        }
        if constexpr (NamesItsCandidates<TPass>) {
            if (!candidates.Taken) {
                candidates.Operations.clear();
                for (IntermediateRepresentation::BasicBlock* block : context.Blocks) {
                    for (IntermediateRepresentation::INode* node : block->Operations) {
                        Operation* operation = node->AsOperation();
                        if (operation != nullptr && IsAnyCandidate(operation)) {
                            candidates.Operations.push_back(operation);
                        }
                    }
                }
                candidates.Taken = true;
            }
            // What the pass makes stands before the operation it serves and
            // is not handed to it, as in a walk.
            for (Operation* operation : candidates.Operations) {
                if (operation->List() != nullptr && TPass::IsCandidate(operation)) {
                    TPass::RunPass(context, operation);
                }
            }
        } else {
            Walk<TPass>(context);
            candidates.Taken = false;
        }
    }
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
