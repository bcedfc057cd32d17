#pragma once
// The expression layer of the GLSL generator: the per-instruction table with
// its parenthesis rule, the text of every node, the reinterpret casts between
// value types, and the builders of the special instructions.
//
// A builder that yields no text returns the empty string (the fragment
// interlock instructions on a host without interlock); the statement printer
// then prints nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "Tarnvale.Common/Flags.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

enum class InstType : int32_t {
    ArityMask = 255,
    Commutative = 256,
    Op = 512,
    Call = 1024,
    Atomic = 2048,
    Special = 4096,

    OpNullary = Op | 0,
    OpUnary = Op | 1,
    OpBinary = Op | 2,
    OpBinaryCom = Op | 2 | Commutative,
    OpTernary = Op | 3,

    CallNullary = Call | 0,
    CallUnary = Call | 1,
    CallBinary = Call | 2,
    CallTernary = Call | 3,
    CallQuaternary = Call | 4,

    AtomicBinary = Call | Atomic | 3,
    AtomicTernary = Call | Atomic | 4,
};
TARNVALE_FLAGS(InstType)

// One row of the instruction table. Name is empty for rows without a name;
// for OpTernary rows it holds the two characters printed after the first and
// the second operand.
struct InstInfo {
    InstType Type = static_cast<InstType>(0);
    std::string_view Name;
    // Smaller binds tighter; 0 for calls, unary operators and special rows.
    int32_t Precedence = 0;
};

class InstGenHelper {
public:
    InstGenHelper() = delete;

    // The row of the code (low 16 bits) of inst; IndexOutOfRangeException for
    // a code of 121 or more.
    static const InstInfo& GetInstructionInfo(IntermediateRepresentation::Instruction inst);

    static bool NeedsParenthesis(const StructuredIr::IAstNode* node, IntermediateRepresentation::Instruction pInst,
                                 const InstInfo& pInfo, bool isLhs);
    static bool IsNegativeConst(const StructuredIr::IAstNode* node);
};

class InstGen {
public:
    InstGen() = delete;

    static std::string GetExpression(CodeGenContext& context, const StructuredIr::IAstNode* node);
    static std::string GetExpression(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string Negate(CodeGenContext& context, const StructuredIr::AstOperation& operation,
                              const InstInfo& info);
};

class InstGenCall {
public:
    InstGenCall() = delete;
    static std::string Call(CodeGenContext& context, const StructuredIr::AstOperation& operation);
};

class InstGenFSI {
public:
    InstGenFSI() = delete;
    static std::string FSIBegin(CodeGenContext& context);
    static std::string FSIEnd(CodeGenContext& context);
};

class InstGenBallot {
public:
    InstGenBallot() = delete;
    static std::string Ballot(CodeGenContext& context, const StructuredIr::AstOperation& operation);
};

class TypeConversion {
public:
    TypeConversion() = delete;

    // A constant prints as a literal of the target type where it has one.
    static std::string ReinterpretCast(CodeGenContext& context, const StructuredIr::IAstNode* node,
                                       AggregateType srcType, AggregateType dstType);
    static std::string ReinterpretCast(std::string expr, const StructuredIr::IAstNode* node, AggregateType srcType,
                                       AggregateType dstType);
    static std::string ReinterpretBoolToInt(std::string expr, const StructuredIr::IAstNode* node,
                                            AggregateType dstType);
};

class InstGenMemory {
public:
    InstGenMemory() = delete;

    static std::string GenerateLoadOrStore(CodeGenContext& context, const StructuredIr::AstOperation& operation,
                                           bool isStore);
    static std::string ImageLoadOrStore(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string Lod(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string TextureSample(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string TextureQuerySamples(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string TextureQuerySize(CodeGenContext& context, const StructuredIr::AstOperation& operation);

    static std::string GetSamplerName(CodeGenContext& context, const StructuredIr::AstTextureOperation& texOp,
                                      int32_t& srcIndex);
    static std::string GetImageName(CodeGenContext& context, const StructuredIr::AstTextureOperation& texOp,
                                    int32_t& srcIndex);
    // The function the image's declarations give for its increments and
    // decrements that wrap within a limit: "{image}_atomic_wrap".
    static std::string WrappingAtomicName(std::string_view imageName);
    // "." and the letter of "rgba"; an index above 3 raises
    // IndexOutOfRangeException.
    static std::string GetMask(int32_t index);
    // "." and the letters of "xyzw" whose bits are set.
    static std::string GetMaskMultiDest(int32_t mask);
};

class InstGenPacking {
public:
    InstGenPacking() = delete;
    static std::string PackDouble2x32(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string PackHalf2x16(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string UnpackDouble2x32(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    static std::string UnpackHalf2x16(CodeGenContext& context, const StructuredIr::AstOperation& operation);
    // "." and the letter of "xy"; an index above 1 raises
    // IndexOutOfRangeException.
    static std::string GetMask(int32_t index);
};

class InstGenShuffle {
public:
    InstGenShuffle() = delete;
    static std::string Shuffle(CodeGenContext& context, const StructuredIr::AstOperation& operation);
};

class InstGenVector {
public:
    InstGenVector() = delete;
    static std::string VectorExtract(CodeGenContext& context, const StructuredIr::AstOperation& operation);
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
