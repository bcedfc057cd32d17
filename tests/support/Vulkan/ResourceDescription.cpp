/*
 * Turns the JSON text of a result file into a ResourceDescription and gives up at the first value
 * that does not fit. The root's member names are checked before any value is read, and array
 * elements that are objects get the same check before their own values, because the lookups by
 * name that follow rely on the members being there. Reader does the checks of kind and range,
 * while its callers build the path of the value they are at, so that a failure can say where it
 * arose. Reading from disk is a thin step in front of the same parse.
 */
#include "support/Vulkan/ResourceDescription.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"

namespace TestSupport::Vulkan {

namespace {

using nlohmann::json;
using Tarnvale::Common::ArgumentException;

// Reads values out of the parsed document; every failure names the file and
// the path of the offending value ("sbufs"[1]."cb_offset").
class Reader {
public:
    explicit Reader(std::string_view origin) : origin_(origin) {}

    // Never returns, which lets the checks below go straight on to use a value once its test has
    // passed.
    [[noreturn]] void Fail(const std::string& path, std::string_view problem) const {
        throw ArgumentException(std::string(origin_) + ": " + path + " " + std::string(problem));
    }

    // The object's members must be exactly `names`.
    void CheckMembers(const json& object, const std::string& path, std::span<const std::string_view> names) const {
        if (!object.is_object()) {
            Fail(path, "must be an object");
        }
        // Together the two loops demand equality of the name sets: this one finds what is missing,
        // the next what is surplus. Callers index with [] afterwards, which on a const object is
        // undefined for an absent name.
        for (std::string_view name : names) {
            if (!object.contains(name)) {
                Fail(path, "has no member \"" + std::string(name) + "\"");
            }
        }
        for (const auto& [name, value] : object.items()) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                Fail(path, "has a member \"" + name + "\" that the result file does not have");
            }
        }
    }

    // An empty path stands for the root. With path "sbufs"[1] and name cb_offset the result is
    // "sbufs"[1]."cb_offset"; with an empty path it is the quoted name alone.
    static std::string MemberPath(const std::string& path, std::string_view name) {
        std::string quoted = "\"" + std::string(name) + "\"";
        return path.empty() ? quoted : path + "." + quoted;
    }

    // Both limits must lie within int32_t, since the cast at the end relies on the range check to
    // lose nothing. A number written as 3.0 is a float to the parser and is refused.
    int32_t Int(const json& value, const std::string& path, int64_t min, int64_t max) const {
        if (!value.is_number_integer()) {
            Fail(path, "must be an integer");
        }
        int64_t number = 0;
        // The parser stores non-negative integers as unsigned, so large ones need a test before
        // the cast: 18446744073709551615 would otherwise turn into -1 and pass a range that admits
        // negatives.
        if (value.is_number_unsigned()) {
            uint64_t unsignedNumber = value.get<uint64_t>();
            if (unsignedNumber > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                Fail(path, "is out of range");
            }
            number = static_cast<int64_t>(unsignedNumber);
        } else {
            number = value.get<int64_t>();
        }
        if (number < min || number > max) {
            Fail(path, "is " + std::to_string(number) + ", outside " + std::to_string(min) + " to " +
                           std::to_string(max));
        }
        return static_cast<int32_t>(number);
    }

    // For fields where every 32-bit value is accepted, negatives such as a slot of -1 included.
    int32_t Int32(const json& value, const std::string& path) const {
        return Int(value, path, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    }

    bool Bool(const json& value, const std::string& path) const {
        if (!value.is_boolean()) {
            Fail(path, "must be a boolean");
        }
        return value.get<bool>();
    }

    std::string String(const json& value, const std::string& path) const {
        if (!value.is_string()) {
            Fail(path, "must be a string");
        }
        return value.get<std::string>();
    }

    // Hands back the argument itself, not a copy, so the result is valid just as long as the
    // parsed document.
    const json& Array(const json& value, const std::string& path) const {
        if (!value.is_array()) {
            Fail(path, "must be an array");
        }
        return value;
    }

private:
    // A view, not a copy: the text passed to the constructor must outlive the reader.
    std::string_view origin_;
};

// The array sizes here must match the number of names. With a size too large, the rest would be
// empty names, and CheckMembers would then demand a member called "".
constexpr std::array<std::string_view, 11> TopMembers = {
    "key",    "stage",           "notes",        "cbufs",       "sbufs",      "textures",
    "images", "uses_frag_coord", "frag_out_map", "tex_queried", "img_queried",
};
constexpr std::array<std::string_view, 2> ConstantBufferMembers = {"binding", "slot"};
constexpr std::array<std::string_view, 5> StorageBufferMembers = {"binding", "slot", "cb_slot", "cb_offset",
                                                                  "flags"};
constexpr std::array<std::string_view, 8> TextureMembers = {"binding", "type",  "format",   "cbuf_slot",
                                                            "handle",  "array", "separate", "flags"};

// Kept as int64_t because Reader::Int takes its limits in that type.
constexpr int64_t MaxInt32 = std::numeric_limits<int32_t>::max();

std::string ElementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Serves both textures and images, whose elements have the same members. The name must be one of
// TopMembers, so that the check of the root has already shown it to be present.
std::vector<TextureEntry> ReadTextures(const Reader& reader, const json& root, std::string_view name) {
    std::string path = Reader::MemberPath("", name);
    std::vector<TextureEntry> entries;
    const json& array = reader.Array(root.at(name), path);
    for (std::size_t i = 0; i < array.size(); ++i) {
        std::string at = ElementPath(path, i);
        const json& element = array[i];
        reader.CheckMembers(element, at, TextureMembers);
        TextureEntry entry;
        // Binding and array length must not be negative, though a length of 0 passes; type,
        // cbuf_slot, handle and flags take the whole int32_t range.
        entry.Binding = reader.Int(element["binding"], Reader::MemberPath(at, "binding"), 0, MaxInt32);
        entry.Type = reader.Int32(element["type"], Reader::MemberPath(at, "type"));
        entry.Format = reader.String(element["format"], Reader::MemberPath(at, "format"));
        entry.CbufSlot = reader.Int32(element["cbuf_slot"], Reader::MemberPath(at, "cbuf_slot"));
        entry.Handle = reader.Int32(element["handle"], Reader::MemberPath(at, "handle"));
        entry.ArrayLength = reader.Int(element["array"], Reader::MemberPath(at, "array"), 0, MaxInt32);
        entry.Separate = reader.Bool(element["separate"], Reader::MemberPath(at, "separate"));
        entry.Flags = reader.Int32(element["flags"], Reader::MemberPath(at, "flags"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Keeps the order of the file and any duplicates; an empty array gives an empty vector.
std::vector<int32_t> ReadSlots(const Reader& reader, const json& root, std::string_view name) {
    std::string path = Reader::MemberPath("", name);
    std::vector<int32_t> slots;
    const json& array = reader.Array(root.at(name), path);
    for (std::size_t i = 0; i < array.size(); ++i) {
        slots.push_back(reader.Int32(array[i], ElementPath(path, i)));
    }
    return slots;
}

} // namespace

ResourceDescription ParseResourceDescription(std::string_view text, std::string_view origin) {
    Reader reader(origin);
    json root;
    // Just the parser's own error needs translating here: the reader tests a value's kind before
    // each get, so a wrong kind ends in Fail and not in an exception of the JSON library.
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        throw ArgumentException(std::string(origin) + ": not valid JSON: " + error.what());
    }
    // The root has no path, so a phrase takes its place and the message reads "<origin>: the
    // result file has no member ...".
    reader.CheckMembers(root, "the result file", TopMembers);

    ResourceDescription description;
    description.Key = reader.String(root["key"], "\"key\"");
    // The member must be present but may be null, which leaves Stage without a value; that differs
    // from an empty string.
    if (!root["stage"].is_null()) {
        description.Stage = reader.String(root["stage"], "\"stage\"");
    }
    const json& notes = reader.Array(root["notes"], "\"notes\"");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        description.Notes.push_back(reader.String(notes[i], ElementPath("\"notes\"", i)));
    }

    const json& constantBuffers = reader.Array(root["cbufs"], "\"cbufs\"");
    for (std::size_t i = 0; i < constantBuffers.size(); ++i) {
        std::string at = ElementPath("\"cbufs\"", i);
        const json& element = constantBuffers[i];
        reader.CheckMembers(element, at, ConstantBufferMembers);
        ConstantBufferEntry entry;
        entry.Binding = reader.Int(element["binding"], Reader::MemberPath(at, "binding"), 0, MaxInt32);
        // A slot of 256 in the first element fails with "cbufs"[0]."slot" is 256, outside 0 to
        // 255.
        entry.Slot = reader.Int(element["slot"], Reader::MemberPath(at, "slot"), 0, 255);
        description.ConstantBuffers.push_back(entry);
    }

    const json& storageBuffers = reader.Array(root["sbufs"], "\"sbufs\"");
    for (std::size_t i = 0; i < storageBuffers.size(); ++i) {
        std::string at = ElementPath("\"sbufs\"", i);
        const json& element = storageBuffers[i];
        reader.CheckMembers(element, at, StorageBufferMembers);
        StorageBufferEntry entry;
        entry.Binding = reader.Int(element["binding"], Reader::MemberPath(at, "binding"), 0, MaxInt32);
        entry.Slot = reader.Int(element["slot"], Reader::MemberPath(at, "slot"), 0, 255);
        entry.CbSlot = reader.Int(element["cb_slot"], Reader::MemberPath(at, "cb_slot"), 0, 255);
        // Counted in words, so the largest value, 65535, is byte offset 262140.
        entry.CbOffset = reader.Int(element["cb_offset"], Reader::MemberPath(at, "cb_offset"), 0, 65535);
        entry.Flags = reader.Int(element["flags"], Reader::MemberPath(at, "flags"), 0, 255);
        description.StorageBuffers.push_back(entry);
    }

    description.Textures = ReadTextures(reader, root, "textures");
    description.Images = ReadTextures(reader, root, "images");
    description.UsesFragCoord = reader.Bool(root["uses_frag_coord"], "\"uses_frag_coord\"");
    description.FragmentOutputMap = reader.Int32(root["frag_out_map"], "\"frag_out_map\"");
    description.TexQueried = ReadSlots(reader, root, "tex_queried");
    description.ImgQueried = ReadSlots(reader, root, "img_queried");
    return description;
}

ResourceDescription ReadResourceDescription(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code reports failure as false and does not throw, so a missing
    // file, a directory and a path that cannot be queried all end in the same exception.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw Tarnvale::Common::FileNotFoundException("No result file at " + path.string() + ".");
    }
    // The temporary string for the origin lives until the end of this full expression, which
    // covers the whole parse that views it.
    return ParseResourceDescription(ReadFile(path), path.string());
}

} // namespace TestSupport::Vulkan
