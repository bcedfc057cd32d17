#pragma once
// Shared by the decoder tests: decoding assembled programs, a text form of a
// decoded function, and the structural checks every decoded program passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Decoders::Testing {

inline std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

inline std::string AddressList(const Common::ArenaVector<Block*>& blocks) {
    if (blocks.empty()) {
        return "-";
    }
    std::string text;
    for (const Block* block : blocks) {
        text += (text.empty() ? "" : ",") + Hex(block->StartAddress);
    }
    return text;
}

// One line per block: its range, op addresses, successors, predecessors and
// (when it has any) merge targets as push address#id:
//   0x00-0x20 ops 0x08,0x10,0x18 succ 0x20,0x10 pred - merge 0x08#0
inline std::string Describe(const DecodedFunction& function) {
    std::string text;
    for (const Block* block : function.Blocks()) {
        text += Hex(block->StartAddress) + "-" + Hex(block->EndAddress) + " ops ";
        if (block->Ops.empty()) {
            text += "-";
        }
        for (std::size_t i = 0; i < block->Ops.size(); i++) {
            text += (i == 0 ? "" : ",") + Hex(block->Ops[i].Address);
        }
        text += " succ " + AddressList(block->Successors) + " pred " + AddressList(block->Predecessors);
        if (!block->MergeTargets.Empty()) {
            text += " merge";
            for (const auto& [address, target] : block->MergeTargets) {
                text += " " + Hex(address) + "#" + std::to_string(target.PushOpId);
            }
        }
        text += "\n";
    }
    return text;
}

// The checks that hold for every decoded program: blocks sorted and
// disjoint, ops inside their block in address order, every edge listed on
// both of its ends, push ids numbered in order and matched by a consumer.
inline void ExpectWellFormed(const DecodedProgram& program) {
    for (const DecodedFunction* function : program) {
        ASSERT_TRUE(function->HasBlocks());
        const std::span<Block* const> blocks = function->Blocks();
        ASSERT_FALSE(blocks.empty());
        // The entry block is usually the first, but a branch may lead to code
        // before the function's address.
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                                [&](const Block* block) { return block->StartAddress == function->Address; }));
        for (std::size_t i = 0; i < blocks.size(); i++) {
            const Block& block = *blocks[i];
            EXPECT_LE(block.StartAddress, block.EndAddress);
            if (i > 0) {
                EXPECT_LE(blocks[i - 1]->EndAddress, block.StartAddress);
            }
            uint64_t previous = block.StartAddress;
            for (std::size_t j = 0; j < block.Ops.size(); j++) {
                const InstOp& op = block.Ops[j];
                EXPECT_GE(op.Address, previous);
                EXPECT_LT(op.Address, block.EndAddress);
                EXPECT_NE(op.Address % 32, 0u) << "scheduling word decoded";
                previous = op.Address + 1;
            }
            for (const Block* successor : block.Successors) {
                const auto out = std::count(block.Successors.begin(), block.Successors.end(), successor);
                const auto in = std::count(successor->Predecessors.begin(), successor->Predecessors.end(), &block);
                EXPECT_EQ(out, in) << "edge " << Hex(block.StartAddress) << " -> " << Hex(successor->StartAddress);
            }
            int32_t id = 0;
            for (const auto& [address, target] : block.MergeTargets) {
                EXPECT_EQ(target.PushOpId, id++);
                EXPECT_EQ(target.PushOp->Op.Address, address);
                EXPECT_NE(target.PushOp->Consumers.TryGet(const_cast<Block*>(&block)), nullptr);
            }
        }
    }
}

// Decodes assembled programs as compute shaders (code from address 0), or
// with a graphics header of a given stage.
class DecoderTest : public testing::Test {
protected:
    const DecodedProgram& Decode(std::string_view source) {
        assembled = TestSupport::Maxwell::Assemble(source);
        return DecodeBytes(assembled.Bytes());
    }

    const DecodedProgram& DecodeBytes(std::vector<uint8_t> code) {
        SetCode(std::move(code));
        program = Decoder::Decode(arena, definitions, accessor, 0);
        return program;
    }

    // A graphics shader: the program is decoded after an 80-byte header.
    const DecodedProgram& DecodeStage(ShaderStage stage, std::string_view source) {
        assembled = TestSupport::Maxwell::Assemble(source);
        definitions.Stage = stage;
        std::vector<uint8_t> code(80, 0);
        const std::vector<uint8_t> bytes = assembled.Bytes();
        code.insert(code.end(), bytes.begin(), bytes.end());
        SetCode(std::move(code));
        program = Decoder::Decode(arena, definitions, accessor, 80);
        return program;
    }

    DecodedFunction& Function(uint64_t address) {
        DecodedFunction* function = program.GetFunctionByAddress(address);
        if (function == nullptr) {
            throw std::invalid_argument("no function at " + Hex(address));
        }
        return *function;
    }

    Block& BlockAt(const DecodedFunction& function, uint64_t start) {
        for (Block* block : function.Blocks()) {
            if (block->StartAddress == start) {
                return *block;
            }
        }
        throw std::invalid_argument("no block at " + Hex(start));
    }

    // A fresh accessor for new code (it keeps the views it handed out),
    // with the same constant buffer 1.
    void SetCode(std::vector<uint8_t> code) {
        std::vector<uint32_t> constantBuffer1 = std::move(accessor.ConstantBuffer1);
        accessor = TestSupport::Maxwell::FakeGpuAccessor(std::move(code));
        accessor.ConstantBuffer1 = std::move(constantBuffer1);
    }

    uint64_t Label(std::string_view name) const { return assembled.Address(name); }

    Common::Arena arena;
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    Translation::ShaderDefinitions definitions{1, 1, 1};
    TestSupport::Maxwell::Program assembled;
    DecodedProgram program;
};

} // namespace Tarnvale::Graphics::Shader::Decoders::Testing
