#pragma once
// The state of one GLSL generation: the structured program and the code-
// generation parameters, the text that receives the whole source, the scope
// level with its indentation, the function being printed and the names of
// locals and arguments (OperandManager).
//
// Every line ends with "\r\n"; indentation is four blanks per scope level.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::Translation {
class AttributeUsage;
class ShaderDefinitions;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

class CodeGenContext;

// Names of locals ("temp_0", "temp_1", ... across the whole shader) and of
// arguments ("a0", "a1", ...), the text of operands, and the type of the
// value any node's text denotes.
class OperandManager {
public:
    // Registers the local and returns its new name; a local declared twice
    // raises InvalidOperationException.
    std::string DeclareLocal(const StructuredIr::AstOperand* operand);

    static std::string GetExpression(CodeGenContext& context, const StructuredIr::AstOperand* operand);
    static std::string GetArgumentName(int32_t argIndex);
    static AggregateType GetNodeDestType(CodeGenContext& context, const StructuredIr::IAstNode* node);

private:
    // Keyed by identity; only looked up, never walked, so its order never
    // reaches the output.
    std::unordered_map<const StructuredIr::AstOperand*, std::string> localNames_;
};

class CodeGenContext {
public:
    CodeGenContext(const StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters);

    const StructuredIr::StructuredFunction* CurrentFunction = nullptr;
    const StructuredIr::StructuredProgramInfo& Info;
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities HostCapabilities;
    IGpuAccessor& GpuAccessor;
    Glsl::OperandManager OperandManager;
    std::string Text;
    std::string Indentation;
    int32_t Level = 0;
    const Shader::TargetApi TargetApi;

    // Indentation, the text and "\r\n".
    void AppendLine(std::string_view text);
    // "\r\n" alone, without indentation.
    void AppendLine();

    // "{" at the current indentation, then one level deeper.
    void EnterScope();
    // One level back and "}" + suffix; nothing at level 0.
    void LeaveScope(std::string_view suffix = {});

    // Function id of the program; ArgumentOutOfRangeException outside the list.
    const StructuredIr::StructuredFunction& GetFunction(int32_t id) const;

    // The name function id is printed and called under: its own name, made
    // unique within the shader when an earlier function has the same one.
    const std::string& GetFunctionName(int32_t id) const;

    static std::string GetIndentation(int32_t level);

private:
    std::vector<std::string> functionNames_;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
