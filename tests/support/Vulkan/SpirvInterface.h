#pragma once
// What a graphics host reads of a module before it builds a pipeline: the
// capabilities and extensions the module declares, its entry points, and the
// user inputs and outputs of an entry point's interface with their locations
// and types (vertex attributes and colour attachments follow from them).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

enum class ScalarKind { Float, Signed, Unsigned, Bool, Other };

// One Input or Output variable of an entry point's interface.
struct InterfaceVariable {
    uint32_t Id = 0;
    bool IsOutput = false;
    bool IsBuiltIn = false;       // decorated BuiltIn, or a block whose members are
    std::optional<uint32_t> Location;
    uint32_t Component = 0;
    uint32_t Index = 0;           // dual-source blend index
    ScalarKind Kind = ScalarKind::Other;
    uint32_t Width = 0;           // bits of one component
    uint32_t Components = 0;      // 1 to 4; 0 for a struct or another type
    uint32_t ArrayLength = 0;     // 0: not an array (arrays take one location per element)
};

struct EntryPoint {
    uint32_t ExecutionModel = 0; // spv::ExecutionModel
    std::string Name;
    std::vector<InterfaceVariable> Interface; // Input and Output variables, in the entry point's order
};

struct ModuleInterface {
    std::vector<uint32_t> Capabilities; // spv::Capability, in declaration order
    std::vector<std::string> Extensions;
    std::vector<EntryPoint> EntryPoints;
};

// Reads the module's words (see SpirvWords). Errors are ArgumentExceptions
// whose message starts with `origin`.
ModuleInterface ReadModuleInterface(std::span<const uint32_t> words, std::string_view origin);

// The one entry point of `executionModel`; none or several are refused.
const EntryPoint& FindEntryPoint(const ModuleInterface& module, uint32_t executionModel, std::string_view origin);

} // namespace TestSupport::Vulkan
