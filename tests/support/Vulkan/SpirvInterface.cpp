/*
 * Reduces a SPIR-V module to its declared capabilities and extensions and the stage interface of
 * its entry points. One pass over the instructions fills tables keyed by result id; a second step
 * then follows each interface id through them, from variable to pointer type to pointee to scalar.
 * The two steps can't be merged, because a module lists its entry points before the decorations,
 * types and variables they refer to. The lookup by execution model works on the finished result
 * and hands back a reference into it.
 */
#include "support/Vulkan/SpirvInterface.h"

#include <spirv/unified1/spirv.hpp>

#include <map>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/SpirvModule.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;

// Since this throws and is marked noreturn, code after a failed check can use the iterator or
// pointer that was tested without another branch.
[[noreturn]] void Fail(std::string_view origin, const std::string& problem) {
    throw ArgumentException(std::string(origin) + ": " + problem);
}

// Operands keep the order of the SPIR-V instruction: an integer holds width and signedness, a
// vector component type and count, an array element type and length id, a pointer storage class
// and pointee.
struct TypeInfo {
    spv::Op Op = spv::OpNop;
    std::vector<uint32_t> Operands; // after the result id
};

// Location is optional because a variable without one must stay distinct from a variable at
// location 0.
struct Decorations {
    std::optional<uint32_t> Location;
    uint32_t Component = 0;
    uint32_t Index = 0;
    bool BuiltIn = false;
};

// Used for error text; a model outside the list becomes "other" instead of failing.
const char* ModelName(uint32_t model) {
    switch (model) {
    case spv::ExecutionModelVertex:
        return "Vertex";
    case spv::ExecutionModelFragment:
        return "Fragment";
    case spv::ExecutionModelGLCompute:
        return "GLCompute";
    case spv::ExecutionModelGeometry:
        return "Geometry";
    case spv::ExecutionModelTessellationControl:
        return "TessellationControl";
    case spv::ExecutionModelTessellationEvaluation:
        return "TessellationEvaluation";
    default:
        return "other";
    }
}

} // namespace

ModuleInterface ReadModuleInterface(std::span<const uint32_t> words, std::string_view origin) {
    ModuleInterface module;
    // Holds the interface as bare ids until the whole module has been read and they can be
    // resolved.
    struct RawEntry {
        uint32_t Model = 0;
        std::string Name;
        std::vector<uint32_t> Interface;
    };
    std::vector<RawEntry> entries;
    std::map<uint32_t, TypeInfo> types;
    std::map<uint32_t, uint32_t> constants; // 32-bit scalar constants by id
    std::map<uint32_t, Decorations> decorations;
    std::map<uint32_t, bool> builtInMembers; // struct type id -> a member is a built-in
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> variables; // id -> (pointer type, storage class)

    ForEachSpirvInstruction(words, origin, [&](uint32_t opcode, std::span<const uint32_t> operands) {
        const auto op = static_cast<spv::Op>(opcode);
        switch (op) {
        case spv::OpCapability:
            if (!operands.empty()) {
                module.Capabilities.push_back(operands[0]);
            }
            break;
        case spv::OpExtension:
            module.Extensions.push_back(SpirvLiteralString(operands, origin).first);
            break;
        case spv::OpEntryPoint:
            // The operands are the model, the function id, the name and then the interface ids;
            // even an empty name fills one word, so three is the minimum.
            if (operands.size() >= 3) {
                RawEntry entry;
                entry.Model = operands[0];
                auto [name, used] = SpirvLiteralString(operands.subspan(2), origin);
                entry.Name = std::move(name);
                // The ids start after the name's words, whose number varies: "main" takes two with
                // its zero byte, so the first id is operand 4.
                entry.Interface.assign(operands.begin() + 2 + static_cast<std::ptrdiff_t>(used), operands.end());
                entries.push_back(std::move(entry));
            }
            break;
        case spv::OpDecorate:
            if (operands.size() >= 2) {
                // Indexing creates the record on first use, so separate decorations of one id
                // gather in the same entry.
                Decorations& target = decorations[operands[0]];
                uint32_t value = operands.size() >= 3 ? operands[2] : 0;
                switch (operands[1]) {
                case spv::DecorationLocation:
                    target.Location = value;
                    break;
                case spv::DecorationComponent:
                    target.Component = value;
                    break;
                case spv::DecorationIndex:
                    target.Index = value;
                    break;
                case spv::DecorationBuiltIn:
                    target.BuiltIn = true;
                    break;
                default:
                    break;
                }
            }
            break;
        case spv::OpMemberDecorate:
            // Operand 1 is the member index here, which puts the decoration at operand 2 rather
            // than 1.
            if (operands.size() >= 3 && operands[2] == spv::DecorationBuiltIn) {
                builtInMembers[operands[0]] = true;
            }
            break;
        case spv::OpTypeBool:
        case spv::OpTypeInt:
        case spv::OpTypeFloat:
        case spv::OpTypeVector:
        case spv::OpTypeMatrix:
        case spv::OpTypeArray:
        case spv::OpTypeRuntimeArray:
        case spv::OpTypeStruct:
        case spv::OpTypePointer:
            if (!operands.empty()) {
                // A type instruction has its result id first, whereas constants and variables have
                // their result type first and the id second.
                types[operands[0]] = TypeInfo{op, std::vector<uint32_t>(operands.begin() + 1, operands.end())};
            }
            break;
        case spv::OpConstant:
            if (operands.size() >= 3) {
                constants[operands[1]] = operands[2];
            }
            break;
        case spv::OpVariable:
            if (operands.size() >= 3) {
                variables[operands[1]] = {operands[0], operands[2]};
            }
            break;
        default:
            break;
        }
    });

    // Gives null for an id that is no recorded type, images and samplers included, so each caller
    // tests the result. The pointers stay valid because the table no longer changes.
    auto typeOf = [&](uint32_t id) -> const TypeInfo* {
        auto found = types.find(id);
        return found == types.end() ? nullptr : &found->second;
    };

    for (const RawEntry& raw : entries) {
        EntryPoint entry;
        entry.ExecutionModel = raw.Model;
        entry.Name = raw.Name;
        for (uint32_t id : raw.Interface) {
            auto variable = variables.find(id);
            if (variable == variables.end()) {
                Fail(origin, "the entry point \"" + raw.Name + "\" names " + std::to_string(id) +
                                 " in its interface, which is no variable");
            }
            uint32_t storage = variable->second.second;
            if (storage != spv::StorageClassInput && storage != spv::StorageClassOutput) {
                continue; // SPIR-V 1.4 lists every global; this host reads only the stage interface
            }
            InterfaceVariable out;
            out.Id = id;
            out.IsOutput = storage == spv::StorageClassOutput;
            // An undecorated variable gets a default record here: no location, component 0, index
            // 0, not built-in.
            const Decorations& decorated = decorations[id];
            out.Location = decorated.Location;
            out.Component = decorated.Component;
            out.Index = decorated.Index;
            out.IsBuiltIn = decorated.BuiltIn;

            const TypeInfo* pointer = typeOf(variable->second.first);
            if (pointer == nullptr || pointer->Op != spv::OpTypePointer || pointer->Operands.size() < 2) {
                Fail(origin, "variable " + std::to_string(id) + " has no pointer type");
            }
            // Operand 0 of the pointer type is its storage class; operand 1 is the type the
            // variable holds.
            uint32_t typeId = pointer->Operands[1];
            const TypeInfo* type = typeOf(typeId);
            // Per-vertex arrays of the later stages are not read here: one
            // level of array is an attribute array.
            if (type != nullptr && type->Op == spv::OpTypeArray && type->Operands.size() >= 2) {
                // The length operand is the id of a constant, not a number. An array of three vec4
                // ends with ArrayLength 3, Components 4, Float and Width 32; a length that isn't a
                // plain OpConstant is reported as 0.
                auto length = constants.find(type->Operands[1]);
                out.ArrayLength = length == constants.end() ? 0 : length->second;
                typeId = type->Operands[0];
                type = typeOf(typeId);
            }
            // Blocks such as gl_PerVertex carry BuiltIn on their members, not on the variable.
            // Testing after the array is unwrapped also catches an array of such blocks.
            if (type != nullptr && type->Op == spv::OpTypeStruct && builtInMembers.contains(typeId)) {
                out.IsBuiltIn = true;
            }
            // A vector's count is a literal. For a vec3 this records 3 and moves on to the float
            // type, so the switch below sees a scalar.
            if (type != nullptr && type->Op == spv::OpTypeVector && type->Operands.size() >= 2) {
                out.Components = type->Operands[1];
                type = typeOf(type->Operands[0]);
            } else if (type != nullptr && type->Op != spv::OpTypeStruct) {
                // Provisional: a matrix or a nested array also passes here and is set back to 0 in
                // the default case below.
                out.Components = 1;
            }
            if (type != nullptr) {
                switch (type->Op) {
                case spv::OpTypeFloat:
                    out.Kind = ScalarKind::Float;
                    out.Width = type->Operands.empty() ? 0 : type->Operands[0];
                    break;
                case spv::OpTypeInt:
                    // Operand 1 is the signedness, 0 for unsigned.
                    out.Kind = type->Operands.size() >= 2 && type->Operands[1] != 0 ? ScalarKind::Signed
                                                                                    : ScalarKind::Unsigned;
                    out.Width = type->Operands.empty() ? 0 : type->Operands[0];
                    break;
                case spv::OpTypeBool:
                    out.Kind = ScalarKind::Bool;
                    break;
                default:
                    out.Components = 0;
                    break;
                }
            }
            entry.Interface.push_back(out);
        }
        module.EntryPoints.push_back(std::move(entry));
    }
    return module;
}

// The reference points into the caller's module, so the module must outlive it and its EntryPoints
// must not be changed meanwhile. The pointer holds the last match, which is the only one once the
// count has been checked.
const EntryPoint& FindEntryPoint(const ModuleInterface& module, uint32_t executionModel, std::string_view origin) {
    const EntryPoint* found = nullptr;
    std::size_t count = 0;
    for (const EntryPoint& entry : module.EntryPoints) {
        if (entry.ExecutionModel == executionModel) {
            found = &entry;
            ++count;
        }
    }
    if (count != 1) {
        Fail(origin, "the module has " + std::to_string(count) + " " + ModelName(executionModel) +
                         " entry points; the host builds pipelines from modules with exactly one");
    }
    return *found;
}

} // namespace TestSupport::Vulkan
