#pragma once
// Operand: one value of the IR.
//
// Ownership and identity: every operand of a translation lives in the
// translation's arena (make them with OperandHelper) and is shared by plain
// pointer between the nodes that write and read it. Operands have no value
// equality: two constants of equal value, or two labels, are different
// operands, and every map or set keyed by operands compares the pointers.
//
// Links: a local variable knows the node that assigns it (AssigningNode) and
// the nodes that read it (UseNodes, each node once however many of its
// sources hold the local, in the order the uses were made). The nodes keep
// both links up to date on every change they allow (Operation, PhiNode), so
// "has no uses" and "replace all uses" are exact; code that edits the links by
// hand (a pass stripping a removed node) must keep them exact as well.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/OrderedSet.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandType.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class INode;

class Operand {
public:
    // An operand of the given kind and value.
    Operand(Common::Arena& arena, OperandType type, int32_t value);
    // A register operand: value = index | type << 24. The index must fit in
    // 24 bits.
    Operand(Common::Arena& arena, Decoders::Register reg);
    // A new local variable.
    explicit Operand(Common::Arena& arena);

    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    // The node that assigns this operand; null until one does.
    INode* AssigningNode = nullptr;
    // The nodes that read this operand; maintained for local variables only.
    Common::OrderedSet<INode*> UseNodes;
    const OperandType Type;
    // By kind: argument number, constant bits, slot << 27 | word index,
    // register index | type << 24; 0 for labels, locals and undefined values.
    int32_t Value;

    // The register of a Register operand; any other kind raises
    // InvalidOperationException.
    Decoders::Register GetRegister() const;

    // The constant-buffer slot and 32-bit word index of a ConstantBuffer operand.
    int32_t GetCbufSlot() const noexcept { return static_cast<int32_t>(static_cast<uint32_t>(Value) >> 27); }
    int32_t GetCbufOffset() const noexcept { return Value & 0x7ffffff; }

    bool IsLocal() const noexcept { return Type == OperandType::LocalVariable; }
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
