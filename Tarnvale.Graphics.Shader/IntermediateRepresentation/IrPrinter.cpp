/*
 * Renders IR as text by appending to one string that is passed down from function to blocks to
 * nodes. Each public call creates one Namer and hands it to every helper, so a local or label
 * keeps its number across all blocks of that call, while numbers from separate calls are
 * unrelated. Because a number is given out when an operand is first named, the order in which the
 * helpers ask for names is part of the output format.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

namespace {

// The longest result is "0x" plus eight digits and the terminator, 11 characters, so the buffer
// cannot truncate it.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Names locals and labels in order of first appearance; the maps are only
// looked up, never walked, so the text does not depend on addresses.
class Namer {
public:
    std::string Name(const Operand* operand) {
        if (operand == nullptr) {
            return "_";
        }
        switch (operand->Type) {
        case OperandType::Argument:
            return "a" + std::to_string(operand->Value);
        case OperandType::Constant:
            // Small values stay decimal, so 65535 prints as is, while 65536 becomes 0x10000 and
            // -65537 becomes 0xfffeffff. The cast to unsigned gives the two's complement bits.
            if (operand->Value >= -65536 && operand->Value <= 65535) {
                return std::to_string(operand->Value);
            }
            return Hex(static_cast<uint32_t>(operand->Value));
        case OperandType::ConstantBuffer:
            return "cb" + std::to_string(operand->GetCbufSlot()) + "[" + std::to_string(operand->GetCbufOffset()) +
                   "]";
        case OperandType::Label:
            // Labels and locals count separately, so L0 and %0 can both appear in one text.
            return "L" + std::to_string(Number(labels_, operand));
        case OperandType::LocalVariable:
            return "%" + std::to_string(Number(locals_, operand));
        case OperandType::Register:
            return RegisterName(operand->GetRegister());
        case OperandType::Undefined:
            return "undef";
        }
        // Reached only by a type value outside the cases above; it prints the raw number so that a
        // malformed operand still shows up in the dump.
        return "?" + std::to_string(static_cast<int32_t>(operand->Type));
    }

private:
    // The map's size before insertion is the next free number: the first operand gets 0, the
    // second 1. For a known operand try_emplace inserts nothing and the stored number comes back.
    // Keys are operand addresses, so two distinct operands with equal contents get different
    // numbers.
    static size_t Number(std::unordered_map<const Operand*, size_t>& numbers, const Operand* operand) {
        auto [entry, added] = numbers.try_emplace(operand, numbers.size());
        return entry->second;
    }

    static std::string RegisterName(Decoders::Register reg) {
        switch (reg.Type) {
        case Decoders::RegisterType::Gpr:
            return "R" + std::to_string(reg.Index);
        case Decoders::RegisterType::Predicate:
            return "P" + std::to_string(reg.Index);
        case Decoders::RegisterType::Flag:
            // The range test guards the index into the four-letter string; flag 2 prints as C, and
            // flag 4 falls through to F4.
            if (reg.Index >= 0 && reg.Index < 4) {
                return std::string(1, "ZNCV"[reg.Index]);
            }
            return "F" + std::to_string(reg.Index);
        }
        return "X" + std::to_string(static_cast<int32_t>(reg.Type)) + "." + std::to_string(reg.Index);
    }

    std::unordered_map<const Operand*, size_t> locals_;
    std::unordered_map<const Operand*, size_t> labels_;
};

std::string InstText(Instruction inst) {
    std::string_view name = InstructionName(inst);
    // A code without a name prints as its number, so code 121 gives Inst121.
    std::string text = name.empty() ? "Inst" + std::to_string(static_cast<int32_t>(inst & Instruction::Mask))
                                    : std::string(name);
    // Keeps only the bits above the code. With both type flags set the value equals neither FP32
    // nor FP64, so Add then prints as Add.0x30000.
    Instruction type = inst & ~Instruction::Mask;
    if (type == Instruction::FP32) {
        text += ".FP32";
    } else if (type == Instruction::FP64) {
        text += ".FP64";
    } else if (type != static_cast<Instruction>(0)) {
        text += "." + Hex(static_cast<uint32_t>(type));
    }
    return text;
}

// The base type and the modifier flags share one value, so the base is masked out for the name
// lookup and each flag is then appended in a fixed order.
std::string SamplerTypeText(SamplerType type) {
    std::string text = SamplerTypeName(type & SamplerType::Mask);
    if (HasFlag(type, SamplerType::Array)) {
        text += "|Array";
    }
    if (HasFlag(type, SamplerType::Multisample)) {
        text += "|Multisample";
    }
    if (HasFlag(type, SamplerType::Shadow)) {
        text += "|Shadow";
    }
    return text;
}

// Lists only what differs from the defaults, so a plain operation gets no braces at all. Since
// index 0 is left out, an operation with that index looks the same as one where it was never set.
std::string Attributes(const Operation& operation) {
    std::string text;
    auto add = [&text](const std::string& item) {
        // The first item opens the brace and later ones add a comma; the return statement closes
        // the brace only if something was added. ConstantBuffer storage with index 2 gives
        // {ConstantBuffer, index 2}.
        text += text.empty() ? "{" : ", ";
        text += item;
    };
    if (operation.StorageKind != StorageKind::None) {
        std::string_view kind = StorageKindName(operation.StorageKind);
        add(kind.empty() ? "kind " + std::to_string(static_cast<int32_t>(operation.StorageKind))
                         : std::string(kind));
    }
    if (operation.Index != 0) {
        add("index " + std::to_string(operation.Index));
    }
    if (operation.ForcePrecise) {
        add("precise");
    }
    if (const auto* texture = dynamic_cast<const TextureOperation*>(&operation)) {
        add(SamplerTypeText(texture->Type));
        if (texture->Format != TextureFormat::Unknown) {
            std::string_view format = TextureFormatName(texture->Format);
            add(format.empty() ? "format " + std::to_string(static_cast<int32_t>(texture->Format))
                               : std::string(format));
        }
        if (texture->Flags != TextureFlags::None) {
            add("flags " + TextureFlagsNames(texture->Flags));
        }
        add("binding " + std::to_string(texture->Set) + "." + std::to_string(texture->Binding));
        // -1 in both fields means there is no separate sampler to show; if just one is set, both
        // are printed, -1 included.
        if (texture->SamplerSet != -1 || texture->SamplerBinding != -1) {
            add("sampler " + std::to_string(texture->SamplerSet) + "." + std::to_string(texture->SamplerBinding));
        }
    }
    return text.empty() ? text : text + "}";
}

// These instructions hold their label among the destinations, though it is a jump target or marker
// and not a result, so PrintOperation must not write it before an equals sign.
bool HasLabelTarget(Instruction inst) {
    return inst == Instruction::Branch || inst == Instruction::BranchIfFalse || inst == Instruction::BranchIfTrue ||
           inst == Instruction::MarkLabel;
}

void PrintOperation(std::string& out, Namer& namer, const Operation& operation) {
    // Comment nodes are operations too, so they have to be caught before the general path, which
    // would print only the instruction name and lose the text.
    if (const auto* comment = dynamic_cast<const CommentNode*>(&operation)) {
        out += "// ";
        out += comment->Comment;
        out += '\n';
        return;
    }
    // Collected apart from the output so that its emptiness tells whether the next operand needs a
    // space or a comma, whether it comes from the destinations or the sources.
    std::string operands;
    auto addOperand = [&operands, &namer](const Operand* operand) {
        operands += operands.empty() ? " " : ", ";
        operands += namer.Name(operand);
    };
    std::span<Operand* const> dests = operation.Dests();
    bool labelFirst = HasLabelTarget(operation.Inst) && !dests.empty();
    // Results are named before sources, which matches reading order and so gives a new result the
    // lower number.
    if (!labelFirst) {
        for (size_t i = 0; i < dests.size(); ++i) {
            out += i == 0 ? "" : ", ";
            out += namer.Name(dests[i]);
        }
        if (!dests.empty()) {
            out += " = ";
        }
    }
    out += InstText(operation.Inst);
    out += Attributes(operation);
    if (labelFirst) {
        // For BranchIfTrue the label is the destination and the condition the source, which yields
        // "BranchIfTrue L0, %1".
        for (const Operand* dest : dests) {
            addOperand(dest);
        }
    }
    for (const Operand* source : operation.Sources()) {
        addOperand(source);
    }
    out += operands;
    out += '\n';
}

void PrintPhi(std::string& out, Namer& namer, const PhiNode& phi) {
    out += namer.Name(phi.Dest);
    out += " = Phi";
    std::span<const PhiNode::PhiSource> sources = phi.Sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        out += i == 0 ? " " : ", ";
        out += namer.Name(sources[i].Operand);
        out += " (";
        // A source without a block prints _ in the parentheses, so the pairing of value and block
        // stays visible.
        out += sources[i].Block != nullptr ? "b" + std::to_string(sources[i].Block->Index) : "_";
        out += ")";
    }
    out += '\n';
}

void PrintBlocksTo(std::string& out, Namer& namer, std::span<BasicBlock* const> blocks) {
    // Uses the stored Index, not the position in the span, so the indices must be assigned before
    // printing or several blocks may share a name. The block must not be null.
    auto blockName = [](const BasicBlock* block) { return "b" + std::to_string(block->Index); };
    for (const BasicBlock* block : blocks) {
        out += blockName(block);
        out += ":";
        if (!block->Predecessors.empty()) {
            out += " preds=";
            for (size_t i = 0; i < block->Predecessors.size(); ++i) {
                out += i == 0 ? "" : ",";
                out += blockName(block->Predecessors[i]);
            }
        }
        if (block->Next() != nullptr) {
            out += " next=" + blockName(block->Next());
        }
        if (block->Branch() != nullptr) {
            out += " branch=" + blockName(block->Branch());
        }
        out += '\n';
        for (const INode* node : block->Operations) {
            out += "  ";
            if (const Operation* operation = node->AsOperation()) {
                PrintOperation(out, namer, *operation);
            } else {
                // A node is either an operation or a phi, so once AsOperation has returned null,
                // AsPhi can be dereferenced.
                PrintPhi(out, namer, *node->AsPhi());
            }
        }
    }
}

} // namespace

std::string IrPrinter::Print(const Function& function) {
    std::string out = "function ";
    out += function.Name;
    out += " in=" + std::to_string(function.InArgumentsCount);
    out += " out=" + std::to_string(function.OutArgumentsCount);
    if (function.ReturnsValue) {
        out += " returns";
    }
    out += '\n';
    Namer namer;
    PrintBlocksTo(out, namer, function.Blocks);
    return out;
}

std::string IrPrinter::PrintBlocks(std::span<BasicBlock* const> blocks) {
    std::string out;
    Namer namer;
    PrintBlocksTo(out, namer, blocks);
    return out;
}

// Writes one unindented line per operation with no block headers; the pointers in the span must
// not be null.
std::string IrPrinter::PrintOperations(std::span<Operation* const> operations) {
    std::string out;
    Namer namer;
    for (const Operation* operation : operations) {
        PrintOperation(out, namer, *operation);
    }
    return out;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
