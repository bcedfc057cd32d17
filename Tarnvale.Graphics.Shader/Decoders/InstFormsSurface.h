#pragma once
// Instruction-word value types: surface loads, stores and atomics.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.
//
// The B forms are bindless: register SrcC holds the image handle, where the
// bound forms carry it in Handle.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Surface dimension; 6 and 7 name no image type.
#define TARNVALE_SU_DIMS(X) \
    X(_1d, 0)               \
    X(_1dBuffer, 1)         \
    X(Array1d, 2)           \
    X(_2d, 3)               \
    X(Array2d, 4)           \
    X(_3d, 5)

// Data size of the atomics and reductions; 6 and 7 take the format the
// accessor reports for the image (32 and 64 bits wide).
#define TARNVALE_SUATOM_SIZES(X) \
    X(U32, 0)                    \
    X(S32, 1)                    \
    X(U64, 2)                    \
    X(F32FtzRn, 3)               \
    X(F16x2FtzRn, 4)             \
    X(S64, 5)                    \
    X(Sd32, 6)                   \
    X(Sd64, 7)

// Data size of the sized loads and stores; 7 is a second 128-bit size.
#define TARNVALE_SU_SIZES(X) \
    X(U8, 0)                 \
    X(S8, 1)                 \
    X(U16, 2)                \
    X(S16, 3)                \
    X(B32, 4)                \
    X(B64, 5)                \
    X(B128, 6)               \
    X(B128B, 7)

// Operation of the surface atomics; other values of the 4-bit field add.
#define TARNVALE_SUATOM_OPS(X) \
    X(Add, 0)                  \
    X(Min, 1)                  \
    X(Max, 2)                  \
    X(Inc, 3)                  \
    X(Dec, 4)                  \
    X(And, 5)                  \
    X(Or, 6)                   \
    X(Xor, 7)                  \
    X(Exch, 8)

// Operation of the surface reductions: the atomic operations 0-7.
#define TARNVALE_RED_OPS(X) \
    X(Add, 0)               \
    X(Min, 1)               \
    X(Max, 2)               \
    X(Inc, 3)               \
    X(Dec, 4)               \
    X(And, 5)               \
    X(Or, 6)                \
    X(Xor, 7)

// Cache operation of the loads; Cg (1) makes the access coherent.
#define TARNVALE_CACHE_OPS_LD(X) \
    X(Ca, 0)                     \
    X(Cg, 1)                     \
    X(Ci, 2)                     \
    X(Cv, 3)

// Cache operation of the stores; Cg (1) makes the access coherent.
#define TARNVALE_CACHE_OPS_ST(X) \
    X(Wb, 0)                     \
    X(Cg, 1)                     \
    X(Cs, 2)                     \
    X(Wt, 3)

#define TARNVALE_X(name, value) name = value,
enum class SuDim : int32_t { TARNVALE_SU_DIMS(TARNVALE_X) };
enum class SuatomSize : int32_t { TARNVALE_SUATOM_SIZES(TARNVALE_X) };
enum class SuSize : int32_t { TARNVALE_SU_SIZES(TARNVALE_X) };
enum class SuatomOp : int32_t { TARNVALE_SUATOM_OPS(TARNVALE_X) };
enum class RedOp : int32_t { TARNVALE_RED_OPS(TARNVALE_X) };
enum class CacheOpLd : int32_t { TARNVALE_CACHE_OPS_LD(TARNVALE_X) };
enum class CacheOpSt : int32_t { TARNVALE_CACHE_OPS_ST(TARNVALE_X) };
#undef TARNVALE_X

// Components of a texel that a load or store with a component mask moves:
// bit 0 is x, bit 3 is w.
using SuRgba = int32_t;

// The member name, or the decimal value for a value that names no member.
std::string ToString(SuDim value);

// --- Atomics: Dest receives the old value, SrcB starts the value run --------

// The fields every surface form shares.
struct InstSurface : InstWord {
    using InstWord::InstWord;
    constexpr SuDim Dim() const noexcept { return static_cast<SuDim>(Bits<33, 3>()); }
};

struct InstSuatomBase : InstSurface {
    using InstSurface::InstSurface;
    // The x coordinate is a byte offset.
    constexpr bool ByteAddress() const noexcept { return Bit<28>(); }
};

struct InstSuatomB : InstSuatomBase {
    using InstSuatomBase::InstSuatomBase;
    constexpr SuatomOp Op() const noexcept { return static_cast<SuatomOp>(Bits<29, 4>()); }
    constexpr SuatomSize Size() const noexcept { return static_cast<SuatomSize>(Bits<36, 3>()); }
};

struct InstSuatom : InstSuatomBase {
    using InstSuatomBase::InstSuatomBase;
    constexpr SuatomOp Op() const noexcept { return static_cast<SuatomOp>(Bits<29, 4>()); }
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
    constexpr SuatomSize Size() const noexcept { return static_cast<SuatomSize>(Bits<51, 3>()); }
};

// A second encoding of SuatomB, with the same fields.
struct InstSuatomB2 : InstSuatomB {
    using InstSuatomB::InstSuatomB;
};

// Compare-and-swap: the value run holds the compare value, then the new one.
struct InstSuatomCasB : InstSuatomBase {
    using InstSuatomBase::InstSuatomBase;
    constexpr SuatomSize Size() const noexcept { return static_cast<SuatomSize>(Bits<36, 3>()); }
};

struct InstSuatomCas : InstSuatomBase {
    using InstSuatomBase::InstSuatomBase;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
    constexpr SuatomSize Size() const noexcept { return static_cast<SuatomSize>(Bits<51, 3>()); }
};

// --- Reductions: the value run starts where other forms have Dest ----------

struct InstSuredB : InstSurface {
    using InstSurface::InstSurface;
    constexpr int32_t SrcB() const noexcept { return Dest(); }
    constexpr SuatomSize Size() const noexcept { return static_cast<SuatomSize>(Bits<20, 3>()); }
    constexpr bool ByteAddress() const noexcept { return Bit<23>(); }
    constexpr RedOp Op() const noexcept { return static_cast<RedOp>(Bits<24, 3>()); }
};

struct InstSured : InstSuredB {
    using InstSuredB::InstSuredB;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

// --- Loads: Dest starts the destinations; RZ loads nothing ------------------

struct InstSuldBase : InstSurface {
    using InstSurface::InstSurface;
    constexpr CacheOpLd CacheOp() const noexcept { return static_cast<CacheOpLd>(Bits<24, 2>()); }
};

struct InstSuldB : InstSuldBase {
    using InstSuldBase::InstSuldBase;
    constexpr SuRgba ComponentMask() const noexcept { return static_cast<SuRgba>(Bits<20, 4>()); }
};

struct InstSuld : InstSuldB {
    using InstSuldB::InstSuldB;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

struct InstSuldDB : InstSuldBase {
    using InstSuldBase::InstSuldBase;
    constexpr SuSize Size() const noexcept { return static_cast<SuSize>(Bits<20, 3>()); }
    constexpr bool ByteAddress() const noexcept { return Bit<23>(); }
};

struct InstSuldD : InstSuldDB {
    using InstSuldDB::InstSuldDB;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

// --- Stores: the value run starts where other forms have Dest ---------------

struct InstSustBase : InstSurface {
    using InstSurface::InstSurface;
    constexpr int32_t SrcB() const noexcept { return Dest(); }
    constexpr CacheOpSt CacheOp() const noexcept { return static_cast<CacheOpSt>(Bits<24, 2>()); }
};

struct InstSustB : InstSustBase {
    using InstSustBase::InstSustBase;
    constexpr SuRgba ComponentMask() const noexcept { return static_cast<SuRgba>(Bits<20, 4>()); }
};

struct InstSust : InstSustB {
    using InstSustB::InstSustB;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

struct InstSustDB : InstSustBase {
    using InstSustBase::InstSustBase;
    constexpr SuSize Size() const noexcept { return static_cast<SuSize>(Bits<20, 3>()); }
    constexpr bool ByteAddress() const noexcept { return Bit<23>(); }
};

struct InstSustD : InstSustDB {
    using InstSustDB::InstSustDB;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
