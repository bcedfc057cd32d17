#pragma once
// The IR that the vertex- and geometry-as-compute passes insert in place of
// an input, output or vertex-emission operation: loads of the vertex-info
// buffer, the invocation id and the local memories of the compute path,
// arithmetic on them, and stores to local memory and storage buffers.
//
// Every operation is inserted before the position given at construction, in
// the order of the calls; each call makes its constants first and binds
// every operand before the operation that uses it, so the order of the IR
// never depends on the compiler.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class VertexComputeIr {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using IoVariable = IntermediateRepresentation::IoVariable;
    using Operand = IntermediateRepresentation::Operand;
    using OperandHelper = IntermediateRepresentation::OperandHelper;
    using Operation = IntermediateRepresentation::Operation;
    using StorageKind = IntermediateRepresentation::StorageKind;

    VertexComputeIr(Common::Arena& arena, const ResourceManager& resourceManager, Operation* position)
        : arena_(arena), resources_(resourceManager), position_(position) {}

    Operand* Constant(int32_t value) { return OperandHelper::Constant(arena_, value); }

    Operation* Insert(Operation* operation) {
        position_->List()->AddBefore(position_, operation);
        return operation;
    }
    Operation* EmitTo(Operand* dest, Instruction inst, std::initializer_list<Operand*> sources) {
        return Insert(Operation::New(arena_, inst, dest, sources));
    }
    // The operation's new local.
    Operand* Emit(Instruction inst, std::initializer_list<Operand*> sources) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        EmitTo(dest, inst, sources);
        return dest;
    }

    // Element `element` of field `field` of "vb_info" (a vector field).
    Operation* VertexInfoTo(Operand* dest, int32_t field, int32_t element) {
        Operand* binding = Constant(resources_.Reservations().VertexInfoConstantBufferBinding);
        Operand* fieldOperand = Constant(field);
        Operand* elementOperand = Constant(element);
        return Insert(Operation::New(arena_, Instruction::Load, StorageKind::ConstantBuffer, dest,
                                     {binding, fieldOperand, elementOperand}));
    }
    Operand* VertexInfo(int32_t field, int32_t element) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        VertexInfoTo(dest, field, element);
        return dest;
    }
    // Element `element` of vector `vector` of an array field of "vb_info".
    Operand* VertexInfo(int32_t field, int32_t vector, int32_t element) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        Operand* binding = Constant(resources_.Reservations().VertexInfoConstantBufferBinding);
        Operand* fieldOperand = Constant(field);
        Operand* vectorOperand = Constant(vector);
        Operand* elementOperand = Constant(element);
        Insert(Operation::New(arena_, Instruction::Load, StorageKind::ConstantBuffer, dest,
                              {binding, fieldOperand, vectorOperand, elementOperand}));
        return dest;
    }

    // Component `component` of the invocation id.
    Operand* GlobalId(int32_t component) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        Operand* variable = Constant(static_cast<int32_t>(IoVariable::GlobalId));
        Operand* componentOperand = Constant(component);
        Insert(Operation::New(arena_, Instruction::Load, StorageKind::Input, dest, {variable, componentOperand}));
        return dest;
    }

    // A local memory of one word when index is null, else its element.
    Operation* LocalMemoryTo(Operand* dest, int32_t memoryId, Operand* index) {
        Operand* id = Constant(memoryId);
        if (index == nullptr) {
            return Insert(Operation::New(arena_, Instruction::Load, StorageKind::LocalMemory, dest, {id}));
        }
        return Insert(Operation::New(arena_, Instruction::Load, StorageKind::LocalMemory, dest, {id, index}));
    }
    Operand* LocalMemory(int32_t memoryId, Operand* index) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        LocalMemoryTo(dest, memoryId, index);
        return dest;
    }
    Operation* StoreLocalMemory(int32_t memoryId, Operand* index, Operand* value) {
        Operand* id = Constant(memoryId);
        if (index == nullptr) {
            return Insert(Operation::New(arena_, Instruction::Store, StorageKind::LocalMemory, nullptr, {id, value}));
        }
        return Insert(
            Operation::New(arena_, Instruction::Store, StorageKind::LocalMemory, nullptr, {id, index, value}));
    }

    // Element `index` of field 0 of the storage buffer at the binding.
    Operand* StorageBuffer(int32_t binding, Operand* index) {
        Operand* dest = OperandHelper::LocalVariable(arena_);
        Operand* bindingOperand = Constant(binding);
        Operand* field = Constant(0);
        Insert(Operation::New(arena_, Instruction::Load, StorageKind::StorageBuffer, dest,
                              {bindingOperand, field, index}));
        return dest;
    }
    Operation* StoreStorageBuffer(int32_t binding, Operand* index, Operand* value) {
        Operand* bindingOperand = Constant(binding);
        Operand* field = Constant(0);
        return Insert(Operation::New(arena_, Instruction::Store, StorageKind::StorageBuffer, nullptr,
                                     {bindingOperand, field, index, value}));
    }

    static bool TryGetConstant(const Operand* operand, int32_t& value) noexcept {
        if (operand == nullptr || operand->Type != IntermediateRepresentation::OperandType::Constant) {
            return false;
        }
        value = operand->Value;
        return true;
    }

    // The variable of an input or output access: its constant source 0.
    static bool TryGetVariable(const Operation& operation, IoVariable& variable) noexcept {
        int32_t value = 0;
        if (operation.SourcesCount() < 1 || !TryGetConstant(operation.GetSource(0), value)) {
            return false;
        }
        variable = static_cast<IoVariable>(value);
        return true;
    }

    // The variable's member name, or its number when it has none.
    static std::string VariableText(IoVariable variable) {
        const std::string_view name = IntermediateRepresentation::IoVariableName(variable);
        return name.empty() ? std::to_string(static_cast<int32_t>(variable)) : std::string(name);
    }
    static void LogInvalidInput(IGpuAccessor& gpuAccessor, IoVariable variable) {
        gpuAccessor.Log("Invalid input \"" + VariableText(variable) + "\".");
    }
    static void LogInvalidOutput(IGpuAccessor& gpuAccessor, const Operation& operation) {
        IoVariable variable = IoVariable::Invalid;
        TryGetVariable(operation, variable);
        gpuAccessor.Log("Invalid output \"" + VariableText(variable) + "\".");
    }

private:
    Common::Arena& arena_;
    const ResourceManager& resources_;
    Operation* position_;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
