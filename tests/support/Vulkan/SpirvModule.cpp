/*
 * Turns raw bytes into SPIR-V words, steps through the instructions and finds the compute entry
 * point with its workgroup size. A single walker hands each instruction to a callback, and the
 * compute lookup uses it to fill tables by id. The size is resolved only after the walk, because
 * execution modes and decorations come before the constants they name. No state is kept between
 * calls.
 */
#include "support/Vulkan/SpirvModule.h"

#include <spirv/unified1/spirv.hpp>

#include <cstring>
#include <map>
#include <optional>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;

// Magic number, version, generator, id bound and schema; the first instruction follows them.
constexpr std::size_t HeaderWords = 5;

[[noreturn]] void Fail(std::string_view origin, const std::string& problem) {
    throw ArgumentException(std::string(origin) + ": " + problem);
}

// Id is the entry point's function id, by which execution modes refer to it.
struct Entry {
    uint32_t Id = 0;
    std::string Name;
};

} // namespace

std::vector<uint32_t> SpirvWords(std::span<const uint8_t> bytes, std::string_view origin) {
    if (bytes.size() % 4 != 0) {
        Fail(origin, "a SPIR-V module is whole 32-bit words, but this one has " + std::to_string(bytes.size()) +
                         " bytes");
    }
    std::vector<uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Shifting the bytes together makes the result independent of the machine's byte order and
        // of the input's alignment: 03 02 23 07 becomes 0x07230203, the magic number.
        words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    // The length is tested first, so an empty input never reaches words[0].
    if (words.size() < HeaderWords || words[0] != spv::MagicNumber) {
        Fail(origin, "not a SPIR-V module (no little-endian magic number and header)");
    }
    return words;
}

// The operand span is a view into words, so a callback that needs operands later has to copy them.
void ForEachSpirvInstruction(std::span<const uint32_t> words, std::string_view origin,
                             const std::function<void(uint32_t opcode, std::span<const uint32_t> operands)>& visit) {
    if (words.size() < HeaderWords || words[0] != spv::MagicNumber) {
        Fail(origin, "not a SPIR-V module (no magic number and header)");
    }
    for (std::size_t at = HeaderWords; at < words.size();) {
        // The high half counts the instruction's words, this one included; the low half is the
        // opcode. 0x00020011 is opcode 17 with two words, thus one operand.
        uint32_t count = words[at] >> 16;
        // A count of 0 would keep the loop in place forever. Comparing with the words left, rather
        // than adding to the position, cannot overflow.
        if (count == 0 || count > words.size() - at) {
            Fail(origin, "the instruction at word " + std::to_string(at) + " runs past the end of the module");
        }
        visit(words[at] & 0xFFFFu, words.subspan(at + 1, count - 1));
        at += count;
    }
}

// Returns from inside the loop at the zero byte, counting the word that holds it: "abc" takes one
// word, "main" two. An empty operand span falls through to the failure.
std::pair<std::string, std::size_t> SpirvLiteralString(std::span<const uint32_t> operands, std::string_view origin) {
    std::string text;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            char c = static_cast<char>((operands[i] >> shift) & 0xFFu);
            if (c == '\0') {
                return {text, i + 1};
            }
            text.push_back(c);
        }
    }
    Fail(origin, "a literal string has no terminating zero byte");
}

ComputeEntryPoint FindComputeEntryPoint(std::span<const uint32_t> words, std::string_view origin) {
    std::vector<Entry> entries;
    std::map<uint32_t, std::array<uint32_t, 3>> localSizes;   // entry point -> LocalSize
    std::map<uint32_t, std::array<uint32_t, 3>> localSizeIds; // entry point -> LocalSizeId operands
    std::map<uint32_t, uint32_t> constants;                   // 32-bit scalar constants by id
    std::map<uint32_t, std::vector<uint32_t>> composites;     // constituents by id
    std::optional<uint32_t> workgroupSizeId;

    ForEachSpirvInstruction(words, origin, [&](uint32_t opcode, std::span<const uint32_t> operands) {
        const auto op = static_cast<spv::Op>(opcode);
        switch (op) {
        case spv::OpEntryPoint:
            // Entry points of other stages are skipped, so they don't count towards the limit of
            // one.
            if (operands.size() >= 3 && operands[0] == spv::ExecutionModelGLCompute) {
                entries.push_back({operands[1], SpirvLiteralString(operands.subspan(2), origin).first});
            }
            break;
        case spv::OpExecutionMode:
            // Five operands are the entry point, the mode and three literal sizes; the LocalSizeId
            // form below has ids in their place.
            if (operands.size() == 5 && operands[1] == spv::ExecutionModeLocalSize) {
                localSizes[operands[0]] = {operands[2], operands[3], operands[4]};
            }
            break;
        case spv::OpExecutionModeId:
            if (operands.size() == 5 && operands[1] == spv::ExecutionModeLocalSizeId) {
                localSizeIds[operands[0]] = {operands[2], operands[3], operands[4]};
            }
            break;
        case spv::OpDecorate:
            if (operands.size() == 3 && operands[1] == spv::DecorationBuiltIn &&
                operands[2] == spv::BuiltInWorkgroupSize) {
                // Only the id can be kept now, as the constant it decorates comes later in the
                // module.
                workgroupSizeId = operands[0];
            }
            break;
        case spv::OpConstant:
        // Specialization constants count with the default value written in the module.
        case spv::OpSpecConstant:
            if (operands.size() >= 3) {
                constants[operands[1]] = operands[2];
            }
            break;
        case spv::OpConstantComposite:
        case spv::OpSpecConstantComposite:
            if (operands.size() >= 2) {
                // The constituents follow the result type and the result id.
                composites[operands[1]] = std::vector<uint32_t>(operands.begin() + 2, operands.end());
            }
            break;
        default:
            break;
        }
    });

    if (entries.size() != 1) {
        Fail(origin, "the module has " + std::to_string(entries.size()) +
                         " GLCompute entry points; a compute host runs modules with exactly one");
    }
    const Entry& entry = entries.front();
    // Turns three constant ids into numbers for both id-based forms; `what` names the form in the
    // error message.
    auto resolve = [&](const std::vector<uint32_t>& ids, const char* what) {
        std::array<uint32_t, 3> size{};
        if (ids.size() != 3) {
            Fail(origin, std::string(what) + " does not have three components");
        }
        for (std::size_t i = 0; i < 3; ++i) {
            auto constant = constants.find(ids[i]);
            if (constant == constants.end()) {
                Fail(origin, std::string(what) + " component " + std::to_string(i) + " is not a 32-bit constant");
            }
            size[i] = constant->second;
        }
        return size;
    };

    ComputeEntryPoint result;
    result.Name = entry.Name;
    // With LocalSize 8, 8, 1 and a WorkgroupSize constant of 16, 16, 1 the result is 16, 16, 1.
    if (workgroupSizeId.has_value()) {
        auto composite = composites.find(*workgroupSizeId);
        if (composite == composites.end()) {
            Fail(origin, "the WorkgroupSize built-in is not a constant composite");
        }
        result.WorkgroupSize = resolve(composite->second, "the WorkgroupSize built-in");
    } else if (auto local = localSizes.find(entry.Id); local != localSizes.end()) {
        // These are literals already and need no lookup.
        result.WorkgroupSize = local->second;
    } else if (auto localId = localSizeIds.find(entry.Id); localId != localSizeIds.end()) {
        result.WorkgroupSize =
            resolve(std::vector<uint32_t>(localId->second.begin(), localId->second.end()), "LocalSizeId");
    } else {
        Fail(origin, "the compute entry point \"" + entry.Name + "\" declares no workgroup size");
    }
    return result;
}

} // namespace TestSupport::Vulkan
