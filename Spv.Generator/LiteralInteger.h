#pragma once
// LiteralInteger: a one- or two-word numeric literal operand (integer, float
// or enumeration value) drawn from a pool.
//
// Every literal is made by one of the named conversions below, which take
// the next object from the current thread's literal pool (installed by the
// module under construction on this thread) and overwrite all of its fields.
// The conversions accept exactly the C++ type they name, so the literal kind,
// which takes part in equality and therefore in the deduplication of
// constants, is always the one the caller wrote. A literal is valid until its
// pool is rewound.

#include <bit>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

class Module;

class LiteralInteger final : public IOperand {
public:
#define SPV_GENERATOR_INTEGER_TYPES(X) \
    X(UInt32, 0)                       \
    X(Int32, 1)                        \
    X(UInt64, 2)                       \
    X(Int64, 3)                        \
    X(Float32, 4)                      \
    X(Float64, 5)

    enum class IntegerType : int32_t {
#define SPV_GENERATOR_INTEGER_TYPE_MEMBER(name, value) name = value,
        SPV_GENERATOR_INTEGER_TYPES(SPV_GENERATOR_INTEGER_TYPE_MEMBER)
#undef SPV_GENERATOR_INTEGER_TYPE_MEMBER
    };

    // Member name of an integer type, or empty for a value without one.
    static std::string_view IntegerTypeName(IntegerType type) noexcept;

    // Pools construct their objects empty; use the conversions instead.
    LiteralInteger() = default;

    // A signed 32-bit value, sign-extended: kind Int32, one word.
    static LiteralInteger* FromInt32(std::same_as<int32_t> auto value) {
        return FromCurrentPool(static_cast<uint64_t>(static_cast<int64_t>(value)), IntegerType::Int32, 1);
    }
    // An unsigned 32-bit value: kind UInt32, one word.
    static LiteralInteger* FromUInt32(std::same_as<uint32_t> auto value) {
        return FromCurrentPool(value, IntegerType::UInt32, 1);
    }
    // The bit pattern of a 32-bit float: kind Float32, one word.
    static LiteralInteger* FromFloat32(std::same_as<float> auto value) {
        return FromCurrentPool(std::bit_cast<uint32_t>(value), IntegerType::Float32, 1);
    }
    // The bit pattern of a 64-bit float: kind Float64, two words.
    static LiteralInteger* FromFloat64(std::same_as<double> auto value) {
        return FromCurrentPool(std::bit_cast<uint64_t>(value), IntegerType::Float64, 2);
    }
    // A SPIR-V (or any 32-bit) enumeration value, sign-extended: kind Int32, one word.
    template <typename E>
        requires std::is_enum_v<E>
    static LiteralInteger* FromEnum(E value) {
        static_assert(sizeof(E) <= sizeof(uint32_t), "enumeration literals are one word");
        return FromCurrentPool(EnumData(static_cast<uint32_t>(value)), IntegerType::Int32, 1);
    }
    // 1 for true, 0 for false: kind Int32, one word.
    static LiteralInteger* FromBool(std::same_as<bool> auto value) {
        return FromCurrentPool(value ? 1u : 0u, IntegerType::Int32, 1);
    }

    // The pool the conversions on this thread draw from; none outside a
    // module build.
    static GeneratorPool<LiteralInteger>* CurrentPool() noexcept;
    static void SetCurrentPool(GeneratorPool<LiteralInteger>* pool) noexcept;

    uint64_t Data() const noexcept { return data_; }
    IntegerType DataType() const noexcept { return dataType_; }

    OperandType Kind() const noexcept override { return OperandType::Number; }
    uint32_t WordCount() const noexcept override { return wordCount_; }
    void WriteOperand(BinaryWriter& writer) const override;
    // Same kind and same bits.
    bool Equals(const IOperand& other) const noexcept override;
    int32_t GetHashCode() const noexcept override;
    // The kind's name, a blank and the bits as an unsigned decimal number.
    std::string ToString() const override;

private:
    friend class Module;

    static constexpr uint64_t EnumData(uint32_t value) noexcept {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
    }

    // The module makes the literals of its own instructions from its own pool.
    static LiteralInteger* FromPool(GeneratorPool<LiteralInteger>& pool, uint64_t data, IntegerType type,
                                    uint16_t wordCount);
    static LiteralInteger* FromCurrentPool(uint64_t data, IntegerType type, uint16_t wordCount);

    uint64_t data_ = 0;
    IntegerType dataType_ = IntegerType::UInt32;
    uint16_t wordCount_ = 0;
};

} // namespace Spv::Generator
