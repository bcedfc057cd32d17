/*
 * Loads SPIR-V grammar JSON into plain structs that tests can walk. Core and Glsl each parse their
 * file on first use, keep the result in a function-local static and return a const reference to
 * it. Load makes one pass over the instructions and one over the operand kinds. An unreadable
 * file, malformed JSON or a missing required field ends in an exception, while optional fields
 * fall back to empty.
 */
#pragma once
// The machine-readable SPIR-V grammar shipped with the SPIR-V headers, read
// for the tests: instructions with their operand layouts, and operand kinds
// with their enumerants.

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace SpvTest {

struct GrammarOperand {
    std::string Kind;
    std::string Quantifier; // "", "?" or "*"
};

struct GrammarInstruction {
    std::string Name;
    uint32_t Opcode = 0;
    std::vector<GrammarOperand> Operands;
};

struct GrammarEnumerant {
    uint32_t Value = 0;
    std::vector<std::string> Parameters; // operand kinds that follow the value
};

struct GrammarOperandKind {
    std::string Category; // BitEnum, ValueEnum, Id, Literal, Composite
    std::vector<GrammarEnumerant> Enumerants;
    std::vector<std::string> Bases; // parts of a composite
};

class Grammar {
public:
    // In grammar order; aliases of an opcode are separate entries.
    std::vector<GrammarInstruction> Instructions;
    std::map<std::string, GrammarOperandKind> OperandKinds;

    // Scans in grammar order and returns nullptr if the name is absent. The pointer refers into
    // Instructions, so it holds only while that vector is unchanged.
    const GrammarInstruction* Find(const std::string& name) const {
        for (const auto& instruction : Instructions) {
            if (instruction.Name == name) {
                return &instruction;
            }
        }
        return nullptr;
    }

    static const Grammar& Core() {
        // If Load throws, the static stays uninitialised and the next call tries again.
        static const Grammar grammar = Load("spirv.core.grammar.json");
        return grammar;
    }
    static const Grammar& Glsl() {
        static const Grammar grammar = Load("extinst.glsl.std.450.grammar.json");
        return grammar;
    }

private:
    // Accepts both a JSON number and a string. Base 0 lets stoul take the base from the prefix, so
    // "0x0010" gives 16 and "16" gives 16 too.
    static uint32_t EnumerantValue(const nlohmann::json& value) {
        if (value.is_string()) {
            return static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0));
        }
        return value.get<uint32_t>();
    }

    static Grammar Load(const std::string& file) {
        std::string path = std::string(SPV_GENERATOR_GRAMMAR_DIR) + "/" + file;
        std::ifstream input(path, std::ios::binary);
        if (!input) {
            throw std::runtime_error("cannot read " + path);
        }
        nlohmann::json json = nlohmann::json::parse(input);
        Grammar grammar;
        for (const auto& entry : json.at("instructions")) {
            GrammarInstruction instruction;
            instruction.Name = entry.at("opname").get<std::string>();
            instruction.Opcode = entry.at("opcode").get<uint32_t>();
            // The empty default makes the loop run zero times for an instruction that lists no
            // operands, where at() would throw.
            for (const auto& operand : entry.value("operands", nlohmann::json::array())) {
                instruction.Operands.push_back(
                    {operand.at("kind").get<std::string>(), operand.value("quantifier", std::string())});
            }
            grammar.Instructions.push_back(std::move(instruction));
        }
        // A grammar may leave this section out; OperandKinds then stays empty.
        for (const auto& entry : json.value("operand_kinds", nlohmann::json::array())) {
            GrammarOperandKind kind;
            kind.Category = entry.at("category").get<std::string>();
            for (const auto& enumerant : entry.value("enumerants", nlohmann::json::array())) {
                GrammarEnumerant value;
                value.Value = EnumerantValue(enumerant.at("value"));
                for (const auto& parameter : enumerant.value("parameters", nlohmann::json::array())) {
                    value.Parameters.push_back(parameter.at("kind").get<std::string>());
                }
                kind.Enumerants.push_back(std::move(value));
            }
            for (const auto& base : entry.value("bases", nlohmann::json::array())) {
                kind.Bases.push_back(base.get<std::string>());
            }
            // emplace keeps the first entry if a kind is listed twice.
            grammar.OperandKinds.emplace(entry.at("kind").get<std::string>(), std::move(kind));
        }
        return grammar;
    }
};

} // namespace SpvTest
