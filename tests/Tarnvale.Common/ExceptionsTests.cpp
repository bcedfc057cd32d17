/*
 * Tests the exception classes: the kind name each one reports, catching a derived kind through its
 * base, and the stack trace an exception carries from the point where it was raised.
 */
#include "Tarnvale.Common/Exceptions.h"

#include <gtest/gtest.h>

// Outside the anonymous namespace: only functions with external linkage can
// be named in a trace.
[[gnu::noinline]] void RaiseFromNamedFunction() {
    // The noinline attribute keeps a separate frame for this function; if it were inlined into the
    // test, its name could be lost from the trace.
    throw Tarnvale::Common::InvalidOperationException("bad state");
}

namespace Tarnvale::Common {
namespace {

TEST(Exceptions, KindNamesAreTheSimpleClassNames) {
    EXPECT_EQ(ArgumentException("x").KindName(), "ArgumentException");
    EXPECT_EQ(ArgumentOutOfRangeException("x").KindName(), "ArgumentOutOfRangeException");
    EXPECT_EQ(IndexOutOfRangeException("x").KindName(), "IndexOutOfRangeException");
    EXPECT_EQ(InvalidOperationException("x").KindName(), "InvalidOperationException");
    EXPECT_EQ(NotImplementedException("x").KindName(), "NotImplementedException");
    EXPECT_EQ(FileNotFoundException("x").KindName(), "FileNotFoundException");
}

TEST(Exceptions, DerivedKindsAreCaughtAsTheirBase) {
    try {
        // Caught by reference, so the object stays the derived one, and both accessors must give
        // the text passed here.
        throw ArgumentOutOfRangeException("address");
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "address");
        EXPECT_STREQ(e.what(), "address");
    }
}

TEST(Exceptions, CarryTheStackWithFunctionNames) {
    try {
        RaiseFromNamedFunction();
        // Reached only if nothing was thrown, which would otherwise let the test pass without a
        // check.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_GT(e.Trace().FrameCount(), 0u);
        EXPECT_NE(e.Trace().ToString().find("RaiseFromNamedFunction"), std::string::npos) << e.Trace().ToString();
    }
}

} // namespace
} // namespace Tarnvale::Common
