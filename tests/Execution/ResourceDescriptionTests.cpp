// Reading <key>.res.json: the host reads what the tool's own writer makes,
// and refuses a file that is not in that format with a message that says
// where.

#include "support/Vulkan/ResourceDescription.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/ResultFile.h"

namespace TestSupport::Vulkan {
namespace {

using namespace Tarnvale::Graphics::Shader;

// A round trip: the tool's writer formats a filled result and the host's reader parses that text,
// so a change to the format on one side alone fails here. The input numbers mostly differ from
// field to field, which makes two swapped members show up.
TEST(ResourceDescription, ReadsWhatTheToolWrites) {
    BufferDescriptor constant0{0, 1, 0, 0, 0, BufferUsageFlags::None};
    BufferDescriptor constant3{0, 2, 3, 0, 0, BufferUsageFlags::None};
    BufferDescriptor storage{0, 3, 0, 0, 0x44, BufferUsageFlags::Write};
    // The type is two flags joined with |, and it must come back as the plain number 0x103; the
    // format travels by name instead, as "Unknown". NeedsScaleValue comes back as flags 2.
    TextureDescriptor texture{0, 4, SamplerType::Texture2D | SamplerType::Array, TextureFormat::Unknown, 2, 180, 1,
                              true, TextureUsageFlags::NeedsScaleValue};
    TextureDescriptor image{0, 5, SamplerType::Texture2D, TextureFormat::R32Float, -1, 8, 4, false,
                            TextureUsageFlags::ImageStore};
    // The arguments are positional. Of the four booleans only the first is true, and it is the one
    // expected back as UsesFragCoord; the closing 0xF0 is expected as FragmentOutputMap.
    ShaderProgramInfo info({constant0, constant3}, {storage}, {texture}, {image}, ShaderStage::Compute, 1, 0, 0, true,
                           false, false, false, 0, 0xF0);
    // The first note and the key below hold UTF-8 bytes beyond ASCII, which must survive writing
    // and parsing unchanged.
    std::vector<std::string> notes = {"c1 \xE8\xAF\xBB\xE8\xB6\x8A\xE7\x95\x8C +8", "second"};
    // Given in descending order on purpose: a writer that kept the caller's order would return 45,
    // 3 and fail the check at the end.
    std::vector<int32_t> texQueried = {45, 3};
    std::vector<int32_t> imgQueried = {0};
    SwshDezuv::ResultDescription result;
    result.Key = "k\xC3\xA9y";
    result.Stage = "cs";
    result.Notes = notes;
    // Info is a pointer to the local above, so that object must live until FormatResultFile has
    // run.
    result.Info = &info;
    result.TexQueried = texQueried;
    result.ImgQueried = imgQueried;

    ResourceDescription description = ParseResourceDescription(SwshDezuv::FormatResultFile(result), "k.res.json");

    EXPECT_EQ(description.Key, "k\xC3\xA9y");
    EXPECT_EQ(description.Stage, "cs");
    EXPECT_EQ(description.Notes, notes);
    // ASSERT rather than EXPECT before each indexed access: with a shorter list the test has to
    // stop here, since reading past the end of a vector is undefined.
    ASSERT_EQ(description.ConstantBuffers.size(), 2u);
    EXPECT_EQ(description.ConstantBuffers[1].Binding, 2);
    EXPECT_EQ(description.ConstantBuffers[1].Slot, 3);
    ASSERT_EQ(description.StorageBuffers.size(), 1u);
    EXPECT_EQ(description.StorageBuffers[0].Binding, 3);
    EXPECT_EQ(description.StorageBuffers[0].CbSlot, 0);
    EXPECT_EQ(description.StorageBuffers[0].CbOffset, 0x44);
    EXPECT_EQ(description.StorageBuffers[0].Flags, 1);
    ASSERT_EQ(description.Textures.size(), 1u);
    EXPECT_EQ(description.Textures[0].Type, 0x103);
    EXPECT_EQ(description.Textures[0].Format, "Unknown");
    EXPECT_EQ(description.Textures[0].CbufSlot, 2);
    EXPECT_EQ(description.Textures[0].Handle, 180);
    EXPECT_TRUE(description.Textures[0].Separate);
    EXPECT_EQ(description.Textures[0].Flags, 2);
    ASSERT_EQ(description.Images.size(), 1u);
    EXPECT_EQ(description.Images[0].Format, "R32Float");
    EXPECT_EQ(description.Images[0].ArrayLength, 4);
    EXPECT_TRUE(description.UsesFragCoord);
    EXPECT_EQ(description.FragmentOutputMap, 0xF0);
    EXPECT_EQ(description.TexQueried, (std::vector<int32_t>{3, 45})); // the tool writes them ascending
    EXPECT_EQ(description.ImgQueried, imgQueried);
}

// Stage is left unset in the result, and the reader must give an empty optional instead of
// refusing the file or making up a string. A stage that is present but a number is refused, as a
// row of BadDocuments shows.
TEST(ResourceDescription, StageMayBeNull) {
    ShaderProgramInfo info;
    SwshDezuv::ResultDescription result;
    result.Key = "exit";
    result.Info = &info;
    ResourceDescription description = ParseResourceDescription(SwshDezuv::FormatResultFile(result), "exit.res.json");
    EXPECT_FALSE(description.Stage.has_value());
    EXPECT_TRUE(description.StorageBuffers.empty());
}

// The smallest accepted document that still has one entry in "cbufs" and one in "sbufs", so that
// the rows below have an element [0] to spoil.
nlohmann::json ValidDocument() {
    // The extra pair of braces around each buffer matters: nlohmann::json turns a list of
    // string-led pairs into an object, so one more level is needed for an array of one object.
    return {
        {"key", "k"},
        {"stage", "cs"},
        {"notes", nlohmann::json::array()},
        {"cbufs", {{{"binding", 1}, {"slot", 0}}}},
        {"sbufs", {{{"binding", 2}, {"slot", 0}, {"cb_slot", 0}, {"cb_offset", 68}, {"flags", 1}}}},
        {"textures", nlohmann::json::array()},
        {"images", nlohmann::json::array()},
        {"uses_frag_coord", false},
        {"frag_out_map", 0},
        {"tex_queried", nlohmann::json::array()},
        {"img_queried", nlohmann::json::array()},
    };
}

// One way to break ValidDocument. Spoil edits the document in place and may replace it whole, as
// the last row does; Message is compared in full, not searched for.
struct BadDocument {
    const char* Name;
    void (*Spoil)(nlohmann::json& document);
    const char* Message;
};

// Range rows sit just outside the limits: 256 against 255, -1 against 0. The two large bindings
// take different paths: 1ull << 40 fits a signed 64-bit integer, so the message can quote
// 1099511627776, while UINT64_MAX does not fit and is reported without its value.
const BadDocument BadDocuments[] = {
    {"missing member", [](nlohmann::json& d) { d.erase("sbufs"); },
     "bad.res.json: the result file has no member \"sbufs\""},
    {"extra member", [](nlohmann::json& d) { d["cbufs"][0]["set"] = 0; },
     "bad.res.json: \"cbufs\"[0] has a member \"set\" that the result file does not have"},
    {"slot out of range", [](nlohmann::json& d) { d["cbufs"][0]["slot"] = 256; },
     "bad.res.json: \"cbufs\"[0].\"slot\" is 256, outside 0 to 255"},
    {"negative word offset", [](nlohmann::json& d) { d["sbufs"][0]["cb_offset"] = -1; },
     "bad.res.json: \"sbufs\"[0].\"cb_offset\" is -1, outside 0 to 65535"},
    {"binding as text", [](nlohmann::json& d) { d["sbufs"][0]["binding"] = "2"; },
     "bad.res.json: \"sbufs\"[0].\"binding\" must be an integer"},
    {"fractional binding", [](nlohmann::json& d) { d["sbufs"][0]["binding"] = 2.5; },
     "bad.res.json: \"sbufs\"[0].\"binding\" must be an integer"},
    {"huge binding", [](nlohmann::json& d) { d["sbufs"][0]["binding"] = 1ull << 40; },
     "bad.res.json: \"sbufs\"[0].\"binding\" is 1099511627776, outside 0 to 2147483647"},
    {"binding beyond 64 bits", [](nlohmann::json& d) { d["sbufs"][0]["binding"] = UINT64_MAX; },
     "bad.res.json: \"sbufs\"[0].\"binding\" is out of range"},
    {"stage of another kind", [](nlohmann::json& d) { d["stage"] = 5; }, "bad.res.json: \"stage\" must be a string"},
    {"note of another kind", [](nlohmann::json& d) { d["notes"] = {1}; },
     "bad.res.json: \"notes\"[0] must be a string"},
    {"buffers not an array", [](nlohmann::json& d) { d["cbufs"] = nlohmann::json::object(); },
     "bad.res.json: \"cbufs\" must be an array"},
    {"document not an object", [](nlohmann::json& d) { d = nlohmann::json::array(); },
     "bad.res.json: the result file must be an object"},
};

TEST(ResourceDescription, RefusesFilesOutsideTheFormat) {
    for (const BadDocument& bad : BadDocuments) {
        SCOPED_TRACE(bad.Name);
        // Built afresh for each row, so one row's damage can't reach the next.
        nlohmann::json document = ValidDocument();
        bad.Spoil(document);
        // A try block instead of EXPECT_THROW, because the message must be compared too.
        // ADD_FAILURE is not fatal, so the remaining rows still run after a document is wrongly
        // accepted.
        try {
            ParseResourceDescription(document.dump(), "bad.res.json");
            ADD_FAILURE() << "accepted";
        } catch (const Tarnvale::Common::ArgumentException& error) {
            EXPECT_EQ(error.Message(), bad.Message);
        }
    }
    // Text cut off in the middle is not JSON at all; the caller must still get ArgumentException,
    // not the JSON library's own exception type.
    EXPECT_THROW(ParseResourceDescription("{\"key\": ", "bad.res.json"), Tarnvale::Common::ArgumentException);
    // The unspoiled document must pass; otherwise the refusals above could come from the base
    // document and not from the spoiled member.
    EXPECT_NO_THROW(ParseResourceDescription(ValidDocument().dump(), "good.res.json"));
}

// Reading by path reports an absent file with its own exception type, apart from the
// ArgumentException of a malformed one, and the message carries the path as given.
TEST(ResourceDescription, MissingFileIsNamed) {
    try {
        ReadResourceDescription("/nonexistent/a.res.json");
        ADD_FAILURE() << "read a file that does not exist";
    } catch (const Tarnvale::Common::FileNotFoundException& error) {
        EXPECT_EQ(error.Message(), "No result file at /nonexistent/a.res.json.");
    }
}

} // namespace
} // namespace TestSupport::Vulkan
