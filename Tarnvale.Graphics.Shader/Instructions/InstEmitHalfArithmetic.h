#pragma once
// The bodies that the paired half-precision arithmetic forms share. Each half
// is computed in single precision; the pair of results is written to the
// destination in the output format.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

// rd = a + b (isAdd) or a * b per half, each half clamped to [0, 1] right
// after its operation with saturate.
void EmitHadd2Hmul2(Translation::EmitterContext& context, Decoders::OFmt format, const InstEmitHelper::HalfPair& a,
                    const InstEmitHelper::HalfPair& b, bool isAdd, int32_t rd, bool saturate);

// rd = a * b + c per half, rounded once, each half clamped to [0, 1] right
// after its operation with saturate.
void EmitHfma2(Translation::EmitterContext& context, Decoders::OFmt format, const InstEmitHelper::HalfPair& a,
               const InstEmitHelper::HalfPair& b, const InstEmitHelper::HalfPair& c, int32_t rd, bool saturate);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
