/*
 * Builds small structured programs node by node, runs them through the SPIR-V generator and reads
 * the resulting module back as text that tests can query. The helpers allocate nodes from one
 * arena and hang them on blocks in call order, while Info gathers the functions and input/output
 * definitions. Generating hands Info and the current settings to the generator, and the bytes then
 * go through spirv-dis into a ModuleText. Its queries are plain string matches on those lines, so
 * they depend on the exact layout the disassembler flags produce. Changes to the program count
 * only if they are made before it is generated.
 */
#include "SpirvTestProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing {

using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::StructuredFunction;
using OperandType = IntermediateRepresentation::OperandType;

// ---- ModuleText ---------------------------------------------------------------

bool ModuleText::Has(std::string_view line) const {
    // Whole lines are compared, ids and operands included, so a shortened line finds nothing;
    // Starting is the query for partial matches.
    return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
}

std::vector<std::string> ModuleText::Starting(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line);
        }
    }
    return found;
}

int ModuleText::Count(std::string_view line) const {
    return static_cast<int>(std::count(Lines.begin(), Lines.end(), line));
}

std::vector<std::string> ModuleText::Function(int n) const {
    std::vector<std::string> body;
    int index = -1;
    bool inside = false;
    for (const std::string& line : Lines) {
        // The trailing space keeps OpFunctionParameter and OpFunctionCall from being counted as
        // functions. Functions before the n-th only advance the index, and if there is no n-th one
        // the result stays empty.
        if (!inside && line.find("= OpFunction ") != std::string::npos) {
            ++index;
            inside = index == n;
        }
        if (inside) {
            body.push_back(line);
            if (line == "OpFunctionEnd") {
                break;
            }
        }
    }
    return body;
}

uint32_t ModuleText::DefinedId(std::string_view line) {
    if (!line.starts_with("%")) {
        return 0;
    }
    // For "%12 = OpTypeVoid" the space is at position 3, so two characters are taken from position
    // 1, giving 12. A name that does not begin with a digit would make stoul throw, which is why
    // the module is disassembled with raw ids.
    return static_cast<uint32_t>(std::stoul(std::string(line.substr(1, line.find(' ') - 1))));
}

// Works in two passes over the function's lines: the first names the labels, the second writes the
// items. A function with one block that only returns gives "L0: | Return".
std::string ModuleText::Shape(int n) const {
    std::vector<std::string> body = Function(n);
    std::map<std::string, std::string> labels;
    // Labels must all be named before any branch is written, because a branch or merge can refer
    // to a block that comes later.
    for (const std::string& line : body) {
        if (line.ends_with("= OpLabel")) {
            const std::string id = line.substr(0, line.find(' '));
            const std::string name = "L" + std::to_string(labels.size());
            labels.emplace(id, name);
        }
    }
    // Gives an empty string for a word that is not a label of this function, which is how the
    // caller drops conditions and control masks such as None.
    auto rename = [&](const std::string& word) {
        auto found = labels.find(word);
        return found != labels.end() ? found->second : std::string();
    };
    std::vector<std::string> items;
    for (const std::string& line : body) {
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) {
            parts.push_back(word);
        }
        if (parts.empty()) {
            continue;
        }
        if (parts.size() == 3 && parts[2] == "OpLabel") {
            items.push_back(labels[parts[0]] + ":");
            continue;
        }
        // The first word is the opcode only for instructions without a result; the others start
        // with their id there and so match none of the cases below.
        const std::string& opcode = parts[0];
        if (opcode == "OpBranch" || opcode == "OpBranchConditional" || opcode == "OpSelectionMerge" ||
            opcode == "OpLoopMerge") {
            std::string item = opcode.substr(2);
            // "OpBranchConditional %9 %10 %11" becomes "BranchConditional L1 L2" when %10 and %11
            // are the second and third labels; %9 is no label and disappears.
            for (std::size_t i = 1; i < parts.size(); ++i) {
                std::string name = rename(parts[i]);
                if (!name.empty()) {
                    item += " " + name;
                }
            }
            items.push_back(item);
        } else if (opcode == "OpReturn" || opcode == "OpReturnValue" || opcode == "OpKill" || opcode == "OpStore") {
            items.push_back(opcode.substr(2));
        }
    }
    std::string shape;
    for (const std::string& item : items) {
        shape += shape.empty() ? item : " | " + item;
    }
    return shape;
}

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::istringstream stream{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// Literals, storage classes and empty words give 0, an id no SPIR-V instruction defines.
uint32_t IdOf(const std::string& word) {
    return word.starts_with("%") ? static_cast<uint32_t>(std::stoul(word.substr(1))) : 0;
}

} // namespace

std::string ModuleText::Definition(uint32_t id) const {
    // Including " = " in the prefix stops id 1 from matching the line of id 12.
    const std::string prefix = "%" + std::to_string(id) + " = ";
    for (const std::string& line : Lines) {
        if (line.starts_with(prefix)) {
            return line;
        }
    }
    return {};
}

// Splits the defining line into words and follows the ids in it recursively. Word 2 is the opcode
// and operands start at word 3, so in "%5 = OpTypeInt 32 1" operand 3 is the width and operand 4
// the signedness, giving "int32".
std::string ModuleText::Describe(uint32_t id) const {
    const std::vector<std::string> words = Words(Definition(id));
    // An id without a definition ends the recursion as "?" and its number. A missing operand
    // arrives here as id 0 and shows as "?0".
    if (words.size() < 3) {
        return "?" + std::to_string(id);
    }
    const std::string& opcode = words[2];
    auto operand = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    auto describe = [&](std::size_t i) { return Describe(IdOf(operand(i))); };
    if (opcode == "OpTypeVoid") return "void";
    if (opcode == "OpTypeBool") return "bool";
    if (opcode == "OpTypeSampler") return "sampler";
    if (opcode == "OpTypeInt") return (operand(4) == "1" ? "int" : "uint") + operand(3);
    if (opcode == "OpTypeFloat") return operand(3) == "32" ? "float" : "double";
    if (opcode == "OpTypeVector") return "vec" + operand(4) + "<" + describe(3) + ">";
    // The array length is itself the id of a constant, so it is described too: an OpConstant gives
    // its value, and a length of 3 reads "[3]".
    if (opcode == "OpTypeArray") return describe(3) + "[" + describe(4) + "]";
    if (opcode == "OpTypeRuntimeArray") return describe(3) + "[]";
    if (opcode == "OpTypePointer") return operand(3) + "*" + describe(4);
    if (opcode == "OpTypeSampledImage") return "sampled " + describe(3);
    if (opcode == "OpConstant") return operand(4);
    // A variable's operand 3 is its pointer type, so the text already starts with the storage
    // class, as in "Input*vec4<float>[3]".
    if (opcode == "OpVariable") return describe(3);
    if (opcode == "OpTypeStruct" || opcode == "OpTypeImage") {
        std::string text = opcode == "OpTypeStruct" ? "struct{" : "image{";
        for (std::size_t i = 3; i < words.size(); ++i) {
            // Ids are described and literals copied as they stand, since an image mixes both: a
            // sampled type id followed by its dimension, flags and format.
            text += (i > 3 ? ", " : "") + (words[i].starts_with("%") ? describe(i) : words[i]);
        }
        return text + "}";
    }
    // Any other instruction is described by its opcode alone, without operands.
    return opcode;
}

std::vector<std::string> ModuleText::Decorations(uint32_t id) const {
    // The space after the id keeps the decorations of %12 out of those of %1. Member decorations
    // begin with another opcode and need MemberDecorations.
    const std::string prefix = "OpDecorate %" + std::to_string(id) + " ";
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

std::vector<std::string> ModuleText::MemberDecorations(uint32_t id) const {
    const std::string prefix = "OpMemberDecorate %" + std::to_string(id) + " ";
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

std::vector<uint32_t> ModuleText::Variables(std::string_view storageClass) const {
    std::vector<uint32_t> found;
    for (const std::string& line : Lines) {
        const std::vector<std::string> words = Words(line);
        // Five words is the form without an initializer, as in "%12 = OpVariable %11 Input". Ids
        // are returned in the order of their lines.
        if (words.size() == 5 && words[2] == "OpVariable" && words[4] == storageClass) {
            found.push_back(IdOf(words[0]));
        }
    }
    return found;
}

uint32_t ModuleText::Variable(std::string_view storageClass, std::string_view decoration) const {
    std::vector<uint32_t> matches;
    for (uint32_t id : Variables(storageClass)) {
        for (const std::string& found : Decorations(id)) {
            // The whole decoration has to be equal, so "Location 2" does not find "Location 20".
            if (found == decoration) {
                matches.push_back(id);
                // Stops after the first hit so that one variable is never counted twice.
                break;
            }
        }
    }
    // EXPECT_EQ records the failure but lets the test run on, so a value is still needed; 0 stands
    // for no variable.
    EXPECT_EQ(matches.size(), 1u) << "variables of " << storageClass << " decorated " << decoration;
    return matches.size() == 1 ? matches.front() : 0;
}

std::string ModuleText::Text() const {
    std::string text;
    for (const std::string& line : Lines) {
        text += line + "\n";
    }
    return text;
}

ModuleText Disassemble(std::span<const uint8_t> bytes) {
    const std::string disassembler = TestSupport::RequireTool("spirv-dis");
    TestSupport::ScratchDir dir;
    const auto file = dir.Path() / "module.spv";
    // The size is passed explicitly because a binary module contains zero bytes, which would cut
    // off a C string.
    TestSupport::WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The queries rely on these flags: raw ids keep every id numeric, no indent puts the id or
    // opcode at the start of the line, and no color keeps escape codes out of the text.
    TestSupport::ProcessResult result =
        TestSupport::RunProcess({disassembler, "--raw-id", "--no-header", "--no-indent", "--no-color", file.string()});
    // A failing disassembler is reported but does not stop here; the result then holds whatever
    // lines were printed, possibly none.
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    ModuleText text;
    text.Bytes.assign(bytes.begin(), bytes.end());
    std::istringstream lines(result.Stdout);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            text.Lines.push_back(line);
        }
    }
    return text;
}

// ---- SpirvTestProgram -----------------------------------------------------------

Translation::HostCapabilities ToolHostCapabilities() {
    // Fields not assigned below keep whatever HostCapabilities gives them. Each program starts
    // with its own copy in Host, which a test can change before generating.
    Translation::HostCapabilities host;
    host.ReducedPrecision = false;
    host.SupportsFragmentShaderInterlock = true;
    host.SupportsFragmentShaderOrderingIntel = false;
    host.SupportsGeometryShaderPassthrough = true;
    host.SupportsShaderBallot = true;
    host.SupportsShaderBarrierDivergence = true;
    host.SupportsShaderFloat64 = true;
    host.SupportsNonUniformIndexing = false;
    host.SupportsTextureShadowLod = true;
    host.SupportsViewportMask = true;
    return host;
}

SpirvTestProgram::SpirvTestProgram(int32_t localSizeX, int32_t localSizeY, int32_t localSizeZ)
    : Host(ToolHostCapabilities()),
      definitions_(std::make_unique<Translation::ShaderDefinitions>(localSizeX, localSizeY, localSizeZ)) {
    // Runs in the body because it needs Arena and Info, which are constructed by then.
    AddMain();
}

SpirvTestProgram::SpirvTestProgram(ShaderStage stage, const GraphicsOptions& options)
    : Host(ToolHostCapabilities()),
      definitions_(std::make_unique<Translation::ShaderDefinitions>(
          stage, options.State, options.GpPassthrough, options.ThreadsPerInputPrimitive, options.Topology,
          options.MaxOutputVertices, options.ImapTypes, 0xF, false, false, false,
          options.TransformFeedbackVaryingMap, options.TransformFeedbackOutputs)) {
    AddMain();
}

// Has to be the first function added, since Main() and Body() take the front of Info.Functions.
void SpirvTestProgram::AddMain() { AddFunction(AggregateType::Void); }

StructuredFunction& SpirvTestProgram::AddFunction(AggregateType returnType, std::vector<AggregateType> inArguments,
                                                  std::vector<AggregateType> outArguments) {
    auto* mainBlock = Arena.New<AstBlock>(AstBlockType::Main, nullptr);
    // The name comes from the number of functions already present: the main function is fun0 and
    // the next one added is fun1.
    const std::string name = "fun" + std::to_string(Info.Functions.size());
    auto* function = Arena.New<StructuredFunction>(Arena, mainBlock, name, returnType, std::move(inArguments),
                                                   std::move(outArguments));
    // The list holds pointers, so the returned reference stays valid when more functions are
    // added.
    Info.Functions.push_back(function);
    return *function;
}

// Every local is created with value 0, so two locals of one type differ only as objects: keep the
// pointer to refer to the same variable again. It is registered with the given function, which
// should be the one whose body uses it.
AstOperand* SpirvTestProgram::Local(StructuredFunction& function, AggregateType type) {
    auto* local = Arena.New<AstOperand>(Arena, OperandType::LocalVariable, 0);
    local->VarType = type;
    function.Locals.Add(local);
    return local;
}

AstOperand* SpirvTestProgram::Constant(int32_t value) {
    return Arena.New<AstOperand>(Arena, OperandType::Constant, value);
}

// The argument is not registered anywhere, and nothing here checks the index or type against the
// lists given to AddFunction.
AstOperand* SpirvTestProgram::Argument(int32_t index, AggregateType type) {
    auto* argument = Arena.New<AstOperand>(Arena, OperandType::Argument, index);
    argument->VarType = type;
    return argument;
}

// The operation belongs to no block yet, so it can serve as a source or condition of another node.
// The storage kind is always None; an operation that needs another kind has to be built from Arena
// directly.
AstOperation* SpirvTestProgram::Op(Instruction inst, std::initializer_list<IAstNode*> sources) {
    std::vector<IAstNode*> list(sources);
    return Arena.New<AstOperation>(Arena, inst, StorageKind::None, false, list, static_cast<int32_t>(list.size()));
}

// The new block goes after everything already in the parent, so the order of calls is the order of
// the program. The condition is only handed to the block, not added to the parent.
AstBlock* SpirvTestProgram::Block(AstBlock* parent, AstBlockType type, IAstNode* condition) {
    auto* block = Arena.New<AstBlock>(type, condition);
    parent->AddLast(block);
    return block;
}

AstAssignment* SpirvTestProgram::Assign(AstBlock* parent, IAstNode* destination, IAstNode* source) {
    auto* assignment = Arena.New<AstAssignment>(destination, source);
    parent->AddLast(assignment);
    return assignment;
}

AstOperation* SpirvTestProgram::Statement(AstBlock* parent, Instruction inst, std::initializer_list<IAstNode*> sources) {
    // Same node as Op makes, but placed in the block so that it stands as a statement of its own.
    AstOperation* operation = Op(inst, sources);
    parent->AddLast(operation);
    return operation;
}

void SpirvTestProgram::Comment(AstBlock* parent, std::string_view text) {
    auto* comment = Arena.New<StructuredIr::AstComment>(Arena.NewString(text));
    parent->AddLast(comment);
}

void SpirvTestProgram::UseIo(StorageKind kind, IoVariable variable, int32_t location, int32_t component) {
    Info.IoDefinitions.Add(StructuredIr::IoDefinition(kind, variable, location, component));
}

CodeGenParameters SpirvTestProgram::Parameters() {
    // Built afresh on each call from the public members, so settings changed after construction
    // take effect.
    return CodeGenParameters{AttributeUsage, *definitions_, Properties, Host, Accessor, TargetApi};
}

std::vector<uint8_t> SpirvTestProgram::GenerateBytes() {
    CodeGenParameters parameters = Parameters();
    return SpirvGenerator::Generate(Info, parameters);
}

ModuleText SpirvTestProgram::Generate() {
    std::vector<uint8_t> bytes = GenerateBytes();
    // Disassembled before validation so that a validator complaint can be printed with the
    // module's text. An empty string from the validator means success, and the text is returned
    // either way.
    ModuleText text = Disassemble(bytes);
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(bytes)), "") << text.Text();
    return text;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing
