#pragma once
// A pass context for the vertex- and geometry-as-compute passes: a resource
// manager with the reservations, record layouts and local memories of that
// road, and a small model of what the rewritten IR reads and writes (the
// vertex-info buffer, the invocation id, local memories, storage buffers and
// buffer textures) for running it through the IR interpreter.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/IrInterpreter.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader::Testing {

struct VertexComputeSetup {
    ShaderStage Stage = ShaderStage::Vertex;
    // What the shader writes; the output record follows from it.
    Translation::IoUsage Outputs{};
    GpuGraphicsState GraphicsState{};
    Shader::OutputTopology OutputTopology = Shader::OutputTopology::TriangleStrip;
    int32_t MaxOutputVertices = 4;
    int32_t ThreadsPerInputPrimitive = 1;
};

inline Translation::ShaderDefinitions MakeVertexComputeDefinitions(const VertexComputeSetup& setup) {
    std::array<Translation::ImapPixelType, Translation::InputAttributeCount> imaps{};
    return Translation::ShaderDefinitions(setup.Stage, setup.GraphicsState, /*gpPassthrough=*/false,
                                          setup.ThreadsPerInputPrimitive, setup.OutputTopology,
                                          setup.MaxOutputVertices, imaps, /*omapTargets=*/0,
                                          /*omapSampleMask=*/false, /*omapDepth=*/false,
                                          /*scaledAttributesAsFloat=*/false, /*transformFeedbackVaryingMap=*/0,
                                          std::nullopt);
}

// The reservations the translation driver makes: inputs laid out for every
// user attribute, outputs for what the shader writes.
inline Translation::ResourceReservations MakeVertexComputeReservations(IGpuAccessor& accessor,
                                                                       const Translation::IoUsage& outputs) {
    Translation::ResourceReservations reservations(/*transformFeedbackEmulated=*/false, /*vertexAsCompute=*/true);
    reservations.InputSizePerInvocation = reservations.FillIoOffsetMap(
        accessor, IntermediateRepresentation::StorageKind::Input, Translation::IoUsage(FeatureFlags::None, 0, ~0u));
    reservations.OutputSizePerInvocation =
        reservations.FillIoOffsetMap(accessor, IntermediateRepresentation::StorageKind::Output, outputs);
    return reservations;
}

class VertexComputePassTest : public ::testing::Test {
protected:
    using StorageKind = IntermediateRepresentation::StorageKind;

    // Builds the records for the setup; call before building IR.
    void Configure(const VertexComputeSetup& setup) {
        setup_ = setup;
        definitions_.emplace(MakeVertexComputeDefinitions(setup));
        resources_.emplace(arena_, setup.Stage, accessor_, MakeVertexComputeReservations(accessor_, setup.Outputs));
        resources_->SetVertexAsComputeLocalMemories(setup.Stage, setup.GraphicsState.Topology);
    }

    Translation::TransformContext Context() {
        return Translation::TransformContext{helpers_,   ir_.Blocks,       *definitions_,     *resources_,
                                             accessor_,  features_,        TargetApi::Vulkan, TargetLanguage::Spirv,
                                             setup_.Stage, arena_};
    }

    template <typename TPass>
    void Run() {
        Translation::Transforms::TransformPasses::RunPass<TPass>(Context());
        EXPECT_EQ(ir_.LinkErrors(), "");
    }

    const Translation::ResourceReservations& Reservations() const { return resources_->Reservations(); }
    int32_t OutputWord(IntermediateRepresentation::IoVariable variable, int32_t location, int32_t component) const {
        const int32_t* word = Reservations().Offsets().TryGet(
            StructuredIr::IoDefinition(StorageKind::Output, variable, location, component));
        return word != nullptr ? *word : -1;
    }

    Common::Arena arena_;
    PassTestAccessor accessor_;
    VertexComputeSetup setup_;
    std::optional<Translation::ShaderDefinitions> definitions_;
    std::optional<Translation::ResourceManager> resources_;
    FeatureFlags features_ = FeatureFlags::VtgAsCompute;
    std::vector<IntermediateRepresentation::Function*> functions_;
    Translation::HelperFunctionManager helpers_{arena_, functions_, ShaderStage::Vertex};
    IrBuilder ir_{arena_};
};

// What the rewritten IR of one invocation sees. Stores are applied as the
// interpreter records them; loads of storage buffers and local memories see
// every store made before them.
class VertexComputeMemory {
public:
    using StorageKind = IntermediateRepresentation::StorageKind;

    std::array<uint32_t, 3> GlobalId{};
    // "vb_info" as words, in its std140 layout.
    std::array<uint32_t, VertexInfoBuffer::RequiredSize / 4> VertexInfo{};
    // By (memory id, element); one-word memories use element 0.
    std::map<std::pair<int32_t, int32_t>, uint32_t> LocalMemory;
    // By binding; words not given read as 0xDEAD0000 + index.
    std::map<int32_t, std::map<uint32_t, uint32_t>> StorageBuffers;
    // By binding: answers a fetch of (element, component mask).
    std::map<int32_t, std::function<uint32_t(uint32_t element, int32_t mask)>> Textures;
    int32_t VertexInfoBinding = 1;

    void SetVertexInfo(int32_t field, int32_t vector, int32_t element, uint32_t value) {
        VertexInfo.at(static_cast<std::size_t>(WordOf(field, vector, element))) = value;
    }

    // Runs the blocks' operations in order (the passes' IR has no branches).
    void Run(std::span<IntermediateRepresentation::BasicBlock* const> blocks) {
        std::vector<IntermediateRepresentation::Operation*> operations;
        for (IntermediateRepresentation::BasicBlock* block : blocks) {
            for (IntermediateRepresentation::INode* node : block->Operations) {
                operations.push_back(node->AsOperation());
            }
        }
        IrInterpreter interpreter(operations);
        std::size_t applied = 0;
        auto apply = [&] {
            for (; applied < interpreter.Stores.size(); ++applied) {
                Apply(interpreter.Stores[applied]);
            }
        };
        interpreter.OnLoad = [&](StorageKind kind, std::span<const uint32_t> sources) {
            apply();
            return Load(kind, sources);
        };
        interpreter.OnTextureSample = [&](const IntermediateRepresentation::TextureOperation& operation,
                                          std::span<const uint32_t> sources) -> uint32_t {
            auto texture = Textures.find(operation.Binding);
            if (texture == Textures.end() || operation.Set != 2 || sources.size() != 1) {
                throw std::runtime_error("a fetch from an unknown texture " + std::to_string(operation.Binding));
            }
            return texture->second(sources[0], operation.Index);
        };
        interpreter.Run();
        apply();
    }

    // Every storage-buffer store in order: (binding, element, value).
    std::vector<std::array<uint32_t, 3>> StorageStores;

private:
    static int32_t WordOf(int32_t field, int32_t vector, int32_t element) {
        switch (field) {
        case VertexInfoBuffer::VertexCountsField:
            return element;
        case VertexInfoBuffer::GeometryCountsField:
            return 4 + element;
        case VertexInfoBuffer::VertexStridesField:
            return VertexInfoBuffer::VertexStridesOffset / 4 + 4 * vector + element;
        default:
            return VertexInfoBuffer::VertexOffsetsOffset / 4 + 4 * vector + element;
        }
    }

    uint32_t Load(StorageKind kind, std::span<const uint32_t> s) {
        switch (kind) {
        case StorageKind::ConstantBuffer: {
            if (s[0] != static_cast<uint32_t>(VertexInfoBinding)) {
                throw std::runtime_error("a load of constant buffer " + std::to_string(s[0]));
            }
            const auto field = static_cast<int32_t>(s[1]);
            const bool isArray = field >= VertexInfoBuffer::VertexStridesField;
            const int32_t vector = isArray ? static_cast<int32_t>(s[2]) : 0;
            const int32_t element = static_cast<int32_t>(isArray ? s[3] : s[2]);
            return VertexInfo.at(static_cast<std::size_t>(WordOf(field, vector, element)));
        }
        case StorageKind::Input:
            if (s[0] != static_cast<uint32_t>(IntermediateRepresentation::IoVariable::GlobalId)) {
                throw std::runtime_error("a load of input " + std::to_string(s[0]));
            }
            return GlobalId.at(s[1]);
        case StorageKind::LocalMemory: {
            const auto key = std::make_pair(static_cast<int32_t>(s[0]), s.size() > 1 ? static_cast<int32_t>(s[1]) : 0);
            auto found = LocalMemory.find(key);
            if (found == LocalMemory.end()) {
                throw std::runtime_error("a read of unwritten local memory " + std::to_string(key.first));
            }
            return found->second;
        }
        case StorageKind::StorageBuffer: {
            const auto& buffer = StorageBuffers[static_cast<int32_t>(s[0])];
            auto found = buffer.find(s[2]);
            return found != buffer.end() ? found->second : 0xDEAD0000u + s[2];
        }
        default:
            throw std::runtime_error("a load of an unexpected kind");
        }
    }

    void Apply(const IrInterpreter::StoreRecord& store) {
        const std::vector<uint32_t>& s = store.Operands;
        switch (store.Kind) {
        case StorageKind::LocalMemory:
            LocalMemory[std::make_pair(static_cast<int32_t>(s[0]), s.size() > 2 ? static_cast<int32_t>(s[1]) : 0)] =
                s.back();
            break;
        case StorageKind::StorageBuffer:
            StorageBuffers[static_cast<int32_t>(s[0])][s[2]] = s[3];
            StorageStores.push_back({s[0], s[2], s[3]});
            break;
        default:
            throw std::runtime_error("a store of an unexpected kind");
        }
    }
};

} // namespace Tarnvale::Graphics::Shader::Testing
