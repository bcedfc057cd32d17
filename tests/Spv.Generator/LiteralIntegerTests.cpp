/*
 * Checks what value, kind, word count and bytes each conversion to a literal yields, how equality,
 * hash and text follow from them, and that literals are taken from a pool set per thread. The
 * fixture installs its own pool before a test and removes it afterwards, since the static makers
 * throw without one. Bytes() sends a literal through a BinaryWriter, so the tests can compare the
 * written form as well as the stored value. One test swaps in a small pool to see an object
 * reused, and the last one runs with no pool.
 */
#include "Spv.Generator/LiteralInteger.h"

#include <gtest/gtest.h>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/Specification.h"
#include "Tarnvale.Common/Exceptions.h"

namespace {

using Spv::Generator::BinaryWriter;
using Spv::Generator::GeneratorPool;
using Spv::Generator::LiteralInteger;
using IntegerType = LiteralInteger::IntegerType;

// Installs a literal pool on this thread for one test.
class LiteralIntegerTests : public ::testing::Test {
protected:
    void SetUp() override { LiteralInteger::SetCurrentPool(&pool_); }
    void TearDown() override { LiteralInteger::SetCurrentPool(nullptr); }

    // The writer appends to the vector it is given, so starting from an empty one leaves exactly
    // this literal's words.
    static std::vector<uint8_t> Bytes(const LiteralInteger& literal) {
        std::vector<uint8_t> bytes;
        BinaryWriter writer(bytes);
        literal.WriteOperand(writer);
        return bytes;
    }

private:
    // Still alive when TearDown clears the thread's pointer, because members are destroyed only
    // after it has run.
    GeneratorPool<LiteralInteger> pool_{4, 8};
};

TEST_F(LiteralIntegerTests, ConversionsFixDataKindAndWords) {
    struct Case {
        const char* What;
        LiteralInteger* Literal;
        uint64_t Data;
        IntegerType Type;
        std::vector<uint8_t> Bytes;
    };
    const Case cases[] = {
        {"signed -1 is sign-extended", LiteralInteger::FromInt32(-1), 0xFFFFFFFFFFFFFFFFull, IntegerType::Int32,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unsigned is zero-extended", LiteralInteger::FromUInt32(0xFFFFFFFFu), 0xFFFFFFFFull, IntegerType::UInt32,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"float keeps its bits", LiteralInteger::FromFloat32(1.0f), 0x3F800000ull, IntegerType::Float32,
         {0x00, 0x00, 0x80, 0x3F}},
        {"double takes two words, low first", LiteralInteger::FromFloat64(1.0), 0x3FF0000000000000ull,
         IntegerType::Float64, {0, 0, 0, 0, 0x00, 0x00, 0xF0, 0x3F}},
        {"enumeration", LiteralInteger::FromEnum(Spv::Specification::Decoration::Location), 30,
         IntegerType::Int32, {30, 0, 0, 0}},
        {"true", LiteralInteger::FromBool(true), 1, IntegerType::Int32, {1, 0, 0, 0}},
        {"false", LiteralInteger::FromBool(false), 0, IntegerType::Int32, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Literal->Data(), c.Data);
        EXPECT_EQ(c.Literal->DataType(), c.Type);
        // A word is four bytes: the double's eight expected bytes mean a count of 2, the four of
        // the others a count of 1.
        EXPECT_EQ(c.Literal->WordCount(), c.Bytes.size() / 4);
        EXPECT_EQ(Bytes(*c.Literal), c.Bytes);
    }
}

TEST_F(LiteralIntegerTests, EqualityNeedsTheSameKindAndBits) {
    LiteralInteger* minusOne = LiteralInteger::FromInt32(-1);
    LiteralInteger* allOnes = LiteralInteger::FromUInt32(0xFFFFFFFFu);
    EXPECT_FALSE(minusOne->Equals(*allOnes));
    // The stored data differs (64 set bits against 32) and so does the kind, yet both write one
    // word of four 0xFF bytes.
    EXPECT_EQ(Bytes(*minusOne), Bytes(*allOnes));

    LiteralInteger* one = LiteralInteger::FromInt32(1);
    LiteralInteger* yes = LiteralInteger::FromBool(true);
    EXPECT_TRUE(one->Equals(*yes));
    EXPECT_EQ(one->GetHashCode(), yes->GetHashCode());

    Spv::Generator::LiteralString text("a");
    EXPECT_FALSE(one->Equals(text));
}

TEST_F(LiteralIntegerTests, TextNamesTheKindAndTheUnsignedBits) {
    EXPECT_EQ(LiteralInteger::FromInt32(32)->ToString(), "Int32 32");
    // The 64-bit data is printed without a sign, so the sign-extended -1 shows as 2^64 - 1.
    EXPECT_EQ(LiteralInteger::FromInt32(-1)->ToString(), "Int32 18446744073709551615");
    EXPECT_EQ(LiteralInteger::FromFloat32(1.0f)->ToString(), "Float32 1065353216");
}

TEST_F(LiteralIntegerTests, ConversionsOverwriteReusedObjects) {
    GeneratorPool<LiteralInteger> pool(1, 2);
    LiteralInteger::SetCurrentPool(&pool);
    LiteralInteger* first = LiteralInteger::FromFloat64(2.5);
    // After the rewind the pool hands out the same object, which still holds a double's bits, kind
    // and word count; the next conversion must replace all three.
    pool.Rewind();
    LiteralInteger* reused = LiteralInteger::FromUInt32(7u);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->Data(), 7u);
    EXPECT_EQ(reused->DataType(), IntegerType::UInt32);
    EXPECT_EQ(reused->WordCount(), 1u);
}

// Uses TEST rather than the fixture, so no SetUp puts a pool back.
TEST(LiteralIntegerPoolTests, MakingALiteralWithoutAPoolFails) {
    LiteralInteger::SetCurrentPool(nullptr);
    EXPECT_THROW(LiteralInteger::FromInt32(1), Tarnvale::Common::InvalidOperationException);
    EXPECT_THROW(LiteralInteger::FromEnum(Spv::Specification::Capability::Shader),
                 Tarnvale::Common::InvalidOperationException);
}

} // namespace
