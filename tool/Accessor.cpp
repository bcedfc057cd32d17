/*
 * Turns one job's code bytes and JSON members into the answers that a shader translation asks for.
 * The constructor decodes "c1"; the other members are read when their query is called, so a bad
 * one raises its error only then. Texture and image queries first turn a handle into a slot, then
 * look that slot up in the job by its decimal number. Queries also leave state behind: notes, the
 * sets of slots asked for, and cached word copies of the code. The binding requests move one
 * shared counter forward, so their order decides the numbers they get.
 */
#include "tool/Accessor.h"

#include <limits>
#include <optional>
#include <string_view>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv {

using Tarnvale::Common::ArgumentOutOfRangeException;
using Tarnvale::Common::FormatException;
using namespace Tarnvale::Graphics::Shader;

namespace {

// ---- Reading the job --------------------------------------------------------
// Absent members and JSON null both read as "not given" (nullptr).

const Json::JsonNode* Member(const Json::JsonNode& object, std::string_view name) {
    // The pointer leads to the node that Get hands back, not to a copy, so it must not be used
    // after the JSON tree is gone.
    const Json::JsonNode& member = object.Get(name);
    return member.IsNull() ? nullptr : &member;
}

// An integer is a number that a signed 32-bit integer holds exactly; the JSON
// reader refuses anything else.
int32_t ReadInt32Or(const Json::JsonNode& job, std::string_view key, int32_t otherwise) {
    const Json::JsonNode* member = Member(job, key);
    return member == nullptr ? otherwise : member->AsInt32();
}

// The type is checked before the value is read, so a number or a string counts as false here and
// raises no error.
bool IsTrue(const Json::JsonNode* node) { return node != nullptr && node->IsBool() && node->AsBool(); }

// ---- Texts ------------------------------------------------------------------

std::string Hex(uint32_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    char buffer[8];
    // Digits are produced lowest first and stored from the end of the buffer backwards: 0x1A4
    // stores '4', 'A', '1' and reads "1A4". Eight places hold the largest 32-bit value, and the
    // loop tests at its end so that 0 still gives "0".
    size_t length = 0;
    do {
        buffer[sizeof(buffer) - 1 - length] = Digits[value & 0xF];
        value >>= 4;
        length++;
    } while (value != 0);
    return std::string(buffer + sizeof(buffer) - length, length);
}

// A member name as a JSON string, so that a message stays on one line.
std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\u00";
            quoted += "0123456789ABCDEF"[byte >> 4];
            quoted += "0123456789ABCDEF"[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// The range from '\t' to '\r' covers the codes 9 to 13: tab, line feed, vertical tab, form feed
// and carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with an optional sign. Values beyond 32 bits come back
// pinned just outside the 32-bit range, so that range checks still see them.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    // The limit is 2147483649. Negated it is one below the smallest 32-bit integer, so a pinned
    // value lies outside the range with either sign.
    constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 2;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Another digit is added only while the value is below the limit, so the product stays
        // near 2.1e10 and cannot overflow 64 bits. The loop still runs to the end after that,
        // because a later character that is no digit must make the whole text invalid.
        value = value < Limit ? value * 10 + (c - '0') : Limit;
    }
    // The last digit can carry the value past the limit with no further round to pin it:
    // "4294967296" arrives here as 4294967296 and leaves as 2147483649.
    if (value > Limit) {
        value = Limit;
    }
    return negative ? -value : value;
}

bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::optional<TextureFormat> FindTextureFormat(std::string_view name) {
    // The table is expanded from the format list macro, so a format added there can be found by
    // name without a change here. The value and glsl parts of each entry are ignored.
    static constexpr std::pair<std::string_view, TextureFormat> Formats[] = {
#define TARNVALE_X(name, value, glsl) {#name, TextureFormat::name},
        TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
    };
    for (const auto& [formatName, format] : Formats) {
        if (EqualsIgnoreCase(name, formatName)) {
            return format;
        }
    }
    return std::nullopt;
}

// A format as the job writes it: a decimal value taken unchanged, or member
// names without regard to case, several joined by commas combining their
// values bitwise.
std::optional<TextureFormat> ParseTextureFormat(std::string_view text) {
    text = Trim(text);
    // A number is tried first, and one outside 32 bits ends the parse instead of being looked up
    // as a name. Numbers count only when they are the whole text: in "1,2" the comma stops the
    // decimal parse, and "1" then matches no member name.
    if (std::optional<int64_t> value = ParseDecimal(text)) {
        if (!FitsInt32(*value)) {
            return std::nullopt;
        }
        return static_cast<TextureFormat>(static_cast<int32_t>(*value));
    }
    int32_t combined = 0;
    for (;;) {
        // Without a comma the position is npos, and substr then takes all the remaining text as
        // the last name. An empty piece, as after a trailing comma, matches no format and makes
        // the whole text invalid.
        size_t comma = text.find(',');
        std::optional<TextureFormat> format = FindTextureFormat(Trim(text.substr(0, comma)));
        if (!format) {
            return std::nullopt;
        }
        combined |= static_cast<int32_t>(*format);
        if (comma == std::string_view::npos) {
            return static_cast<TextureFormat>(combined);
        }
        text.remove_prefix(comma + 1);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::vector<uint8_t> DecodeHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        throw FormatException("\"c1\" has an odd number of hexadecimal digits (" + std::to_string(text.size()) +
                              ").");
    }
    // The bytes start at zero, which the shifting below relies on. Empty text passes the length
    // check and gives an empty buffer.
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < text.size(); i++) {
        int digit = HexDigit(text[i]);
        if (digit < 0) {
            throw FormatException("\"c1\" holds a character that is no hexadecimal digit at offset " +
                                  std::to_string(i) + ".");
        }
        // Each byte is visited twice, high digit first: for "3F" it becomes 3, then 3 * 16 + 15 =
        // 63.
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] << 4 | digit);
    }
    return bytes;
}

// ---- Textures ---------------------------------------------------------------

// The type name that section ("tex" or "img") gives a slot, or none.
std::optional<std::string> LookUpTypeName(const Json::JsonNode& job, std::string_view section, int32_t slot) {
    const Json::JsonNode* names = Member(job, section);
    if (names == nullptr || !names->IsObject()) {
        return std::nullopt;
    }
    // An entry takes one of two shapes, the type name itself or an object with a "type" member;
    // slot 3 is looked up under "3". An object without "type" gives nothing, so that the caller
    // can try another source.
    const Json::JsonNode* entry = Member(*names, std::to_string(slot));
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (entry->IsObject()) {
        const Json::JsonNode* type = Member(*entry, "type");
        if (type == nullptr) {
            return std::nullopt;
        }
        return std::string(type->AsString());
    }
    return std::string(entry->AsString());
}

SamplerType SamplerTypeFromName(std::string_view name) {
    constexpr std::string_view DepthSuffix = "_depth";
    // The suffix is dropped and leaves no mark on the result: "2darray_depth" and "2darray" give
    // the same type.
    if (name.ends_with(DepthSuffix)) {
        name.remove_suffix(DepthSuffix.size());
    }
    static constexpr std::pair<std::string_view, SamplerType> Names[] = {
        {"1d", SamplerType::Texture1D},
        {"buffer", SamplerType::TextureBuffer},
        {"3d", SamplerType::Texture3D},
        {"cube", SamplerType::TextureCube},
        {"1darray", SamplerType::Texture1D | SamplerType::Array},
        {"2darray", SamplerType::Texture2D | SamplerType::Array},
        {"2dms", SamplerType::Texture2D | SamplerType::Multisample},
        {"2dmsarray", SamplerType::Texture2D | SamplerType::Array | SamplerType::Multisample},
        {"cubearray", SamplerType::TextureCube | SamplerType::Array},
    };
    for (const auto& [typeName, type] : Names) {
        if (name == typeName) {
            return type;
        }
    }
    // Plain "2d" is not in the table and arrives here together with every unknown name. Names are
    // compared exactly, so one in capitals or with blanks around it also ends as 2D.
    return SamplerType::Texture2D;
}

// ---- Attribute types --------------------------------------------------------

template <size_t N>
void ReadAttributeTypes(const Json::JsonNode& job, std::string_view key, std::array<AttributeType, N>& types) {
    // Only the listed indices are written; the others keep what the caller put in the array.
    // Without the section, or when it is no object, nothing changes.
    const Json::JsonNode* section = Member(job, key);
    if (section == nullptr || !section->IsObject()) {
        return;
    }
    for (const auto& [name, value] : section->Members()) {
        // The index is parsed as a number, so "3", "+3" and "03" all name entry 3, and the one
        // that comes last in member order wins.
        std::optional<int64_t> index = ParseDecimal(Trim(name));
        if (!index) {
            throw FormatException("\"" + std::string(key) + "\" member " + Quote(name) +
                                  " is no decimal index.");
        }
        // Numbers too large for 32 bits come pinned from ParseDecimal and are still caught here.
        // The check must stay before the array write below.
        if (*index < 0 || *index >= static_cast<int64_t>(N)) {
            throw ArgumentOutOfRangeException("\"" + std::string(key) + "\" index " + Quote(name) +
                                              " is outside 0-" + std::to_string(N - 1) + ".");
        }
        // Null and any text other than "sint" or "uint" select Float, so an entry can set an index
        // back to Float explicitly.
        std::string_view text = value->IsNull() ? std::string_view() : value->AsString();
        AttributeType type = AttributeType::Float;
        if (text == "sint") {
            type = AttributeType::Sint;
        } else if (text == "uint") {
            type = AttributeType::Uint;
        }
        types[static_cast<size_t>(*index)] = type;
    }
}

} // namespace

Accessor::Accessor(std::vector<uint8_t> code, const Json::JsonNode& job) : code_(std::move(code)), job_(job) {
    // Without "c1" the buffer stays empty, and every later read of it yields 0 and a note.
    if (const Json::JsonNode* c1 = Member(job_, "c1")) {
        constantBuffer1_ = DecodeHex(c1->AsString());
    }
}

std::span<const uint64_t> Accessor::GetCode(uint64_t address, int32_t minimumSize) {
    static_cast<void>(minimumSize);
    // An address equal to the size is allowed and gives an empty span. The span otherwise runs to
    // the last whole word of the code, whatever minimumSize asks for, so its length must be
    // checked before reading.
    if (address > code_.size()) {
        throw ArgumentOutOfRangeException("Code address " + std::to_string(address) +
                                          " is beyond the end of the code (" + std::to_string(code_.size()) +
                                          " bytes).");
    }
    // An address need not be a multiple of 8, but a span of words needs whole words to point at,
    // hence one copy per remainder. With 20 bytes of code, address 12 has shift 4; that copy holds
    // bytes 4-11 and 12-19, and the view starts at word 1.
    size_t shift = static_cast<size_t>(address % 8);
    std::vector<uint64_t>& words = words_[shift];
    if (!wordsBuilt_[shift]) {
        // The shift is at most the address, which is at most the size, so the subtraction cannot
        // wrap below zero. Bytes at the end that fill no whole word are left out.
        size_t count = (code_.size() - shift) / 8;
        words.resize(count);
        for (size_t i = 0; i < count; i++) {
            uint64_t word = 0;
            for (size_t b = 0; b < 8; b++) {
                // Bytes are joined lowest first, so the words come out little-endian on any host.
                word |= uint64_t{code_[shift + 8 * i + b]} << (8 * b);
            }
            words[i] = word;
        }
        // A separate flag is needed because a finished copy can be empty. Once it is set the
        // vector is never resized again, which keeps the spans already handed out valid.
        wordsBuilt_[shift] = true;
    }
    // address <= size, so the first word index never passes the word count.
    return std::span<const uint64_t>(words).subspan(static_cast<size_t>(address / 8));
}

int32_t Accessor::ConstantBuffer1Read(int32_t offset) {
    // The sum is made in 64 bits so that an offset near the 32-bit maximum cannot wrap. All four
    // bytes must exist: in a buffer of 16 bytes offset 12 is the last one accepted. Offsets need
    // not be multiples of 4.
    if (offset < 0 || static_cast<uint64_t>(offset) + 4 > constantBuffer1_.size()) {
        notes_.push_back("c1 读越界 +" + Hex(static_cast<uint32_t>(offset)) + "（c1 长 " +
                         std::to_string(constantBuffer1_.size()) + "）");
        return 0;
    }
    size_t at = static_cast<size_t>(offset);
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int.
    uint32_t value = uint32_t{constantBuffer1_[at]} | uint32_t{constantBuffer1_[at + 1]} << 8 |
                     uint32_t{constantBuffer1_[at + 2]} << 16 | uint32_t{constantBuffer1_[at + 3]} << 24;
    return static_cast<int32_t>(value);
}

int32_t Accessor::TexSlot(int32_t handle, int32_t cbufSlot) noexcept {
    uint32_t bits = static_cast<uint32_t>(handle);
    // A handle carries up to two word indices of 14 bits each, and the second counts only when the
    // top four bits equal 1. Handle 0x10190005 holds 5 and 100: 5 is out of range, so 100 gives
    // slot (100 - 90) / 2 = 5.
    uint32_t candidates[2] = {bits & 0x3FFF, (bits >> 14) & 0x3FFF};
    int32_t buffers[2] = {2, 2};
    size_t count = (bits >> 28) == 1 ? 2 : 1;
    // A negative cbufSlot leaves both words in buffer 2. Otherwise the low half names the first
    // word's buffer, and the high half names the second's plus one, with 0 meaning the same buffer
    // as the first: 0x00030002 puts both in buffer 2.
    if (cbufSlot >= 0) {
        uint32_t slot = static_cast<uint32_t>(cbufSlot);
        uint32_t low = slot & 0xFFFF;
        uint32_t high = slot >> 16;
        buffers[0] = static_cast<int32_t>(low);
        buffers[1] = static_cast<int32_t>(high != 0 ? high - 1 : low);
    }
    // The first word that fits wins, so the second is looked at only when the first names no slot.
    for (size_t i = 0; i < count; i++) {
        uint32_t word = candidates[i];
        if (buffers[i] == 2 && word >= 90 && word <= 345 && word % 2 == 0) {
            return static_cast<int32_t>((word - 90) / 2);
        }
    }
    return -1;
}

SamplerType Accessor::QuerySamplerType(int32_t handle, int32_t cbufSlot) {
    int32_t slot = TexSlot(handle, cbufSlot);
    std::optional<std::string> name;
    if (slot >= 0) {
        // The slot is recorded before the lookup, so it appears among the queried ones even when
        // the job has no type for it. "tex" takes precedence, and "img" is asked only if that
        // gives nothing.
        texQueried_.insert(slot);
        name = LookUpTypeName(job_, "tex", slot);
        if (!name) {
            name = LookUpTypeName(job_, "img", slot);
        }
    }
    if (!name) {
        notes_.push_back("贴图句柄 " + Hex(static_cast<uint32_t>(handle)) + "（常量段 " + std::to_string(cbufSlot) +
                         "，槽 " + std::to_string(slot) + "）无 PC 类型，按 2D");
        return SamplerType::Texture2D;
    }
    // A name that is present but unknown also ends as 2D, yet without the note, which is kept for
    // handles that have no name at all.
    return SamplerTypeFromName(*name);
}

TextureFormat Accessor::QueryTextureFormat(int32_t handle, int32_t cbufSlot) {
    int32_t slot = TexSlot(handle, cbufSlot);
    if (slot >= 0) {
        imgQueried_.insert(slot);
        const Json::JsonNode* images = Member(job_, "img");
        if (images != nullptr && images->IsObject()) {
            const Json::JsonNode* entry = Member(*images, std::to_string(slot));
            // Only the object shape of an "img" entry can hold a format; an entry that is a bare
            // string names just a type.
            if (entry != nullptr && entry->IsObject()) {
                const Json::JsonNode* format = Member(*entry, "fmt");
                if (format != nullptr && format->IsString()) {
                    // A "fmt" string that cannot be parsed falls back to the default without a
                    // note. The note below is for a handle without a slot or a slot without a
                    // format string.
                    return ParseTextureFormat(format->AsString()).value_or(TextureFormat::R8G8B8A8Unorm);
                }
            }
        }
    }
    notes_.push_back("图像句柄 " + Hex(static_cast<uint32_t>(handle)) + " 槽 " + std::to_string(slot) +
                     " 无 PC 格式，按 R8G8B8A8Unorm");
    return TextureFormat::R8G8B8A8Unorm;
}

int32_t Accessor::QueryComputeLocalSize(size_t index) const {
    const Json::JsonNode* local = Member(job_, "local");
    // Missing dimensions count as 1: "local" of [8, 8] gives 8, 8 and 1.
    if (local == nullptr || !local->IsArray() || local->Elements().size() <= index) {
        return 1;
    }
    return local->Elements()[index]->AsInt32();
}

int32_t Accessor::QueryComputeLocalSizeX() { return QueryComputeLocalSize(0); }
int32_t Accessor::QueryComputeLocalSizeY() { return QueryComputeLocalSize(1); }
int32_t Accessor::QueryComputeLocalSizeZ() { return QueryComputeLocalSize(2); }

int32_t Accessor::QueryComputeSharedMemorySize() { return ReadInt32Or(job_, "shared", 0); }

GpuGraphicsState Accessor::QueryGraphicsState() {
    // Both arrays start zeroed, because ReadAttributeTypes leaves unlisted entries untouched.
    std::array<AttributeType, VertexAttributeCount> attributeTypes{};
    std::array<AttributeType, FragmentOutputCount> fragmentOutputTypes{};
    ReadAttributeTypes(job_, "attr", attributeTypes);
    ReadAttributeTypes(job_, "fout", fragmentOutputTypes);
    bool earlyFragmentTests = IsTrue(Member(job_, "early_fragment_tests"));
    // Only the early-test flag and the two type arrays come from the job; the rest is fixed.
    // Arguments match by position and many neighbours are bools, so a swap would compile silently;
    // keep the name comments in step.
    return GpuGraphicsState(earlyFragmentTests,
                            InputTopology::Triangles,
                            /*tessellationClockwise=*/false,
                            TessPatchType::Triangles,
                            TessSpacing::EqualSpacing,
                            /*alphaToCoverageEnable=*/false,
                            /*alphaToCoverageDitherEnable=*/false,
                            /*viewportTransformDisable=*/false,
                            /*vertexReturnFlag=*/false,
                            /*spareFlag=*/false,
                            /*spareFloat=*/1.0f,
                            AlphaTestOp::Always,
                            /*alphaTestReference=*/0.0f,
                            attributeTypes,
                            /*spareByte=*/0,
                            fragmentOutputTypes,
                            /*dualSourceBlendEnable=*/false,
                            /*yNegateEnabled=*/false,
                            /*originUpperLeft=*/true,
                            /*halvePrimitiveId=*/false);
}

// The member switches support off, so a job that does not mention it reports support.
bool Accessor::QueryHostSupportsShaderFloat64() { return !IsTrue(Member(job_, "softfloat64")); }

bool Accessor::QueryHostReducedPrecision() {
    const Json::JsonNode* reduced = Member(job_, "reduced");
    // Unlike IsTrue, this does not test the type first: a value that is no Boolean goes to AsBool
    // as it is.
    return reduced != nullptr && reduced->AsBool();
}

int32_t Accessor::QueryHostGatherBiasPrecision() { return ReadInt32Or(job_, "gather_bias", 0); }

// Presence alone decides, so even a value equal to the default alignment answers true.
bool Accessor::QueryHasUnalignedStorageBuffer() { return Member(job_, "sbuf_align") != nullptr; }

int32_t Accessor::QueryHostStorageBufferOffsetAlignment() {
    int32_t alignment = ReadInt32Or(job_, "sbuf_align", 16);
    // The passes mask offsets with the negated alignment.
    if (alignment <= 0 || (alignment & (alignment - 1)) != 0) {
        // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16
        // and is refused. The sign test comes first because 0 would pass the bit test.
        throw ArgumentOutOfRangeException("\"sbuf_align\" " + std::to_string(alignment) +
                                          " is not a positive power of two.");
    }
    return alignment;
}

int32_t Accessor::QueryHostSubgroupSize() { return ReadInt32Or(job_, "subgroup", 32); }

SetBindingPair Accessor::TakeBindings(int32_t count) {
    if (count < 1) {
        throw ArgumentOutOfRangeException("Binding array length " + std::to_string(count) + " is less than 1.");
    }
    // Written as a subtraction so that the test itself cannot overflow, which relies on count
    // being at least 1 by now. A refused request leaves the counter as it was.
    if (nextBinding_ > std::numeric_limits<int32_t>::max() - count) {
        throw ArgumentOutOfRangeException("The job needs more bindings than a 32-bit binding number holds.");
    }
    // The pair holds the first number of a run of count numbers: an array of 4 taken at 1 covers 1
    // to 4, and the next request starts at 5.
    SetBindingPair pair(0, nextBinding_);
    nextBinding_ += count;
    return pair;
}

// Buffers, textures and images share the counter, so no two of them get the same number.
SetBindingPair Accessor::CreateConstantBufferBinding() { return TakeBindings(1); }
SetBindingPair Accessor::CreateStorageBufferBinding() { return TakeBindings(1); }
SetBindingPair Accessor::CreateTextureBinding(int32_t arrayLength) { return TakeBindings(arrayLength); }
SetBindingPair Accessor::CreateImageBinding(int32_t arrayLength) { return TakeBindings(arrayLength); }

} // namespace SwshDezuv
