// Random code through the decoder and the library-routine matcher: every run
// terminates, and either gives a well-formed program or fails with one of the
// errors of bad code (a read past the end, a target outside the code, a
// branch to a scheduling word at the end of a block).

#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/Translation/FunctionMatch.h"
#include "tests/Tarnvale.Graphics.Shader/Decoders/DecoderTestSupport.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

namespace Asm = TestSupport::Maxwell;

// Words built from random numbers. Only the engine's raw output is used (the
// standard distributions differ between libraries), so every run and every
// compiler sees the same programs.
class CodeGenerator {
public:
    explicit CodeGenerator(uint64_t seed) : random_(seed) {
        for (const char* form : {"Bra", "Brx", "Brk", "Cont", "Sync", "Ssy", "Pbk", "Pcnt", "Cal", "Ret", "Exit"}) {
            flowControl_.push_back(Asm::Encode(form));
        }
        for (const InstTableRow& row : InstTable::Rows()) {
            const std::vector<uint32_t>& slots = Asm::OwnedSlots(row);
            slots_.insert(slots_.end(), slots.begin(), slots.end());
        }
        brx_ = Asm::AssembleInstruction("Brx SrcA=4");
        switchPieces_ = {Asm::AssembleInstruction("ImnmxI R1, R2, 3, PT"), Asm::AssembleInstruction("ShlI R3, R1, 2"),
                         Asm::AssembleInstruction("Ldc R4, R3 [36..40]=1"),
                         Asm::AssembleInstruction("Ald R0, R5 Imm11=0"),
                         Asm::AssembleInstruction("Ast R5, R0, R1 Imm11=0x2C0 Size=3"),
                         Asm::AssembleInstruction("Ipa R0, R1, R2, R3 Imm10=0x70")};
    }

    uint64_t Next() { return random_(); }
    uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

    std::vector<uint64_t> Words(std::size_t count) {
        std::vector<uint64_t> words(count);
        for (std::size_t i = 0; i < count; i++) {
            const uint64_t address = i * 8;
            switch (Below(8)) {
            case 0:
            case 1:
                words[i] = Next();
                break;
            case 2:
            case 3:
            case 4:
                words[i] = FlowControl(address, count * 8);
                break;
            case 5: {
                // Any instruction form, random operands.
                const uint64_t slot = slots_[Below(slots_.size())];
                words[i] = (slot << InstTable::OpcodeShift) | (Next() & ((uint64_t{1} << InstTable::OpcodeShift) - 1));
                break;
            }
            case 6:
                words[i] = switchPieces_[Below(switchPieces_.size())];
                break;
            default:
                // A whole switch: clamp, scale, table load and, after the
                // scheduling word, the BRX.
                if (i % 4 == 1 && i + 5 <= count) {
                    words[i] = switchPieces_[0];
                    words[i + 1] = switchPieces_[1];
                    words[i + 2] = switchPieces_[2];
                    words[i + 3] = Next();
                    // Its target is the start of the code, so the table
                    // entries lead into the code.
                    words[i + 4] = Target(brx_, (i + 4) * 8, 0);
                    i += 4;
                } else {
                    words[i] = Next();
                }
                break;
            }
        }
        return words;
    }

private:
    // A branch, push, pop, call or return with a random guard and condition
    // code, targeting mostly somewhere in or just around the code.
    uint64_t FlowControl(uint64_t address, uint64_t size) {
        return Target(flowControl_[Below(flowControl_.size())], address, size);
    }

    // Size 0: the target is address 0.
    uint64_t Target(uint64_t word, uint64_t address, uint64_t size) {
        if (Below(3) == 0) {
            word = (word & ~uint64_t{0xF0000}) | (Below(16) << 16); // guard
        }
        if (Below(4) == 0) {
            word = (word & ~uint64_t{0x1F}) | Below(32); // condition code
        }
        uint64_t target = size == 0 ? 0 : Below(size + 24);
        if (Below(4) != 0) {
            target &= ~uint64_t{7};
        }
        const uint64_t offset = (target - (address + 8)) & 0xFFFFFF; // may wrap below 0 on purpose
        return (word & ~(uint64_t{0xFFFFFF} << 20)) | (offset << 20);
    }

    std::mt19937_64 random_;
    std::vector<uint64_t> flowControl_;
    std::vector<uint64_t> slots_;
    // The switch's pieces first, then attribute accesses.
    std::vector<uint64_t> switchPieces_;
    uint64_t brx_ = 0;
};

bool IsBadCodeError(const Common::Exception& error) {
    if (dynamic_cast<const Common::ArgumentOutOfRangeException*>(&error) != nullptr ||
        dynamic_cast<const Common::IndexOutOfRangeException*>(&error) != nullptr) {
        return true;
    }
    return dynamic_cast<const Common::ArgumentException*>(&error) != nullptr &&
           error.Message() == "Can't split at right block address.";
}

TEST(DecoderFuzz, RandomCodeTerminatesWithAProgramOrABadCodeError) {
    CodeGenerator generator(0x5eed'b41c'0de5'0001ull);
    int decoded = 0;
    constexpr int Runs = 3000;
    for (int run = 0; run < Runs; run++) {
        const std::size_t count = 2 + static_cast<std::size_t>(generator.Below(48));
        const std::vector<uint64_t> words = generator.Words(count);
        std::vector<uint8_t> code;
        const bool graphics = generator.Below(4) == 0;
        if (graphics) {
            code.assign(80, 0);
        }
        for (uint64_t word : words) {
            for (int b = 0; b < 8; b++) {
                code.push_back(static_cast<uint8_t>(word >> (8 * b)));
            }
        }
        if (generator.Below(8) == 0) {
            code.resize(code.size() - 1 - static_cast<std::size_t>(generator.Below(7))); // truncated
        }

        Common::Arena arena;
        TestSupport::Maxwell::FakeGpuAccessor accessor(code);
        for (int i = 0; i < 8; i++) {
            // Jump-table entries: offsets to around the code, mostly whole words.
            const uint64_t entry = generator.Below(count * 8 + 16);
            accessor.ConstantBuffer1.push_back(static_cast<uint32_t>(generator.Below(4) == 0 ? entry : entry & ~7u));
        }
        Translation::ShaderDefinitions definitions(1, 1, 1);
        definitions.Stage = static_cast<ShaderStage>(generator.Below(6));

        try {
            const DecodedProgram program = Decoder::Decode(arena, definitions, accessor, graphics ? 80 : 0);
            Testing::ExpectWellFormed(program);
            Translation::FunctionMatch::RunPass(program);
            decoded++;
        } catch (const Common::Exception& error) {
            ASSERT_TRUE(IsBadCodeError(error)) << "run " << run << ": " << error.KindName() << ": " << error.Message();
        }
        if (testing::Test::HasFailure()) {
            FAIL() << "run " << run;
        }
    }
    // Enough programs get through to exercise the whole decoder.
    EXPECT_GT(decoded, Runs / 10);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
