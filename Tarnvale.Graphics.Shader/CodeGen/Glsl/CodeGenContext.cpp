/*
 * Collects the generated GLSL in one string and settles the function names before any text is
 * written. The constructor fixes a name for each function index, so a definition and its calls
 * agree whatever order they are printed in. EnterScope and LeaveScope change Level and Indentation
 * together, and AppendLine relies on that pair.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"

#include <unordered_set>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

CodeGenContext::CodeGenContext(const StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters)
    : Info(info),
      AttributeUsage(parameters.AttributeUsage),
      Definitions(parameters.Definitions),
      Properties(parameters.Properties),
      HostCapabilities(parameters.HostCapabilities),
      GpuAccessor(parameters.GpuAccessor),
      TargetApi(parameters.TargetApi) {
    // Generated helpers are made per calling function and may share a name;
    // the entry is printed as "main". A later function whose name is taken
    // gets "_" and its index (and more if that is taken too).
    std::unordered_set<std::string> taken{"main"};
    functionNames_.reserve(info.Functions.size());
    for (std::size_t i = 0; i < info.Functions.size(); ++i) {
        std::string name(info.Functions[i]->Name);
        // The name at index 0 is taken as it is. For functions "f", "g", "g" the third finds "g"
        // taken and becomes "g_2".
        if (i > 0) {
            while (taken.contains(name)) {
                name += "_" + std::to_string(i);
            }
        }
        taken.insert(name);
        functionNames_.push_back(std::move(name));
    }
}

// Only the start of the text is indented; line breaks inside it are passed on unchanged.
void CodeGenContext::AppendLine(std::string_view text) {
    Text += Indentation;
    Text += text;
    Text += "\r\n";
}

void CodeGenContext::AppendLine() { Text += "\r\n"; }

void CodeGenContext::EnterScope() {
    AppendLine("{");
    ++Level;
    Indentation = GetIndentation(Level);
}

void CodeGenContext::LeaveScope(std::string_view suffix) {
    if (Level == 0) {
        return;
    }
    // The level drops before the brace is written, so that it lines up with its opening brace.
    --Level;
    Indentation = GetIndentation(Level);
    std::string line = "}";
    line += suffix;
    AppendLine(line);
}

const StructuredIr::StructuredFunction& CodeGenContext::GetFunction(int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= Info.Functions.size()) {
        Common::ThrowArgumentOutOfRange("id");
    }
    return *Info.Functions[static_cast<std::size_t>(id)];
}

const std::string& CodeGenContext::GetFunctionName(int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= functionNames_.size()) {
        Common::ThrowArgumentOutOfRange("id");
    }
    // The list is filled only in the constructor, so the returned reference holds as long as the
    // context does.
    return functionNames_[static_cast<std::size_t>(id)];
}

std::string CodeGenContext::GetIndentation(int32_t level) {
    std::string indentation;
    for (int32_t i = 0; i < level; ++i) {
        indentation += "    ";
    }
    return indentation;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
