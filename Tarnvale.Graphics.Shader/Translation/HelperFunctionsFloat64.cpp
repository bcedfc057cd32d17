// Conversions between 64- and 32-bit floats in 32-bit integer arithmetic,
// for hosts without 64-bit floats. Both give the IEEE 754 result for every
// input: zeros, subnormals, infinities and NaNs (made quiet, the upper
// payload bits kept) included, rounding to nearest with ties to even, so a
// double too large for a float becomes an infinity and one too small a
// subnormal or a zero of its sign. Every shift amount stays below 32, also
// on the paths whose results are not taken.

#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionBuilder.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace EmitterContextInsts;
using IntermediateRepresentation::Function;

namespace {

// Double: sign, 11 exponent bits (bias 1023), 52 mantissa bits, of which the
// high word holds 20. Float: sign, 8 exponent bits (bias 127), 23 mantissa
// bits.
constexpr int32_t SignBit = static_cast<int32_t>(0x80000000u);
constexpr int32_t FloatInfinity = 0x7F800000;
constexpr int32_t FloatQuietNan = 0x7FC00000;
constexpr int32_t DoubleInfinityHigh = 0x7FF00000;
constexpr int32_t DoubleQuietBitHigh = 0x00080000;
// Float biased exponent = double biased exponent - (1023 - 127).
constexpr int32_t ExponentBiasDifference = 1023 - 127;

} // namespace

Function* GenerateConvertDoubleToFloat(Common::Arena& arena) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* low = b.Arg(0);
    Operand* high = b.Arg(1);

    Operand* signMask = b.C(SignBit);
    Operand* sign = BitwiseAnd(context, high, signMask);
    Operand* twenty = b.C(20);
    Operand* exponentShifted = ShiftRightU32(context, high, twenty);
    Operand* exponentMask = b.C(0x7FF);
    Operand* exponent = BitwiseAnd(context, exponentShifted, exponentMask);
    // The top 23 mantissa bits, and the 29 below them.
    Operand* highMantissaMask = b.C(0xFFFFF);
    Operand* highMantissa = BitwiseAnd(context, high, highMantissaMask);
    Operand* three = b.C(3);
    Operand* mantissaTop = ShiftLeft(context, highMantissa, three);
    Operand* twentyNine = b.C(29);
    Operand* lowTop = ShiftRightU32(context, low, twentyNine);
    Operand* mantissa = BitwiseOr(context, mantissaTop, lowTop);
    Operand* restMask = b.C(0x1FFFFFFF);
    Operand* rest = BitwiseAnd(context, low, restMask);

    // Infinity, or NaN: quiet, with the upper payload bits.
    Operand* maxExponent = b.C(0x7FF);
    Operand* isSpecial = ICompareEqual(context, exponent, maxExponent);
    Operand* finite = b.Label();
    BranchIfFalse(context, finite, isSpecial);
    Operand* payload = BitwiseOr(context, mantissa, rest);
    Operand* zeroPayload = b.C(0);
    Operand* isNan = ICompareNotEqual(context, payload, zeroPayload);
    Operand* quietNan = b.C(FloatQuietNan);
    Operand* nan = BitwiseOr(context, mantissa, quietNan);
    Operand* infinity = b.C(FloatInfinity);
    Operand* special = ConditionalSelect(context, isNan, nan, infinity);
    Operand* specialResult = BitwiseOr(context, sign, special);
    Return(context, specialResult);
    b.Mark(finite);

    // Zero; a double subnormal is far below half the smallest float.
    Operand* zeroExponent = b.C(0);
    Operand* isZero = ICompareEqual(context, exponent, zeroExponent);
    Operand* nonZero = b.Label();
    BranchIfFalse(context, nonZero, isZero);
    Return(context, sign);
    b.Mark(nonZero);

    Operand* bias = b.C(ExponentBiasDifference);
    Operand* floatExponent = ISubtract(context, exponent, bias);

    // Too large for any float, even before rounding.
    Operand* limit = b.C(0xFF);
    Operand* overflows = ICompareGreaterOrEqual(context, floatExponent, limit);
    Operand* fits = b.Label();
    BranchIfFalse(context, fits, overflows);
    Operand* overflowInfinity = b.C(FloatInfinity);
    Operand* overflowResult = BitwiseOr(context, sign, overflowInfinity);
    Return(context, overflowResult);
    b.Mark(fits);

    // A normal float: round the 29 dropped bits to nearest, ties to even.
    // The carry of the rounding may move into the exponent, up to infinity.
    Operand* zeroLimit = b.C(0);
    Operand* isNormal = ICompareGreater(context, floatExponent, zeroLimit);
    Operand* subnormal = b.Label();
    BranchIfFalse(context, subnormal, isNormal);
    Operand* twentyThree = b.C(23);
    Operand* exponentBits = ShiftLeft(context, floatExponent, twentyThree);
    Operand* truncated = IAdd(context, exponentBits, mantissa);
    Operand* one = b.C(1);
    Operand* odd = BitwiseAnd(context, mantissa, one);
    Operand* halfMinusOne = b.C(0x0FFFFFFF);
    Operand* biased = IAdd(context, rest, halfMinusOne);
    Operand* biasedEven = IAdd(context, biased, odd);
    Operand* shift29 = b.C(29);
    Operand* roundUp = ShiftRightU32(context, biasedEven, shift29);
    Operand* magnitude = IAdd(context, truncated, roundUp);
    Operand* normalResult = BitwiseOr(context, sign, magnitude);
    Return(context, normalResult);
    b.Mark(subnormal);

    // A subnormal float or zero: the significand 1.m, one guard bit below it
    // and the sticky bit of everything further down, shifted right by
    // 2 - exponent and rounded to nearest even. Shifts of 26 or more give 0
    // whatever the significand, so the shift is capped there.
    Operand* implicitOne = b.C(0x800000);
    Operand* significand = BitwiseOr(context, mantissa, implicitOne);
    Operand* shiftOne = b.C(1);
    Operand* significandGuard = ShiftLeft(context, significand, shiftOne);
    Operand* stickyLimit = b.C(1);
    Operand* sticky = IMinimumU32(context, rest, stickyLimit);
    Operand* bits = BitwiseOr(context, significandGuard, sticky);
    Operand* two = b.C(2);
    Operand* uncappedShift = ISubtract(context, two, floatExponent);
    Operand* cap = b.C(26);
    Operand* shift = IMinimumU32(context, uncappedShift, cap);
    Operand* quotient = ShiftRightU32(context, bits, shift);
    Operand* oneBit = b.C(1);
    Operand* quotientOdd = BitwiseAnd(context, quotient, oneBit);
    Operand* minusOne = b.C(1);
    Operand* halfShift = ISubtract(context, shift, minusOne);
    Operand* unit = b.C(1);
    Operand* half = ShiftLeft(context, unit, halfShift);
    Operand* belowOne = b.C(1);
    Operand* halfBelow = ISubtract(context, half, belowOne);
    Operand* rounding = IAdd(context, bits, halfBelow);
    Operand* roundingEven = IAdd(context, rounding, quotientOdd);
    Operand* subnormalMagnitude = ShiftRightU32(context, roundingEven, shift);
    Operand* subnormalResult = BitwiseOr(context, sign, subnormalMagnitude);
    Return(context, subnormalResult);

    return b.Finish("ConvertDoubleToFloat", /*returnsValue=*/true, 2, 0);
}

Function* GenerateConvertFloatToDouble(Common::Arena& arena) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* value = b.Arg(0);
    Operand* lowOut = b.Arg(1);
    Operand* highOut = b.Arg(2);

    Operand* mantissaMask = b.C(0x7FFFFF);
    Operand* mantissa = BitwiseAnd(context, value, mantissaMask);
    Operand* twentyThree = b.C(23);
    Operand* exponentShifted = ShiftRightU32(context, value, twentyThree);
    Operand* exponentMask = b.C(0xFF);
    Operand* exponent = BitwiseAnd(context, exponentShifted, exponentMask);
    Operand* signMask = b.C(SignBit);
    Operand* sign = BitwiseAnd(context, value, signMask);

    // The double of a float mantissa m and biased exponent e: high word
    // sign | e << 20 | m >> 3, low word m << 29.
    auto write = [&](Operand* doubleExponentBits, Operand* doubleMantissa) {
        Operand* three = b.C(3);
        Operand* mantissaHigh = ShiftRightU32(context, doubleMantissa, three);
        Operand* signedExponent = BitwiseOr(context, sign, doubleExponentBits);
        Operand* highWord = BitwiseOr(context, signedExponent, mantissaHigh);
        Operand* twentyNine = b.C(29);
        Operand* lowWord = ShiftLeft(context, doubleMantissa, twentyNine);
        Copy(context, lowOut, lowWord);
        Copy(context, highOut, highWord);
        b.ReturnNoValue();
    };

    // Infinity, or NaN: quiet, with its payload.
    Operand* maxExponent = b.C(0xFF);
    Operand* isSpecial = ICompareEqual(context, exponent, maxExponent);
    Operand* finite = b.Label();
    BranchIfFalse(context, finite, isSpecial);
    Operand* zeroMantissa = b.C(0);
    Operand* isNan = ICompareNotEqual(context, mantissa, zeroMantissa);
    Operand* quietBit = b.C(DoubleQuietBitHigh);
    Operand* noBit = b.C(0);
    Operand* quiet = ConditionalSelect(context, isNan, quietBit, noBit);
    Operand* infinity = b.C(DoubleInfinityHigh);
    Operand* specialExponent = BitwiseOr(context, infinity, quiet);
    write(specialExponent, mantissa);
    b.Mark(finite);

    // Zero.
    Operand* magnitudeMask = b.C(0x7FFFFFFF);
    Operand* magnitude = BitwiseAnd(context, value, magnitudeMask);
    Operand* zero = b.C(0);
    Operand* isZero = ICompareEqual(context, magnitude, zero);
    Operand* nonZero = b.Label();
    BranchIfFalse(context, nonZero, isZero);
    Operand* zeroExponent = b.C(0);
    write(zeroExponent, magnitude);
    b.Mark(nonZero);

    // A normal float keeps its mantissa; a subnormal one becomes a normal
    // double: its leading one (bit msb) moves to the implicit position, and
    // the value 2^msb × 1.f × 2^-149 has the biased exponent msb + 874.
    Operand* zeroExponentLimit = b.C(0);
    Operand* isNormal = ICompareNotEqual(context, exponent, zeroExponentLimit);
    Operand* msb = FindMSBU32(context, mantissa);
    Operand* implicitPosition = b.C(23);
    // 1 to 23 for a subnormal; 24 for a normal float without mantissa bits,
    // whose result is not taken.
    Operand* normalizeShift = ISubtract(context, implicitPosition, msb);
    Operand* shifted = ShiftLeft(context, mantissa, normalizeShift);
    Operand* fractionMask = b.C(0x7FFFFF);
    Operand* normalized = BitwiseAnd(context, shifted, fractionMask);
    Operand* subnormalBias = b.C(874);
    Operand* subnormalExponent = IAdd(context, msb, subnormalBias);
    Operand* normalBias = b.C(ExponentBiasDifference);
    Operand* normalExponent = IAdd(context, exponent, normalBias);
    Operand* doubleExponent = ConditionalSelect(context, isNormal, normalExponent, subnormalExponent);
    Operand* doubleMantissa = ConditionalSelect(context, isNormal, mantissa, normalized);
    Operand* twenty = b.C(20);
    Operand* exponentBits = ShiftLeft(context, doubleExponent, twenty);
    write(exponentBits, doubleMantissa);

    return b.Finish("ConvertFloatToDouble", /*returnsValue=*/false, 1, 2);
}

} // namespace Tarnvale::Graphics::Shader::Translation
