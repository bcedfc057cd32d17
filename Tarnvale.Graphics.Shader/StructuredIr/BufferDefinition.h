#pragma once
// A declared uniform or storage block and the member list of its structure.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

// One member of a block.
struct StructureField {
    // Scalar type with its vector bits and, for arrays, the Array bit.
    AggregateType Type = AggregateType::Invalid;
    std::string Name;
    // Elements when Type has the Array bit (0 for a runtime-sized array, the
    // last member of a storage buffer); 1 for a scalar or vector member.
    int32_t ArrayLength = 1;

    friend bool operator==(const StructureField&, const StructureField&) = default;
};

// The members of a block, in declaration order. Structures live in the
// translation's arena and are shared by pointer: several definitions may use
// one structure, and structures compare by identity, so they are not copied.
class StructureType {
public:
    explicit StructureType(std::vector<StructureField> fields) : Fields(std::move(fields)) {}
    StructureType(std::initializer_list<StructureField> fields) : Fields(fields) {}
    StructureType(const StructureType&) = delete;
    StructureType& operator=(const StructureType&) = delete;

    const std::vector<StructureField> Fields;
};

struct BufferDefinition {
    // Values of Layout.
    static constexpr int32_t LayoutStd140 = 0; // constant buffers, support and vertex-info buffers
    static constexpr int32_t LayoutStd430 = 1; // storage buffers

    int32_t Layout = LayoutStd140;
    int32_t Set = 0;
    int32_t Binding = 0; // equal to the key under which the definition is stored
    std::string Name;    // block name, unique within the shader
    const StructureType* Type = nullptr;

    // Field by field; Type by identity.
    friend bool operator==(const BufferDefinition&, const BufferDefinition&) = default;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
