/*
 * Checks the exact text that FormatResultFile makes from a ResultDescription. Each test builds a
 * ShaderProgramInfo through InfoWith, points a description at it, and either compares the whole
 * output or searches it and parses it back. The full comparisons fix the member order, the
 * two-space indentation, the CRLF line ends and the absence of a line end after the last brace. A
 * formatter change in any of these fails here even where the JSON would mean the same.
 */
#include "tool/ResultFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "tool/Json/JsonNode.h"

namespace SwshDezuv {
namespace {

using namespace Tarnvale::Graphics::Shader;

// Fills the long positional constructor so that a test passes only the parts it varies. The stage
// is fixed to Fragment, and of the four flags in a row only the first comes from the caller;
// swapped with a neighbour it would still compile. The vectors are taken by value and moved on, so
// tests can pass braced lists.
ShaderProgramInfo InfoWith(std::vector<BufferDescriptor> cbufs, std::vector<BufferDescriptor> sbufs,
                           std::vector<TextureDescriptor> textures, std::vector<TextureDescriptor> images,
                           bool usesFragCoord, int32_t fragmentOutputMap) {
    return ShaderProgramInfo(std::move(cbufs), std::move(sbufs), std::move(textures), std::move(images),
                             ShaderStage::Fragment, 1, 0, 0, usesFragCoord, false, false, false, 0, fragmentOutputMap);
}

// The info's stage is Fragment, yet the expected text says null: "stage" comes from the
// description, where it is left unset here. Empty lists print as [] on the member's own line.
TEST(ResultFile, ShaderWithoutResources) {
    ShaderProgramInfo info = InfoWith({}, {}, {}, {}, false, 0);
    ResultDescription description;
    description.Key = "exit_cs";
    // Info holds a plain address, so the info has to stay alive until FormatResultFile has run.
    description.Info = &info;
    EXPECT_EQ(FormatResultFile(description),
              "{\r\n"
              "  \"key\": \"exit_cs\",\r\n"
              "  \"stage\": null,\r\n"
              "  \"notes\": [],\r\n"
              "  \"cbufs\": [],\r\n"
              "  \"sbufs\": [],\r\n"
              "  \"textures\": [],\r\n"
              "  \"images\": [],\r\n"
              "  \"uses_frag_coord\": false,\r\n"
              "  \"frag_out_map\": 0,\r\n"
              "  \"tex_queried\": [],\r\n"
              "  \"img_queried\": []\r\n"
              "}");
}

TEST(ResultFile, EveryMemberInOrder) {
    // Set is 7 in all the descriptors and is missing from the expected text, so writing it out
    // would fail the test. The constant buffer's entry has only its binding and slot.
    BufferDescriptor cbuf{/*Set=*/7, /*Binding=*/1, /*Slot=*/255, 0, 0, BufferUsageFlags::None};
    BufferDescriptor sbuf{/*Set=*/7, /*Binding=*/2, /*Slot=*/3, /*CbufSlot=*/0, /*CbufOffset=*/65535,
                          BufferUsageFlags::Write};
    // Type and flags are printed as numbers: Texture2D (3) with Array (256) gives 259, and the
    // usage flags 1 and 2 give 3.
    TextureDescriptor texture{/*Set=*/7,
                              /*Binding=*/3,
                              SamplerType::Texture2D | SamplerType::Array,
                              TextureFormat::Unknown,
                              /*CbufSlot=*/-1,
                              /*Handle=*/180,
                              /*ArrayLength=*/1,
                              /*Separate=*/true,
                              TextureUsageFlags::ResScaleUnsupported | TextureUsageFlags::NeedsScaleValue};
    TextureDescriptor image{/*Set=*/7,
                            /*Binding=*/4,
                            SamplerType::Texture3D,
                            TextureFormat::R8G8B8A8Unorm,
                            /*CbufSlot=*/2,
                            /*Handle=*/-5,
                            /*ArrayLength=*/4,
                            /*Separate=*/false,
                            TextureUsageFlags::ImageStore};
    TextureDescriptor oddImage = image;
    // 77 has no name in TextureFormat, so the number itself is expected as a string. The two
    // images differ in nothing else, and both are listed although they share binding 4.
    oddImage.Format = static_cast<TextureFormat>(77);
    ShaderProgramInfo info = InfoWith({cbuf}, {sbuf}, {texture}, {image, oddImage}, true, 0xF0);
    std::vector<std::string> notes = {"\xE8\xB4\xB4", "\xE8\xB4\xB4"};
    // The queried slots are expected sorted and without repeats: 45, 3, 45 becomes 3, 45. The two
    // equal notes above, in contrast, stay two entries.
    std::vector<int32_t> texQueried = {45, 3, 45};
    std::vector<int32_t> imgQueried = {0};
    ResultDescription description;
    description.Key = "k\xC3\xA9y";
    description.Stage = "fs";
    description.Notes = notes;
    description.Info = &info;
    description.TexQueried = texQueried;
    description.ImgQueried = imgQueried;
    EXPECT_EQ(FormatResultFile(description),
              "{\r\n"
              "  \"key\": \"k\\u00E9y\",\r\n"
              "  \"stage\": \"fs\",\r\n"
              "  \"notes\": [\r\n"
              "    \"\\u8D34\",\r\n"
              "    \"\\u8D34\"\r\n"
              "  ],\r\n"
              "  \"cbufs\": [\r\n"
              "    {\r\n"
              "      \"binding\": 1,\r\n"
              "      \"slot\": 255\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"sbufs\": [\r\n"
              "    {\r\n"
              "      \"binding\": 2,\r\n"
              "      \"slot\": 3,\r\n"
              "      \"cb_slot\": 0,\r\n"
              "      \"cb_offset\": 65535,\r\n"
              "      \"flags\": 1\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"textures\": [\r\n"
              "    {\r\n"
              "      \"binding\": 3,\r\n"
              "      \"type\": 259,\r\n"
              "      \"format\": \"Unknown\",\r\n"
              "      \"cbuf_slot\": -1,\r\n"
              "      \"handle\": 180,\r\n"
              "      \"array\": 1,\r\n"
              "      \"separate\": true,\r\n"
              "      \"flags\": 3\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"images\": [\r\n"
              "    {\r\n"
              "      \"binding\": 4,\r\n"
              "      \"type\": 4,\r\n"
              "      \"format\": \"R8G8B8A8Unorm\",\r\n"
              "      \"cbuf_slot\": 2,\r\n"
              "      \"handle\": -5,\r\n"
              "      \"array\": 4,\r\n"
              "      \"separate\": false,\r\n"
              "      \"flags\": 4\r\n"
              "    },\r\n"
              "    {\r\n"
              "      \"binding\": 4,\r\n"
              "      \"type\": 4,\r\n"
              "      \"format\": \"77\",\r\n"
              "      \"cbuf_slot\": 2,\r\n"
              "      \"handle\": -5,\r\n"
              "      \"array\": 4,\r\n"
              "      \"separate\": false,\r\n"
              "      \"flags\": 4\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"uses_frag_coord\": true,\r\n"
              "  \"frag_out_map\": 240,\r\n"
              "  \"tex_queried\": [\r\n"
              "    3,\r\n"
              "    45\r\n"
              "  ],\r\n"
              "  \"img_queried\": [\r\n"
              "    0\r\n"
              "  ]\r\n"
              "}");
}

TEST(ResultFile, KeyWithEveryKindOfCharacterReadsBack) {
    // Non-ASCII, astral and HTML-sensitive characters in one key.
    std::string key = "\xE8\xB4\xB4\xF0\x9F\x98\x80<a&b>'+`\"";
    ShaderProgramInfo info = InfoWith({}, {}, {}, {}, false, 0);
    ResultDescription description;
    description.Key = key;
    description.Info = &info;
    std::string text = FormatResultFile(description);
    EXPECT_NE(text.find("\"key\": \"\\u8D34\\uD83D\\uDE00\\u003Ca\\u0026b\\u003E\\u0027\\u002B\\u0060\\u0022\","),
              std::string::npos)
        << text;
    // Parsing has to give back the original UTF-8 bytes, with the surrogate pair joined into one
    // four-byte character again.
    Json::JsonDocument doc(text);
    EXPECT_EQ(doc.Root().Get("key").AsString(), key);
}

} // namespace
} // namespace SwshDezuv
