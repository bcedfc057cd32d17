/*
 * Builds the objects an emitter context depends on from one EmitterSetup, so that a test can make
 * a call on Context and read the result with Dump. The translator context comes first; its arena
 * and program are then shared with the resource manager and the emitter context, and the same fake
 * accessor serves the translator and the resources.
 */
#pragma once
// A translator context, resource manager and emitter context for tests that
// emit the IR of one function, with a fake accessor whose graphics state and
// log the test controls.

#include <array>
#include <memory>
#include <string>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Testing {

// The defaults describe a plain compute shader with no outputs, so a test sets just the fields its
// case is about.
struct EmitterSetup {
    ShaderStage Stage = ShaderStage::Compute;
    GpuGraphicsState GraphicsState;
    int32_t OmapTargets = 0;
    bool OmapDepth = false;
    int32_t ThreadsPerInputPrimitive = 1;
    int32_t MaxOutputVertices = 0;
    TranslationFlags Flags = TranslationFlags::None;
    bool VertexAsCompute = false;
    bool IsNonMain = false;
};

// For compute, only a 1, 1, 1 definition is made and the other fields of the setup play no part.
inline Translation::ShaderDefinitions MakeDefinitions(const EmitterSetup& setup) {
    if (setup.Stage == ShaderStage::Compute) {
        return Translation::ShaderDefinitions(1, 1, 1);
    }
    // The braces zero the entries; without them they would be indeterminate.
    std::array<Translation::ImapPixelType, Translation::InputAttributeCount> imaps{};
    return Translation::ShaderDefinitions(setup.Stage, setup.GraphicsState, /*gpPassthrough=*/false,
                                          setup.ThreadsPerInputPrimitive, OutputTopology::TriangleStrip,
                                          setup.MaxOutputVertices, imaps, setup.OmapTargets,
                                          /*omapSampleMask=*/false, setup.OmapDepth,
                                          /*scaledAttributesAsFloat=*/true, /*transformFeedbackVaryingMap=*/0,
                                          std::nullopt);
}

class EmitterHarness {
public:
    explicit EmitterHarness(const EmitterSetup& setup)
        : Translator(std::make_unique<Common::Arena>(), MakeDefinitions(setup), Accessor, 0, 0, 0,
                     Decoders::DecodedProgram{},
                     TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, setup.Flags)),
          Resources(Translator.Arena(), setup.Stage, Accessor, MakeReservations(Accessor, setup)),
          Context(Translator.Arena(), Translator, Resources, Translator.Program, setup.VertexAsCompute,
                  setup.IsNonMain) {
        // Has to wait for Resources to exist and must come before a prologue or epilogue is
        // emitted, since those refer to the local memories by the numbers given here.
        if (setup.VertexAsCompute) {
            Resources.SetVertexAsComputeLocalMemories(setup.Stage, setup.GraphicsState.Topology);
        }
    }

    // With vertex-as-compute, the output record of a shader that writes no
    // user attributes: position and point size, 5 words.
    static Translation::ResourceReservations MakeReservations(IGpuAccessor& accessor, const EmitterSetup& setup) {
        Translation::ResourceReservations reservations(/*transformFeedbackEmulated=*/false, setup.VertexAsCompute);
        if (setup.VertexAsCompute) {
            // This size is the factor 5 by which the vertex epilogue multiplies its record index.
            reservations.OutputSizePerInvocation =
                reservations.FillIoOffsetMap(accessor, IntermediateRepresentation::StorageKind::Output, {});
        }
        return reservations;
    }

    std::string Dump() const { return IntermediateRepresentation::IrPrinter::PrintOperations(Context.Operations); }

    // Members are constructed in this order whatever the initializer list says. Each of the later
    // ones takes references to those above it, so moving one up would hand out an object that is
    // not yet built.
    TestSupport::Maxwell::FakeGpuAccessor Accessor;
    Translation::TranslatorContext Translator;
    Translation::ResourceManager Resources;
    Translation::EmitterContext Context;
};

} // namespace Tarnvale::Graphics::Shader::Testing
