// What a graphics host reads of a module's interface: the locations, number
// kinds and sizes of the user inputs and outputs, built-ins told apart
// (gl_PerVertex is a block of built-in members), and the capabilities.

#include "support/Vulkan/SpirvInterface.h"

#include <gtest/gtest.h>

#include <spirv/unified1/spirv.hpp>

#include <algorithm>
#include <tuple>

#include "support/TestSupport.h"
#include "support/Vulkan/GlslCompiler.h"
#include "support/Vulkan/SpirvModule.h"

namespace TestSupport::Vulkan {
namespace {

// One interface variable as the host sees it, for comparison.
struct Seen {
    bool IsOutput;
    bool IsBuiltIn;
    int64_t Location; // -1: none
    ScalarKind Kind;
    uint32_t Components;
    // Memberwise equality is what lets EXPECT_EQ compare whole vectors; a field added here joins
    // each of those comparisons without further code.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatches; the kind
// appears as its enumerator's number.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << (seen.IsOutput ? "out" : "in") << (seen.IsBuiltIn ? " built-in" : "") << " location "
               << seen.Location << " kind " << static_cast<int>(seen.Kind) << " x" << seen.Components;
}

// Compiles the shader, picks the entry point of execution model `model` and flattens its interface
// into sorted rows.
std::vector<Seen> Interface(const std::string& file, uint32_t model) {
    ScratchDir scratch;
    std::vector<uint8_t> bytes =
        CompileGlsl(SourceDir() / "tests" / "Execution" / "Shaders" / file, scratch.Path() / "m.spv");
    std::vector<uint32_t> words = SpirvWords(bytes, file);
    ModuleInterface module = ReadModuleInterface(words, file);
    // An EXPECT rather than an ASSERT, because ASSERT macros return without a value and so cannot
    // be used in this function.
    EXPECT_NE(std::find(module.Capabilities.begin(), module.Capabilities.end(), spv::CapabilityShader),
              module.Capabilities.end());
    std::vector<Seen> seen;
    for (const InterfaceVariable& variable : FindEntryPoint(module, model, file).Interface) {
        // The cast makes both arms signed 64-bit, so the -1 for a missing location stays negative
        // and cannot match a real one.
        seen.push_back({variable.IsOutput, variable.IsBuiltIn,
                        variable.Location.has_value() ? static_cast<int64_t>(*variable.Location) : -1, variable.Kind,
                        variable.Components});
    }
    // Expected lists must follow this order: inputs before outputs, user variables before
    // built-ins, then ascending location. Rows that tie on all three have no fixed order.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return std::tie(a.IsOutput, a.IsBuiltIn, a.Location) < std::tie(b.IsOutput, b.IsBuiltIn, b.Location);
    });
    return seen;
}

TEST(SpirvInterface, VertexInputsAndOutputs) {
    EXPECT_EQ(Interface("pipeline_vertex.vert", spv::ExecutionModelVertex),
              (std::vector<Seen>{
                  {false, false, 0, ScalarKind::Float, 4},
                  {false, false, 1, ScalarKind::Signed, 2},
                  {false, false, 3, ScalarKind::Unsigned, 4},
                  {true, false, 0, ScalarKind::Float, 4},
                  {true, false, 1, ScalarKind::Signed, 1},
                  {true, true, -1, ScalarKind::Other, 0}, // gl_PerVertex
              }));
}

// Output locations go from 0 to 2, so a reader that renumbered them consecutively would fail. The
// comparison is exact: an additional built-in row would fail it too.
TEST(SpirvInterface, FragmentOutputsWithAGap) {
    EXPECT_EQ(Interface("pipeline_fragment.frag", spv::ExecutionModelFragment),
              (std::vector<Seen>{
                  {false, false, 0, ScalarKind::Float, 4},
                  {false, false, 1, ScalarKind::Signed, 1},
                  {true, false, 0, ScalarKind::Float, 4},
                  {true, false, 2, ScalarKind::Unsigned, 4},
              }));
}

} // namespace
} // namespace TestSupport::Vulkan
