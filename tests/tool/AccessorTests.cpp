/*
 * Runs the accessor's answers through table-driven cases: a row holds a job as JSON text and the
 * value, note or error kind that must come back. Tests build a Fixture from that text and ask it
 * one or more questions, while ErrorKind turns a raised error into a name that can be compared.
 * The split between construction and query matters throughout, because a bad "c1" already fails in
 * the constructor and other bad values fail only when their question is asked. Notes and the sets
 * of queried slots accumulate inside one accessor, so tests that check them start from a fresh
 * fixture.
 */
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv {
namespace {

using Tarnvale::Common::Exception;
using namespace Tarnvale::Graphics::Shader;

// A job parsed from JSON text and its accessor over some code bytes.
struct Fixture {
    // Declared before Gpu because members are initialised in declaration order and the accessor is
    // built from this document's root. Destruction runs the other way round, so the document
    // outlives the accessor. Swapping the two fields would dereference an empty pointer in the
    // constructor.
    std::unique_ptr<Json::JsonDocument> Job;
    std::unique_ptr<Accessor> Gpu;

    explicit Fixture(const std::string& job, std::vector<uint8_t> code = {})
        : Job(std::make_unique<Json::JsonDocument>(job)),
          Gpu(std::make_unique<Accessor>(std::move(code), Job->Root())) {}

    // Lets a test write f->Query...() directly, also on a temporary Fixture, which lives until the
    // end of the full expression. It hands out a non-const accessor even from a const fixture,
    // since queries add notes and take bindings.
    Accessor* operator->() const { return Gpu.get(); }
};

// The kind name of the error that call raises, or "" when it raises nothing.
std::string ErrorKind(const std::function<void()>& call, std::string* message = nullptr) {
    // Only the project's Exception is caught; another exception type escapes to the test framework
    // and fails the test there. When nothing is raised, *message keeps its former text, so a
    // caller that reuses the string must not read it as a fresh result.
    try {
        call();
    } catch (const Exception& e) {
        if (message != nullptr) {
            *message = e.Message();
        }
        return std::string(e.KindName());
    }
    return "";
}

std::string Construct(const std::string& job, std::string* message = nullptr) {
    // Builds the fixture and drops it at once, so the only errors seen here are those of parsing
    // the JSON and of the accessor's constructor. Errors that wait for a query need a Fixture made
    // outside ErrorKind.
    return ErrorKind([&] { Fixture f(job); }, message);
}

// ---- Texture slots ----------------------------------------------------------

struct SlotCase {
    const char* What;
    // Unsigned so that rows can spell bit patterns such as 0xFFFFFFFF; the test casts it to the
    // signed type TexSlot takes. Bits 0-13 are the first word index, bits 14-27 the second, and
    // the second counts only when bits 28-31 equal 1.
    uint32_t Handle;
    // Two buffer numbers in one value: the low half goes with the first word, the high half minus
    // 1 with the second. 3 << 16 therefore puts the second word in buffer 2. A high half of 0
    // means the second word uses the low half too, and -1 stands for no constant buffer.
    int32_t CbufSlot;
    int32_t Slot;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to name the row in a failure
// instead of dumping the struct's bytes. It has to stay in the namespace of the type it prints.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.What; }

class TexSlotTest : public testing::TestWithParam<SlotCase> {};

TEST_P(TexSlotTest, Slot) {
    const SlotCase& c = GetParam();
    EXPECT_EQ(Accessor::TexSlot(static_cast<int32_t>(c.Handle), c.CbufSlot), c.Slot);
}

// Packs a handle that has a second word: Second(100, 7) is 0x10190007, with 1 in the top four
// bits, 100 in bits 14-27 and 7 in bits 0-13. Neither argument is masked, so both must stay below
// 16384.
constexpr uint32_t Second(uint32_t w1, uint32_t w0) { return 1u << 28 | w1 << 14 | w0; }

// A valid word is even and lies in 90-344, and its slot is (word - 90) / 2: 90 gives 0, 180 gives
// 45 and 344 gives 127. The first word is tried before the second, so Second(100, 92) in buffer 2
// gives (92 - 90) / 2 = 1, not 5. Whatever fits neither way gives -1.
const SlotCase SlotCases[] = {
    {"first slot", 90, 2, 0},
    {"word 180 of buffer 2", 180, 2, 45},
    {"last slot", 344, 2, 127},
    {"odd word 345", 345, 2, -1},
    {"word 346 past the slots", 346, 2, -1},
    {"word 88 before the slots", 88, 2, -1},
    {"word 91 odd", 91, 2, -1},
    {"buffer 3", 180, 3, -1},
    {"no constant buffer counts as buffer 2", 180, -1, 45},
    {"only bits 0-13 count", 0xABC0000 | 180, 2, 45},
    {"second word from the high half minus 1", Second(100, 7), 3 << 16, 5},
    {"second word when the first fails in buffer 2", Second(100, 7), 2, 5},
    {"first word wins", Second(100, 92), 2, 1},
    {"second word needs bits 28-31 equal to 1", 2u << 28 | 100 << 14 | 7, 2, -1},
    {"second word, high half 0 falls back to the low half", Second(100, 7), 4, -1},
    {"first word uses the low half", Second(7, 100), 3 << 16 | 2, 5},
    {"second word with the high half not naming buffer 2", Second(100, 7), 5 << 16 | 2, -1},
    {"negative handle", 0xFFFFFFFF, 2, -1},
    {"all bits set, no constant buffer", 0xFFFFFFFF, -1, -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, TexSlotTest, testing::ValuesIn(SlotCases));

// ---- Sampler types ----------------------------------------------------------

struct SamplerCase {
    const char* Job;
    int32_t Handle;
    int32_t CbufSlot;
    SamplerType Expected;
    const char* Note; // nullptr: no note
};

// Prints the handle as well, because several rows share the same job text and differ only in
// handle and buffer.
void PrintTo(const SamplerCase& c, std::ostream* os) { *os << c.Job << " " << c.Handle; }

class SamplerTypeTest : public testing::TestWithParam<SamplerCase> {};

// Short names for the flags that rows combine with a base type, as in Texture2D | Arr | Ms.
constexpr SamplerType Arr = SamplerType::Array;
constexpr SamplerType Ms = SamplerType::Multisample;

TEST_P(SamplerTypeTest, Answer) {
    const SamplerCase& c = GetParam();
    Fixture f(c.Job);
    EXPECT_EQ(f->QuerySamplerType(c.Handle, c.CbufSlot), c.Expected);
    if (c.Note == nullptr) {
        EXPECT_TRUE(f->Notes().empty());
    } else {
        // Comparing the whole list also proves that a single query leaves exactly one note, not
        // merely that the expected one is among them.
        EXPECT_EQ(f->Notes(), std::vector<std::string>{c.Note});
    }
}

// Slot 5 is word 100.
const SamplerCase SamplerCases[] = {
    {R"({})", 100, 2, SamplerType::Texture2D, "贴图句柄 64（常量段 2，槽 5）无 PC 类型，按 2D"},
    {R"({"tex": {"5": "1d"}})", 100, 2, SamplerType::Texture1D, nullptr},
    {R"({"tex": {"5": "buffer"}})", 100, 2, SamplerType::TextureBuffer, nullptr},
    {R"({"tex": {"5": "2d"}})", 100, 2, SamplerType::Texture2D, nullptr},
    {R"({"tex": {"5": "3d"}})", 100, 2, SamplerType::Texture3D, nullptr},
    {R"({"tex": {"5": "cube"}})", 100, 2, SamplerType::TextureCube, nullptr},
    {R"({"tex": {"5": "1darray"}})", 100, 2, SamplerType::Texture1D | Arr, nullptr},
    {R"({"tex": {"5": "2darray"}})", 100, 2, SamplerType::Texture2D | Arr, nullptr},
    {R"({"tex": {"5": "2dms"}})", 100, 2, SamplerType::Texture2D | Ms, nullptr},
    {R"({"tex": {"5": "2dmsarray"}})", 100, 2, SamplerType::Texture2D | Arr | Ms, nullptr},
    {R"({"tex": {"5": "cubearray"}})", 100, 2, SamplerType::TextureCube | Arr, nullptr},
    // "_depth" only selects the base type; the shadow bit is never set.
    {R"({"tex": {"5": "2d_depth"}})", 100, 2, SamplerType::Texture2D, nullptr},
    {R"({"tex": {"5": "cube_depth"}})", 100, 2, SamplerType::TextureCube, nullptr},
    {R"({"tex": {"5": "2darray_depth"}})", 100, 2, SamplerType::Texture2D | Arr, nullptr},
    {R"({"tex": {"5": "cube_depth_depth"}})", 100, 2, SamplerType::Texture2D, nullptr},
    // Unknown names are 2D without a note; names compare case-sensitively.
    {R"({"tex": {"5": "CUBE"}})", 100, 2, SamplerType::Texture2D, nullptr},
    {R"({"tex": {"5": ""}})", 100, 2, SamplerType::Texture2D, nullptr},
    {R"({"tex": {"5": {"type": "3d"}}})", 100, 2, SamplerType::Texture3D, nullptr},
    // "img" answers when "tex" has no name for the slot.
    {R"({"img": {"5": {"type": "2darray", "fmt": "r32float"}}})", 100, 2, SamplerType::Texture2D | Arr, nullptr},
    {R"({"tex": {"5": null}, "img": {"5": "cube"}})", 100, 2, SamplerType::TextureCube, nullptr},
    {R"({"tex": {"5": {"type": null}}, "img": {"5": "3d"}})", 100, 2, SamplerType::Texture3D, nullptr},
    {R"({"tex": {"5": {}}, "img": {"5": "3d"}})", 100, 2, SamplerType::Texture3D, nullptr},
    {R"({"tex": {"5": "1d"}, "img": {"5": "3d"}})", 100, 2, SamplerType::Texture1D, nullptr},
    {R"({"tex": {"6": "1d"}})", 100, 2, SamplerType::Texture2D, "贴图句柄 64（常量段 2，槽 5）无 PC 类型，按 2D"},
    // Sections of another kind give no names.
    {R"({"tex": ["1d"], "img": 5})", 100, 2, SamplerType::Texture2D,
     "贴图句柄 64（常量段 2，槽 5）无 PC 类型，按 2D"},
    // No slot: the note names slot -1 and the constant-buffer slot as given.
    {R"({"tex": {"5": "1d"}})", 180, 3, SamplerType::Texture2D, "贴图句柄 B4（常量段 3，槽 -1）无 PC 类型，按 2D"},
    {R"({})", -1, -1, SamplerType::Texture2D, "贴图句柄 FFFFFFFF（常量段 -1，槽 -1）无 PC 类型，按 2D"},
    {R"({})", 0x10190007, 196608, SamplerType::Texture2D, "贴图句柄 10190007（常量段 196608，槽 5）无 PC 类型，按 2D"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SamplerTypeTest, testing::ValuesIn(SamplerCases));

// A null entry counts as missing and lets "img" answer, but a number, boolean or array in its
// place is an error. The fixture is built outside ErrorKind, which shows that the constructor
// accepts such a job and that only the query rejects it.
TEST(AccessorSamplerType, EntriesOfAnotherKindFailTheJob) {
    for (const char* job : {R"({"tex": {"5": 3}})", R"({"tex": {"5": true}})", R"({"tex": {"5": ["1d"]}})",
                            R"({"tex": {"5": {"type": 1}}})", R"({"img": {"5": 2}})"}) {
        SCOPED_TRACE(job);
        Fixture f(job);
        EXPECT_EQ(ErrorKind([&] { f->QuerySamplerType(100, 2); }), "InvalidOperationException");
    }
}

TEST(AccessorSamplerType, QueriedSlotsAscendingEachOnce) {
    Fixture f(R"({"tex": {"1": "3d"}})");
    // The words map to slots 5, 1, 5, 105 and 1. Slot 1 has a name in the job and leaves no note,
    // so three notes come from this loop: two for slot 5 and one for slot 105.
    for (int32_t word : {100, 92, 100, 300, 92}) {
        f->QuerySamplerType(word, 2);
    }
    f->QuerySamplerType(180, 3); // no slot
    // The set drops repeats and sorts, and the query without a slot must not add -1 to it. Sampler
    // queries are kept apart from image queries, hence the empty image set below.
    EXPECT_EQ(f->TexQueried(), (std::set<int32_t>{1, 5, 105}));
    EXPECT_TRUE(f->ImgQueried().empty());
    // A note per query without a name, repeats kept, in order.
    EXPECT_EQ(f->Notes(), (std::vector<std::string>{
                              "贴图句柄 64（常量段 2，槽 5）无 PC 类型，按 2D",
                              "贴图句柄 64（常量段 2，槽 5）无 PC 类型，按 2D",
                              "贴图句柄 12C（常量段 2，槽 105）无 PC 类型，按 2D",
                              "贴图句柄 B4（常量段 3，槽 -1）无 PC 类型，按 2D",
                          }));
}

// ---- Image formats ----------------------------------------------------------

struct FormatCase {
    const char* Job;
    TextureFormat Expected;
    // True when the slot has no "fmt" string at all. A string that is present but cannot be parsed
    // gives the same default format with no note, so the format alone does not tell the two cases
    // apart.
    bool Note;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.Job; }

class TextureFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(TextureFormatTest, AnswerForSlot5) {
    const FormatCase& c = GetParam();
    Fixture f(c.Job);
    EXPECT_EQ(f->QueryTextureFormat(100, 2), c.Expected);
    if (c.Note) {
        EXPECT_EQ(f->Notes(), std::vector<std::string>{"图像句柄 64 槽 5 无 PC 格式，按 R8G8B8A8Unorm"});
    } else {
        EXPECT_TRUE(f->Notes().empty());
    }
    // The slot is recorded even if the job has no format for it and the default is returned.
    EXPECT_EQ(f->ImgQueried(), std::set<int32_t>{5});
    EXPECT_TRUE(f->TexQueried().empty());
}

// Lets a row expect a bare number, for values that need not be members of the enumeration, such as
// 77 or -1.
constexpr TextureFormat Format(int32_t value) { return static_cast<TextureFormat>(value); }

// Names are trimmed and compared without regard to case, unlike the sampler type names. A comma
// list is or-ed together: R16Float is 5 and R32Float is 10, so the pair gives 15. Numbers must fit
// 32 signed bits and cannot be mixed into a list, so "2147483648" and "R8Unorm,3" both end at the
// default.
const FormatCase FormatCases[] = {
    {R"({"img": {"5": {"fmt": "R32Float"}}})", TextureFormat::R32Float, false},
    {R"({"img": {"5": {"type": "2darray", "fmt": "r32float"}}})", TextureFormat::R32Float, false},
    {R"({"img": {"5": {"fmt": "  r11g11b10FLOAT\t"}}})", TextureFormat::R11G11B10Float, false},
    {R"({"img": {"5": {"fmt": "unknown"}}})", TextureFormat::Unknown, false},
    // Decimal values are taken unchanged, members or not.
    {R"({"img": {"5": {"fmt": "10"}}})", TextureFormat::R32Float, false},
    {R"({"img": {"5": {"fmt": " +39 "}}})", TextureFormat::R11G11B10Float, false},
    {R"({"img": {"5": {"fmt": "77"}}})", Format(77), false},
    {R"({"img": {"5": {"fmt": "-1"}}})", Format(-1), false},
    // Names joined by commas combine bitwise.
    {R"({"img": {"5": {"fmt": "R8Unorm, R8Snorm"}}})", TextureFormat::R8Uint, false},
    {R"({"img": {"5": {"fmt": "R16Float,R32Float"}}})", Format(5 | 10), false},
    // Anything else is not parsable: R8G8B8A8Unorm without a note.
    {R"({"img": {"5": {"fmt": "bogus"}}})", TextureFormat::R8G8B8A8Unorm, false},
    {R"({"img": {"5": {"fmt": ""}}})", TextureFormat::R8G8B8A8Unorm, false},
    {R"({"img": {"5": {"fmt": "R8Unorm,"}}})", TextureFormat::R8G8B8A8Unorm, false},
    {R"({"img": {"5": {"fmt": "R8Unorm,3"}}})", TextureFormat::R8G8B8A8Unorm, false},
    {R"({"img": {"5": {"fmt": "2147483648"}}})", TextureFormat::R8G8B8A8Unorm, false},
    {R"({"img": {"5": {"fmt": "1 0"}}})", TextureFormat::R8G8B8A8Unorm, false},
    // Without a "fmt" string the default comes with a note.
    {R"({})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": {"5": "2d"}})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": {"5": {"type": "2d"}}})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": {"5": {"fmt": 10}}})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": {"5": {"fmt": null}}})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": {"5": 7}})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"img": [1]})", TextureFormat::R8G8B8A8Unorm, true},
    {R"({"tex": {"5": {"fmt": "R32Float"}}})", TextureFormat::R8G8B8A8Unorm, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureFormatTest, testing::ValuesIn(FormatCases));

// Word 100 would be slot 5, but buffer 3 rules it out, so the format stored for slot 5 must not be
// used. The notes show the handle in hexadecimal without a prefix: 100 appears as 64.
TEST(AccessorTextureFormat, NoSlotNotesSlotMinusOne) {
    Fixture f(R"({"img": {"5": {"fmt": "R32Float"}}})");
    EXPECT_EQ(f->QueryTextureFormat(100, 3), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(f->QueryTextureFormat(static_cast<int32_t>(0xDEADBEEF), -1), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(f->Notes(), (std::vector<std::string>{"图像句柄 64 槽 -1 无 PC 格式，按 R8G8B8A8Unorm",
                                                    "图像句柄 DEADBEEF 槽 -1 无 PC 格式，按 R8G8B8A8Unorm"}));
    EXPECT_TRUE(f->ImgQueried().empty());
}

// ---- Constant buffer 1 ------------------------------------------------------

TEST(AccessorConstantBuffer1, ReadsAndNotes) {
    // Eight bytes hold the little-endian words 1 and 2. A read needs all four of its bytes inside
    // the buffer: offset 4 is the last that fits, while offset 5 would end at 9 and so gives 0 and
    // a note.
    Fixture f(R"({"c1": "0100000002000000"})");
    EXPECT_EQ(f->ConstantBuffer1Read(0), 1);
    EXPECT_EQ(f->ConstantBuffer1Read(4), 2);
    EXPECT_EQ(f->ConstantBuffer1Read(8), 0);
    // An unaligned read within the buffer is valid and leaves no note: bytes 1-4 are 00 00 00 02,
    // which is 0x02000000 in little-endian order.
    EXPECT_EQ(f->ConstantBuffer1Read(1), 0x02000000);
    EXPECT_EQ(f->ConstantBuffer1Read(5), 0);
    // A negative offset counts as out of range, and its note prints the 32-bit pattern, FFFFFFFC
    // for -4.
    EXPECT_EQ(f->ConstantBuffer1Read(-4), 0);
    // Adding the read size to this offset overflows a signed 32-bit integer, so a bounds check
    // written as offset + 4 <= size in that type would go wrong here.
    EXPECT_EQ(f->ConstantBuffer1Read(0x7FFFFFFE), 0);
    // Repeats the earlier read at 8 to show that notes are not merged: the same text appears a
    // second time, at the end of the list.
    EXPECT_EQ(f->ConstantBuffer1Read(8), 0);
    EXPECT_EQ(f->Notes(), (std::vector<std::string>{
                              "c1 读越界 +8（c1 长 8）",
                              "c1 读越界 +5（c1 长 8）",
                              "c1 读越界 +FFFFFFFC（c1 长 8）",
                              "c1 读越界 +7FFFFFFE（c1 长 8）",
                              "c1 读越界 +8（c1 长 8）",
                          }));
}

// A missing, null or empty "c1" all mean an empty buffer rather than an error. Digits of either
// case are accepted, and words are read as signed, so FFFFFFFF comes back as -1.
TEST(AccessorConstantBuffer1, DecodingAndDefaults) {
    EXPECT_TRUE(Fixture(R"({})")->ConstantBuffer1().empty());
    EXPECT_TRUE(Fixture(R"({"c1": null})")->ConstantBuffer1().empty());
    EXPECT_TRUE(Fixture(R"({"c1": ""})")->ConstantBuffer1().empty());
    EXPECT_EQ(Fixture(R"({"c1": "00fFaB7c"})")->ConstantBuffer1(), (std::vector<uint8_t>{0x00, 0xFF, 0xAB, 0x7C}));
    EXPECT_EQ(Fixture(R"({"c1": "FFFFFFFF"})")->ConstantBuffer1Read(0), -1);

    // Needs a named fixture, unlike the temporaries above, because the note must still be there to
    // check after the read.
    Fixture empty(R"({})");
    EXPECT_EQ(empty->ConstantBuffer1Read(0), 0);
    EXPECT_EQ(empty->Notes(), std::vector<std::string>{"c1 读越界 +0（c1 长 0）"});
}

TEST(AccessorConstantBuffer1, BadValuesFailTheJob) {
    struct Row {
        const char* Job;
        const char* Kind;
    };
    // The text must be bare pairs of hexadecimal digits: no prefix, no blanks and no half byte at
    // the end. An odd length and a foreign character give the same error kind, so a row may break
    // both rules at once.
    const Row rows[] = {
        {R"({"c1": "012"})", "FormatException"},
        {R"({"c1": "0g"})", "FormatException"},
        {R"({"c1": "0x00"})", "FormatException"},
        {R"({"c1": "00 11"})", "FormatException"},
        {R"({"c1": "é0"})", "FormatException"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Job);
        std::string message;
        EXPECT_EQ(Construct(row.Job, &message), row.Kind);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    // Other JSON kinds fail in the JSON reader.
    EXPECT_EQ(Construct(R"({"c1": 1234})"), "InvalidOperationException");
    EXPECT_EQ(Construct(R"({"c1": ["00"]})"), "InvalidOperationException");
}

// ---- Code words -------------------------------------------------------------

TEST(AccessorCode, WholeLittleEndianWordsFromAnyAddress) {
    // 27 bytes are three whole words and three bytes over, which brings in the rule that a partial
    // word at the end is dropped.
    std::vector<uint8_t> code;
    for (int i = 0; i < 27; i++) {
        code.push_back(static_cast<uint8_t>(i));
    }
    Fixture f(R"({})", code);
    // Builds the expected word byte by byte, lowest first, independently of the accessor and of
    // the host's byte order. It reads code[at] to code[at + 7], so callers must stay within a
    // whole word.
    auto wordAt = [&](size_t at) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8; b++) {
            word |= uint64_t{code[at + b]} << (8 * b);
        }
        return word;
    };
    // The end address itself is included: at 27 the view is empty and no error is raised.
    for (uint64_t address = 0; address <= code.size(); address++) {
        SCOPED_TRACE(address);
        std::span<const uint64_t> words = f->GetCode(address, 80);
        // The count is rounded down: address 3 leaves 24 bytes and three words, address 4 leaves
        // 23 bytes and two. The second argument of 80 neither pads the view nor fails when fewer
        // bytes remain. ASSERT stops the test on a wrong count before the loop indexes past the
        // expected bytes.
        ASSERT_EQ(words.size(), (code.size() - address) / 8);
        for (size_t i = 0; i < words.size(); i++) {
            EXPECT_EQ(words[i], wordAt(address + 8 * i));
        }
    }
    // A second argument of 0 does not cut the view to nothing; the first word is still there.
    EXPECT_EQ(f->GetCode(0, 0)[0], 0x0706050403020100u);
    // Views of earlier calls stay valid.
    std::span<const uint64_t> first = f->GetCode(3, 0);
    // Addresses 3 and 5 have different alignments within a word, so the second call needs
    // differently shifted words. It must not build them over the storage that the first view still
    // points to.
    f->GetCode(5, 0);
    EXPECT_EQ(first[0], wordAt(3));
}

TEST(AccessorCode, AddressBeyondTheEnd) {
    Fixture f(R"({})", std::vector<uint8_t>(16));
    EXPECT_TRUE(f->GetCode(16, 0).empty());
    // One byte past the end, then two values that catch narrow or wrapping arithmetic: 1 << 32
    // becomes 0 when cut to 32 bits, and the largest 64-bit value wraps when anything is added to
    // it.
    for (uint64_t address : {uint64_t{17}, uint64_t{1} << 32, ~uint64_t{0}}) {
        EXPECT_EQ(ErrorKind([&] { f->GetCode(address, 0); }), "ArgumentOutOfRangeException");
    }
    Fixture none(R"({})");
    EXPECT_TRUE(none->GetCode(0, 80).empty());
    EXPECT_EQ(ErrorKind([&] { none->GetCode(80, 0); }), "ArgumentOutOfRangeException");
}

// ---- Plain answers ----------------------------------------------------------

struct Answers {
    int32_t LocalX = 1, LocalY = 1, LocalZ = 1;
    int32_t Shared = 0;
    // Inverted against the job: "softfloat64": true makes this false.
    bool Float64 = true;
    bool Reduced = false;
    int32_t GatherBias = 0;
    // Set together with Alignment by the single key "sbuf_align": a given value makes this true,
    // and without one the alignment stays 16.
    bool Unaligned = false;
    int32_t Alignment = 16;
    int32_t Subgroup = 32;
    bool EarlyFragmentTests = false;
};

struct AnswerCase {
    const char* Job;
    Answers Expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Job; }

class AccessorAnswersTest : public testing::TestWithParam<AnswerCase> {};

// Asks every question for each row, so a key that changed an answer it does not belong to would
// show up as well.
TEST_P(AccessorAnswersTest, Answers) {
    const AnswerCase& c = GetParam();
    Fixture f(c.Job);
    EXPECT_EQ(f->QueryComputeLocalSizeX(), c.Expected.LocalX);
    EXPECT_EQ(f->QueryComputeLocalSizeY(), c.Expected.LocalY);
    EXPECT_EQ(f->QueryComputeLocalSizeZ(), c.Expected.LocalZ);
    EXPECT_EQ(f->QueryComputeSharedMemorySize(), c.Expected.Shared);
    EXPECT_EQ(f->QueryHostSupportsShaderFloat64(), c.Expected.Float64);
    EXPECT_EQ(f->QueryHostReducedPrecision(), c.Expected.Reduced);
    EXPECT_EQ(f->QueryHostGatherBiasPrecision(), c.Expected.GatherBias);
    EXPECT_EQ(f->QueryHasUnalignedStorageBuffer(), c.Expected.Unaligned);
    EXPECT_EQ(f->QueryHostStorageBufferOffsetAlignment(), c.Expected.Alignment);
    EXPECT_EQ(f->QueryHostSubgroupSize(), c.Expected.Subgroup);
    EXPECT_EQ(f->QueryGraphicsState().EarlyFragmentTests, c.Expected.EarlyFragmentTests);
    // The interface's own answers.
    EXPECT_FALSE(f->QueryTransformFeedbackEnabled());
    EXPECT_TRUE(f->QueryHostViewportIndexInVertexStages());
    EXPECT_TRUE(f->QueryHostViewportMaskSupport());
    // Logging must not end up among the notes, which the next line checks together with all the
    // queries above.
    f->Log("discarded");
    EXPECT_TRUE(f->Notes().empty());
}

// Starts from the defaults and applies the change, so a row states only the fields that its job
// affects.
Answers With(std::function<void(Answers&)> change) {
    Answers answers;
    change(answers);
    return answers;
}

// A null value counts as not given. "local" fills X, Y and Z in order, leaves missing ones at 1
// and ignores a fourth element; a value that is no array is ignored too. "softfloat64" and
// "early_fragment_tests" react only to a JSON true. The smallest integer is written as -2147483647
// - 1 because the literal 2147483648 does not fit an int.
const AnswerCase AnswerCases[] = {
    {R"({})", {}},
    {R"({"local": null, "shared": null, "softfloat64": null, "reduced": null, "gather_bias": null,
         "sbuf_align": null, "subgroup": null, "early_fragment_tests": null})",
     {}},
    {R"({"local": [64]})", With([](Answers& a) { a.LocalX = 64; })},
    {R"({"local": [8, 4, 2, 99]})", With([](Answers& a) { a.LocalX = 8, a.LocalY = 4, a.LocalZ = 2; })},
    {R"({"local": []})", {}},
    {R"({"local": 8})", {}},
    {R"({"local": {"0": 8}})", {}},
    {R"({"local": "8"})", {}},
    {R"({"shared": 49152})", With([](Answers& a) { a.Shared = 49152; })},
    {R"({"shared": -4})", With([](Answers& a) { a.Shared = -4; })},
    {R"({"shared": 2147483647})", With([](Answers& a) { a.Shared = 2147483647; })},
    {R"({"softfloat64": true})", With([](Answers& a) { a.Float64 = false; })},
    {R"({"softfloat64": false})", {}},
    {R"({"softfloat64": 1})", {}},
    {R"({"softfloat64": "true"})", {}},
    {R"({"reduced": true})", With([](Answers& a) { a.Reduced = true; })},
    {R"({"reduced": false})", {}},
    {R"({"gather_bias": 8})", With([](Answers& a) { a.GatherBias = 8; })},
    {R"({"gather_bias": -2147483648})", With([](Answers& a) { a.GatherBias = -2147483647 - 1; })},
    {R"({"sbuf_align": 64})", With([](Answers& a) { a.Unaligned = true, a.Alignment = 64; })},
    {R"({"sbuf_align": 1})", With([](Answers& a) { a.Unaligned = true, a.Alignment = 1; })},
    {R"({"sbuf_align": 1073741824})", With([](Answers& a) { a.Unaligned = true, a.Alignment = 1073741824; })},
    {R"({"subgroup": 64})", With([](Answers& a) { a.Subgroup = 64; })},
    {R"({"early_fragment_tests": true})", With([](Answers& a) { a.EarlyFragmentTests = true; })},
    {R"({"early_fragment_tests": "yes"})", {}},
    {R"({"early_fragment_tests": 1})", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, AccessorAnswersTest, testing::ValuesIn(AnswerCases));

// A value of the wrong kind fails the job when the question is asked.
struct BadValueCase {
    const char* Job;
    // The one query that must raise the error. The fixture is built before it and outside
    // ErrorKind, so an error raised during construction would fail the test instead of matching
    // Kind.
    std::function<void(Accessor&)> Ask;
    const char* Kind;
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.Job; }

class AccessorBadValueTest : public testing::TestWithParam<BadValueCase> {};

TEST_P(AccessorBadValueTest, FailsTheJob) {
    const BadValueCase& c = GetParam();
    Fixture f(c.Job);
    std::string message;
    std::string kind = ErrorKind([&] { c.Ask(*f.Gpu); }, &message);
    EXPECT_EQ(kind, c.Kind) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
}

// These wrappers give the queries one common signature so that table rows can name them. The
// answer is discarded, since only the error matters.
void LocalX(Accessor& a) { a.QueryComputeLocalSizeX(); }
void LocalY(Accessor& a) { a.QueryComputeLocalSizeY(); }
void Shared(Accessor& a) { a.QueryComputeSharedMemorySize(); }
void Reduced(Accessor& a) { a.QueryHostReducedPrecision(); }
void GatherBias(Accessor& a) { a.QueryHostGatherBiasPrecision(); }
void Alignment(Accessor& a) { a.QueryHostStorageBufferOffsetAlignment(); }
void Subgroup(Accessor& a) { a.QueryHostSubgroupSize(); }
void State(Accessor& a) { a.QueryGraphicsState(); }

// For values that are well-formed but not allowed: an index beyond its array or an alignment that
// is no positive power of two.
constexpr const char* OutOfRange = "ArgumentOutOfRangeException";
// The JSON reader's errors: a value of another kind, a number that is no
// 32-bit integer.
constexpr const char* Wrong = "InvalidOperationException";
constexpr const char* Unrepresentable = "FormatException";

// Null is a default for "local" itself but an error as one of its elements. Among the alignments,
// 48 fails because 48 & 47 is 32 and not 0, while -2147483648 has a single bit set and fails only
// for its sign. An index with too many digits, such as 99999999999, counts as out of range and not
// as malformed.
const BadValueCase BadValueCases[] = {
    {R"({"local": [null]})", LocalX, Wrong},
    {R"({"local": [8, "4"]})", LocalY, Wrong},
    {R"({"local": [8.5]})", LocalX, Unrepresentable},
    {R"({"shared": "1024"})", Shared, Wrong},
    {R"({"shared": true})", Shared, Wrong},
    {R"({"shared": 1.5})", Shared, Unrepresentable},
    {R"({"shared": 2147483648})", Shared, Unrepresentable},
    {R"({"shared": -2147483649})", Shared, Unrepresentable},
    {R"({"shared": 1e100})", Shared, Unrepresentable},
    {R"({"reduced": 1})", Reduced, Wrong},
    {R"({"reduced": "true"})", Reduced, Wrong},
    {R"({"gather_bias": [8]})", GatherBias, Wrong},
    {R"({"subgroup": "32"})", Subgroup, Wrong},
    {R"({"sbuf_align": "x"})", Alignment, Wrong},
    // The passes use the alignment as a mask: it must be a positive power of two.
    {R"({"sbuf_align": 0})", Alignment, OutOfRange},
    {R"({"sbuf_align": -16})", Alignment, OutOfRange},
    {R"({"sbuf_align": 48})", Alignment, OutOfRange},
    {R"({"sbuf_align": -2147483648})", Alignment, OutOfRange},
    {R"({"sbuf_align": 2147483647})", Alignment, OutOfRange},
    // Attribute and output indices.
    {R"({"attr": {"3": "sint", "40": "uint"}})", State, OutOfRange},
    {R"({"attr": {"32": "sint"}})", State, OutOfRange},
    {R"({"attr": {"-1": "sint"}})", State, OutOfRange},
    {R"({"attr": {"99999999999": "sint"}})", State, OutOfRange},
    {R"({"fout": {"8": "uint"}})", State, OutOfRange},
    {R"({"attr": {"x": "sint"}})", State, "FormatException"},
    {R"({"attr": {"": "sint"}})", State, "FormatException"},
    {R"({"attr": {"0x1": "sint"}})", State, "FormatException"},
    {R"({"attr": {"1.0": "sint"}})", State, "FormatException"},
    {R"({"fout": {"+": "sint"}})", State, "FormatException"},
    {R"({"attr": {"1": 2}})", State, Wrong},
    {R"({"fout": {"1": ["sint"]}})", State, Wrong},
};
INSTANTIATE_TEST_SUITE_P(Cases, AccessorBadValueTest, testing::ValuesIn(BadValueCases));

// A bad "c1" or "attr" must read as one clear line in the job's error text.
TEST(AccessorErrors, MessagesNameTheValueOnOneLine) {
    std::string message;
    EXPECT_EQ(Construct(R"({"c1": "abc"})", &message), "FormatException");
    EXPECT_EQ(message, "\"c1\" has an odd number of hexadecimal digits (3).");
    EXPECT_EQ(Construct(R"({"c1": "00zz"})", &message), "FormatException");
    EXPECT_EQ(message, "\"c1\" holds a character that is no hexadecimal digit at offset 2.");

    struct Row {
        const char* Job;
        const char* Message;
    };
    // The message quotes the member name as the job wrote it, leading blank included. A line break
    // and a quote inside the name are escaped, which keeps the text on one line.
    const Row rows[] = {
        {R"({"attr": {"40": "uint"}})", "\"attr\" index \"40\" is outside 0-31."},
        {R"({"fout": {" -1": "uint"}})", "\"fout\" index \" -1\" is outside 0-7."},
        {R"({"attr": {"a\nb\"": "uint"}})", "\"attr\" member \"a\\u000Ab\\\"\" is no decimal index."},
    };
    for (const Row& row : rows) {
        Fixture f(row.Job);
        // The returned kind is ignored here. If the query raised nothing, message would still hold
        // the text of the step before, and the comparison would fail because each expected text
        // differs.
        ErrorKind([&] { f->QueryGraphicsState(); }, &message);
        EXPECT_EQ(message, row.Message);
    }
    Fixture f(R"({"sbuf_align": 24})");
    ErrorKind([&] { f->QueryHostStorageBufferOffsetAlignment(); }, &message);
    EXPECT_EQ(message, "\"sbuf_align\" 24 is not a positive power of two.");
}

// Only the presence of "sbuf_align" is looked at for this question; the value is not parsed.
// Asking the same job for the alignment raises an error, as the bad-value rows show.
TEST(AccessorStorageBuffers, UnalignedWhateverTheValue) {
    Fixture f(R"({"sbuf_align": "x"})");
    EXPECT_TRUE(f->QueryHasUnalignedStorageBuffer());
}

// ---- Graphics state ---------------------------------------------------------

TEST(AccessorGraphicsState, FixedValues) {
    Fixture f(R"({})");
    GpuGraphicsState state = f->QueryGraphicsState();
    EXPECT_FALSE(state.EarlyFragmentTests);
    EXPECT_EQ(state.Topology, InputTopology::Triangles);
    EXPECT_FALSE(state.TessellationClockwise);
    EXPECT_EQ(state.TessellationPatchType, TessPatchType::Triangles);
    EXPECT_EQ(state.TessellationSpacing, TessSpacing::EqualSpacing);
    EXPECT_FALSE(state.AlphaToCoverageEnable);
    EXPECT_FALSE(state.AlphaToCoverageDitherEnable);
    EXPECT_FALSE(state.ViewportTransformDisable);
    EXPECT_FALSE(state.VertexReturnFlag);
    EXPECT_FALSE(state.SpareFlag);
    EXPECT_EQ(state.SpareFloat, 1.0f);
    EXPECT_EQ(state.AlphaTestCompare, AlphaTestOp::Always);
    EXPECT_EQ(state.AlphaTestReference, 0.0f);
    EXPECT_EQ(state.SpareByte, 0);
    EXPECT_FALSE(state.DualSourceBlendEnable);
    EXPECT_FALSE(state.YNegateEnabled);
    EXPECT_TRUE(state.OriginUpperLeft);
    EXPECT_FALSE(state.HalvePrimitiveId);
    // With no "attr" or "fout" in the job, each attribute and output must be Float, not just the
    // first.
    for (AttributeType type : state.AttributeTypes) {
        EXPECT_EQ(type, AttributeType::Float);
    }
    for (AttributeType type : state.FragmentOutputTypes) {
        EXPECT_EQ(type, AttributeType::Float);
    }
}

TEST(AccessorGraphicsState, TypesByIndex) {
    // Indices may carry blanks and a sign, so " 31 " is 31 and "-0" is 0. Type names are
    // case-sensitive: "SINT" at 3 and null at 4 both leave Float.
    Fixture f(R"({"attr": {"0": "sint", " 31 ": "uint", "+2": "float", "3": "SINT", "4": null, "-0": "uint",
                           "5": "uint"},
                  "fout": {"7": "uint", "1": "sint", "1 ": "uint"},
                  "early_fragment_tests": true})");
    GpuGraphicsState state = f->QueryGraphicsState();
    // Value-initialised elements are the zero enumerator, which this comparison relies on being
    // Float. Only the indices assigned below may differ from it.
    std::array<AttributeType, VertexAttributeCount> attributes{};
    attributes[0] = AttributeType::Uint; // "-0" comes later and overwrites "0"
    attributes[31] = AttributeType::Uint;
    attributes[5] = AttributeType::Uint;
    std::array<AttributeType, FragmentOutputCount> outputs{};
    outputs[7] = AttributeType::Uint;
    // "1" and "1 " are the same index, so the later member replaces sint with uint.
    outputs[1] = AttributeType::Uint;
    EXPECT_EQ(state.AttributeTypes, attributes);
    EXPECT_EQ(state.FragmentOutputTypes, outputs);
    EXPECT_TRUE(state.EarlyFragmentTests);
    // Read anew on every call, and still the same.
    EXPECT_EQ(f->QueryGraphicsState().AttributeTypes, attributes);
}

// The container and its entries follow different rules: an "attr" or "fout" that is no object is
// ignored, whereas an entry of the wrong kind inside an object is an error.
TEST(AccessorGraphicsState, ContainersOfAnotherKindCountAsNotGiven) {
    Fixture f(R"({"attr": ["sint"], "fout": "uint"})");
    GpuGraphicsState state = f->QueryGraphicsState();
    EXPECT_EQ(state.AttributeTypes[0], AttributeType::Float);
    EXPECT_EQ(state.FragmentOutputTypes[0], AttributeType::Float);
}

// ---- Bindings ---------------------------------------------------------------

TEST(AccessorBindings, OneCounterForAllKinds) {
    // Bindings start at 1 in set 0, and a request takes as many numbers as its array length. The
    // image array of 4 occupies 4-7, so the next texture starts at 8; with length 2 it takes 8 and
    // 9, which leaves 10 for the constant buffer. NextBinding only reports the counter and takes
    // nothing.
    Fixture f(R"({})");
    EXPECT_EQ(f->NextBinding(), 1);
    EXPECT_EQ(f->CreateConstantBufferBinding(), SetBindingPair(0, 1));
    EXPECT_EQ(f->CreateStorageBufferBinding(), SetBindingPair(0, 2));
    EXPECT_EQ(f->CreateTextureBinding(1), SetBindingPair(0, 3));
    EXPECT_EQ(f->CreateImageBinding(4), SetBindingPair(0, 4));
    EXPECT_EQ(f->CreateTextureBinding(2), SetBindingPair(0, 8));
    EXPECT_EQ(f->CreateConstantBufferBinding(), SetBindingPair(0, 10));
    EXPECT_EQ(f->NextBinding(), 11);
}

TEST(AccessorBindings, BadLengthsAndExhaustion) {
    Fixture f(R"({})");
    EXPECT_EQ(ErrorKind([&] { f->CreateTextureBinding(0); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ErrorKind([&] { f->CreateImageBinding(-3); }), "ArgumentOutOfRangeException");
    // A rejected length must leave the counter alone, so that a failed request uses up no binding.
    EXPECT_EQ(f->NextBinding(), 1);
    // The largest length that still fits: 1 + 2147483646 is 2147483647, the highest 32-bit signed
    // value. Taking even one more binding would overflow the counter, so the next request raises
    // an error and the counter stays where it is.
    EXPECT_EQ(f->CreateImageBinding(2147483646), SetBindingPair(0, 1));
    EXPECT_EQ(f->NextBinding(), 2147483647);
    EXPECT_EQ(ErrorKind([&] { f->CreateConstantBufferBinding(); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(f->NextBinding(), 2147483647);
}

} // namespace
} // namespace SwshDezuv
