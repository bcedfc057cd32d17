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
        for (IntermediateRepresentation::BasicBlock* block : context.Blocks) {
            IntermediateRepresentation::INode* node = block->Operations.First();
            while (node != nullptr) {
                if (IntermediateRepresentation::Operation* operation = node->AsOperation()) {
                    node = TPass::RunPass(context, operation);
                }
                node = node->NextNode();
            }
        }
    }

    // Every transform pass, in order.
    static void RunAll(const TransformContext& context) {
#define TARNVALE_X(pass) RunPass<pass>(context);
        TARNVALE_TRANSFORM_PASSES(TARNVALE_X)
#undef TARNVALE_X
    }
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
