/*
 * Turns nodes of the structured program into GLSL expression text, choosing the form of an
 * operation from a static table of instruction kind, printed name and precedence. GetExpression
 * recurses down the tree: a typed source goes through Converted, which asks GetNodeDestType what
 * type the node's own text has and adds a cast when the consumer needs another. Parentheses are
 * then decided from the node and its parent, not from the text. The context carries the shared
 * state, so a local must be declared, and CurrentFunction set, before an expression that uses a
 * local, an argument or a return value is printed.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/InstGen.h"

#include <array>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/IoMap.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/OperandInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
namespace InstructionInfo = StructuredIr::InstructionInfo;

namespace {

using I = Instruction;
using IT = InstType;

// One line of the source list from which the lookup table is filled. A smaller precedence number
// binds tighter: "*" has 1, "+" has 2 and "?:" has 12, in the order of GLSL's own operators.
// NeedsParenthesis compares these numbers, so a new operator row must take its GLSL rank or the
// printed text will group differently from the tree.
struct Row {
    Instruction Inst;
    InstInfo Info;
};

// The defaults serve the rows that need no operator data. Unary operators keep precedence 0 and so
// bind tighter than every binary operator in the list. Call and special rows have 0 as well, but
// NeedsParenthesis returns on their flags before it reads the number.
constexpr Row R(Instruction inst, InstType type, std::string_view name = {}, int32_t precedence = 0) {
    return {inst, {type, name, precedence}};
}

// Rows of the instructions that have one; every other entry stays unset.
constexpr Row Rows[] = {
    R(I::Absolute, IT::CallUnary, "abs"),
    R(I::Add, IT::OpBinaryCom, "+", 2),
    R(I::AtomicAdd, IT::AtomicBinary, "atomicAdd"),
    R(I::AtomicAnd, IT::AtomicBinary, "atomicAnd"),
    R(I::AtomicCompareAndSwap, IT::AtomicTernary, "atomicCompSwap"),
    R(I::AtomicMinU32, IT::AtomicBinary, "atomicMin"),
    R(I::AtomicMaxU32, IT::AtomicBinary, "atomicMax"),
    R(I::AtomicOr, IT::AtomicBinary, "atomicOr"),
    R(I::AtomicSwap, IT::AtomicBinary, "atomicExchange"),
    R(I::AtomicXor, IT::AtomicBinary, "atomicXor"),
    R(I::Ballot, IT::Special),
    R(I::Barrier, IT::CallNullary, "barrier"),
    R(I::BitCount, IT::CallUnary, "bitCount"),
    R(I::BitfieldExtractS32, IT::CallTernary, "bitfieldExtract"),
    R(I::BitfieldExtractU32, IT::CallTernary, "bitfieldExtract"),
    R(I::BitfieldInsert, IT::CallQuaternary, "bitfieldInsert"),
    R(I::BitfieldReverse, IT::CallUnary, "bitfieldReverse"),
    R(I::BitwiseAnd, IT::OpBinaryCom, "&", 6),
    R(I::BitwiseExclusiveOr, IT::OpBinaryCom, "^", 7),
    R(I::BitwiseNot, IT::OpUnary, "~"),
    R(I::BitwiseOr, IT::OpBinaryCom, "|", 8),
    R(I::Call, IT::Special),
    R(I::Ceiling, IT::CallUnary, "ceil"),
    R(I::Clamp, IT::CallTernary, "clamp"),
    R(I::ClampU32, IT::CallTernary, "clamp"),
    R(I::CompareEqual, IT::OpBinaryCom, "==", 5),
    R(I::CompareGreater, IT::OpBinary, ">", 4),
    R(I::CompareGreaterOrEqual, IT::OpBinary, ">=", 4),
    R(I::CompareGreaterOrEqualU32, IT::OpBinary, ">=", 4),
    R(I::CompareGreaterU32, IT::OpBinary, ">", 4),
    R(I::CompareLess, IT::OpBinary, "<", 4),
    R(I::CompareLessOrEqual, IT::OpBinary, "<=", 4),
    R(I::CompareLessOrEqualU32, IT::OpBinary, "<=", 4),
    R(I::CompareLessU32, IT::OpBinary, "<", 4),
    R(I::CompareNotEqual, IT::OpBinaryCom, "!=", 5),
    R(I::ConditionalSelect, IT::OpTernary, "?:", 12),
    R(I::ConvertFP32ToFP64, IT::CallUnary, "double"),
    R(I::ConvertFP64ToFP32, IT::CallUnary, "float"),
    R(I::ConvertFP32ToS32, IT::CallUnary, "int"),
    R(I::ConvertFP32ToU32, IT::CallUnary, "uint"),
    R(I::ConvertFP64ToS32, IT::CallUnary, "int"),
    R(I::ConvertFP64ToU32, IT::CallUnary, "uint"),
    R(I::ConvertS32ToFP32, IT::CallUnary, "float"),
    R(I::ConvertS32ToFP64, IT::CallUnary, "double"),
    R(I::ConvertU32ToFP32, IT::CallUnary, "float"),
    R(I::ConvertU32ToFP64, IT::CallUnary, "double"),
    R(I::Cosine, IT::CallUnary, "cos"),
    R(I::Ddx, IT::CallUnary, "dFdx"),
    R(I::Ddy, IT::CallUnary, "dFdy"),
    R(I::Discard, IT::OpNullary, "discard"),
    R(I::Divide, IT::OpBinary, "/", 1),
    R(I::EmitVertex, IT::CallNullary, "EmitVertex"),
    R(I::EndPrimitive, IT::CallNullary, "EndPrimitive"),
    R(I::ExponentB2, IT::CallUnary, "exp2"),
    R(I::FSIBegin, IT::Special),
    R(I::FSIEnd, IT::Special),
    R(I::FindLSB, IT::CallUnary, "findLSB"),
    R(I::FindMSBS32, IT::CallUnary, "findMSB"),
    R(I::FindMSBU32, IT::CallUnary, "findMSB"),
    R(I::Floor, IT::CallUnary, "floor"),
    R(I::FusedMultiplyAdd, IT::CallTernary, "fma"),
    R(I::GroupMemoryBarrier, IT::CallNullary, "groupMemoryBarrier"),
    R(I::ImageLoad, IT::Special),
    R(I::ImageStore, IT::Special),
    R(I::ImageAtomic, IT::Special),
    R(I::IsNan, IT::CallUnary, "isnan"),
    R(I::Load, IT::Special),
    R(I::Lod, IT::Special),
    R(I::LogarithmB2, IT::CallUnary, "log2"),
    R(I::LogicalAnd, IT::OpBinaryCom, "&&", 9),
    R(I::LogicalExclusiveOr, IT::OpBinaryCom, "^^", 10),
    R(I::LogicalNot, IT::OpUnary, "!"),
    R(I::LogicalOr, IT::OpBinaryCom, "||", 11),
    R(I::LoopBreak, IT::OpNullary, "break"),
    R(I::LoopContinue, IT::OpNullary, "continue"),
    R(I::Maximum, IT::CallBinary, "max"),
    R(I::MaximumU32, IT::CallBinary, "max"),
    R(I::MemoryBarrier, IT::CallNullary, "memoryBarrier"),
    R(I::Minimum, IT::CallBinary, "min"),
    R(I::MinimumU32, IT::CallBinary, "min"),
    R(I::Modulo, IT::CallBinary, "mod"),
    R(I::Multiply, IT::OpBinaryCom, "*", 1),
    R(I::MultiplyHighS32, IT::CallBinary, "Helper_MultiplyHighS32"),
    R(I::MultiplyHighU32, IT::CallBinary, "Helper_MultiplyHighU32"),
    R(I::Negate, IT::Special),
    R(I::PackDouble2x32, IT::Special),
    R(I::PackHalf2x16, IT::Special),
    R(I::ReciprocalSquareRoot, IT::CallUnary, "inversesqrt"),
    R(I::Return, IT::OpNullary, "return"),
    R(I::Round, IT::CallUnary, "roundEven"),
    R(I::ShiftLeft, IT::OpBinary, "<<", 3),
    R(I::ShiftRightS32, IT::OpBinary, ">>", 3),
    R(I::ShiftRightU32, IT::OpBinary, ">>", 3),
    R(I::Shuffle, IT::Special),
    R(I::ShuffleDown, IT::CallBinary, "subgroupShuffleDown"),
    R(I::ShuffleUp, IT::CallBinary, "subgroupShuffleUp"),
    R(I::ShuffleXor, IT::CallBinary, "subgroupShuffleXor"),
    R(I::Sine, IT::CallUnary, "sin"),
    R(I::SquareRoot, IT::CallUnary, "sqrt"),
    R(I::Store, IT::Special),
    R(I::Subtract, IT::OpBinary, "-", 2),
    R(I::SwizzleAdd, IT::CallTernary, "Helper_SwizzleAdd"),
    R(I::TextureSample, IT::Special),
    R(I::TextureQuerySamples, IT::Special),
    R(I::TextureQuerySize, IT::Special),
    R(I::Truncate, IT::CallUnary, "trunc"),
    R(I::UnpackDouble2x32, IT::Special),
    R(I::UnpackHalf2x16, IT::Special),
    R(I::VectorExtract, IT::Special),
    R(I::VoteAll, IT::CallUnary, "allInvocationsARB"),
    R(I::VoteAllEqual, IT::CallUnary, "allInvocationsEqualARB"),
    R(I::VoteAny, IT::CallUnary, "anyInvocationARB"),
};

using Table = std::array<InstInfo, static_cast<std::size_t>(Instruction::Count)>;

// The table is indexed directly by the instruction's number without its type bits. It is filled on
// the first call and then shared, and the language makes the initialisation of a local static safe
// when several threads arrive at once. If two rows named the same instruction, the later one would
// win without a message.
const Table& InfoTable() {
    static const Table table = [] {
        Table rows{};
        for (const Row& row : Rows) {
            rows[static_cast<std::size_t>(row.Inst)] = row.Info;
        }
        return rows;
    }();
    return table;
}

// One shared bit is enough for a match. The flag passed should therefore be a pure one such as
// Call, Op or Special; a combined value such as CallUnary also carries arity bits and could match
// a type of another kind.
bool Has(InstType type, InstType flag) { return (type & flag) != static_cast<InstType>(0); }

// The operand count is stored in the type value itself, so a row's kind also fixes how many
// sources the generator reads. The atomic branch of GetExpression counts differently, as explained
// there.
int32_t Arity(InstType type) { return static_cast<int32_t>(type & InstType::ArityMask); }

// Serves the error text only. A combination of flags without a name of its own is printed as its
// number, so the message still tells which value was met.
std::string InstTypeName(InstType type) {
    switch (type) {
    case IT::ArityMask: return "ArityMask";
    case IT::Commutative: return "Commutative";
    case IT::OpNullary: return "OpNullary";
    case IT::OpUnary: return "OpUnary";
    case IT::OpBinary: return "OpBinary";
    case IT::OpBinaryCom: return "OpBinaryCom";
    case IT::OpTernary: return "OpTernary";
    case IT::CallNullary: return "CallNullary";
    case IT::CallUnary: return "CallUnary";
    case IT::CallBinary: return "CallBinary";
    case IT::CallTernary: return "CallTernary";
    case IT::CallQuaternary: return "CallQuaternary";
    case IT::AtomicBinary: return "AtomicBinary";
    case IT::AtomicTernary: return "AtomicTernary";
    case IT::Special: return "Special";
    default: return std::to_string(static_cast<int32_t>(type));
    }
}

[[noreturn]] void ThrowUnexpected(InstType type) {
    throw Common::InvalidOperationException("Unexpected instruction type \"" + InstTypeName(type) + "\".");
}

std::string NodeTypeName(const IAstNode* node) {
    if (node == nullptr) {
        return "null";
    }
    switch (node->Kind()) {
    case StructuredIr::AstNodeKind::Block: return "AstBlock";
    case StructuredIr::AstNodeKind::Assignment: return "AstAssignment";
    case StructuredIr::AstNodeKind::Comment: return "AstComment";
    case StructuredIr::AstNodeKind::Operand: return "AstOperand";
    case StructuredIr::AstNodeKind::Operation: return "AstOperation";
    case StructuredIr::AstNodeKind::TextureOperation: return "AstTextureOperation";
    }
    return "IAstNode";
}

[[noreturn]] void ThrowInvalidNode(const IAstNode* node) {
    throw Common::ArgumentException("Invalid node type \"" + NodeTypeName(node) + "\".");
}

// Gives null both for a node that is no operand and for an operand of another type, so callers
// need one test to learn whether a literal value is at hand. The returned pointer refers into the
// tree and is not owned by the caller.
const AstOperand* AsConstant(const IAstNode* node) {
    const AstOperand* operand = StructuredIr::AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant ? operand : nullptr;
}

// The source, which must exist: IndexOutOfRangeException past the list.
const IAstNode* Source(const AstOperation& operation, int32_t index) { return operation.GetSource(index); }

// The common route from a source to its text. The type the node yields by itself is found first,
// then the cast to the wanted type is added around it. If GetNodeDestType disagreed with what the
// printing code really emits, the cast would be missing or wrong, so the two must be changed
// together.
std::string Converted(CodeGenContext& context, const IAstNode* node, AggregateType type) {
    AggregateType srcType = OperandManager::GetNodeDestType(context, node);
    return TypeConversion::ReinterpretCast(context, node, srcType, type);
}

// A float becomes an integer the way the GPU converts, as in the SPIR-V
// output: beyond the integer's range the nearest limit, 0 for NaN. GLSL's
// int() and uint() leave those results undefined.
std::string SaturatingConversion(CodeGenContext& context, const AstOperation& operation, const InstInfo& info) {
    // The type bits are masked off, since the table and this test work on the bare instruction.
    // The signed and unsigned forms have different limits and literal suffixes, and the two
    // branches of a GLSL "?:" must agree in type.
    const Instruction code = operation.Inst & Instruction::Mask;
    const bool isSigned = code == Instruction::ConvertFP32ToS32 || code == Instruction::ConvertFP64ToS32;
    const IAstNode* source = Source(operation, 0);
    std::string value = Converted(context, source, InstructionInfo::GetSrcVarType(operation.Inst, 0));
    // The value is placed beside ">=" and "<" and is written several times, so an operation is
    // wrapped once here whatever its precedence. An operand is a single name or literal and can
    // stand bare.
    if (StructuredIr::AstIs<AstOperation>(source)) {
        value = "(" + value + ")";
    }
    const std::string converted = std::string(info.Name) + "(" + value + ")";
    if (isSigned) {
        // The order of the tests matters: NaN is caught first because it fails both comparisons
        // and would otherwise reach int(). For example 3e9 gives 0x7FFFFFFF and -3e9 gives
        // 0x80000000, while exactly -2147483648.0 passes both tests and is converted normally. The
        // upper test uses 2147483648.0 with ">=" because 2147483647 has no exact 32-bit float.
        return "(isnan(" + value + ") ? 0 : " + value + " >= 2147483648.0 ? 0x7FFFFFFF : " + value +
               " < -2147483648.0 ? 0x80000000 : " + converted + ")";
    }
    // The unsigned range starts at zero, so every negative value gives 0u: -5.0 and also -0.5 stop
    // at the "< 0.0" test. 5e9 is at or above 4294967296.0 and gives 0xFFFFFFFFu; 7.9 passes all
    // tests and uint() truncates it to 7.
    return "(isnan(" + value + ") ? 0u : " + value + " >= 4294967296.0 ? 0xFFFFFFFFu : " + value +
           " < 0.0 ? 0u : " + converted + ")";
}

// The function a call row prints. The float minimum and maximum call the
// text's helpers (Declarations), which give the other operand for a NaN as
// the GPU and the SPIR-V output do; GLSL's min and max leave that undefined.
std::string_view CallName(Instruction inst, const InstInfo& info) {
    // The whole instruction is compared, type bits included, because the table has one row for all
    // types of Minimum and of Maximum. The integer forms match none of the four tests and keep
    // "min" or "max" from the table.
    if (inst == (Instruction::Minimum | Instruction::FP32)) {
        return "Helper_MinimumF32";
    }
    if (inst == (Instruction::Maximum | Instruction::FP32)) {
        return "Helper_MaximumF32";
    }
    if (inst == (Instruction::Minimum | Instruction::FP64)) {
        return "Helper_MinimumF64";
    }
    if (inst == (Instruction::Maximum | Instruction::FP64)) {
        return "Helper_MaximumF64";
    }
    return info.Name;
}

} // namespace

// ---------------------------------------------------------------------------
// Table and parentheses.

const InstInfo& InstGenHelper::GetInstructionInfo(Instruction inst) {
    // Only the bare instruction is an index; with type bits left on, the number would lie beyond
    // the table. The reference stays valid for the whole run because the table is static. An
    // instruction that has no row still returns an entry, and it is the caller that finds out by
    // testing the flags.
    auto index = static_cast<std::size_t>(inst & Instruction::Mask);
    const Table& table = InfoTable();
    if (index >= table.size()) {
        Common::ThrowIndexOutOfRange();
    }
    return table[index];
}

// The sign is read from the stored integer, whatever type the constant will later be printed as.
bool InstGenHelper::IsNegativeConst(const IAstNode* node) {
    const AstOperand* constant = AsConstant(node);
    return constant != nullptr && constant->Value < 0;
}

// Decides from the tree alone whether the text of node must be wrapped when it becomes a source of
// pInst. Because the text is not looked at, a source already enclosed by a cast may get a second,
// harmless pair. isLhs means the left side of a two-operand operator, where equal precedence
// groups correctly by itself.
bool InstGenHelper::NeedsParenthesis(const IAstNode* node, Instruction pInst, const InstInfo& pInfo, bool isLhs) {
    const AstOperation* operation = StructuredIr::AstCast<AstOperation>(node);
    if (operation == nullptr) {
        // An operand is a name or a literal and needs no grouping, except a negative literal after
        // a unary operator: the complement of -1 is printed as "~(-1)", which keeps the two
        // operator signs apart.
        return IsNegativeConst(node) && pInfo.Type == InstType::OpUnary;
    }
    // Arguments of a call are already separated by commas and brackets, so a source of any
    // precedence can stand there bare.
    if (Has(pInfo.Type, InstType::Call) || Has(pInfo.Type, InstType::Special)) {
        return false;
    }
    Instruction code = operation->Inst & Instruction::Mask;
    // A negation is printed as a subtraction from zero, so it has to be ranked as one. Its own row
    // is Special and would return false below, and a * -b would then lose its grouping; ranked as
    // Subtract it becomes "a * (0 - b)".
    const InstInfo& info = GetInstructionInfo(code == Instruction::Negate ? Instruction::Subtract : code);
    if (Has(info.Type, InstType::Call) || Has(info.Type, InstType::Special)) {
        return false;
    }
    // A tighter source needs no help: in a + b * c the product has 1 against 2 and stays bare. In
    // (a + b) * c the sum has 2 against 1, passes this test and ends up wrapped.
    if (info.Precedence < pInfo.Precedence) {
        return false;
    }
    // GLSL's binary operators group from the left, so "a - b - c" already means (a - b) - c. On
    // the right side the same tree shape must be wrapped, as in "a - (b - c)", and falls through
    // to the tests below.
    if (info.Precedence == pInfo.Precedence && isLhs) {
        return false;
    }
    // A right-hand source of the same commutative instruction is left bare, so a + (b + c) prints
    // as "a + b + c". The full instructions are compared, type bits included, so operations of
    // different types do not merge this way.
    if (pInst == operation->Inst && info.Type == InstType::OpBinaryCom) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Expressions.

std::string InstGen::GetExpression(CodeGenContext& context, const IAstNode* node) {
    // A texture operation enters by this branch too, as GetNodeDestType relies on the same cast
    // before it looks for the texture form. A block, an assignment or a comment is no expression
    // and ends in the throw.
    if (const AstOperation* operation = StructuredIr::AstCast<AstOperation>(node)) {
        return GetExpression(context, *operation);
    }
    if (const AstOperand* operand = StructuredIr::AstCast<AstOperand>(node)) {
        return OperandManager::GetExpression(context, operand);
    }
    ThrowInvalidNode(node);
}

std::string InstGen::GetExpression(CodeGenContext& context, const AstOperation& operation) {
    const Instruction inst = operation.Inst;
    // The flags are tested in the order Call, Op, Special, and each branch returns its text or
    // throws. An entry with none of the flags reaches the throw at the end, which is how an
    // instruction without a usable row is reported.
    const InstInfo& info = InstGenHelper::GetInstructionInfo(inst);
    const int32_t arity = Arity(info.Type);

    if (Has(info.Type, InstType::Call)) {
        std::string args;
        // An atomic on buffer or shared memory needs the memory location itself as its first
        // argument, not a loaded value. The load path supplies that text, and the instruction's
        // name is put around it at the end of the branch.
        if (Has(info.Type, InstType::Atomic) && (operation.StorageKind == StorageKind::StorageBuffer ||
                                                 operation.StorageKind == StorageKind::SharedMemory)) {
            args = InstGenMemory::GenerateLoadOrStore(context, operation, /*isStore=*/false);
            const Instruction code = inst & Instruction::Mask;
            const AggregateType dataType = code == Instruction::AtomicMaxS32 || code == Instruction::AtomicMinS32
                                               ? AggregateType::S32
                                               : AggregateType::U32;
            const int32_t count = operation.SourcesCount();
            // Only the last arity - 2 sources are values to append; the location was printed
            // above. With an arity of 3 and 4 sources, i starts at 3 and one value follows. With
            // an arity of 4 and 5 sources, i starts at 3 again and two values follow, as a compare
            // and swap needs.
            for (int32_t i = count - arity + 2; i < count; ++i) {
                args += ", " + Converted(context, Source(operation, i), dataType);
            }
        } else {
            const Instruction code = inst & Instruction::Mask;
            // The constant's Value holds the float's bits, not its numeric value, so it is passed
            // on as an unsigned integer. For 0.1 the float is really about 0.10000000149, and that
            // is the number the double must receive.
            if (code == Instruction::ConvertFP32ToFP64 && AsConstant(Source(operation, 0)) != nullptr) {
                // glslangValidator folds a float literal into a double at the
                // literal's decimal value, not at the float's; the bits keep
                // the float exact.
                return "double(uintBitsToFloat(" +
                       NumberFormatter::FormatUint(static_cast<uint32_t>(AsConstant(Source(operation, 0))->Value)) +
                       "))";
            }
            // These four leave before the general argument loop, since the range tests need the
            // source text several times and a plain name(args) form cannot hold them.
            if (code == Instruction::ConvertFP32ToS32 || code == Instruction::ConvertFP32ToU32 ||
                code == Instruction::ConvertFP64ToS32 || code == Instruction::ConvertFP64ToU32) {
                return SaturatingConversion(context, operation, info);
            }
            for (int32_t i = 0; i < arity; ++i) {
                if (i != 0) {
                    args += ", ";
                }
                // The full instruction is passed, not the masked one: Minimum for floats and
                // Minimum for integers share a row and differ only in the type bits, which are
                // needed to choose the argument type.
                AggregateType dstType = InstructionInfo::GetSrcVarType(inst, i);
                args += Converted(context, Source(operation, i), dstType);
            }
        }
        return std::string(CallName(inst, info)) + "(" + args + ")";
    }

    if (Has(info.Type, InstType::Op)) {
        // The row for Return has no operands, so a returned value would be dropped by the general
        // path. It is converted to the declared type of the function being printed; a return
        // without a value goes on and prints the bare word.
        if ((inst & Instruction::Mask) == Instruction::Return && operation.SourcesCount() > 0) {
            if (context.CurrentFunction == nullptr) {
                throw Common::InvalidOperationException("A return with a value outside of any function.");
            }
            return "return " + Converted(context, Source(operation, 0), context.CurrentFunction->ReturnType);
        }
        // The array below has three slots, so a row with more operands must be refused before the
        // loop writes to it.
        if (arity > 3) {
            ThrowUnexpected(info.Type);
        }
        std::array<std::string, 3> expr;
        for (int32_t i = 0; i < arity; ++i) {
            const IAstNode* source = Source(operation, i);
            AggregateType dstType = InstructionInfo::GetSrcVarType(inst, i);
            std::string text = Converted(context, source, dstType);
            // Only the first operand of a two-operand operator counts as the left side. For "?:"
            // all three positions pass false, so a nested select is wrapped wherever it stands,
            // and so is a unary operator inside another, as in "~(~x)".
            if (InstGenHelper::NeedsParenthesis(source, inst, info, /*isLhs=*/arity == 2 && i == 0)) {
                text = "(" + text + ")";
            }
            expr[static_cast<std::size_t>(i)] = std::move(text);
        }
        switch (arity) {
        case 0:
            return std::string(info.Name);
        case 1:
            return std::string(info.Name) + expr[0];
        case 2:
            // The replacement prints both operands twice and joins two comparisons with "||",
            // which binds far looser than "!=". The outer brackets are needed because a parent
            // still ranks this node by the precedence 5 of its row.
            if (inst == (Instruction::CompareNotEqual | Instruction::FP32) ||
                inst == (Instruction::CompareNotEqual | Instruction::FP64)) {
                // GLSL's != is true when an operand is NaN; the comparison
                // must be ordered (false for NaN), as in the SPIR-V output.
                return "(" + expr[0] + " < " + expr[1] + " || " + expr[0] + " > " + expr[1] + ")";
            }
            return expr[0] + " " + std::string(info.Name) + " " + expr[1];
        default:
            // The name "?:" is split into its two characters, which go between the condition and
            // the two results. Every three-operand operator row must therefore have a name of
            // exactly two characters.
            return expr[0] + " " + std::string(info.Name.substr(0, 1)) + " " + expr[1] + " " +
                   std::string(info.Name.substr(1, 1)) + " " + expr[2];
        }
    }

    if (Has(info.Type, InstType::Special)) {
        // Instructions whose text depends on the storage, the host or their source layout are
        // handed to the class that knows them. A row marked Special needs a case here as well, or
        // it falls through to the throw below.
        switch (inst & Instruction::Mask) {
        case Instruction::Ballot: return InstGenBallot::Ballot(context, operation);
        case Instruction::Call: return InstGenCall::Call(context, operation);
        case Instruction::FSIBegin: return InstGenFSI::FSIBegin(context);
        case Instruction::FSIEnd: return InstGenFSI::FSIEnd(context);
        case Instruction::Negate: return Negate(context, operation, info);
        case Instruction::ImageLoad:
        case Instruction::ImageStore:
        case Instruction::ImageAtomic: return InstGenMemory::ImageLoadOrStore(context, operation);
        case Instruction::Load: return InstGenMemory::GenerateLoadOrStore(context, operation, false);
        case Instruction::Store: return InstGenMemory::GenerateLoadOrStore(context, operation, true);
        case Instruction::Lod: return InstGenMemory::Lod(context, operation);
        case Instruction::TextureSample: return InstGenMemory::TextureSample(context, operation);
        case Instruction::TextureQuerySamples: return InstGenMemory::TextureQuerySamples(context, operation);
        case Instruction::TextureQuerySize: return InstGenMemory::TextureQuerySize(context, operation);
        case Instruction::PackDouble2x32: return InstGenPacking::PackDouble2x32(context, operation);
        case Instruction::PackHalf2x16: return InstGenPacking::PackHalf2x16(context, operation);
        case Instruction::UnpackDouble2x32: return InstGenPacking::UnpackDouble2x32(context, operation);
        case Instruction::UnpackHalf2x16: return InstGenPacking::UnpackHalf2x16(context, operation);
        case Instruction::Shuffle: return InstGenShuffle::Shuffle(context, operation);
        case Instruction::VectorExtract: return InstGenVector::VectorExtract(context, operation);
        default: break;
        }
    }

    ThrowUnexpected(info.Type);
}

std::string InstGen::Negate(CodeGenContext& context, const AstOperation& operation, const InstInfo& info) {
    static_cast<void>(info);
    const AggregateType type = InstructionInfo::GetSrcVarType(operation.Inst, 0);
    const IAstNode* source = Source(operation, 0);
    std::string expr = Converted(context, source, type);
    // A double takes its zero spelled out, because the formatter's literal forms used here cover
    // only bool, float and the two integer types. For the other types the zero is formatted to
    // match the operand, so both sides of the minus agree.
    std::string zero = type == AggregateType::FP64 ? "0.0" : NumberFormatter::TryFormat(0, type).value_or("0");
    // The source stands on the right of the minus, hence false for the left side: the negation of
    // a + b becomes "0 - (a + b)" in its integer form, while a * b stays bare. This text and the
    // ranking of Negate as Subtract in NeedsParenthesis depend on each other.
    if (InstGenHelper::NeedsParenthesis(source, Instruction::Subtract,
                                        InstGenHelper::GetInstructionInfo(Instruction::Subtract), false)) {
        expr = "(" + expr + ")";
    }
    return zero + " - " + expr;
}

std::string InstGenCall::Call(CodeGenContext& context, const AstOperation& operation) {
    // Source 0 is the index of the function and not an argument. It selects both the printed name
    // and the parameter types.
    const AstOperand* funcId = StructuredIr::AstCast<AstOperand>(Source(operation, 0));
    if (funcId == nullptr) {
        throw Common::InvalidOperationException("The first source of a call must be the function's index.");
    }
    const StructuredIr::StructuredFunction& function = context.GetFunction(funcId->Value);
    std::string args;
    // Argument i is source i + 1. With three sources the loop runs for 0 and 1 and prints two
    // arguments; with only the index it does not run and the call is "name()". Each argument is
    // cast to the callee's parameter type, not to a type of the calling function.
    for (int32_t i = 0; i + 1 < operation.SourcesCount(); ++i) {
        if (i != 0) {
            args += ", ";
        }
        args += Converted(context, Source(operation, i + 1), function.GetArgumentType(i));
    }
    return context.GetFunctionName(funcId->Value) + "(" + args + ")";
}

std::string InstGenFSI::FSIBegin(CodeGenContext& context) {
    // The ARB interlock is preferred, and FSIEnd tests the same capability first, so the begin and
    // end calls of that extension come as a pair. With neither extension the result is empty text,
    // which the caller has to accept as an instruction that prints nothing.
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        return "beginInvocationInterlockARB()";
    }
    if (context.HostCapabilities.SupportsFragmentShaderOrderingIntel) {
        return "beginFragmentShaderOrderingINTEL()";
    }
    return {};
}

std::string InstGenFSI::FSIEnd(CodeGenContext& context) {
    // The Intel ordering extension has a begin call but no end call, so that host gets empty text
    // here, the same as a host with no support.
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        return "endInvocationInterlockARB()";
    }
    return {};
}

std::string InstGenBallot::Ballot(CodeGenContext& context, const AstOperation& operation) {
    AggregateType type = InstructionInfo::GetSrcVarType(operation.Inst, 0);
    std::string predicate = Converted(context, Source(operation, 0), type);
    // The check comes before the character lookup, which would otherwise read outside the literal.
    // Index picks one 32-bit word of the invocation mask: 0 gives ".x" for invocations 0 to 31,
    // and 1 gives ".y" for 32 to 63.
    if (operation.Index < 0 || operation.Index > 3) {
        Common::ThrowIndexOutOfRange();
    }
    char component = "xyzw"[operation.Index];
    // The ARB function returns a 64-bit integer, which has to be unpacked into a two-part vector
    // before a component can be taken. The subgroup function already returns a vector.
    if (context.HostCapabilities.SupportsShaderBallot) {
        return "unpackUint2x32(ballotARB(" + predicate + "))." + component;
    }
    return "subgroupBallot(" + predicate + ")." + component;
}

// ---------------------------------------------------------------------------
// Operands and types.

std::string OperandManager::DeclareLocal(const AstOperand* operand) {
    // The name uses the number of locals known before the insertion, so the first is "temp_0" and
    // the next "temp_1". The key is the operand's address, not its contents: the tree must use the
    // same operand object at the declaration and at each use. A second declaration leaves the map
    // unchanged and throws.
    std::string name = "temp_" + std::to_string(localNames_.size());
    if (!localNames_.emplace(operand, name).second) {
        throw Common::InvalidOperationException("The local " + localNames_.at(operand) + " is declared twice.");
    }
    return name;
}

std::string OperandManager::GetArgumentName(int32_t argIndex) { return "a" + std::to_string(argIndex); }

std::string OperandManager::GetExpression(CodeGenContext& context, const AstOperand* operand) {
    switch (operand->Type) {
    case OperandType::Argument:
        return GetArgumentName(operand->Value);
    case OperandType::Constant:
        // This is the plain integer form, used when no type is asked for. ReinterpretCast tries a
        // literal of the wanted type first and reaches this text only when it has none.
        return NumberFormatter::FormatInt(operand->Value);
    case OperandType::LocalVariable: {
        // Names are kept by the manager that belongs to the context, though this function is
        // static. An unknown local throws instead of being named on the spot, since GLSL needs its
        // declaration earlier in the text.
        auto found = context.OperandManager.localNames_.find(operand);
        if (found == context.OperandManager.localNames_.end()) {
            throw Common::InvalidOperationException("A local variable is used without being declared.");
        }
        return found->second;
    }
    case OperandType::Undefined:
        return "undef";
    default:
        throw Common::ArgumentException("Invalid operand type \"" +
                                        std::string(IntermediateRepresentation::OperandTypeName(operand->Type)) +
                                        "\".");
    }
}

namespace {

[[noreturn]] void ThrowNotConstant(const AstOperation& operation, bool first) {
    throw Common::InvalidOperationException(
        std::string(first ? "First" : "Second") + " input of " +
        std::string(IntermediateRepresentation::InstructionName(operation.Inst)) + " with " +
        std::string(IntermediateRepresentation::StorageKindName(operation.StorageKind)) +
        " storage must be a constant operand.");
}

// Some sources select a declaration, such as a binding, a field or an I/O variable, and must be
// known while the text is generated. The callers ask for index 0 or 1, which is why the message
// has only the words First and Second.
const AstOperand& RequireConstant(const AstOperation& operation, int32_t index) {
    const AstOperand* constant = AsConstant(Source(operation, index));
    if (constant == nullptr) {
        ThrowNotConstant(operation, index == 0);
    }
    return *constant;
}

} // namespace

AggregateType OperandManager::GetNodeDestType(CodeGenContext& context, const IAstNode* node) {
    if (const AstOperation* operation = StructuredIr::AstCast<AstOperation>(node)) {
        const Instruction inst = operation->Inst;
        const Instruction code = inst & Instruction::Mask;
        // The type of a load or an atomic comes from the declaration it touches, not from the
        // instruction. The same Load can yield a float from one buffer field and an unsigned
        // integer from another, and the cast chosen by the caller depends on the difference.
        if (code == Instruction::Load || InstructionExtensions::IsAtomic(inst)) {
            switch (operation->StorageKind) {
            case StorageKind::ConstantBuffer:
            case StorageKind::StorageBuffer: {
                const AstOperand& binding = RequireConstant(*operation, 0);
                const AstOperand& field = RequireConstant(*operation, 1);
                const auto& table = operation->StorageKind == StorageKind::ConstantBuffer
                                        ? context.Properties.ConstantBuffers()
                                        : context.Properties.StorageBuffers();
                const StructuredIr::BufferDefinition* buffer = table.TryGet(binding.Value);
                // Binding and field come from the program's constants, so both are checked before
                // use: the binding must be declared with a type, and the field must lie inside
                // that type's list. The negative test must stay ahead of the cast to an unsigned
                // size.
                if (buffer == nullptr || buffer->Type == nullptr || field.Value < 0 ||
                    static_cast<std::size_t>(field.Value) >= buffer->Type->Fields.size()) {
                    Common::ThrowIndexOutOfRange();
                }
                // The mask removes the bits that say how many elements there are and keeps the
                // element type, since the expression yields a value and not the whole declaration.
                return buffer->Type->Fields[static_cast<std::size_t>(field.Value)].Type &
                       AggregateType::ElementTypeMask;
            }
            case StorageKind::LocalMemory:
            case StorageKind::SharedMemory: {
                const AstOperand& id = RequireConstant(*operation, 0);
                const auto& table = operation->StorageKind == StorageKind::LocalMemory
                                        ? context.Properties.LocalMemories()
                                        : context.Properties.SharedMemories();
                const StructuredIr::MemoryDefinition* memory = table.TryGet(id.Value);
                if (memory == nullptr) {
                    Common::ThrowIndexOutOfRange();
                }
                return memory->Type & AggregateType::ElementTypeMask;
            }
            case StorageKind::Input:
            case StorageKind::InputPerPatch:
            case StorageKind::Output:
            case StorageKind::OutputPerPatch: {
                const AstOperand& variable = RequireConstant(*operation, 0);
                const auto ioVariable = static_cast<IoVariable>(variable.Value);
                const bool isOutput = operation->StorageKind == StorageKind::Output ||
                                      operation->StorageKind == StorageKind::OutputPerPatch;
                const bool isPerPatch = operation->StorageKind == StorageKind::InputPerPatch ||
                                        operation->StorageKind == StorageKind::OutputPerPatch;
                int32_t location = 0;
                int32_t component = 0;
                // Only a variable that is declared per location has its location in source 1. For
                // any other variable source 1 has another use, so it is not read and location
                // stays 0.
                if (context.Definitions.HasPerLocationInputOrOutput(ioVariable, isOutput)) {
                    location = RequireConstant(*operation, 1).Value;
                    if (operation->SourcesCount() > 2) {
                        const AstOperand* third = AsConstant(Source(*operation, 2));
                        // The component matters only for a user-defined variable that transform
                        // feedback captures as a single component, because the name and type can
                        // then belong to that component alone. In other cases the component stays
                        // 0 and the lookup sees the location as a whole. A third source that is
                        // not constant is accepted and ignored.
                        if (third != nullptr && ioVariable == IoVariable::UserDefined &&
                            context.Definitions.HasTransformFeedbackOutputs(isOutput) &&
                            context.Definitions.GetTransformFeedbackOutputComponents(location, third->Value) == 1) {
                            component = third->Value;
                        }
                    }
                }
                IoVariableName name = IoMap::GetGlslVariable(context.Definitions, context.HostCapabilities,
                                                             ioVariable, location, component, isOutput, isPerPatch);
                return name.Type & AggregateType::ElementTypeMask;
            }
            default:
                return InstructionInfo::GetDestVarType(inst);
            }
        }
        if (code == Instruction::Call) {
            const AstOperand* funcId = StructuredIr::AstCast<AstOperand>(Source(*operation, 0));
            if (funcId == nullptr) {
                throw Common::InvalidOperationException("The first source of a call must be the function's index.");
            }
            return context.GetFunction(funcId->Value).ReturnType;
        }
        if (code == Instruction::VectorExtract) {
            // One element of a vector has the vector's type without its element count, so
            // extracting from a four-part float vector gives a plain float. The vector may itself
            // be any expression, hence the recursive call.
            return GetNodeDestType(context, Source(*operation, 0)) & ~AggregateType::ElementCountMask;
        }
        // The type here is not fixed by the instruction: an image's element type follows its
        // format, and the number of parts follows the operation. Texture operations not caught by
        // the tests inside fall through to the instruction's own result type.
        if (const AstTextureOperation* texOp = StructuredIr::AstCast<AstTextureOperation>(node)) {
            if (code == Instruction::ImageAtomic) {
                // The atomic's text is always an int: the call of an
                // unsigned image is wrapped in int() (InstGenMemory).
                return AggregateType::S32;
            }
            if (InstructionExtensions::IsImage(inst)) {
                return texOp->GetVectorType(TextureFormatExtensions::GetComponentType(texOp->Format));
            }
            if (code == Instruction::TextureSample) {
                return texOp->GetVectorType(InstructionInfo::GetDestVarType(inst));
            }
        }
        return InstructionInfo::GetDestVarType(inst);
    }
    if (const AstOperand* operand = StructuredIr::AstCast<AstOperand>(node)) {
        // An argument carries only its position, so its type has to be looked up in the function
        // being printed. With no current function the same number would have no meaning, and the
        // call throws.
        if (operand->Type == OperandType::Argument) {
            if (context.CurrentFunction == nullptr) {
                throw Common::InvalidOperationException("An argument is used outside of any function.");
            }
            return context.CurrentFunction->GetArgumentType(operand->Value);
        }
        return StructuredIr::OperandInfo::GetVarType(*operand);
    }
    ThrowInvalidNode(node);
}

// ---------------------------------------------------------------------------
// Casts.

std::string TypeConversion::ReinterpretCast(CodeGenContext& context, const IAstNode* node, AggregateType srcType,
                                            AggregateType dstType) {
    // A constant stores 32 raw bits, so it can be written directly as a literal of the wanted type
    // and srcType is not needed. The bits 0x3F800000 wanted as a float become the literal for 1
    // instead of a cast around 1065353216. When the formatter has no literal for a value, the cast
    // below is used.
    if (const AstOperand* constant = AsConstant(node)) {
        if (dstType == AggregateType::Bool || dstType == AggregateType::FP32 || dstType == AggregateType::S32 ||
            dstType == AggregateType::U32) {
            if (std::optional<std::string> literal = NumberFormatter::TryFormat(constant->Value, dstType)) {
                return *literal;
            }
        } else {
            // No literal form: the formatter's own refusal.
            static_cast<void>(NumberFormatter::TryFormat(constant->Value, dstType));
        }
    }
    return ReinterpretCast(InstGen::GetExpression(context, node), node, srcType, dstType);
}

std::string TypeConversion::ReinterpretCast(std::string expr, const IAstNode* node, AggregateType srcType,
                                            AggregateType dstType) {
    using T = AggregateType;
    // The order of the tests matters from here on: equal types leave the text untouched, the float
    // cases come next because they need bit casts, and bool comes before the integers because it
    // needs a select.
    if (srcType == dstType) {
        return expr;
    }
    if (srcType == T::FP32) {
        switch (dstType) {
        // The bits are tested, not the number, so -0.0, whose bits are 0x80000000, counts as true.
        case T::Bool: return "(floatBitsToInt(" + expr + ") != 0)";
        case T::S32: return "floatBitsToInt(" + expr + ")";
        case T::U32: return "floatBitsToUint(" + expr + ")";
        default: break;
        }
    } else if (dstType == T::FP32) {
        switch (srcType) {
        case T::Bool: return "intBitsToFloat(" + ReinterpretBoolToInt(expr, node, T::S32) + ")";
        case T::S32: return "intBitsToFloat(" + expr + ")";
        case T::U32: return "uintBitsToFloat(" + expr + ")";
        default: break;
        }
    } else if (srcType == T::Bool) {
        return ReinterpretBoolToInt(expr, node, dstType);
    } else if (dstType == T::Bool) {
        // The text becomes the left side of "!=", so only sources that bind looser are wrapped: a
        // + b gives "(a + b != 0)", while a & b, with 6 against 5, gives "((a & b) != 0)".
        if (InstGenHelper::NeedsParenthesis(node, Instruction::CompareNotEqual,
                                            InstGenHelper::GetInstructionInfo(Instruction::CompareNotEqual), true)) {
            expr = "(" + expr + ")";
        }
        return "(" + expr + " != 0)";
    } else if (dstType == T::S32) {
        // Between the two integer types GLSL's constructor keeps the bit pattern, so an unsigned
        // 0xFFFFFFFF becomes -1, and uint() turns it back.
        return "int(" + expr + ")";
    } else if (dstType == T::U32) {
        return "uint(" + expr + ")";
    }
    // Reached by pairs with no rule, such as float to double. Such a change needs a conversion
    // instruction in the tree, because this function is meant for a new view of the same value and
    // not for a numeric conversion.
    throw Common::ArgumentException("Invalid reinterpret cast from \"" + AggregateTypeName(srcType) + "\" to \"" +
                                    AggregateTypeName(dstType) + "\".");
}

std::string TypeConversion::ReinterpretBoolToInt(std::string expr, const IAstNode* node, AggregateType dstType) {
    // True is -1, with all bits set, so that bitwise operations on the integer agree with logical
    // ones: the complement of -1 is 0. A value of 1 would break this, as its complement is -2 and
    // would still count as true.
    std::string trueValue = NumberFormatter::FormatInt(-1, dstType);
    std::string falseValue = NumberFormatter::FormatInt(0, dstType);
    // The text becomes the condition of a "?:", which has the loosest rank in the table, so a
    // comparison stays bare as in "(a < b ? -1 : 0)" and only a nested select is wrapped. The
    // outer brackets let the result stand inside any operator.
    if (InstGenHelper::NeedsParenthesis(node, Instruction::ConditionalSelect,
                                        InstGenHelper::GetInstructionInfo(Instruction::ConditionalSelect), false)) {
        expr = "(" + expr + ")";
    }
    return "(" + expr + " ? " + trueValue + " : " + falseValue + ")";
}

// ---------------------------------------------------------------------------
// Packing, shuffle, vector access.

std::string InstGenPacking::PackDouble2x32(CodeGenContext& context, const AstOperation& operation) {
    std::string a = Converted(context, Source(operation, 0), InstructionInfo::GetSrcVarType(operation.Inst, 0));
    std::string b = Converted(context, Source(operation, 1), InstructionInfo::GetSrcVarType(operation.Inst, 1));
    // GLSL takes the first vector component as the low 32 bits, so source 0 is the low word and
    // source 1 the high word. UnpackDouble2x32 uses the same order, with Index 0 for the low word.
    return "packDouble2x32(uvec2(" + a + ", " + b + "))";
}

std::string InstGenPacking::PackHalf2x16(CodeGenContext& context, const AstOperation& operation) {
    std::string a = Converted(context, Source(operation, 0), InstructionInfo::GetSrcVarType(operation.Inst, 0));
    std::string b = Converted(context, Source(operation, 1), InstructionInfo::GetSrcVarType(operation.Inst, 1));
    // As with the double, the first component fills the low half: source 0 goes to bits 0 to 15
    // and source 1 to bits 16 to 31.
    return "packHalf2x16(vec2(" + a + ", " + b + "))";
}

std::string InstGenPacking::UnpackDouble2x32(CodeGenContext& context, const AstOperation& operation) {
    std::string a = Converted(context, Source(operation, 0), InstructionInfo::GetSrcVarType(operation.Inst, 0));
    return "unpackDouble2x32(" + a + ")" + GetMask(operation.Index);
}

std::string InstGenPacking::UnpackHalf2x16(CodeGenContext& context, const AstOperation& operation) {
    std::string a = Converted(context, Source(operation, 0), InstructionInfo::GetSrcVarType(operation.Inst, 0));
    return "unpackHalf2x16(" + a + ")" + GetMask(operation.Index);
}

std::string InstGenPacking::GetMask(int32_t index) {
    // Both unpack functions return two components, so only 0 for ".x" and 1 for ".y" are valid.
    // The check must precede the lookup, because index 2 would pick the literal's ending zero
    // character.
    if (index < 0 || index > 1) {
        Common::ThrowIndexOutOfRange();
    }
    return std::string(".") + "xy"[index];
}

std::string InstGenShuffle::Shuffle(CodeGenContext& context, const AstOperation& operation) {
    // The value is always handed over as a float, whatever its own type, and the result is then a
    // float too. An integer travels as its bits through intBitsToFloat, and the consumer of the
    // result casts it back if it needs to.
    std::string value = Converted(context, Source(operation, 0), AggregateType::FP32);
    std::string index = Converted(context, Source(operation, 1), AggregateType::U32);
    if (context.HostCapabilities.SupportsShaderBallot) {
        return "readInvocationARB(" + value + ", " + index + ")";
    }
    return "subgroupShuffle(" + value + ", " + index + ")";
}

std::string InstGenVector::VectorExtract(CodeGenContext& context, const AstOperation& operation) {
    const IAstNode* vector = Source(operation, 0);
    // The vector is printed as it is, with no cast, because a cast here would act on all its
    // parts. The caller converts the single element afterwards, using the element type that
    // GetNodeDestType reports.
    std::string vectorExpr = InstGen::GetExpression(context, vector);
    const IAstNode* index = Source(operation, 1);
    // A constant index becomes a component name, so 2 gives ".z", and it is checked first because
    // it also indexes the literal. An index known only at run time uses square brackets and cannot
    // be checked here.
    if (const AstOperand* constant = AsConstant(index)) {
        if (constant->Value < 0 || constant->Value > 3) {
            Common::ThrowIndexOutOfRange();
        }
        return vectorExpr + "." + "xyzw"[constant->Value];
    }
    return vectorExpr + "[" + Converted(context, index, InstructionInfo::GetSrcVarType(operation.Inst, 1)) + "]";
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
