#pragma once
// StructuredProgramContext: the state of one structured-program construction.
//
// The whole call shares Info, the shader's definitions, its resource manager
// and the debug flag; everything else is renewed by EnterFunction. While a
// function is built the open AST blocks form a stack: each entry remembers the
// block, the index of the first IR block that no longer belongs to it, and the
// end of the innermost open loop.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/FlatHashMap.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoStatement.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ScratchPointerSet.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::Translation {
class AttributeUsage;
class ResourceManager;
class ShaderDefinitions;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::StructuredIr {

class StructuredProgramContext {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    struct OpenBlock {
        AstBlock* Block;
        int32_t EndIndex;
        int32_t LoopEndIndex;
    };

    // Records the inputs of a passthrough geometry shader, which the shader
    // passes on without reading them itself.
    StructuredProgramContext(Common::Arena& arena, const Translation::AttributeUsage& attributeUsage,
                             const Translation::ShaderDefinitions& definitions,
                             Translation::ResourceManager& resourceManager, bool debugMode);

    Common::Arena& Arena;

    // Per function. LoopTails and GotoTempAsgs are indexed by block index.
    std::vector<bool> LoopTails;
    std::vector<OpenBlock> BlockStack;
    // The AstOperand of each IR local of the function. The type walks keep
    // their answers for a local in its node (the IR is not changed while a
    // function is built, so an answer, once found, holds for the whole
    // function), and may make the node before the local's first statement
    // does; GetOperand declares it then.
    Common::FlatHashMap<const Operand*, AstOperand*> LocalsMap;
    // What phi removal adds to a local (see Phis), for the few locals it
    // concerns, kept apart so that LocalsMap's entries stay small.
    struct PhiLocalInfo {
        // The phi whose temporary the local is, as its position in Phis
        // plus one; 0 for none.
        uint32_t TempOfPhi = 0;
        // The phi copies that read the local, as positions in PhiReaders
        // plus one, in the order they were made.
        uint32_t FirstPhiReader = 0;
        uint32_t LastPhiReader = 0;
    };
    Common::FlatHashMap<const Operand*, PhiLocalInfo> PhiLocals;
    std::vector<AstAssignment*> GotoTempAsgs;
    std::vector<GotoStatement> Gotos;
    // Phi removal without IR nodes. Taking a function out of SSA form makes,
    // for each phi, a temporary t, a copy "t = source" at the end of each
    // source block and a copy "dest = t" in the phi's place; the IR nodes
    // that would hold those copies are only read back by the statements and
    // type walks below, so the copies are kept as these records instead, and
    // the walks see them where the nodes would be: a copy reading a local
    // comes after the local's IR readers, in the order the copies are made.
    // PhisAreVirtual says the current function was prepared this way.
    struct PhiRecord {
        const IntermediateRepresentation::PhiNode* Phi;
        Operand* Temp;
    };
    struct PhiCopyRef {
        uint32_t Phi;    // position in Phis
        uint32_t Source; // the phi's source index
    };
    struct PhiReader {
        PhiCopyRef Copy;
        uint32_t Next; // the next reader of the same local, plus one; 0 ends
    };
    bool PhisAreVirtual = false;
    std::vector<PhiRecord> Phis;
    std::vector<PhiReader> PhiReaders;
    // The copies that end each block, by block index: those of block i are
    // BlockCopies[BlockCopiesStart[i]] up to BlockCopies[BlockCopiesStart[i + 1]].
    std::vector<uint32_t> BlockCopiesStart;
    std::vector<PhiCopyRef> BlockCopies;
    // The source each of BlockCopies copies, kept beside it so that the
    // copies at a block's end read their sources without visiting the phis.
    std::vector<Operand*> BlockCopySources;

    // The small constants of constant-buffer loads, by value (see
    // GetOperandOrCbLoad).
    std::vector<AstOperand*> CbLoadConstants;
    AstBlock* CurrentBlock = nullptr;
    StructuredFunction* CurrentFunction = nullptr;
    int32_t CurrentEndIndex = 0;
    int32_t LoopEndIndex = 0;

    // Working storage of the per-statement steps, kept for the whole call so
    // that building a statement makes no heap allocation of its own.
    std::vector<IAstNode*> SourcesScratch;
    std::vector<BasicBlock*> PredecessorsScratch;
    ScratchPointerSet VisitedScratch;
    std::vector<const Operand*> OperandsScratch;
    // A node of the walk behind a copy or select (IsDefinedAs64Bit): an IR
    // node, or one of the phi copies kept as records (see Phis): "dest = t"
    // of Phi when Source is -1, else "t = its source Source".
    struct DefinitionNode {
        const IntermediateRepresentation::INode* Real = nullptr;
        const IntermediateRepresentation::PhiNode* Phi = nullptr;
        int32_t Source = -1;
    };
    std::vector<DefinitionNode> DefinitionsScratch;

    // Per call.
    StructuredProgramInfo* Info;
    const Translation::ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    bool DebugMode;

    void EnterFunction(int32_t blocksCount, std::string_view name, AggregateType returnType,
                       std::vector<AggregateType> inArguments, std::vector<AggregateType> outArguments);
    // Appends the function to Info.
    void LeaveFunction();

    // Closes the blocks that end at this block, places the labels of gotos
    // to it and opens the loop it heads.
    void EnterBlock(const BasicBlock& block);
    void LookForDoWhileStatements(const BasicBlock& block);
    // A forward branch within the current block opens an If; a loop's back
    // edge produces nothing; every other branch becomes a goto.
    void LookForIfStatements(const BasicBlock& block, const Operation& branchOperation);

    // The label of the gotos to a block: its temporary set to false.
    AstAssignment* GetGotoTempAsg(int32_t targetIndex);
    void AddGotoTempReset(const BasicBlock& block, AstAssignment* labelAssignment);

    void NewBlock(AstBlockType type, IAstNode* condition, int32_t endIndex);
    // The condition under which the branch is taken, or with inverse under
    // which it is not.
    IAstNode* GetBranchCond(bool inverse, const Operation& branchOperation);

    // Room in LocalsMap for about this many locals, so that building the
    // function does not rehash it again and again.
    void ReserveLocals(std::size_t count) { LocalsMap.Reserve(count); }
    // The node of an IR local, made (but not declared) when the local is new.
    AstOperand& Local(const Operand* local) {
        AstOperand*& node = LocalsMap.TryEmplace(local, nullptr).first;
        if (node == nullptr) {
            node = NewLocalNode(*local);
        }
        return *node;
    }
    // The phi removal entry of an IR local, or null when it has none.
    const PhiLocalInfo* FindPhiLocal(const Operand* local) const { return PhiLocals.Find(local); }

    AstOperand* NewTemp(AggregateType varType);
    // Null for null; one AstOperand per IR local; a new node for anything else.
    AstOperand* GetOperand(const Operand* operand);
    // As GetOperand, but a constant-buffer word becomes a constant-buffer load,
    // and its buffer counts as used.
    IAstNode* GetOperandOrCbLoad(const Operand* operand);

    void AddNode(IAstNode* node) { CurrentBlock->AddLast(node); }

private:
    AstOperand* NewLocalNode(const Operand& local);
    void CheckBlockIndex(int32_t index) const;
    AstOperand* CbLoadConstant(int32_t value);
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
