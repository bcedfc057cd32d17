/*
 * Collects operations in ops in the order of the calls, with the operands and operations made here
 * coming from the builder's own arena. The shorthand methods go through Op, which constructs the
 * operation and hands it to Add. For a jump, a test first creates the label, then passes the same
 * pointer to the branch and to Mark.
 */
#pragma once
// A tiny builder of flat IR operation lists for tests: each call appends one
// operation, so a test reads like the code an emitter would produce.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Testing {

class IrTestBuilder {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using OperandHelper = IntermediateRepresentation::OperandHelper;

    Operand* Label() { return OperandHelper::Label(arena); }
    Operand* Local() { return OperandHelper::LocalVariable(arena); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena, value); }
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }
    Operand* R(int32_t index) { return Reg(index, Decoders::RegisterType::Gpr); }
    Operand* P(int32_t index) { return Reg(index, Decoders::RegisterType::Predicate); }
    Operand* Flag(int32_t index) { return Reg(index, Decoders::RegisterType::Flag); }
    Operand* Reg(int32_t index, Decoders::RegisterType type) {
        return OperandHelper::Register(arena, Decoders::Register(index, type));
    }

    // A null dest gives an operation without destinations, as Return and Call use it.
    Operation* Op(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources = {}) {
        return Add(Operation::New(arena, inst, dest, sources));
    }
    // dest = Copy source
    Operation* Copy(Operand* dest, Operand* source) { return Op(Instruction::Copy, dest, {source}); }
    // A filler operation: a new local = Copy value.
    Operation* Work(int32_t value) { return Copy(Local(), Const(value)); }
    // Labels travel as the single destination, for marks and branches alike. That constructor
    // records the writer for any kind of operand, so a label's AssigningNode is whichever of these
    // operations was built last.
    Operation* Mark(Operand* label) { return Op(Instruction::MarkLabel, label); }
    Operation* Branch(Operand* label) { return Op(Instruction::Branch, label); }
    Operation* BranchIfTrue(Operand* label, Operand* condition) {
        return Op(Instruction::BranchIfTrue, label, {condition});
    }
    Operation* BranchIfFalse(Operand* label, Operand* condition) {
        return Op(Instruction::BranchIfFalse, label, {condition});
    }
    Operation* Return() { return Op(Instruction::Return, nullptr); }
    // The function id is passed as a constant in source 0, and the call has no destination.
    Operation* Call(int32_t functionId) { return Op(Instruction::Call, nullptr, {Const(functionId)}); }

    // Appends the pointer without copying, so it also takes operations built by other means,
    // provided they live as long as ops is used.
    Operation* Add(Operation* operation) {
        ops.push_back(operation);
        return operation;
    }

    // Owns what ops points to, so neither the list nor operands taken from the builder may be used
    // after it is gone.
    Common::Arena arena;
    std::vector<Operation*> ops;
};

} // namespace Tarnvale::Graphics::Shader::Testing
