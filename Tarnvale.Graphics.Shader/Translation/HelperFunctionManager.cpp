/*
 * Generates small IR functions for operations that take several instructions, such as signed
 * minimum and maximum on shared memory, narrow stores, lane shuffles and render-scale correction,
 * and gives out their indices in the function list. A request is first checked against the names
 * its entry point accepts, then turned into a key. GetOrCreate returns the index stored for that
 * key, or has Generate build the function, appends it and remembers the index. Functions added
 * directly go into the same list, so an index stays valid only while nothing is removed from the
 * list or reordered.
 */
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionBuilder.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace EmitterContextInsts;
using IntermediateRepresentation::Function;
using IntermediateRepresentation::OperandHelper;

namespace {

// Support-buffer fields the texture scaling reads.
constexpr int32_t SupportBufferBinding = 0;
// These are field indices passed to Load, not byte offsets. The render scale takes a second index
// that picks the array entry.
constexpr int32_t FragScaleCountField = 4;
constexpr int32_t RenderScaleField = 5;

// Reads the word at w of shared memory m until a compare-and-swap of
// rule(old) succeeds; returns the value the swap replaced.
template <typename Rule>
Operand* CompareAndSwapLoop(HelperFunctionBuilder& b, int32_t memoryId, Operand* w, Rule rule) {
    EmitterContext& context = b.context;
    Operand* loop = b.Label();
    b.Mark(loop);
    Operand* old = Load(context, StorageKind::SharedMemory, memoryId, w);
    // The rule is called once, while generating, and emits its instructions inside the loop. The
    // generated code therefore recomputes the replacement from the freshly loaded value on every
    // retry.
    Operand* replacement = rule(old);
    Operand* seen = AtomicCompareAndSwap(context, StorageKind::SharedMemory, memoryId, w, old, replacement);
    // The swap reports the value it found. If 5 was loaded but another thread has since stored 9,
    // the swap finds 9, leaves it in place, and the loop starts again from 9.
    Operand* failed = ICompareNotEqual(context, seen, old);
    BranchIfTrue(context, loop, failed);
    return old;
}

// A0 is a word index, not a byte offset as in GenerateSharedStore, and A1 is the operand. The
// generated function returns the value from before the operation, as an atomic does.
Function* GenerateSharedAtomicSigned(Common::Arena& arena, int32_t memoryId, bool isMax) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* value = b.Arg(1);
    Operand* old = CompareAndSwapLoop(b, memoryId, b.Arg(0), [&](Operand* current) {
        return isMax ? IMaximumS32(context, current, value) : IMinimumS32(context, current, value);
    });
    Return(context, old);
    // The memory id is fixed in the generated code, so every shared memory needs its own function,
    // and the id in the name keeps those apart.
    const std::string op = isMax ? "Max" : "Min";
    return b.Finish("SharedAtomic" + op + "_" + std::to_string(memoryId), /*returnsValue=*/true, 2, 0);
}

// A0 is a byte offset and A1 the value. For offset 7 and 8 bits, the word is 7 >> 2 = 1 and the
// bit position (7 & 3) * 8 = 24, so bits 24-31 of word 1 are replaced. Only one word is written,
// so the stored value must not cross a word boundary.
Function* GenerateSharedStore(Common::Arena& arena, int32_t memoryId, int32_t bitSize) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* byteOffset = b.Arg(0);
    Operand* value = b.Arg(1);
    Operand* two = b.C(2);
    Operand* word = ShiftRightU32(context, byteOffset, two);
    Operand* bit = HelperFunctionManager::GetBitOffset(context, byteOffset);
    Operand* size = b.C(bitSize);
    // Other threads may write the neighbouring bytes of the same word at the same time. A plain
    // load, insert and store could undo their writes; the swap loop retries instead.
    CompareAndSwapLoop(b, memoryId, word,
                       [&](Operand* current) { return BitfieldInsert(context, current, value, bit, size); });
    b.ReturnNoValue();
    return b.Finish("SharedStore" + std::to_string(bitSize) + "_" + std::to_string(memoryId),
                    /*returnsValue=*/false, 2, 0);
}

// A0 the value, A1 the lane or delta, A2 the control word (clamp in bits
// 0-4, segment mask in bits 8-12); A3 receives whether the source lane is in
// range. Out of range, the own value is returned.
Function* GenerateShuffle(Common::Arena& arena, HelperFunctionName name, int32_t subgroupSize) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    const bool wide = subgroupSize > 32;
    Operand* value = b.Arg(0);
    Operand* lane = b.Arg(1);
    Operand* control = b.Arg(2);

    // Lanes count within the current 32-lane group.
    Operand* laneId = Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    // The clamp and segment masks have five bits, so the lane is reduced to its place within 32
    // lanes: lane 37 becomes 5. The group is put back before the shuffle.
    if (wide) {
        Operand* mask31 = b.C(31);
        laneId = BitwiseAnd(context, laneId, mask31);
    }
    Operand* clampMask = b.C(0x1F);
    Operand* clamp = BitwiseAnd(context, control, clampMask);
    Operand* eight = b.C(8);
    Operand* segmentShifted = ShiftRightU32(context, control, eight);
    Operand* segmentMask = b.C(0x1F);
    Operand* segment = BitwiseAnd(context, segmentShifted, segmentMask);
    // The segment bits of the lane are fixed and the clamp fills the others. With control word
    // 0x1C03, the clamp is 3 and the segment 0x1C; for lane 6 this gives minLane 6 & 0x1C = 4 and
    // maxLane 3 | 4 = 7, a group of four lanes.
    Operand* minLane = BitwiseAnd(context, laneId, segment);
    Operand* notSegment = BitwiseNot(context, segment);
    Operand* clampOutside = BitwiseAnd(context, clamp, notSegment);
    Operand* maxLane = BitwiseOr(context, clampOutside, minLane);

    Operand* source = nullptr;
    Operand* inRange = nullptr;
    switch (name) {
    case HelperFunctionName::Shuffle: {
        // The requested lane keeps only its bits outside the segment and takes the rest from the
        // current lane. In the group 4-7, a request for lane 1 reads lane 5.
        Operand* laneOutside = BitwiseAnd(context, lane, notSegment);
        source = BitwiseOr(context, laneOutside, minLane);
        inRange = ICompareLessOrEqualUnsigned(context, source, maxLane);
        break;
    }
    case HelperFunctionName::ShuffleDown:
        // Only the upper bound is tested. In the group 4-7, lane 6 with a delta of 1 reads lane 7,
        // while a delta of 2 gives 8 and is out of range.
        source = IAdd(context, laneId, lane);
        inRange = ICompareLessOrEqualUnsigned(context, source, maxLane);
        break;
    case HelperFunctionName::ShuffleUp:
        source = ISubtract(context, laneId, lane);
        // The comparison is not the unsigned one used by the other cases, because the subtraction
        // can go below zero: lane 1 minus 2 is -1, which must count as less than minLane 0, not as
        // a huge lane number.
        inRange = ICompareGreaterOrEqual(context, source, minLane);
        break;
    default:
        // Reached for ShuffleXor, the one remaining name that GetOrCreateShuffleFunctionId
        // accepts.
        source = BitwiseExclusiveOr(context, laneId, lane);
        inRange = ICompareLessOrEqualUnsigned(context, source, maxLane);
        break;
    }
    Operand* validOut = b.Arg(3);
    // A3 follows the three inputs and is the single output, which is why Finish is given the
    // counts 3 and 1. It is written before the return, on which the function ends.
    Copy(context, validOut, inRange);

    Operand* index = source;
    if (wide) {
        // Keep the 32-lane group of the current lane.
        Operand* group = Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
        // Bits 5 and 6 number the 32-lane group, enough for 128 lanes. The lane id is loaded again
        // because laneId has already lost these bits. For lane 37 the group bits are 32, so source
        // 5 becomes index 37.
        Operand* groupMask = b.C(0x60);
        Operand* groupBits = BitwiseAnd(context, group, groupMask);
        index = BitwiseOr(context, groupBits, source);
    }
    Operand* shuffled = Shuffle(context, value, index);
    // The shuffle is emitted without a branch, so it also runs with an index that is out of range;
    // the select then discards that result in favour of the lane's own value.
    Operand* result = ConditionalSelect(context, inRange, shuffled, value);
    Return(context, result);
    return b.Finish(ToString(name), /*returnsValue=*/true, 3, 1);
}

// The render scale of texture index t: entry 1 + t of "render_scale"; vertex
// shaders come after the fragment shader's entries.
Operand* RenderScale(HelperFunctionBuilder& b, ShaderStage stage, Operand* textureIndex) {
    EmitterContext& context = b.context;
    Operand* scaleIndex = nullptr;
    // The count is read when the shader runs, so the generated code does not depend on how many
    // entries the fragment shader has. With a count of 3, texture 2 of a vertex shader uses entry
    // 1 + (2 + 3) = 6; in other stages it uses entry 3.
    if (stage == ShaderStage::Vertex) {
        Operand* countField = b.C(FragScaleCountField);
        Operand* fragScaleCount = Load(context, StorageKind::ConstantBuffer, SupportBufferBinding, countField);
        Operand* shifted = IAdd(context, textureIndex, fragScaleCount);
        Operand* one = b.C(1);
        scaleIndex = IAdd(context, one, shifted);
    } else {
        Operand* one = b.C(1);
        scaleIndex = IAdd(context, one, textureIndex);
    }
    Operand* scaleField = b.C(RenderScaleField);
    return Load(context, StorageKind::ConstantBuffer, SupportBufferBinding, scaleField, scaleIndex);
}

// Returns the input unchanged when the scale is 1.
void ReturnIfUnscaled(HelperFunctionBuilder& b, Operand* scale, Operand* input) {
    EmitterContext& context = b.context;
    Operand* one = b.F(1.0f);
    Operand* unscaled = FPCompareEqual(context, scale, one, Instruction::FP32);
    Operand* scaled = b.Label();
    // Jumps over the early return when the scale differs from 1. Emission continues after the
    // label, so the caller must still add the code for the scaled case and its return.
    BranchIfFalse(context, scaled, unscaled);
    Return(context, input);
    b.Mark(scaled);
}

// A0 is one integer coordinate and A1 the texture index. Fragment shaders also take A2, which is
// true when the coordinate is the Y one, so the function handles a single axis per call.
Function* GenerateTexelFetchScale(Common::Arena& arena, ShaderStage stage) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* coordinate = b.Arg(0);
    Operand* scale = RenderScale(b, stage, b.Arg(1));
    ReturnIfUnscaled(b, scale, coordinate);

    const bool isFragment = stage == ShaderStage::Fragment;
    if (isFragment) {
        // A negative scale: the fragment keeps its position within the
        // scaled texel.
        Operand* zero = b.F(0.0f);
        Operand* negative = FPCompareLess(context, scale, zero, Instruction::FP32);
        Operand* positive = b.Label();
        BranchIfFalse(context, positive, negative);
        // With a scale of -2, coordinate 10 and a fragment position of 7.5, the factor is 2, the
        // scaled coordinate 20 and the remainder 7.5 mod 2 = 1.5. The sum of 21.5 is then
        // converted to an integer.
        Operand* factor = FPNegate(context, scale, Instruction::FP32);
        Operand* yIndex = b.C(1);
        Operand* fragY = Load(context, StorageKind::Input, IoVariable::FragmentCoord, yIndex);
        Operand* xIndex = b.C(0);
        Operand* fragX = Load(context, StorageKind::Input, IoVariable::FragmentCoord, xIndex);
        Operand* position = ConditionalSelect(context, b.Arg(2), fragY, fragX);
        Operand* coordinateFloat = IConvertS32ToFP32(context, coordinate);
        Operand* scaledCoordinate = FPMultiply(context, coordinateFloat, factor, Instruction::FP32);
        Operand* within = FPModulo(context, position, factor, Instruction::FP32);
        Operand* sum = FPAdd(context, scaledCoordinate, within, Instruction::FP32);
        Operand* result = FP32ConvertToS32(context, sum);
        Return(context, result);
        b.Mark(positive);
    }

    Operand* coordinateFloat = IConvertS32ToFP32(context, coordinate);
    Operand* scaledCoordinate = FPMultiply(context, coordinateFloat, scale, Instruction::FP32);
    Operand* result = FP32ConvertToS32(context, scaledCoordinate);
    Return(context, result);
    // The input count has to follow the stage, since only the fragment variant reads A2.
    return b.Finish("TexelFetchScale", /*returnsValue=*/true, isFragment ? 3 : 2, 0);
}

Function* GenerateTextureSizeUnscale(Common::Arena& arena, ShaderStage stage) {
    HelperFunctionBuilder b(arena);
    EmitterContext& context = b.context;
    Operand* size = b.Arg(0);
    Operand* signedScale = RenderScale(b, stage, b.Arg(1));
    // The sign only selects the fetch mode in GenerateTexelFetchScale and has no bearing on a
    // size. It is dropped before the test against 1, so a scale of -1 also returns the size
    // unchanged.
    Operand* scale = FPAbsolute(context, signedScale, Instruction::FP32);
    ReturnIfUnscaled(b, scale, size);
    Operand* sizeFloat = IConvertS32ToFP32(context, size);
    // The inverse of the scaling: a size of 2560 at a scale of 2 is reported as 1280.
    Operand* unscaled = FPDivide(context, sizeFloat, scale, Instruction::FP32);
    Operand* result = FP32ConvertToS32(context, unscaled);
    Return(context, result);
    return b.Finish("TextureSizeUnscale", /*returnsValue=*/true, 2, 0);
}

// Being noreturn, it lets the default branches of functions that return a value end here without a
// return statement.
[[noreturn]] void ThrowInvalidName(HelperFunctionName name) {
    throw Common::ArgumentException("Invalid function name " + ToString(name));
}

} // namespace

std::string ToString(HelperFunctionName name) {
    switch (name) {
#define TARNVALE_X(member, value)     \
    case HelperFunctionName::member: \
        return #member;
        TARNVALE_HELPER_FUNCTION_NAMES(TARNVALE_X)
#undef TARNVALE_X
    }
    // Reached when the value is not one of the listed names, for example after a cast from an
    // integer. The number then appears in the exception text.
    return std::to_string(static_cast<int32_t>(name));
}

HelperFunctionManager::HelperFunctionManager(Common::Arena& arena, std::vector<Function*>& functions,
                                             ShaderStage stage)
    : arena_(arena), functions_(functions), stage_(stage) {}

int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName name) {
    switch (name) {
    case HelperFunctionName::ConvertDoubleToFloat:
    case HelperFunctionName::ConvertFloatToDouble:
    case HelperFunctionName::TexelFetchScale:
    case HelperFunctionName::TextureSizeUnscale:
        // The generators of these functions need neither an id nor a subgroup size, so zeros are
        // passed and the name alone is the key.
        return GetOrCreate(static_cast<int64_t>(name), name, 0, 0);
    default:
        ThrowInvalidName(name);
    }
}

int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName name, int32_t id) {
    switch (name) {
    case HelperFunctionName::SharedAtomicMaxS32:
    case HelperFunctionName::SharedAtomicMinS32:
    case HelperFunctionName::SharedStore8:
    case HelperFunctionName::SharedStore16: {
        // name | id << 16, without letting a large id wrap into another key.
        const int64_t key = static_cast<int64_t>(name) | static_cast<int64_t>(id) * 0x10000;
        // For id 3 the key is 0x30000 combined with the name. An id of 0 leaves just the name, as
        // in the other overload, but the two accept different names, so their keys do not meet.
        return GetOrCreate(key, name, id, 0);
    }
    default:
        ThrowInvalidName(name);
    }
}

int32_t HelperFunctionManager::GetOrCreateShuffleFunctionId(HelperFunctionName name, int32_t subgroupSize) {
    switch (name) {
    case HelperFunctionName::Shuffle:
    case HelperFunctionName::ShuffleDown:
    case HelperFunctionName::ShuffleUp:
    case HelperFunctionName::ShuffleXor:
        // The subgroup size is not part of the key. The first request for a name decides which
        // variant is built, and later ones get that function whatever size they pass, so one
        // manager must be used with one size.
        return GetOrCreate(static_cast<int64_t>(name), name, 0, subgroupSize);
    default:
        ThrowInvalidName(name);
    }
}

// Adds the function without a key: it cannot be found through the lookups, and adding the same
// pointer twice gives two indices.
int32_t HelperFunctionManager::AddFunction(IntermediateRepresentation::Function* function) {
    const auto id = static_cast<int32_t>(functions_.size());
    functions_.push_back(function);
    return id;
}

IntermediateRepresentation::Operand* HelperFunctionManager::GetBitOffset(EmitterContext& context,
                                                                         Operand* byteOffset) {
    // Byte offset 6 gives 6 & 3 = 2 and then 2 << 3 = 16, the position of that byte counted from
    // the low end of its word. The result is always 0, 8, 16 or 24.
    Operand* three = OperandHelper::Constant(context.Arena(), 3);
    Operand* byteInWord = BitwiseAnd(context, byteOffset, three);
    Operand* shift = OperandHelper::Constant(context.Arena(), 3);
    return ShiftLeft(context, byteInWord, shift);
}

int32_t HelperFunctionManager::GetOrCreate(int64_t key, HelperFunctionName name, int32_t id, int32_t subgroupSize) {
    if (auto found = functionIds_.find(key); found != functionIds_.end()) {
        return found->second;
    }
    // Generation comes before any change to the list or the map, so if it throws, neither holds an
    // entry for the key. The index is read right before the append and is therefore the function's
    // position.
    Function* function = Generate(name, id, subgroupSize);
    const auto functionId = static_cast<int32_t>(functions_.size());
    functions_.push_back(function);
    functionIds_.emplace(key, functionId);
    return functionId;
}

Function* HelperFunctionManager::Generate(HelperFunctionName name, int32_t id, int32_t subgroupSize) {
    switch (name) {
    case HelperFunctionName::ConvertDoubleToFloat:
        return GenerateConvertDoubleToFloat(arena_);
    case HelperFunctionName::ConvertFloatToDouble:
        return GenerateConvertFloatToDouble(arena_);
    case HelperFunctionName::SharedAtomicMaxS32:
        return GenerateSharedAtomicSigned(arena_, id, /*isMax=*/true);
    case HelperFunctionName::SharedAtomicMinS32:
        return GenerateSharedAtomicSigned(arena_, id, /*isMax=*/false);
    case HelperFunctionName::SharedStore8:
        return GenerateSharedStore(arena_, id, 8);
    case HelperFunctionName::SharedStore16:
        return GenerateSharedStore(arena_, id, 16);
    case HelperFunctionName::Shuffle:
    case HelperFunctionName::ShuffleDown:
    case HelperFunctionName::ShuffleUp:
    case HelperFunctionName::ShuffleXor:
        return GenerateShuffle(arena_, name, subgroupSize);
    case HelperFunctionName::TexelFetchScale:
        // The stage shapes the code but is missing from the key. This works because every function
        // of one manager is generated with the same stage_.
        return GenerateTexelFetchScale(arena_, stage_);
    case HelperFunctionName::TextureSizeUnscale:
        return GenerateTextureSizeUnscale(arena_, stage_);
    default:
        ThrowInvalidName(name);
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
