// Translated Maxwell shaders run on lavapipe: every row of every table of
// Cases/ (registered with BRIMCAST_EXECUTION_CASES, support/Vulkan/
// ExecutionCase.h) is assembled, translated by the real brimcast, checked by
// spirv-val, run, and its storage buffers compared with the words the row
// expects. The runner itself is proven on GLSL-made modules in
// GlslExecutionTests.cpp.

#include <gtest/gtest.h>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

TEST_P(TranslatedExecution, LeavesTheExpectedWords) { EXPECT_TRUE(RunTranslated(GetParam())); }

} // namespace
} // namespace TestSupport::Vulkan
