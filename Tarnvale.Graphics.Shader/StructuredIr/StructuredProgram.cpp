#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgram.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <typeinfo>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstComment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoElimination.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/OperandInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/PhiFunctions.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::StructuredProgram {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::Function;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionName;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureOperation;

namespace {

bool IsBranch(Instruction inst) noexcept {
    return inst == Instruction::Branch || inst == Instruction::BranchIfFalse || inst == Instruction::BranchIfTrue;
}

bool IsInputOrOutput(StorageKind kind) noexcept {
    return kind == StorageKind::Input || kind == StorageKind::InputPerPatch || kind == StorageKind::Output ||
           kind == StorageKind::OutputPerPatch;
}

// Records the inputs and outputs that a load or store touches and the
// constant buffers it reads.
void RecordMemoryUse(StructuredProgramContext& context, const Operation& operation) {
    if (operation.Inst != Instruction::Load && operation.Inst != Instruction::Store) {
        return;
    }
    StorageKind kind = operation.StorageKind;
    if (IsInputOrOutput(kind)) {
        auto ioVariable = static_cast<IoVariable>(operation.GetSource(0)->Value);
        bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
        int32_t location = 0;
        int32_t component = 0;
        if (context.Definitions.HasPerLocationInputOrOutput(ioVariable, isOutput)) {
            location = operation.GetSource(1)->Value;
            if (operation.SourcesCount() > 2 && operation.GetSource(2)->Type == OperandType::Constant &&
                ioVariable == IoVariable::UserDefined && context.Definitions.HasTransformFeedbackOutputs(isOutput) &&
                context.Definitions.GetTransformFeedbackOutputComponents(location, operation.GetSource(2)->Value) ==
                    1) {
                component = operation.GetSource(2)->Value;
            }
        }
        context.Info->IoDefinitions.Add(IoDefinition(kind, ioVariable, location, component));
    } else if (kind == StorageKind::ConstantBuffer && operation.SourcesCount() > 0 &&
               operation.GetSource(0)->Type == OperandType::Constant) {
        context.ResourceManager.SetUsedConstantBufferBinding(operation.GetSource(0)->Value);
    }
}

// The source nodes of the operation, followed by one node per extra
// destination (which the operation defines), in the context's scratch list
// (the nodes copy them into the arena).
std::span<IAstNode* const> MakeSources(StructuredProgramContext& context, const Operation& operation,
                                       TargetLanguage targetLanguage, std::span<Function* const> functions) {
    Instruction inst = operation.Inst;
    int32_t sourcesCount = operation.SourcesCount();
    int32_t extra = operation.DestsCount() > 0 && !IsVectorDestInst(inst) ? operation.DestsCount() - 1 : 0;
    std::vector<IAstNode*>& sources = context.SourcesScratch;
    sources.assign(static_cast<std::size_t>(sourcesCount + extra), nullptr);

    if (inst == Instruction::Call && targetLanguage == TargetLanguage::Spirv) {
        int32_t functionId = operation.GetSource(0)->Value;
        if (functionId < 0 || static_cast<std::size_t>(functionId) >= functions.size() ||
            functions[static_cast<std::size_t>(functionId)] == nullptr) {
            throw Common::IndexOutOfRangeException("Call to function " + std::to_string(functionId) +
                                                   ", which the program does not have.");
        }
        int32_t inCount = functions[static_cast<std::size_t>(functionId)]->InArgumentsCount;
        sources[0] = context.Arena.New<AstOperand>(context.Arena, OperandType::Constant, functionId);
        for (int32_t i = 1; i < sourcesCount; ++i) {
            IAstNode* node = context.GetOperandOrCbLoad(operation.GetSource(i));
            if (i - 1 < inCount) {
                // Input arguments are passed through temporaries of their own.
                AstOperand* temp = context.NewTemp(AggregateType::S32);
                context.AddNode(context.Arena.New<AstAssignment>(temp, node));
                node = temp;
            }
            sources[static_cast<std::size_t>(i)] = node;
        }
    } else {
        Operation::Operands irSources = operation.Sources();
        for (std::size_t i = 0; i < irSources.size(); ++i) {
            sources[i] = context.GetOperandOrCbLoad(irSources[i]);
        }
    }

    for (int32_t j = 0; j < extra; ++j) {
        AstOperand* dest = context.GetOperand(operation.GetDest(j + 1));
        if (dest != nullptr) {
            dest->VarType = InstructionInfo::GetSrcVarType(inst, sourcesCount + j);
        }
        sources[static_cast<std::size_t>(sourcesCount + j)] = dest;
    }
    return sources;
}

AstTextureOperation* MakeTextureNode(StructuredProgramContext& context, const TextureOperation& texture,
                                     Instruction inst, std::span<IAstNode* const> sources) {
    return context.Arena.New<AstTextureOperation>(context.Arena, inst, texture.Type, texture.Format, texture.Flags,
                                                  texture.Set, texture.Binding, texture.SamplerSet,
                                                  texture.SamplerBinding, texture.Index, sources);
}

AstOperation* MakeOperationNode(StructuredProgramContext& context, const Operation& operation, Instruction inst,
                                std::span<IAstNode* const> sources) {
    auto* node = context.Arena.New<AstOperation>(context.Arena, inst, operation.StorageKind, operation.ForcePrecise,
                                                 sources, operation.SourcesCount());
    node->Index = operation.Index;
    return node;
}

AggregateType Widen(AggregateType scalarType, int32_t components) noexcept {
    switch (components) {
    case 2: return scalarType | AggregateType::Vector2;
    case 3: return scalarType | AggregateType::Vector3;
    case 4: return scalarType | AggregateType::Vector4;
    default: return scalarType;
    }
}

void AddHelperFunctionUse(StructuredProgramContext& context, Instruction inst) {
    HelperFunctionsMask& mask = context.Info->HelperFunctionsMask;
    switch (inst) {
    case Instruction::FSIBegin:
    case Instruction::FSIEnd: mask |= HelperFunctionsMask::FSI; break;
    case Instruction::MultiplyHighS32: mask |= HelperFunctionsMask::MultiplyHighS32; break;
    case Instruction::MultiplyHighU32: mask |= HelperFunctionsMask::MultiplyHighU32; break;
    case Instruction::SwizzleAdd: mask |= HelperFunctionsMask::SwizzleAdd; break;
    default: break;
    }
    if (inst == (Instruction::Minimum | Instruction::FP32) || inst == (Instruction::Maximum | Instruction::FP32)) {
        mask |= HelperFunctionsMask::MinMaxF32;
    } else if (inst == (Instruction::Minimum | Instruction::FP64) ||
               inst == (Instruction::Maximum | Instruction::FP64)) {
        mask |= HelperFunctionsMask::MinMaxF64;
    }
}

} // namespace

bool IsVectorDestInst(Instruction inst) noexcept {
    return inst == Instruction::ImageLoad || inst == Instruction::TextureSample;
}

Instruction GetLogicalFromBitwiseInst(Instruction inst) {
    switch (inst) {
    case Instruction::BitwiseAnd: return Instruction::LogicalAnd;
    case Instruction::BitwiseExclusiveOr: return Instruction::LogicalExclusiveOr;
    case Instruction::BitwiseNot: return Instruction::LogicalNot;
    case Instruction::BitwiseOr: return Instruction::LogicalOr;
    default: break;
    }
    std::string_view name = InstructionName(inst);
    std::string text = name.empty() || (inst & ~Instruction::Mask) != static_cast<Instruction>(0)
                           ? std::to_string(static_cast<int32_t>(inst))
                           : std::string(name);
    throw Common::ArgumentException("Unexpected instruction \"" + text + "\".");
}

bool AreAllSourceTypesEqual(std::span<IAstNode* const> sources, AggregateType type) {
    for (const IAstNode* source : sources) {
        const auto* operand = AstCast<AstOperand>(source);
        if (operand == nullptr || operand->VarType != type) {
            return false;
        }
    }
    return true;
}

namespace {

using PhiCopyRef = StructuredProgramContext::PhiCopyRef;

// The phi entry of a local when the function's phi copies are kept as records
// (only then do the walks need it), else null.
const StructuredProgramContext::PhiLocalInfo* PhiInfoOf(const StructuredProgramContext* context,
                                                        const Operand* operand) {
    if (context == nullptr || !context->PhisAreVirtual || operand == nullptr ||
        operand->Type != OperandType::LocalVariable) {
        return nullptr;
    }
    return context->FindPhiLocal(operand);
}

// GetVarTypeFromUses, seeing the phi copies of the context's function where
// their IR nodes would be (none without a context).
AggregateType VarTypeFromUses(const StructuredProgramContext* context, const Operand& operand,
                              ScratchPointerSet& visited) {
    // Follows the first unvisited copy of each local in the chain.
    visited.Clear();
    const Operand* current = &operand;
    // A copy to dest is followed unless it is the start or was met before.
    auto follow = [&](const Operand* dest) { return dest != &operand && visited.Insert(dest); };
    while (current != nullptr) {
        const Operand* next = nullptr;
        // Only a phi's temporary (which has no IR readers) and a local whose
        // IR readers fix nothing need the local's entry.
        const StructuredProgramContext::PhiLocalInfo* info =
            current->UseNodes.Count() == 0 ? PhiInfoOf(context, current) : nullptr;
        if (info != nullptr && info->TempOfPhi != 0) {
            // A phi's temporary: its one reader is the copy to the phi's
            // destination.
            const Operand* dest = context->Phis[info->TempOfPhi - 1].Phi->Dest;
            if (dest != nullptr) {
                if (dest->Type != OperandType::LocalVariable) {
                    return OperandInfo::GetVarType(dest->Type);
                }
                if (follow(dest)) {
                    next = dest;
                }
            }
            current = next;
            continue;
        }
        bool found = false;
        bool readByPhi = false;
        for (INode* user : current->UseNodes) {
            const Operation* op = user->AsOperation();
            if (op == nullptr) {
                readByPhi = true; // a phi, removed or kept as records
                continue;
            }
            if (op->Inst == Instruction::Copy) {
                const Operand* dest = op->Dest();
                if (dest == nullptr) {
                    continue; // a copy that nothing reads fixes no type
                }
                if (dest->Type != OperandType::LocalVariable) {
                    return OperandInfo::GetVarType(dest->Type);
                }
                if (follow(dest)) {
                    next = dest;
                    found = true;
                    break;
                }
                continue;
            }
            Operation::Operands opSources = op->Sources();
            for (std::size_t i = 0; i < opSources.size(); ++i) {
                if (opSources[i] == current) {
                    return InstructionInfo::GetSrcVarType(op->Inst, static_cast<int32_t>(i));
                }
            }
        }
        // The phi copies that read the local come after its IR readers; each
        // copies into its phi's temporary, a local. A local that phis read
        // lists them among its users, so only such a local has any.
        if (!found && info == nullptr && readByPhi) {
            info = PhiInfoOf(context, current);
        }
        for (uint32_t reader = info != nullptr && !found ? info->FirstPhiReader : 0; reader != 0;
             reader = context->PhiReaders[reader - 1].Next) {
            const Operand* dest = context->Phis[context->PhiReaders[reader - 1].Copy.Phi].Temp;
            if (follow(dest)) {
                next = dest;
                break;
            }
        }
        current = next;
    }
    return AggregateType::S32;
}

using DefinitionNode = StructuredProgramContext::DefinitionNode;
using PhiNode = IntermediateRepresentation::PhiNode;

// The name of the node in the walk's visited set: the IR node, the phi for
// "dest = t", the phi's source entry for "t = source". No two nodes share a
// name.
const void* NameOf(const DefinitionNode& node) {
    if (node.Real != nullptr) {
        return node.Real;
    }
    if (node.Source < 0) {
        return node.Phi;
    }
    return &node.Phi->Sources()[static_cast<std::size_t>(node.Source)];
}

// The last copy into a phi's temporary, which assigns it last; false for a
// phi without sources.
bool LastCopyOf(const PhiNode& phi, DefinitionNode& definition) {
    const std::size_t count = phi.Sources().size();
    if (count == 0) {
        return false;
    }
    definition = DefinitionNode{nullptr, &phi, static_cast<int32_t>(count - 1)};
    return true;
}

// How the walk goes on from a local the node reads.
enum class Definition {
    None,     // nothing assigns the local, or a removed phi that reads nothing
    PassesOn, // a copy or select (or phi) to walk through
    Makes,    // an operation that makes the value
};

// The node that assigns the local, as the IR would have it after phi
// removal. With phi records (which make sure every phi assigns its
// destination), a phi destination is assigned by "dest = t" and a local
// whose assigning node is a phi it is not the destination of is left with a
// phi that removal emptied.
Definition DefinitionOf(const StructuredProgramContext& context, const Operand& local, DefinitionNode& definition) {
    const INode* assigning = local.AssigningNode;
    if (assigning == nullptr) {
        return Definition::None;
    }
    if (const PhiNode* phi = assigning->AsPhi(); phi != nullptr && context.PhisAreVirtual) {
        if (phi->Dest != &local) {
            return Definition::None;
        }
        definition = DefinitionNode{nullptr, phi, -1};
        return Definition::PassesOn;
    }
    definition = DefinitionNode{assigning, nullptr, -1};
    const Operation* defining = assigning->AsOperation();
    const bool passesOn = defining == nullptr || defining->Inst == Instruction::Copy ||
                          defining->Inst == Instruction::ConditionalSelect;
    return passesOn ? Definition::PassesOn : Definition::Makes;
}

// Calls visit(source) for each source the node reads through which a 64-bit
// value can arrive (not a select's condition), until it returns false; false
// then. "dest = t" is not handled here: its temporary is read by it only.
template <typename Visit>
bool ForEachSource(const DefinitionNode& node, Visit&& visit) {
    if (node.Real == nullptr) {
        return visit(node.Phi->Sources()[static_cast<std::size_t>(node.Source)].Operand);
    }
    if (const Operation* op = node.Real->AsOperation()) {
        Operation::Operands sources = op->Sources();
        const std::size_t first = op->Inst == Instruction::ConditionalSelect ? 1 : 0;
        for (std::size_t i = first; i < sources.size(); ++i) {
            if (!visit(sources[i])) {
                return false;
            }
        }
        return true;
    }
    // A phi outside the records still reads its own sources.
    const int32_t count = node.Real->SourcesCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!visit(node.Real->GetSource(i))) {
            return false;
        }
    }
    return true;
}

bool MakesDouble(const Operation& defining) {
    const Instruction inst = defining.Inst;
    const InstructionInfo::InstInfo& info = InstructionInfo::GetInfo(inst);
    return info.Filled && !IsVectorDestInst(inst) && InstructionInfo::GetDestVarType(inst) == AggregateType::FP64;
}

// IsDefinedAs64Bit from the given start node, whose destination is dest.
bool DefinedAs64Bit(StructuredProgramContext& context, const DefinitionNode& start, const Operand* dest) {
    using Width = AstOperand::ValueWidth;
    // The start's mark lives in its destination's node only when the start
    // is that local's assigning node (a phi's temporary has one per source).
    const Operand* self = nullptr;
    if (dest != nullptr && dest->Type == OperandType::LocalVariable) {
        DefinitionNode assigning;
        bool assigns;
        if (start.Real != nullptr) {
            assigns = dest->AssigningNode == start.Real;
        } else if (start.Source < 0) {
            assigns = true; // the records are only made when each phi assigns its destination
        } else {
            assigns = LastCopyOf(*start.Phi, assigning) && assigning.Source == start.Source;
        }
        if (assigns) {
            self = dest;
            if (const Width known = context.Local(self).DefinedWidth; known != Width::Unknown) {
                return known == Width::Wide;
            }
        }
    }
    auto finish = [&](bool wide) {
        if (self != nullptr) {
            context.Local(self).DefinedWidth = wide ? Width::Wide : Width::Narrow;
        }
        return wide;
    };

    // What one source tells: a 64-bit value, nothing more, or a copy or
    // select (or phi) behind it whose answer is not known yet.
    enum class Found { Wide, Nothing, Unknown };
    auto look = [&context](const Operand* source, DefinitionNode& definition) {
        if (source == nullptr || source->Type != OperandType::LocalVariable) {
            return Found::Nothing;
        }
        switch (DefinitionOf(context, *source, definition)) {
        case Definition::None: return Found::Nothing;
        case Definition::Makes: return MakesDouble(*definition.Real->AsOperation()) ? Found::Wide : Found::Nothing;
        case Definition::PassesOn: break;
        }
        switch (context.Local(source).DefinedWidth) {
        case Width::Wide: return Found::Wide;
        case Width::Narrow: return Found::Nothing;
        case Width::Unknown: break;
        }
        return Found::Unknown;
    };

    // Most starts are settled by their own sources, without setting up the
    // walk.
    if (start.Real != nullptr || start.Source >= 0) {
        bool unknown = false;
        bool wide = false;
        ForEachSource(start, [&](const Operand* source) {
            DefinitionNode definition;
            const Found found = look(source, definition);
            wide = found == Found::Wide;
            unknown = unknown || found == Found::Unknown;
            return !wide;
        });
        if (wide || !unknown) {
            return finish(wide);
        }
    }

    ScratchPointerSet& visited = context.VisitedScratch;
    std::vector<DefinitionNode>& queue = context.DefinitionsScratch;
    std::vector<const Operand*>& passed = context.OperandsScratch;
    visited.Clear();
    queue.clear();
    passed.clear();
    visited.Insert(NameOf(start));
    queue.push_back(start);
    bool wide = false;
    // Breadth first; the visited set holds the names of the queued nodes.
    for (std::size_t next = 0; next < queue.size() && !wide; ++next) {
        const DefinitionNode node = queue[next];
        if (node.Real == nullptr && node.Source < 0) {
            // "dest = t": t's one assignment that counts is its last copy. The
            // temporary is read by this copy only, so it keeps no mark.
            DefinitionNode definition;
            if (LastCopyOf(*node.Phi, definition) && visited.Insert(NameOf(definition))) {
                queue.push_back(definition);
            }
            continue;
        }
        ForEachSource(node, [&](const Operand* source) {
            DefinitionNode definition;
            switch (look(source, definition)) {
            case Found::Wide: wide = true; return false;
            case Found::Nothing: return true;
            case Found::Unknown: break;
            }
            if (visited.Insert(NameOf(definition))) { // queued when new
                queue.push_back(definition);
                passed.push_back(source);
            }
            return true;
        });
    }
    if (!wide) {
        for (const Operand* source : passed) {
            context.Local(source).DefinedWidth = Width::Narrow;
        }
    }
    return finish(wide);
}

} // namespace

AggregateType GetVarTypeFromUses(const Operand& operand) {
    ScratchPointerSet visited;
    return GetVarTypeFromUses(operand, visited);
}

AggregateType GetVarTypeFromUses(const Operand& operand, ScratchPointerSet& visited) {
    return VarTypeFromUses(nullptr, operand, visited);
}

// Whether the value a select or copy passes on is 64 bits wide, from what
// defines its sources: a double must stay a double, since no bitcast joins
// values of different widths. Copies and selects are followed back to the
// operation that makes the value.
//
// The answer for a node depends only on the nodes it reaches, so it is kept
// in the node of the local the node assigns: a walk that finds no 64-bit
// definition has seen everything each node on its way reaches, and marks all
// of them narrow; one that finds one marks its start wide. Later walks stop
// at marked nodes, so the copy chains that phi removal leaves are walked
// about once per function instead of once per copy.
bool IsDefinedAs64Bit(StructuredProgramContext& context, const Operation& operation) {
    return DefinedAs64Bit(context, DefinitionNode{&operation, nullptr, -1}, operation.Dest());
}

namespace {

// GetVarTypeFromUses of a copy's or select's destination. A phi's temporary
// is the destination of one copy per source, and the walk from it gives the
// same answer every time: it is kept in the local's node.
AggregateType GetDestVarTypeFromUses(StructuredProgramContext& context, const Operand& dest) {
    if (dest.Type != OperandType::LocalVariable) {
        return VarTypeFromUses(&context, dest, context.VisitedScratch);
    }
    AstOperand& node = context.Local(&dest);
    if (!node.TypeFromUsesKnown) {
        node.TypeFromUses = VarTypeFromUses(&context, dest, context.VisitedScratch);
        node.TypeFromUsesKnown = true;
    }
    return node.TypeFromUses;
}

// Prepares the phi copies of the function (see StructuredProgramContext::
// Phis) and counts its nodes. False, with the function left to the IR phi
// removal (and nodesCount not to be used), when a phi does not fit the
// records: a source without an operand (which the IR copy refuses) or from a
// block that is not the function's block at its index, or a destination that
// another node assigns (or another phi as well).
bool PreparePhiCopies(StructuredProgramContext& context, Common::Arena& arena, std::span<BasicBlock* const> blocks,
                      std::size_t& nodesCount) {
    context.PhisAreVirtual = false;
    context.Phis.clear();
    context.PhiReaders.clear();
    context.BlockCopies.clear();
    context.BlockCopySources.clear();
    std::vector<uint32_t>& starts = context.BlockCopiesStart;
    starts.assign(blocks.size() + 1, 0);
    // The sources of the phis in order, with their blocks' indices; freed
    // before the statements are built, whose peak they would add to.
    std::vector<Operand*> sourceOperands;
    std::vector<uint32_t> sourceBlocks;
    nodesCount = 0;
    // One walk over the blocks and their nodes finds the phis (a walk over
    // every node costs a cache miss per node on a large function) and
    // everything the records need from them; the records are then made from
    // the lists.
    for (std::size_t position = 0; position < blocks.size(); ++position) {
        const BasicBlock* block = blocks[position];
        if (block == nullptr || block->Index < 0 || static_cast<std::size_t>(block->Index) != position) {
            return false;
        }
        nodesCount += block->Operations.Count();
        for (const INode* node : block->Operations) {
            const IntermediateRepresentation::PhiNode* phi = node->AsPhi();
            if (phi == nullptr) {
                continue;
            }
            // The walks find a phi destination's copy through the phi, which
            // must therefore be the destination's assigning node.
            if (phi->Dest != nullptr && phi->Dest->AssigningNode != phi) {
                return false;
            }
            for (const IntermediateRepresentation::PhiNode::PhiSource& source : phi->Sources()) {
                const BasicBlock* from = source.Block;
                if (source.Operand == nullptr || from == nullptr || from->Index < 0 ||
                    static_cast<std::size_t>(from->Index) >= blocks.size() ||
                    blocks[static_cast<std::size_t>(from->Index)] != from) {
                    return false;
                }
                ++starts[static_cast<std::size_t>(from->Index) + 1];
                sourceOperands.push_back(source.Operand);
                sourceBlocks.push_back(static_cast<uint32_t>(from->Index));
            }
            context.Phis.push_back(StructuredProgramContext::PhiRecord{phi, nullptr});
        }
    }
    if (context.Phis.empty()) {
        return true; // nothing to remove; the walks need no records
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        starts[i] += starts[i - 1];
    }
    context.BlockCopies.resize(starts.back());
    context.BlockCopySources.resize(starts.back());
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    std::size_t listed = 0;
    for (std::size_t position = 0; position < context.Phis.size(); ++position) {
        StructuredProgramContext::PhiRecord& record = context.Phis[position];
        const auto phiPosition = static_cast<uint32_t>(position);
        record.Temp = IntermediateRepresentation::OperandHelper::LocalVariable(arena);
        context.PhiLocals.TryEmplace(record.Temp).first.TempOfPhi = phiPosition + 1;
        const std::size_t count = record.Phi->Sources().size();
        for (std::size_t i = 0; i < count; ++i, ++listed) {
            const PhiCopyRef copy{phiPosition, static_cast<uint32_t>(i)};
            Operand* value = sourceOperands[listed];
            const uint32_t slot = fill[sourceBlocks[listed]]++;
            context.BlockCopies[slot] = copy;
            context.BlockCopySources[slot] = value;
            if (!value->IsLocal()) {
                continue; // only locals list their readers
            }
            const auto reader = static_cast<uint32_t>(context.PhiReaders.size()) + 1;
            context.PhiReaders.push_back(StructuredProgramContext::PhiReader{copy, 0});
            StructuredProgramContext::PhiLocalInfo& entry = context.PhiLocals.TryEmplace(value).first;
            if (entry.LastPhiReader != 0) {
                context.PhiReaders[entry.LastPhiReader - 1].Next = reader;
            } else {
                entry.FirstPhiReader = reader;
            }
            entry.LastPhiReader = reader;
        }
    }
    context.PhisAreVirtual = true;
    return true;
}

// One phi copy as AddOperation builds a copy: "dest = t" when toDest, else
// "t = source" (source is the phi's source copy.Source).
void AddPhiCopy(StructuredProgramContext& context, const PhiCopyRef& copy, bool toDest, Operand* source) {
    const StructuredProgramContext::PhiRecord& record = context.Phis[copy.Phi];
    Operand* dest = toDest ? record.Phi->Dest : record.Temp;
    if (toDest) {
        source = record.Temp;
    }
    IAstNode* value = context.GetOperandOrCbLoad(source);
    if (dest == nullptr) {
        std::array<IAstNode*, 1> sources{value};
        auto* node = context.Arena.New<AstOperation>(context.Arena, Instruction::Copy, StorageKind::None,
                                                     /*forcePrecise=*/false, sources, 1);
        context.AddNode(node);
        return;
    }
    AstOperand* destNode = context.GetOperand(dest);
    AggregateType varType = GetDestVarTypeFromUses(context, *dest);
    const DefinitionNode self{nullptr, record.Phi, toDest ? -1 : static_cast<int32_t>(copy.Source)};
    if (DefinedAs64Bit(context, self, dest)) {
        varType = AggregateType::FP64;
    }
    destNode->VarType = varType;
    context.AddNode(context.Arena.New<AstAssignment>(destNode, value));
}

// The copies into the phi temporaries that the block ends with.
void AddBlockCopies(StructuredProgramContext& context, const BasicBlock& block) {
    const auto index = static_cast<std::size_t>(block.Index);
    for (uint32_t i = context.BlockCopiesStart[index]; i < context.BlockCopiesStart[index + 1]; ++i) {
        AddPhiCopy(context, context.BlockCopies[i], /*toDest=*/false, context.BlockCopySources[i]);
    }
}

} // namespace

void AddOperation(StructuredProgramContext& context, const Operation& operation, TargetLanguage targetLanguage,
                  std::span<Function* const> functions) {
    Instruction inst = operation.Inst;
    RecordMemoryUse(context, operation);

    std::span<IAstNode* const> sources = MakeSources(context, operation, targetLanguage, functions);
    // Most operations are plain ones; the type test is cheap for them.
    const bool plain = typeid(operation) == typeid(Operation);
    const auto* texture = plain ? nullptr : dynamic_cast<const TextureOperation*>(&operation);
    // The component mask is only read for vector results; counting it for
    // every operation costs a library call on targets without the
    // population-count instruction.
    const int32_t components = IsVectorDestInst(inst) ? std::popcount(static_cast<uint32_t>(operation.Index)) : 0;

    if (components > 1) {
        // Several results: one vector temporary, then its components.
        AggregateType varType = InstructionInfo::GetDestVarType(inst);
        if (texture != nullptr && inst == Instruction::ImageLoad) {
            varType = TextureFormatExtensions::GetComponentType(texture->Format);
        }
        IAstNode* expression = texture != nullptr ? static_cast<IAstNode*>(MakeTextureNode(context, *texture, inst, sources))
                                                  : MakeOperationNode(context, operation, inst, sources);
        AstOperand* temp = context.NewTemp(Widen(varType, components));
        context.AddNode(context.Arena.New<AstAssignment>(temp, expression));
        for (int32_t i = 0; i < operation.DestsCount(); ++i) {
            AstOperand* dest = context.GetOperand(operation.GetDest(i));
            if (dest == nullptr) {
                continue; // a component that nothing keeps
            }
            dest->VarType = varType;
            auto* index = context.Arena.New<AstOperand>(context.Arena, OperandType::Constant, i);
            std::array<IAstNode*, 2> extractSources{temp, index};
            auto* extract = context.Arena.New<AstOperation>(context.Arena, Instruction::VectorExtract,
                                                            StorageKind::None, /*forcePrecise=*/false,
                                                            extractSources, 2);
            context.AddNode(context.Arena.New<AstAssignment>(dest, extract));
        }
    } else if (operation.Dest() != nullptr) {
        AstOperand* dest = context.GetOperand(operation.Dest());
        if (inst >= Instruction::BitwiseAnd && inst <= Instruction::BitwiseOr &&
            AreAllSourceTypesEqual(sources, AggregateType::Bool)) {
            inst = GetLogicalFromBitwiseInst(inst);
        }
        if (inst == Instruction::ConditionalSelect || inst == Instruction::Copy) {
            AggregateType varType = GetDestVarTypeFromUses(context, *operation.Dest());
            if (IsDefinedAs64Bit(context, operation)) {
                varType = AggregateType::FP64;
            }
            if (inst == Instruction::ConditionalSelect && varType == AggregateType::FP32) {
                inst = inst | Instruction::FP32;
            } else if (inst == Instruction::ConditionalSelect && varType == AggregateType::FP64) {
                inst = inst | Instruction::FP64;
            }
            dest->VarType = varType;
        } else {
            dest->VarType = InstructionInfo::GetDestVarType(inst);
        }
        IAstNode* expression;
        if (texture != nullptr) {
            expression = MakeTextureNode(context, *texture, inst, sources);
            if (inst == Instruction::ImageLoad) {
                dest->VarType = TextureFormatExtensions::GetComponentType(texture->Format);
            }
        } else if (inst == Instruction::Copy) {
            if (sources.empty()) {
                throw Common::ArgumentException("A copy without a source cannot be structured.");
            }
            expression = sources[0];
        } else {
            expression = MakeOperationNode(context, operation, inst, sources);
        }
        context.AddNode(context.Arena.New<AstAssignment>(dest, expression));
    } else if (const auto* comment = plain ? nullptr : dynamic_cast<const CommentNode*>(&operation);
               comment != nullptr && inst == Instruction::Comment) {
        context.AddNode(context.Arena.New<AstComment>(context.Arena.NewString(comment->Comment)));
    } else if (texture != nullptr) {
        context.AddNode(MakeTextureNode(context, *texture, inst, sources));
    } else {
        context.AddNode(MakeOperationNode(context, operation, inst, sources));
    }

    AddHelperFunctionUse(context, operation.Inst);
}

StructuredProgramInfo* MakeStructuredProgram(Common::Arena& arena, std::span<Function* const> functions,
                                             const Translation::AttributeUsage& attributeUsage,
                                             const Translation::ShaderDefinitions& definitions,
                                             Translation::ResourceManager& resourceManager,
                                             TargetLanguage targetLanguage, bool debugMode) {
    StructuredProgramContext context(arena, attributeUsage, definitions, resourceManager, debugMode);
    for (Function* function : functions) {
        AggregateType returnType = function->ReturnsValue ? AggregateType::S32 : AggregateType::Void;
        std::vector<AggregateType> inArguments(static_cast<std::size_t>(std::max(function->InArgumentsCount, 0)),
                                               AggregateType::S32);
        std::vector<AggregateType> outArguments(static_cast<std::size_t>(std::max(function->OutArgumentsCount, 0)),
                                                AggregateType::S32);
        context.EnterFunction(static_cast<int32_t>(function->Blocks.size()), function->Name, returnType,
                              std::move(inArguments), std::move(outArguments));
        std::size_t nodesCount = 0;
        const bool virtualPhis =
            PreparePhiCopies(context, arena, function->Blocks, nodesCount) && context.PhisAreVirtual;
        if (!virtualPhis) {
            context.PhisAreVirtual = false;
            PhiFunctions::Remove(arena, function->Blocks);
            nodesCount = 0;
            for (const BasicBlock* block : function->Blocks) {
                nodesCount += block->Operations.Count();
            }
        }
        // Most nodes define a local, and some locals are only read: half as
        // many entries as nodes (which the map keeps at most half full)
        // spares the small steps of its growth without reserving room that
        // is rarely used.
        nodesCount += context.BlockCopies.size();
        context.ReserveLocals(nodesCount / 2);
        uint32_t phisDone = 0;
        for (BasicBlock* block : function->Blocks) {
            context.EnterBlock(*block);
            // The copies into phi temporaries go before a final control-flow
            // operation, else at the end.
            const INode* last = block->GetLastOp();
            const Operation* lastOperation = last != nullptr ? last->AsOperation() : nullptr;
            const bool copiesBeforeLast =
                virtualPhis && lastOperation != nullptr && BasicBlock::IsControlFlowInst(lastOperation->Inst);
            for (INode* node : block->Operations) {
                if (virtualPhis) {
                    if (node->AsPhi() != nullptr) {
                        // The copy from the temporary takes the phi's place.
                        AddPhiCopy(context, StructuredProgramContext::PhiCopyRef{phisDone++, 0}, /*toDest=*/true,
                                   nullptr);
                        continue;
                    }
                    if (copiesBeforeLast && node == last) {
                        AddBlockCopies(context, *block);
                    }
                }
                const Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    throw Common::InvalidOperationException("A phi node is left after phi removal.");
                }
                if (IsBranch(operation->Inst)) {
                    context.LookForIfStatements(*block, *operation);
                } else {
                    AddOperation(context, *operation, targetLanguage, functions);
                }
            }
            if (virtualPhis && !copiesBeforeLast) {
                AddBlockCopies(context, *block);
            }
        }
        context.PhisAreVirtual = false;
        // Every statement is built: the map from IR locals is not needed any
        // more, and freeing it now keeps it out of the peak of what follows.
        context.LocalsMap = Common::FlatHashMap<const Operand*, AstOperand*>();
        context.PhiLocals = Common::FlatHashMap<const Operand*, StructuredProgramContext::PhiLocalInfo>();
        GotoElimination::Eliminate(arena, context.Gotos);
        AstOptimizer::Optimize(arena, *context.CurrentFunction, context.DebugMode);
        context.LeaveFunction();
    }
    return context.Info;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::StructuredProgram
