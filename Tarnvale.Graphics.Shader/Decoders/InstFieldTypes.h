#pragma once
// Enumerations of instruction-word fields that several instruction families
// share, with their member names for messages. A field may hold a value that
// names no member; its name is then the decimal number.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tarnvale::Graphics::Shader::Decoders {

// How a 32-bit source register is read as a pair of half-precision values.
#define TARNVALE_HALF_SWIZZLES(X) \
    X(F16, 0)  /* two halves */ \
    X(F32, 1)  /* one single-precision value used for both halves */ \
    X(H0H0, 2) /* the low half twice */ \
    X(H1H1, 3) /* the high half twice */

// How a pair of half-precision results is written to the destination.
#define TARNVALE_OFMTS(X) \
    X(F16, 0)   /* both halves packed */ \
    X(F32, 1)   /* element 0 as one single-precision value */ \
    X(MrgH0, 2) /* element 0 into the low half, the old high half kept */ \
    X(MrgH1, 3) /* element 1 into the high half, the old low half kept */

// Destination format of the float-to-integer and integer conversions.
#define TARNVALE_IDST_FMTS(X) \
    X(U16, 1) \
    X(U32, 2) \
    X(U64, 3) \
    X(S16, 5) \
    X(S32, 6) \
    X(S64, 7)

// Source and destination format of the integer-to-integer conversion.
#define TARNVALE_ISRC_DST_FMTS(X) \
    X(U8, 0) \
    X(U16, 1) \
    X(U32, 2) \
    X(S8, 4) \
    X(S16, 5) \
    X(S32, 6)

// How a computed predicate is combined with a second predicate.
#define TARNVALE_BOOL_OPS(X) \
    X(And, 0) \
    X(Or, 1) \
    X(Xor, 2)

// The part of a 32-bit register a video instruction reads; bit 3 asks for
// sign extension. 6, 7, 14 and 15 mean the whole register.
#define TARNVALE_VECTOR_SELECTS(X) \
    X(Byte0, 0) \
    X(Byte1, 1) \
    X(Byte2, 2) \
    X(Byte3, 3) \
    X(Half0, 4) \
    X(Half1, 5) \
    X(SignedByte0, 8) \
    X(SignedByte1, 9) \
    X(SignedByte2, 10) \
    X(SignedByte3, 11) \
    X(SignedHalf0, 12) \
    X(SignedHalf1, 13)

#define TARNVALE_X(name, value) name = value,
enum class HalfSwizzle : int32_t { TARNVALE_HALF_SWIZZLES(TARNVALE_X) };
enum class OFmt : int32_t { TARNVALE_OFMTS(TARNVALE_X) };
enum class IDstFmt : int32_t { TARNVALE_IDST_FMTS(TARNVALE_X) };
enum class ISrcDstFmt : int32_t { TARNVALE_ISRC_DST_FMTS(TARNVALE_X) };
enum class BoolOp : int32_t { TARNVALE_BOOL_OPS(TARNVALE_X) };
enum class VectorSelect : int32_t { TARNVALE_VECTOR_SELECTS(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(HalfSwizzle value);
std::string ToString(OFmt value);
std::string ToString(IDstFmt value);
std::string ToString(ISrcDstFmt value);
std::string ToString(BoolOp value);
std::string ToString(VectorSelect value);

} // namespace Tarnvale::Graphics::Shader::Decoders
