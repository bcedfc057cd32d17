/*
 * Turns the outcome of one translation into the text of its JSON description. FormatResultFile
 * drives a single JsonWriter from the opening of the root object to its close, and the helpers
 * each add one named array to the object that is open at the time. The order of the calls is the
 * order of the members in the file. Nothing is written to disk here; the text is returned to the
 * caller.
 */
#include "tool/ResultFile.h"

#include <algorithm>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "tool/Json/JsonWriter.h"

namespace SwshDezuv {

using namespace Tarnvale::Graphics::Shader;
using Json::JsonWriter;

namespace {

// Must be called with an object open in the writer and no name pending, as it writes the member
// name itself. An empty span still yields the member, with "[]" as its value.
void WriteBuffers(JsonWriter& writer, std::string_view name, std::span<const BufferDescriptor> buffers,
                  bool storage) {
    writer.Name(name);
    writer.StartArray();
    for (const BufferDescriptor& buffer : buffers) {
        writer.StartObject();
        writer.Name("binding");
        writer.Int(buffer.Binding);
        writer.Name("slot");
        writer.Int(buffer.Slot);
        // Constant buffers and storage buffers share this layout up to here; the three members
        // below appear for storage buffers alone.
        if (storage) {
            writer.Name("cb_slot");
            writer.Int(buffer.CbufSlot);
            writer.Name("cb_offset");
            writer.Int(buffer.CbufOffset);
            writer.Name("flags");
            writer.Int(static_cast<uint8_t>(buffer.Flags));
        }
        writer.EndObject();
    }
    writer.EndArray();
}

void WriteTextures(JsonWriter& writer, std::string_view name, std::span<const TextureDescriptor> textures) {
    writer.Name(name);
    writer.StartArray();
    for (const TextureDescriptor& texture : textures) {
        writer.StartObject();
        writer.Name("binding");
        writer.Int(texture.Binding);
        writer.Name("type");
        writer.Int(static_cast<int32_t>(texture.Type));
        writer.Name("format");
        std::string_view formatName = TextureFormatName(texture.Format);
        // A format without a name is written as its number in quotes, so "format" is a string in
        // both cases.
        writer.String(formatName.empty() ? std::to_string(static_cast<int32_t>(texture.Format))
                                         : std::string(formatName));
        writer.Name("cbuf_slot");
        writer.Int(texture.CbufSlot);
        writer.Name("handle");
        writer.Int(texture.Handle);
        writer.Name("array");
        writer.Int(texture.ArrayLength);
        writer.Name("separate");
        writer.Bool(texture.Separate);
        writer.Name("flags");
        writer.Int(static_cast<int32_t>(texture.Flags));
        writer.EndObject();
    }
    writer.EndArray();
}

void WriteSlots(JsonWriter& writer, std::string_view name, std::span<const int32_t> slots) {
    std::vector<int32_t> sorted(slots.begin(), slots.end());
    // Sorting comes first because std::unique drops just neighbouring repeats: 3, 1, 3 becomes 1,
    // 3, 3 and then 1, 3. The work is done on a copy, as the span is read-only.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    writer.Name(name);
    writer.StartArray();
    for (int32_t slot : sorted) {
        writer.Int(slot);
    }
    writer.EndArray();
}

} // namespace

std::string FormatResultFile(const ResultDescription& description) {
    // Info is null by default, so a caller that forgets it gets an exception here instead of a
    // null dereference below. The description merely borrows its data, which must live until this
    // function returns.
    if (description.Info == nullptr) {
        throw Tarnvale::Common::ArgumentException("A result description needs the program information.");
    }
    const ShaderProgramInfo& info = *description.Info;
    JsonWriter writer;
    writer.StartObject();
    writer.Name("key");
    writer.String(description.Key);
    writer.Name("stage");
    if (description.Stage) {
        writer.String(*description.Stage);
    } else {
        // A job without a stage still gets the member, with null as its value.
        writer.Null();
    }
    writer.Name("notes");
    writer.StartArray();
    for (const std::string& note : description.Notes) {
        writer.String(note);
    }
    writer.EndArray();
    WriteBuffers(writer, "cbufs", info.ConstantBuffers(), /*storage=*/false);
    WriteBuffers(writer, "sbufs", info.StorageBuffers(), /*storage=*/true);
    WriteTextures(writer, "textures", info.Textures());
    WriteTextures(writer, "images", info.Images());
    writer.Name("uses_frag_coord");
    writer.Bool(info.UsesFragCoord);
    writer.Name("frag_out_map");
    writer.Int(info.FragmentOutputMap);
    // These slots come from the description, not from the program information used above.
    WriteSlots(writer, "tex_queried", description.TexQueried);
    WriteSlots(writer, "img_queried", description.ImgQueried);
    writer.EndObject();
    // Text raises if a container is still open, so an unbalanced start or end above cannot yield a
    // partial file. The string is copied out before the writer is destroyed.
    return writer.Text();
}

} // namespace SwshDezuv
