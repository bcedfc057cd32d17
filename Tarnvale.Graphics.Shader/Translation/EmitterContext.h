#pragma once
// EmitterContext: the IR builder of one function.
//
// The translation driver makes one per decoded function: it emits the
// function's prologue, enters each decoded block (placing the block's label)
// and runs the emitter of every decoded instruction, which reads the current
// word through GetOp and appends operations through EmitterContextInsts. The
// context also owns the labels of the decoded blocks and the code a shader
// runs before it returns (fragment outputs, alpha test and dithering, the
// vertex viewport fix-up, the outputs of a vertex or geometry shader run as
// a compute shader).
//
// Bare contexts (arena only) collect operations for the helper functions and
// the passes; they have no translator context, resource manager or program,
// and must not be asked for the prologue or the epilogues.
//
// Ownership: every operand, operation and label record made here lives in
// the translation's arena. Operations are only ever appended; nothing in the
// list is inserted, moved or freed. The list itself is on the heap: it grows
// by doubling, and in the arena every outgrown copy would stay until the
// translation ends, so whoever keeps the operations copies the final list.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/ArenaOrderedMap.h"
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::Translation {

class ResourceManager;
class ShaderDefinitions;
class TranslatorContext;

class EmitterContext {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using Instruction = IntermediateRepresentation::Instruction;
    using OperandPair = std::pair<Operand*, Operand*>;

    // The label of a decoded block, and the indirect-branch chain test that
    // runs on entry to it: when ChainValue is set and differs from
    // ChainTarget, control moves on to the block at ChainNextAddress.
    class BlockLabel {
    public:
        explicit BlockLabel(Operand* label) : Label(label) {}

        Operand* Label;
        Operand* ChainValue = nullptr;
        uint64_t ChainNextAddress = 0;
        int32_t ChainTarget = 0;
    };

    // A bare context.
    explicit EmitterContext(Common::Arena& arena);
    // The context of decoded function emission; the translator context and
    // the resource manager must outlive it.
    EmitterContext(Common::Arena& arena, Translation::TranslatorContext& translatorContext,
                   Translation::ResourceManager& resourceManager, Decoders::DecodedProgram program,
                   bool vertexAsCompute, bool isNonMain);

    EmitterContext(const EmitterContext&) = delete;
    EmitterContext& operator=(const EmitterContext&) = delete;

    // Null in bare contexts.
    Translation::TranslatorContext* TranslatorContext = nullptr;
    Translation::ResourceManager* ResourceManager = nullptr;
    // The decoded block being emitted; set by the driver before each block.
    Decoders::Block* CurrentBlock = nullptr;
    // The function's operations in emission order.
    std::vector<Operation*> Operations;
    // By block address, in the order first requested.
    Common::ArenaOrderedMap<uint64_t, BlockLabel*> Labels;
    bool VertexAsCompute = false;
    // The function is not the entry function.
    bool IsNonMain = false;
    // A copy of the decoded program; copies share its functions.
    Decoders::DecodedProgram Program;
    // The instruction being emitted; set by the driver before its emitter runs.
    Decoders::InstOp CurrentOp;

    Common::Arena& Arena() const noexcept { return *arena_; }

    // The operand of a register: RZ reads as the constant 0 and PT as the
    // constant true (-1), each a new constant as OperandHelper::Register
    // makes them; any other register is one operand that every read and
    // write of it in this context shares. Register operands are only names:
    // the renaming into SSA form replaces each of them by a local, so a
    // shared one spares an operand per use, which would otherwise stay in the
    // arena, unused, for the rest of the translation.
    Operand* RegisterOperand(Decoders::Register reg);

    // The translation, its accessor and its shader definitions; a bare
    // context raises InvalidOperationException.
    Translation::TranslatorContext& Translator() const;
    IGpuAccessor& GpuAccessor() const;
    const ShaderDefinitions& Definitions() const;

    // Appends the operation (already built) at the end and returns it.
    Operation* Add(Operation* operation);
    // Appends inst with the destination (or none, when null) and the sources;
    // returns the destination.
    Operand* Add(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources = {});
    Operand* Add(Instruction inst, Operand* dest, std::span<Operand* const> sources);
    // Appends inst with the two destinations and the sources; returns the pair.
    OperandPair Add(Instruction inst, OperandPair dests, std::initializer_list<Operand*> sources);

    // The current instruction word read as instruction form T.
    template <typename T>
    T GetOp() const noexcept {
        return T(CurrentOp.Word);
    }

    // The function prologue: the point size of a vertex shader and the
    // start-up code of a vertex or geometry shader run as a compute shader.
    void EmitStart();

    // The record of the block at the address, made (with a new label and no
    // chain) on first request.
    BlockLabel& EnsureBlockLabel(uint64_t address);
    // Places the block's label and, for a block of an indirect-branch chain,
    // its entry test.
    void EnterBlock(uint64_t address);

    // The code that runs before the function returns. False when it ended in
    // an unconditional Discard, so that no return is needed.
    bool PrepareForReturn();
    // The viewport fix-up of a vertex shader's position.
    void PrepareForVertexReturn();
    // The fix-up before a geometry shader emits a vertex: with the viewport
    // transform disabled, oldX and oldY receive copies of the position's x and
    // y before it is changed (the caller restores them afterwards); otherwise
    // null. oldZ is always null.
    void PrepareForVertexReturn(Operand*& oldX, Operand*& oldY, Operand*& oldZ);
    // Discards fragments by their quad position so that the fraction kept
    // approximates the alpha of render target 0.
    void GenerateAlphaToCoverageDitherDiscard();

private:
    Translation::ResourceManager& Resources() const;

    // Labels placed and branches made by the prologue and the epilogues.
    Operand* NewLabel();
    void MarkLabel(Operand* label);
    void Branch(Operand* label);
    void Discard();
    void ReturnNoValue();

    void EmitVertexAsComputeStart(int32_t vertexInfoBinding);
    void EmitFragmentOutputs(bool& discarded);
    void EmitVertexAsComputeReturn();

    Common::Arena* arena_;
    // The shared register operands by register key (see RegisterOperand);
    // made on first use.
    Operand** registers_ = nullptr;
};

} // namespace Tarnvale::Graphics::Shader::Translation
