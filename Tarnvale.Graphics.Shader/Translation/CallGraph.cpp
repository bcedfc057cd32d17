/*
 * Finds recursion among shader functions by turning their Call operations into lists of callee
 * indices and walking those lists depth-first with an explicit stack. Functions are known by their
 * position in the span, so the lists, the states and the stack entries share one numbering.
 */
#include "Tarnvale.Graphics.Shader/Translation/CallGraph.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation::CallGraph {

namespace {

using IntermediateRepresentation::Function;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

// Entry i lists the callees of function i. A null function keeps an empty list, so the positions
// still match; a function called twice appears twice, which costs the walk one extra look at its
// state.
std::vector<std::vector<size_t>> Callees(std::span<Function* const> functions) {
    std::vector<std::vector<size_t>> callees(functions.size());
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i] == nullptr) {
            continue;
        }
        for (const IntermediateRepresentation::BasicBlock* block : functions[i]->Blocks) {
            for (const INode* node : block->Operations) {
                const Operation* operation = node->AsOperation();
                if (operation == nullptr || operation->Inst != Instruction::Call || operation->SourcesCount() == 0) {
                    continue;
                }
                const Operand* id = operation->GetSource(0);
                // Only a constant within the span becomes an edge, so CheckNoRecursion can index
                // its arrays with a callee unchecked.
                if (id->Type == OperandType::Constant && id->Value >= 0 &&
                    static_cast<size_t>(id->Value) < functions.size()) {
                    callees[i].push_back(static_cast<size_t>(id->Value));
                }
            }
        }
    }
    return callees;
}

} // namespace

void CheckNoRecursion(std::span<Function* const> functions) {
    const std::vector<std::vector<size_t>> callees = Callees(functions);
    // Depth-first from every function, without recursion of our own: a
    // callee met again while it is still on the walk's path closes a cycle.
    enum class State : uint8_t { Unseen, OnPath, Done };
    std::vector<State> states(functions.size(), State::Unseen);
    std::vector<std::pair<size_t, size_t>> path; // function, next callee position
    for (size_t root = 0; root < functions.size(); ++root) {
        if (states[root] != State::Unseen) {
            continue;
        }
        states[root] = State::OnPath;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            // These are references into path: the emplace_back below may move its storage, so next
            // is advanced before it and neither name may be used after it.
            auto& [function, next] = path.back();
            if (next == callees[function].size()) {
                // Done is kept apart from OnPath so that shared callees pass: if 0 calls 1 and 2,
                // and 1 calls 2, then 2 is Done when 0 comes to it.
                states[function] = State::Done;
                path.pop_back();
                continue;
            }
            const size_t callee = callees[function][next++];
            if (states[callee] == State::OnPath) {
                std::string name = functions[callee] != nullptr ? std::string(functions[callee]->Name)
                                                                : "fun" + std::to_string(callee);
                throw Common::InvalidOperationException("The shader function " + name +
                                                        " calls itself, directly or through other functions; "
                                                        "recursion cannot be translated.");
            }
            if (states[callee] == State::Unseen) {
                states[callee] = State::OnPath;
                path.emplace_back(callee, 0);
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::CallGraph
