#pragma once
// Execution cases: a compute shader job, its code, the buffers, textures and
// images it starts with and the storage-buffer words and texels it must leave
// behind, run end to end on lavapipe.
//
// A case for a translated Maxwell shader is one table row:
//
//     {.Name = "global_add",
//      .Job = {{"local", {64, 1, 1}}},
//      .Code = MaxwellCode(R"(
//          S2r R0, SR_TID.X
//          ...
//          Exit)"),
//      .Inputs = {.ConstantBuffers = {{.Slot = 0, .Words = {...}}},
//                 .StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = ..., .Expected = ...}},
//                 .Grid = {2, 1, 1}}}
//
// and RunTranslated(row) writes the code file and a jobs file, runs the real
// brimcast over it, checks the module with spirv-val and runs it with the
// description brimcast wrote. Storage buffers are named by where the code
// finds their address (constant-buffer slot and word offset), since their
// bindings are the translator's choice; textures and images by their handles
// (.Inputs.Textures and .Inputs.Images, TextureData.h).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Vulkan/ComputeHost.h"

namespace TestSupport::Vulkan {

struct ExecutionCase {
    // Names the case in every failure, and is the job's key unless the job
    // has its own.
    std::string Name{};
    // The jobs-file entry, without "code" (the runner writes the code file);
    // "stage" is "cs" when not given. Its "sbuf_align" also tells the host
    // how storage buffers are bound.
    nlohmann::json Job = nlohmann::json::object();
    // The code file's bytes.
    std::vector<uint8_t> Code{};
    ExecutionInputs Inputs{};
};

// The code of a compute shader written in the Maxwell test assembler's text
// form (tests/support/Maxwell/MaxwellAssembler.h).
std::vector<uint8_t> MaxwellCode(std::string_view assembly);

// The job's key: its "key", else the case's name.
std::string CaseKey(const ExecutionCase& executionCase);

// How the job has storage buffers bound (its "sbuf_align").
StorageBufferMode CaseStorageBufferMode(const ExecutionCase& executionCase);

// Every storage buffer's words after the run against the case's expected
// words. A failure names the case, the buffer and its first differing word.
testing::AssertionResult CompareStorageBuffers(const ExecutionCase& executionCase, const ExecutionOutput& output);

// Every image with expected texels against what the run left in it.
testing::AssertionResult CompareImages(const ExecutionCase& executionCase, const ExecutionOutput& output);

// Runs a module that exists already: checks it with spirv-val, reads its
// description and compares the storage buffers and images afterwards.
testing::AssertionResult RunModule(const ExecutionCase& executionCase, const std::filesystem::path& module,
                                   const std::filesystem::path& description);

// Translates the case's job with `translator` (run as `translator <jobs file>
// <output folder>`, as brimcast's batch mode is), then runs the module it
// wrote with the description it wrote.
testing::AssertionResult RunTranslated(const ExecutionCase& executionCase, const std::string& translator);
testing::AssertionResult RunTranslated(const ExecutionCase& executionCase);

// Tables of translated cases: the suite's one test (tests/Execution/
// TranslatedExecutionTests.cpp) runs RunTranslated on every row. A file of
// cases (tests/Execution/Cases/<Family>Cases.cpp) defines a function giving
// its rows and ends with
//
//     BRIMCAST_EXECUTION_CASES(Memory, MemoryCases);
//
// inside namespace TestSupport::Vulkan, which instantiates the suite for them
// and registers the table, so that the end-to-end corpus translates its
// shaders too. (The suite is named unqualified: GoogleTest pastes the name
// into identifiers.)
class TranslatedExecution : public testing::TestWithParam<ExecutionCase> {};

using ExecutionCaseTableFunction = std::vector<ExecutionCase> (*)();

struct ExecutionCaseTable {
    std::string Family;
    ExecutionCaseTableFunction Cases = nullptr;
};

// Adds a table; a family registered twice raises ArgumentException. Returns
// true, so that a registration can initialise a static.
bool RegisterExecutionCaseTable(std::string_view family, ExecutionCaseTableFunction cases);

// Every registered table in family-name order, whatever order the files'
// registrations ran in.
const std::vector<ExecutionCaseTable>& ExecutionCaseTables();

#define BRIMCAST_EXECUTION_CASES(Family, Function)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Family, TranslatedExecution, ::testing::ValuesIn(Function()),                     \
                             ::TestSupport::Vulkan::CaseName);                                                      \
    [[maybe_unused]] static const bool Family##ExecutionCasesRegistered =                                           \
        ::TestSupport::Vulkan::RegisterExecutionCaseTable(#Family, Function)

// A row's test name: the case's name.
std::string CaseName(const testing::TestParamInfo<ExecutionCase>& info);

// Prints the case's name where GoogleTest shows a parameter.
void PrintTo(const ExecutionCase& executionCase, std::ostream* out);

// The brimcast executable of this build.
const std::string& BrimcastExecutable();

// brimcast with a stand-in translation step, for testing the runner while the
// translator makes no modules: it hands back the job's code file as the
// module, and takes its buffer bindings from the job's "stand_in" member, an
// object with "cbufs" and "sbufs" arrays in the result file's form (bindings
// 1, 2, ... in the order the tool's binding counter gives them out).
const std::string& ModuleStandInExecutable();

// brimcast with GLSL as the target language (tests/programs/
// GlslTranslatorProgram.cpp): the job's "glsl_api" ("vulkan" or "opengl")
// picks the API; the Vulkan text is compiled by glslangValidator into the
// <key>.spv it writes, the OpenGL text is validated and written there as text.
const std::string& GlslTranslatorExecutable();

} // namespace TestSupport::Vulkan
