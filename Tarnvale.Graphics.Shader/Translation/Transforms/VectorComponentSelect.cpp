/*
 * Unrolls a constant-buffer vector load with a dynamic component into loads with constant
 * components. IsCandidate filters by opcode and storage kind alone; RunPass then checks the
 * operands and the field's declared type before it inserts anything. The new operations go in
 * front of the original load, which is finally turned in place into a copy of the selected value.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"


#include "Tarnvale.Common/SmallVector.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

namespace {

// Components of the field's vector type; 1 for scalars.
int32_t ComponentCount(AggregateType type) {
    // The mask drops the element type, so a vector is recognised by its size whatever its
    // components are. A result of 1 tells RunPass there is nothing to unroll.
    switch (type & AggregateType::ElementCountMask) {
    case AggregateType::Vector2:
        return 2;
    case AggregateType::Vector3:
        return 3;
    case AggregateType::Vector4:
        return 4;
    default:
        return 1;
    }
}

} // namespace

bool VectorComponentSelect::IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage, TargetLanguage, FeatureFlags) {
    return gpuAccessor.QueryHostNeedsVectorComponentSelect();
}

bool VectorComponentSelect::IsCandidate(const Operation* operation) noexcept {
    // Loads with a constant component pass here too, and RunPass returns them unchanged. The test
    // may be wider than what RunPass rewrites but not narrower, or the driver would never hand
    // over a load that needs the change.
    return operation->Inst == Instruction::Load && operation->StorageKind == StorageKind::ConstantBuffer;
}

VectorComponentSelect::Operation* VectorComponentSelect::RunPass(const TransformContext& context,
                                                                 Operation* operation) {
    // The opcode test is repeated because TransformPasses::Walk hands over operations unfiltered.
    if (operation->Inst != Instruction::Load || operation->StorageKind != StorageKind::ConstantBuffer ||
        operation->SourcesCount() < 3) {
        return operation;
    }
    Operation::Operands sources = operation->Sources();
    const Operand* binding = sources[0];
    const Operand* fieldIndex = sources[1];
    // The component is the last source. Sources between the field and the component, such as an
    // array index, are carried into each new load.
    Operand* component = sources.back();
    if (binding->Type != OperandType::Constant || fieldIndex->Type != OperandType::Constant ||
        component->Type == OperandType::Constant) {
        return operation;
    }

    const StructuredIr::BufferDefinition* buffer =
        context.ResourceManager.Properties().ConstantBuffers().TryGet(binding->Value);
    if (buffer == nullptr || buffer->Type == nullptr || fieldIndex->Value < 0 ||
        static_cast<size_t>(fieldIndex->Value) >= buffer->Type->Fields.size()) {
        return operation;
    }
    int32_t count = ComponentCount(buffer->Type->Fields[static_cast<size_t>(fieldIndex->Value)].Type);
    // With a scalar field the last source is not a vector component and may be an array index, so
    // it must not be unrolled.
    if (count == 1) {
        return operation;
    }

    Common::Arena& arena = context.Arena;
    IntermediateRepresentation::NodeList& list = *operation->List();
    Common::SmallVector<Operand*, 8> loadSources;
    Operand* selected = nullptr;
    // For a three-component field and k = 2, i = 1 compares 2 with 1 and keeps v0, then i = 2
    // matches and selects v2. With k = 7 neither compare holds and v0 passes through both selects.
    for (int32_t i = 0; i < count; ++i) {
        loadSources.clear();
        for (size_t j = 0; j + 1 < sources.size(); ++j) {
            loadSources.push_back(sources[j]);
        }
        Operand* index = OperandHelper::Constant(arena, i);
        loadSources.push_back(index);

        Operand* value = OperandHelper::LocalVariable(arena);
        Operation* load = Operation::New(arena, Instruction::Load, StorageKind::ConstantBuffer, value,
                                         Operation::Operands(loadSources.begin(), loadSources.size()));
        list.AddBefore(operation, load);
        if (i == 0) {
            selected = value;
            continue;
        }

        Operand* isComponent = OperandHelper::LocalVariable(arena);
        Operand* componentIndex = OperandHelper::Constant(arena, i);
        Operation* compare = Operation::New(arena, Instruction::CompareEqual, isComponent, {component, componentIndex});
        list.AddBefore(operation, compare);

        Operand* choice = OperandHelper::LocalVariable(arena);
        Operation* select =
            Operation::New(arena, Instruction::ConditionalSelect, choice, {isComponent, value, selected});
        list.AddBefore(operation, select);
        selected = choice;
    }

    // The operation is changed only after the loop, which reads its sources in each round.
    // Returning it resumes the walk behind the new loads.
    operation->TurnInto(Instruction::Copy, selected);
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
