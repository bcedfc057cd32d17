/*
 * Creates nodes in one shared arena and appends them to a given block, so a test reads as the
 * sequence of statements it describes. The constructor sets up an empty main block and a function
 * around it, and Local registers new locals with that function so that they are declared.
 * Expression helpers such as Constant, Op and Not return detached nodes, which take effect once a
 * statement or block condition uses them. Body then prints the result for comparison.
 */
#pragma once
// Builds structured trees by hand for the goto elimination and optimiser
// tests; statements that only mark a place are comments ("// S1").

#include <initializer_list>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstComment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstDump.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoStatement.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::Testing {

class AstTreeBuilder {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // Main and Function are built from the arena, which works because the arena is declared first.
    AstTreeBuilder()
        : Main(arena.New<AstBlock>(AstBlockType::Main, nullptr)),
          Function(arena, Main, "fun0", AggregateType::Void, {}, {}) {
        // Goto returns a reference into this vector. Up to 64 gotos fit without reallocation, so
        // references handed out earlier stay valid until then.
        Gotos.reserve(64);
    }

    // A new local, declared in the function's Locals.
    AstOperand* Local(AggregateType type = AggregateType::S32) {
        auto* local = arena.New<AstOperand>(arena, IntermediateRepresentation::OperandType::LocalVariable, 0);
        local->VarType = type;
        Function.Locals.Add(local);
        return local;
    }
    // Makes a new node on each call, even for equal values, so two places in a tree do not share
    // one operand.
    AstOperand* Constant(int32_t value) {
        return arena.New<AstOperand>(arena, IntermediateRepresentation::OperandType::Constant, value);
    }
    AstOperation* Op(Instruction inst, std::initializer_list<IAstNode*> sources,
                     StorageKind kind = StorageKind::None) {
        std::vector<IAstNode*> list(sources);
        return arena.New<AstOperation>(arena, inst, kind, false, list, static_cast<int32_t>(list.size()));
    }
    AstOperation* Not(IAstNode* node) { return AstHelper::InverseCond(arena, node); }

    // Statements appended to a block.
    AstBlock* Block(AstBlock* parent, AstBlockType type, IAstNode* condition = nullptr) {
        auto* block = arena.New<AstBlock>(type, condition);
        parent->AddLast(block);
        return block;
    }
    AstComment* Comment(AstBlock* parent, std::string_view text) {
        auto* comment = arena.New<AstComment>(arena.NewString(text));
        parent->AddLast(comment);
        return comment;
    }
    AstAssignment* Assign(AstBlock* parent, IAstNode* destination, IAstNode* source) {
        auto* assignment = arena.New<AstAssignment>(destination, source);
        parent->AddLast(assignment);
        return assignment;
    }
    // Returns the operation itself, so a test can look at its sources after a pass has run.
    AstOperation* Statement(AstBlock* parent, AstOperation* op) {
        parent->AddLast(op);
        return op;
    }

    // A goto as the construction leaves it: t = condition, then the goto node.
    // The label (t = false) is placed separately with Label.
    GotoStatement& Goto(AstBlock* parent, AstAssignment* label, IAstNode* condition,
                        Instruction inst = Instruction::BranchIfTrue, bool isLoop = false) {
        // The condition is stored in the label's local first; the branch node after it has no
        // sources, so the link between the two is the label kept in the Gotos entry.
        Assign(parent, label->Destination, condition);
        AstOperation* node = Statement(parent, Op(inst, {}));
        Gotos.push_back(GotoStatement{node, label, isLoop});
        return Gotos.back();
    }
    // A detached label of a new Bool temporary.
    AstAssignment* NewLabel() { return arena.New<AstAssignment>(Local(AggregateType::Bool), Constant(0)); }
    // Appends a label made by NewLabel. Until this call the label is in no block, so a goto can
    // refer to it before its position is fixed, and the order of calls decides whether the jump
    // goes forward or back.
    AstAssignment* Label(AstBlock* parent, AstAssignment* label) {
        parent->AddLast(label);
        return label;
    }

    // Prints the statements only, without the signature and the list of locals that Dump on the
    // whole function puts first.
    std::string Body() const { return AstDump::DumpBody(Function); }

    // Must stay the first data member: members are initialised in declaration order and destroyed
    // in reverse, so the nodes exist for as long as Function and Gotos refer to them.
    Common::Arena arena;
    AstBlock* Main;
    StructuredFunction Function;
    std::vector<GotoStatement> Gotos;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr::Testing
