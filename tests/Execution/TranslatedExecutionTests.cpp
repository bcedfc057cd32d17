// Translated Maxwell shaders run on lavapipe: every row of every table
// instantiated for TranslatedExecution (support/Vulkan/ExecutionCase.h) is
// assembled, translated by the real brimcast, checked by spirv-val, run, and
// its storage buffers compared with the words the row expects.
//
// No table is instantiated yet: the translator does not produce modules so
// far, so no translated case could pass. The runner itself is proven on
// GLSL-made modules in GlslExecutionTests.cpp.

#include <gtest/gtest.h>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

TEST_P(TranslatedExecution, LeavesTheExpectedWords) { EXPECT_TRUE(RunTranslated(GetParam())); }

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TranslatedExecution);

} // namespace
} // namespace TestSupport::Vulkan
