/*
 * Turns a structured function, its body or a single expression into text. A Printer numbers the
 * function's locals once, when it is built, and then recurses: statements and nested blocks append
 * to one output string, while expressions, operands and operations return their own text. Dump
 * writes the header and the locals line itself and leaves the rest to the Printer; both count
 * through Locals in the same order, so the numbers agree.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstDump.h"

#include <unordered_map>

#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstComment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::AstDump {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionName;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;

namespace {

std::string TypeName(AggregateType type) {
    std::string name;
    switch (type & AggregateType::ElementTypeMask) {
    case AggregateType::Invalid: name = "Invalid"; break;
    case AggregateType::Void: name = "Void"; break;
    case AggregateType::Bool: name = "Bool"; break;
    case AggregateType::FP32: name = "FP32"; break;
    case AggregateType::FP64: name = "FP64"; break;
    case AggregateType::S32: name = "S32"; break;
    case AggregateType::U32: name = "U32"; break;
    // An element type without a name here prints as its number, so the dump still shows it.
    default: name = std::to_string(static_cast<int32_t>(type & AggregateType::ElementTypeMask)); break;
    }
    // The field starting at bit 8 holds the element count minus one: a field of 3 gives 4 and
    // prints as FP32x4, while 0 gives 1, a scalar without suffix.
    int32_t count = (static_cast<int32_t>(type & AggregateType::ElementCountMask) >> 8) + 1;
    if (count > 1) {
        name += "x" + std::to_string(count);
    }
    if (HasFlag(type, AggregateType::Array)) {
        name += "[]";
    }
    return name;
}

std::string TypeList(const std::vector<AggregateType>& types) {
    std::string text;
    for (std::size_t i = 0; i < types.size(); ++i) {
        text += (i == 0 ? "" : ", ") + TypeName(types[i]);
    }
    return text;
}

class Printer {
public:
    explicit Printer(const StructuredFunction& function) {
        int32_t number = 0;
        for (const AstOperand* local : function.Locals) {
            // Keyed by address, so an operand is found only if it is the very object listed in
            // Locals, not one that merely looks equal.
            numbers_.emplace(local, number++);
        }
    }

    std::string Expression(const IAstNode* node) const {
        // Null gets a text of its own, so a block without a condition can still be dumped.
        if (node == nullptr) {
            return "null";
        }
        if (const auto* operand = AstCast<AstOperand>(node)) {
            return Operand(*operand);
        }
        if (const auto* op = AstCast<AstOperation>(node)) {
            return Operation(*op);
        }
        // A block spans several lines and has no place inside an expression, so only a marker is
        // printed; assignments and comments likewise end up as the marker below.
        if (AstIs<AstBlock>(node)) {
            return "<block>";
        }
        return "<statement>";
    }

    void Statements(const AstBlock& block, int depth, std::string& out) const {
        for (const IAstNode* node : block) {
            Statement(node, depth, out);
        }
    }

private:
    static void Indent(int depth, std::string& out) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

    void Statement(const IAstNode* node, int depth, std::string& out) const {
        Indent(depth, out);
        if (const auto* block = AstCast<AstBlock>(node)) {
            switch (block->Type) {
            case AstBlockType::If: out += "if (" + Expression(block->Condition()) + ") {\n"; break;
            case AstBlockType::ElseIf: out += "else if (" + Expression(block->Condition()) + ") {\n"; break;
            case AstBlockType::While: out += "while (" + Expression(block->Condition()) + ") {\n"; break;
            case AstBlockType::Else: out += "else {\n"; break;
            case AstBlockType::DoWhile: out += "do {\n"; break;
            case AstBlockType::Main: out += "main {\n"; break;
            }
            // Statement and Statements call each other, one level deeper per nested block. Each
            // level adds two spaces, so a node inside two blocks is indented by four.
            Statements(*block, depth + 1, out);
            Indent(depth, out);
            // A DoWhile tests after its body, so its condition goes on the closing line; the other
            // kinds that print one have it on the opening line.
            out += block->Type == AstBlockType::DoWhile ? "} while (" + Expression(block->Condition()) + ")\n" : "}\n";
        } else if (const auto* assignment = AstCast<AstAssignment>(node)) {
            out += Expression(assignment->Destination) + " = " + Expression(assignment->Source()) + "\n";
        } else if (const auto* comment = AstCast<AstComment>(node)) {
            out += "// " + std::string(comment->Comment) + "\n";
        } else {
            // Operations that stand alone as statements, such as LoopBreak(), are printed here.
            out += Expression(node) + "\n";
        }
    }

    std::string Operand(const AstOperand& operand) const {
        switch (operand.Type) {
        case OperandType::LocalVariable: {
            auto found = numbers_.find(&operand);
            return found != numbers_.end() ? "%" + std::to_string(found->second) : "%undeclared";
        }
        case OperandType::Constant: return std::to_string(operand.Value);
        case OperandType::Argument: return "arg" + std::to_string(operand.Value);
        case OperandType::Undefined: return "undef";
        case OperandType::ConstantBuffer:
            // The top 5 bits select the buffer and the low 27 bits the position in it: 0x18000005
            // prints as cb3[5]. The unsigned cast makes the shift fill with zeros, so buffers 16
            // and up do not come out negative.
            return "cb" + std::to_string(static_cast<uint32_t>(operand.Value) >> 27) + "[" +
                   std::to_string(operand.Value & 0x7ffffff) + "]";
        case OperandType::Label: return "label";
        case OperandType::Register: return "reg" + std::to_string(operand.Value);
        }
        return "operand" + std::to_string(static_cast<int32_t>(operand.Type));
    }

    std::string Operation(const AstOperation& op) const {
        std::string_view name = InstructionName(op.Inst);
        // The mask strips the type flags from the fallback number; they are appended as suffixes
        // below, so a nameless instruction still shows its type.
        std::string text = name.empty() ? "inst" + std::to_string(static_cast<int32_t>(op.Inst & Instruction::Mask))
                                        : std::string(name);
        if (HasFlag(op.Inst, Instruction::FP32)) {
            text += ".FP32";
        }
        if (HasFlag(op.Inst, Instruction::FP64)) {
            text += ".FP64";
        }
        if (op.StorageKind != StorageKind::None) {
            text += "." + std::string(IntermediateRepresentation::StorageKindName(op.StorageKind));
        }
        if (op.ForcePrecise) {
            text += ".Precise";
        }
        if (const auto* texture = AstCast<AstTextureOperation>(&op)) {
            text += "<" + SamplerTypeName(texture->Type) + " " + std::to_string(texture->Set) + "." +
                    std::to_string(texture->Binding);
            // A negative sampler binding means there is no separate sampler to print. With one,
            // the text reads like <Texture2D 0.3 sampler 0.4>, followed by the format and flags if
            // they are set.
            if (texture->SamplerBinding >= 0) {
                text += " sampler " + std::to_string(texture->SamplerSet) + "." +
                        std::to_string(texture->SamplerBinding);
            }
            if (texture->Format != TextureFormat::Unknown) {
                text += " " + std::string(TextureFormatName(texture->Format));
            }
            if (texture->Flags != TextureFlags::None) {
                text += " " + IntermediateRepresentation::TextureFlagsNames(texture->Flags);
            }
            text += ">";
        }
        // Index 0 is left out, so an operation printed without brackets has index 0.
        if (op.Index != 0) {
            text += "[" + std::to_string(op.Index) + "]";
        }
        text += "(";
        for (int32_t i = 0; i < op.SourcesCount(); ++i) {
            text += (i == 0 ? "" : ", ") + Expression(op.Sources()[static_cast<std::size_t>(i)]);
        }
        return text + ")";
    }

    std::unordered_map<const AstOperand*, int32_t> numbers_;
};

} // namespace

std::string DumpBody(const StructuredFunction& function) {
    std::string out;
    // Calling Statements rather than Statement skips the main block's own braces, so its children
    // start at the left margin. MainBlock must not be null.
    Printer(function).Statements(*function.MainBlock, 0, out);
    return out;
}

std::string Dump(const StructuredFunction& function) {
    std::string out = std::string(function.Name) + " (" + TypeList(function.InArguments) + "; " +
                      TypeList(function.OutArguments) + ") -> " + TypeName(function.ReturnType) + "\nlocals";
    int32_t number = 0;
    for (const AstOperand* local : function.Locals) {
        out += " %" + std::to_string(number++) + ":" + TypeName(local->VarType);
    }
    out += "\n";
    Printer(function).Statements(*function.MainBlock, 0, out);
    return out;
}

std::string DumpExpression(const StructuredFunction& function, const IAstNode* node) {
    // Each call numbers all the locals again, so its cost grows with the function and not just
    // with the expression.
    return Printer(function).Expression(node);
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstDump
