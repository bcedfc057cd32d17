// The code a shader runs before it returns: the fragment outputs (with
// alpha-to-coverage dithering, depth and alpha test), the viewport fix-up of
// a vertex shader's position, and the output writes of a vertex or geometry
// shader run as a compute shader.

#include <bit>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace EmitterContextInsts;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::OperandHelper;

namespace {

// Binding of the constant buffer that PrepareForVertexReturn reads the viewport scale from.
constexpr int32_t SupportBufferBinding = 0;
// Components 0 and 1 of this field are the factors for the position's x and y.
constexpr int32_t ViewportInverseField = 2;
constexpr int32_t VertexCountsField = 0;

// Render target 0's alpha is written, and held in R3.
constexpr int32_t TargetZeroAlphaBit = 1 << 3;
// Target 0 comes first in the register packing of EmitFragmentOutputs, so its component 3 is in R3
// whenever that component is written.
constexpr int32_t TargetZeroAlphaRegister = 3;

// One 4-bit mask of kept quad positions per coverage level 0 to 7.
constexpr int32_t DitherPattern = static_cast<int32_t>(0xFBB99110u);

// The comparison that passes the alpha test, or Count for the tests that
// compare nothing (Never, Always, and values outside the enumeration, which
// behave as Always).
Instruction AlphaTestComparison(AlphaTestOp op) noexcept {
    switch (op) {
    case AlphaTestOp::Less:
        return Instruction::CompareLess;
    case AlphaTestOp::Equal:
        return Instruction::CompareEqual;
    case AlphaTestOp::LessOrEqual:
        return Instruction::CompareLessOrEqual;
    case AlphaTestOp::Greater:
        return Instruction::CompareGreater;
    case AlphaTestOp::NotEqual:
        return Instruction::CompareNotEqual;
    case AlphaTestOp::GreaterOrEqual:
        return Instruction::CompareGreaterOrEqual;
    // EmitFragmentOutputs deals with Never before it asks for a comparison, so there Count simply
    // means that no test is emitted.
    default:
        return Instruction::Count;
    }
}

// A wrapping 32-bit product, for constants derived from header fields.
int32_t WrappingMultiply(int32_t a, int32_t b) noexcept {
    // Signed overflow is undefined in C++, so the product is taken on unsigned values, where it
    // wraps modulo 2^32: 65536 times 65536 gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

} // namespace

// Emits the stage's closing code and tells the caller whether the return itself can still be
// reached. The result is false in one case, a fragment shader whose alpha test is Never, because
// its code has already ended in an unconditional discard. The conditional discards still give
// true, since kept fragments run on to the return.
bool EmitterContext::PrepareForReturn() {
    // A return from a function other than main does not end the shader, so the outputs are not
    // final and nothing is emitted.
    if (IsNonMain) {
        return true;
    }
    Translation::TranslatorContext& translator = Translator();
    const ShaderDefinitions& definitions = translator.Definitions;
    const ShaderStage stage = definitions.Stage;

    // The fix-up is for a vertex or tessellation evaluation stage that feeds the fragment stage
    // directly. In other stages, and in a VertexA program, this branch leaves the position as the
    // shader wrote it.
    if (definitions.StageBeforeFragment &&
        (stage == ShaderStage::Vertex || stage == ShaderStage::TessellationEvaluation) &&
        !HasFlag(translator.Flags, TranslationFlags::VertexA)) {
        PrepareForVertexReturn();
    } else if (stage == ShaderStage::Fragment) {
        // EmitFragmentOutputs sets this flag but never clears it, so it has to start as false.
        bool discarded = false;
        EmitFragmentOutputs(discarded);
        if (discarded) {
            return false;
        }
    }

    // This comes last because the vertex path copies the output words from local memory to a
    // storage buffer. A word changed by code emitted after the copy would not reach the buffer.
    if (VertexAsCompute) {
        EmitVertexAsComputeReturn();
    }
    return true;
}

// Emits the discards and output stores in a fixed order: dither discard, depth, alpha test, then
// colours. The colour stores come after the labels of the conditional discards, so they run for
// kept fragments alone.
void EmitterContext::EmitFragmentOutputs(bool& discarded) {
    Common::Arena& arena = *arena_;
    Translation::TranslatorContext& translator = Translator();
    const ShaderDefinitions& definitions = translator.Definitions;
    const GpuGraphicsState& state = definitions.GraphicsState;

    GenerateAlphaToCoverageDitherDiscard();

    // Depth may be stored ahead of the alpha test because a fragment that is discarded later
    // writes none of its outputs.
    if (definitions.OmapDepth) {
        Operand* depth = RegisterOperand(Register(translator.GetDepthRegister(), RegisterType::Gpr));
        Store(*this, StorageKind::Output, IoVariable::FragmentOutputDepth, nullptr, depth);
    }

    // With Never no fragment passes, so the colour stores are left out and the caller is told
    // through the flag that nothing can follow.
    if (state.AlphaTestCompare == AlphaTestOp::Never) {
        Discard();
        discarded = true;
        return;
    }
    const Instruction comparison = AlphaTestComparison(state.AlphaTestCompare);
    // If the shader does not write target 0's alpha, R3 holds no alpha value, so no test is
    // emitted and the fragment is kept.
    if (comparison != Instruction::Count && (definitions.OmapTargets & TargetZeroAlphaBit) != 0) {
        Operand* passes = OperandHelper::LocalVariable(arena);
        Operand* alpha = RegisterOperand(Register(TargetZeroAlphaRegister, RegisterType::Gpr));
        Operand* reference = OperandHelper::ConstantFloat(arena, state.AlphaTestReference);
        // Alpha is the left operand. With GreaterOrEqual and a reference of 0.5, an alpha of 0.25
        // gives false, the branch to the label is not taken and the fragment is discarded.
        Add(comparison | Instruction::FP32, passes, {alpha, reference});
        Operand* kept = NewLabel();
        BranchIfTrue(*this, kept, passes);
        Discard();
        MarkLabel(kept);
    }

    // Each written target takes the next block of four registers, whatever
    // subset of its components it writes.
    int32_t baseRegister = 0;
    for (int32_t target = 0; target < 8; ++target) {
        // Target t owns bits 4t to 4t + 3. For a mask of 0x701, target 0 writes component 0 from
        // R0, target 1 is skipped, and target 2 writes components 0 to 2 from R4 to R6.
        const int32_t components = (definitions.OmapTargets >> (target * 4)) & 0xF;
        if (components == 0) {
            // A target that writes nothing uses up no registers, so baseRegister must not advance
            // here.
            continue;
        }
        for (int32_t component = 0; component < 4; ++component) {
            if ((components & (1 << component)) == 0) {
                continue;
            }
            Operand* location = OperandHelper::Constant(arena, target);
            Operand* componentOperand = OperandHelper::Constant(arena, component);
            // A component that is not written still keeps its register: a target that writes only
            // component 3 reads baseRegister + 3, not baseRegister.
            Operand* value = RegisterOperand(Register(baseRegister + component, RegisterType::Gpr));
            Store(*this, StorageKind::Output, IoVariable::FragmentOutputColor, nullptr, location, componentOperand,
                  value);
        }
        baseRegister += 4;
    }
}

// Emits the copy from an invocation's local memory to its own slice of a storage buffer. The slice
// is worked out from the global invocation id alone, so invocations need no shared counter to keep
// apart.
void EmitterContext::EmitVertexAsComputeReturn() {
    Common::Arena& arena = *arena_;
    Translation::ResourceManager& resources = Resources();
    const ResourceReservations& reservations = resources.Reservations();
    const ShaderDefinitions& definitions = Definitions();
    const int32_t vertexInfoBinding = reservations.VertexInfoConstantBufferBinding;
    auto constant = [&arena](int32_t value) { return OperandHelper::Constant(arena, value); };
    auto globalId = [&](int32_t component) {
        Operand* index = constant(component);
        return Load(*this, StorageKind::Input, IoVariable::GlobalId, index);
    };
    auto vertexCountX = [&]() {
        Operand* field = constant(VertexCountsField);
        Operand* component = constant(0);
        return Load(*this, StorageKind::ConstantBuffer, vertexInfoBinding, field, component);
    };

    if (definitions.Stage == ShaderStage::Vertex) {
        const int32_t size = reservations.OutputSizePerInvocation;
        Operand* countX = vertexCountX();
        Operand* gx = globalId(0);
        Operand* gy = globalId(1);
        // The vertex number is y * countX + x, and its slice starts at that number times the
        // output size. With countX 3 and size 8, invocation (2, 1) is vertex 5 and fills elements
        // 40 to 47.
        Operand* row = IMultiply(*this, gy, countX);
        Operand* vertex = IAdd(*this, row, gx);
        Operand* sizeOperand = constant(size);
        Operand* base = IMultiply(*this, vertex, sizeOperand);
        // The loop runs during translation, so the shader gets one load and one store per word and
        // no loop of its own. A size of 0 emits no copies.
        for (int32_t i = 0; i < size; ++i) {
            Operand* field = constant(0);
            Operand* offset = constant(i);
            Operand* element = IAdd(*this, base, offset);
            Operand* word = constant(i);
            Operand* value = Load(*this, StorageKind::LocalMemory, resources.LocalVertexDataMemoryId(), word);
            Store(*this, StorageKind::StorageBuffer, reservations.VertexOutputStorageBufferBinding, field, element,
                  value);
        }
    } else if (definitions.Stage == ShaderStage::Geometry) {
        // Fills the rest of this invocation's index range with the restart
        // index.
        const int32_t stride = definitions.GetGeometryOutputIndexBufferStridePerInstance();
        Operand* loop = NewLabel();
        Operand* exit = NewLabel();
        // Unlike the vertex copy, this is a loop in the emitted shader, because the number of
        // indices already written is known only at run time. The label stands before the load so
        // that each pass reads the updated counter.
        MarkLabel(loop);
        Operand* written = Load(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputIndexMemoryId());
        Operand* strideOperand = constant(stride);
        // The test comes before the store, so an invocation that has already filled its range
        // writes nothing more.
        Operand* full = ICompareGreaterOrEqualUnsigned(*this, written, strideOperand);
        BranchIfTrue(*this, exit, full);
        Operand* gx = globalId(0);
        Operand* gy = globalId(1);
        Operand* gz = globalId(2);
        Operand* countX = vertexCountX();
        Operand* row = IMultiply(*this, gy, countX);
        Operand* primitive = IAdd(*this, row, gx);
        // One primitive takes stride * ThreadsPerInputPrimitive elements, and the invocation's z
        // selects the part of stride elements within it. With stride 6 and 2 threads, primitive 13
        // and z = 1 start at 13 * 12 + 6 = 162; if 4 indices are written, the loop fills elements
        // 166 and 167.
        Operand* primitiveStride = constant(WrappingMultiply(stride, definitions.ThreadsPerInputPrimitive));
        Operand* primitiveBase = IMultiply(*this, primitive, primitiveStride);
        Operand* instanceStride = constant(stride);
        Operand* instanceBase = IMultiply(*this, gz, instanceStride);
        Operand* base = IAdd(*this, primitiveBase, instanceBase);
        Operand* element = IAdd(*this, base, written);
        Operand* field = constant(0);
        // As an unsigned 32-bit index, -1 is 0xFFFFFFFF, the primitive restart value for 32-bit
        // index buffers.
        Operand* restart = constant(-1);
        Store(*this, StorageKind::StorageBuffer, reservations.GeometryIndexOutputStorageBufferBinding, field, element,
              restart);
        Operand* one = constant(1);
        Operand* next = IAdd(*this, written, one);
        // The raised counter goes back to local memory, where the next pass reads it; without this
        // store the loop would never end.
        Store(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputIndexMemoryId(), next);
        Branch(loop);
        MarkLabel(exit);
    }
}

// Replaces x and y of the position with value * scale - 1, and leaves z and w alone. With a scale
// of 0.0015625, x = 0 becomes -1, x = 640 becomes 0 and x = 1280 becomes 1.
void EmitterContext::PrepareForVertexReturn() {
    Common::Arena& arena = *arena_;
    // With the viewport transform enabled the position needs no conversion, and nothing is
    // emitted.
    if (!Definitions().GraphicsState.ViewportTransformDisable) {
        return;
    }
    auto constant = [&arena](int32_t value) { return OperandHelper::Constant(arena, value); };
    auto position = [&](int32_t component) {
        Operand* index = constant(component);
        return Load(*this, StorageKind::Output, IoVariable::Position, index);
    };
    auto viewportInverse = [&](int32_t component) {
        Operand* field = constant(ViewportInverseField);
        Operand* index = constant(component);
        return Load(*this, StorageKind::ConstantBuffer, SupportBufferBinding, field, index);
    };

    Operand* x = position(0);
    Operand* y = position(1);
    Operand* scaleX = viewportInverse(0);
    Operand* scaleY = viewportInverse(1);
    Operand* minusOne = OperandHelper::ConstantFloat(arena, -1.0f);
    Operand* componentX = constant(0);
    // The multiply and the subtraction are one fused operation: x * scaleX + (-1).
    Operand* newX = FPFusedMultiplyAdd(*this, x, scaleX, minusOne, Instruction::FP32);
    Store(*this, StorageKind::Output, IoVariable::Position, nullptr, componentX, newX);
    Operand* componentY = constant(1);
    Operand* newY = FPFusedMultiplyAdd(*this, y, scaleY, minusOne, Instruction::FP32);
    Store(*this, StorageKind::Output, IoVariable::Position, nullptr, componentY, newY);
}

// Does the same fix-up, but first saves the position's x and y so that the caller can still use
// the unmodified values. The pointers stay null when the fix-up emits nothing, so a caller must
// test them. The fix-up does not touch z, so oldZ is null.
void EmitterContext::PrepareForVertexReturn(Operand*& oldX, Operand*& oldY, Operand*& oldZ) {
    Common::Arena& arena = *arena_;
    oldX = nullptr;
    oldY = nullptr;
    oldZ = nullptr;
    if (Definitions().GraphicsState.ViewportTransformDisable) {
        // The value is copied into a local variable ahead of the fix-up's stores, so it keeps what
        // the shader wrote.
        auto save = [&](int32_t component) {
            Operand* saved = OperandHelper::LocalVariable(arena);
            Operand* index = OperandHelper::Constant(arena, component);
            Operand* value = Load(*this, StorageKind::Output, IoVariable::Position, index);
            Copy(*this, saved, value);
            return saved;
        };
        oldX = save(0);
        oldY = save(1);
    }
    // Must follow the saves, because it overwrites the components they read.
    PrepareForVertexReturn();
}

// Emits a discard that turns alpha into a pattern over each 2×2 quad: the higher the alpha, the
// more of the four pixels are kept. It needs both state flags, and a written alpha in target 0 to
// read from R3.
void EmitterContext::GenerateAlphaToCoverageDitherDiscard() {
    Common::Arena& arena = *arena_;
    const ShaderDefinitions& definitions = Definitions();
    const GpuGraphicsState& state = definitions.GraphicsState;
    if (!state.AlphaToCoverageEnable || !state.AlphaToCoverageDitherEnable ||
        (definitions.OmapTargets & TargetZeroAlphaBit) == 0) {
        return;
    }
    auto constant = [&arena](int32_t value) { return OperandHelper::Constant(arena, value); };

    // The pixel's position in its 2×2 quad, 0 to 3.
    Operand* indexX = constant(0);
    Operand* fragX = Load(*this, StorageKind::Input, IoVariable::FragmentCoord, indexX);
    Operand* indexY = constant(1);
    Operand* fragY = Load(*this, StorageKind::Input, IoVariable::FragmentCoord, indexY);
    // Conversion drops the fraction, and the lowest bit then tells odd from even. A pixel centre
    // at (5.5, 2.5) gives bits 1 and 0, so quad position 1; (5.5, 3.5) gives 1 | (1 << 1) = 3.
    Operand* intX = FP32ConvertToU32(*this, fragX);
    Operand* oneX = constant(1);
    Operand* quadX = BitwiseAnd(*this, intX, oneX);
    Operand* intY = FP32ConvertToU32(*this, fragY);
    Operand* oneY = constant(1);
    Operand* bitY = BitwiseAnd(*this, intY, oneY);
    Operand* shiftY = constant(1);
    Operand* quadY = ShiftLeft(*this, bitY, shiftY);
    Operand* quad = BitwiseOr(*this, quadX, quadY);

    // The coverage level 0 to 7.
    Operand* alphaRegister = RegisterOperand(Register(TargetZeroAlphaRegister, RegisterType::Gpr));
    // Clamping to 0 to 1 first keeps negative or large alphas out of the conversion to unsigned.
    Operand* alpha = FPSaturate(*this, alphaRegister, Instruction::FP32);
    Operand* eight = OperandHelper::ConstantFloat(arena, 8.0f);
    Operand* scaled = FPMultiply(*this, alpha, eight, Instruction::FP32);
    Operand* levelUnclamped = FP32ConvertToU32(*this, scaled);
    Operand* seven = constant(7);
    // An alpha of 1.0 scales to 8, one past the last level. Unclamped, it would give a bit index
    // of 32 or more, outside the 32-bit pattern.
    Operand* level = IMinimumU32(*this, levelUnclamped, seven);

    Operand* two = constant(2);
    Operand* levelBase = ShiftLeft(*this, level, two);
    // The level is shifted by two, so its low bits are free for the quad position and OR acts as
    // addition. An alpha of 0.4 gives level 3, whose mask is 9: quad position 3 reads bit 15,
    // which is set, and is kept, while position 1 reads bit 13, which is clear, and is discarded.
    Operand* bitIndex = BitwiseOr(*this, levelBase, quad);
    Operand* pattern = constant(DitherPattern);
    Operand* shifted = ShiftRightU32(*this, pattern, bitIndex);
    Operand* one = constant(1);
    Operand* keep = BitwiseAnd(*this, shifted, one);

    Operand* kept = NewLabel();
    BranchIfTrue(*this, kept, keep);
    Discard();
    MarkLabel(kept);
}

} // namespace Tarnvale::Graphics::Shader::Translation
