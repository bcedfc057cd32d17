/*
 * Defines lists and emits no code by itself: a caller passes its own macro as X, which is applied
 * to every row of the chosen list. The digit ending a list's name counts the operands after the
 * member name, so the X given to it takes one argument more than that digit. The lists are parted
 * by what surrounds those operands: a result type and id, an image-operands mask and span behind
 * them, nothing at all, or the call of an extended instruction. A row moved to a list of another
 * shape would give its instruction the wrong layout.
 */
#pragma once
// The builder methods of Module that share an operand shape, one X-macro
// list per shape. Module declares and defines its members from these lists,
// and the tests walk the same lists to check each member's operand layout, so
// a member added here is declared, built and checked at once.
//
// Each entry is X(Name, operand names...): the member Name makes the
// instruction OpName, and takes one instruction per named operand, in order.

// Result type and result id, then the named operands; appended to the
// function definitions.
#define SPV_GENERATOR_VALUE_OPS_1(X) \
    X(ConvertFToU, floatValue)       \
    X(ConvertFToS, floatValue)       \
    X(ConvertSToF, signedValue)      \
    X(ConvertUToF, unsignedValue)    \
    X(FConvert, floatValue)          \
    X(Bitcast, operand)              \
    X(SNegate, operand)              \
    X(FNegate, operand)              \
    X(Not, operand)                  \
    X(BitReverse, base)              \
    X(BitCount, base)                \
    X(IsNan, x)                      \
    X(LogicalNot, operand)           \
    X(DPdx, p)                       \
    X(DPdy, p)                       \
    X(Load, pointer)                 \
    X(Image, sampledImage)           \
    X(ImageQuerySize, image)         \
    X(ImageQueryLevels, image)       \
    X(ImageQuerySamples, image)

// Operands are told apart by position alone, so their order here must be the order SPIR-V gives
// them. AccessChain also stands in the lists for three and four operands, which makes overloads
// that differ in the number of indices: one here, two and three there. The FOrd comparisons are
// false when either operand is NaN, FOrdNotEqual included, so it is not the negation of FOrdEqual.
// The execution scope of the GroupNonUniform rows is an instruction like the other operands, so it
// is passed as the id of a constant, not as a literal.
#define SPV_GENERATOR_VALUE_OPS_2(X)                   \
    X(IAdd, operand1, operand2)                        \
    X(FAdd, operand1, operand2)                        \
    X(ISub, operand1, operand2)                        \
    X(FSub, operand1, operand2)                        \
    X(IMul, operand1, operand2)                        \
    X(FMul, operand1, operand2)                        \
    X(SDiv, operand1, operand2)                        \
    X(FDiv, operand1, operand2)                        \
    X(FMod, operand1, operand2)                        \
    X(UMulExtended, operand1, operand2)                \
    X(SMulExtended, operand1, operand2)                \
    X(ShiftRightLogical, base, shift)                  \
    X(ShiftRightArithmetic, base, shift)               \
    X(ShiftLeftLogical, base, shift)                   \
    X(BitwiseOr, operand1, operand2)                   \
    X(BitwiseXor, operand1, operand2)                  \
    X(BitwiseAnd, operand1, operand2)                  \
    X(LogicalNotEqual, operand1, operand2)             \
    X(LogicalOr, operand1, operand2)                   \
    X(LogicalAnd, operand1, operand2)                  \
    X(IEqual, operand1, operand2)                      \
    X(INotEqual, operand1, operand2)                   \
    X(UGreaterThan, operand1, operand2)                \
    X(SGreaterThan, operand1, operand2)                \
    X(UGreaterThanEqual, operand1, operand2)           \
    X(SGreaterThanEqual, operand1, operand2)           \
    X(ULessThan, operand1, operand2)                   \
    X(SLessThan, operand1, operand2)                   \
    X(ULessThanEqual, operand1, operand2)              \
    X(SLessThanEqual, operand1, operand2)              \
    X(FOrdEqual, operand1, operand2)                   \
    X(FOrdNotEqual, operand1, operand2)                \
    X(FOrdLessThan, operand1, operand2)                \
    X(FOrdGreaterThan, operand1, operand2)             \
    X(FOrdLessThanEqual, operand1, operand2)           \
    X(FOrdGreaterThanEqual, operand1, operand2)        \
    X(SampledImage, image, sampler)                    \
    X(VectorExtractDynamic, vector, index)             \
    X(ImageQuerySizeLod, image, levelOfDetail)         \
    X(ImageQueryLod, sampledImage, coordinate)         \
    X(AccessChain, base, index)                        \
    X(GroupNonUniformAll, execution, predicate)        \
    X(GroupNonUniformAny, execution, predicate)        \
    X(GroupNonUniformAllEqual, execution, value)       \
    X(GroupNonUniformBallot, execution, predicate)

// Select yields object1 where the condition is true and object2 where it is false. The two
// extracts differ in how they fill the upper bits: base 0xF0 with offset 4 and count 4 gives 15
// from BitFieldUExtract and -1 from BitFieldSExtract. The atomic increment and decrement stand
// here and not with AtomicIAdd because they take no value operand.
#define SPV_GENERATOR_VALUE_OPS_3(X)                          \
    X(Select, condition, object1, object2)                    \
    X(BitFieldSExtract, base, offset, count)                  \
    X(BitFieldUExtract, base, offset, count)                  \
    X(ImageTexelPointer, image, coordinate, sample)           \
    X(AccessChain, base, index1, index2)                      \
    X(AtomicIIncrement, pointer, memory, semantics)           \
    X(AtomicIDecrement, pointer, memory, semantics)           \
    X(GroupNonUniformShuffle, execution, value, id)           \
    X(GroupNonUniformShuffleXor, execution, value, mask)      \
    X(GroupNonUniformShuffleUp, execution, value, delta)      \
    X(GroupNonUniformShuffleDown, execution, value, delta)

// BitFieldInsert replaces count bits of base, from offset up, with the low bits of insert: base
// 0xFF00, insert 0xA, offset 4, count 4 gives 0xFFA0. The signed and unsigned atomic minimum and
// maximum are separate because they order the same bits differently: 0xFFFFFFFF is -1 to
// AtomicSMin but the largest value to AtomicUMin.
#define SPV_GENERATOR_VALUE_OPS_4(X)                       \
    X(BitFieldInsert, base, insert, offset, count)         \
    X(AccessChain, base, index1, index2, index3)           \
    X(AtomicExchange, pointer, memory, semantics, value)   \
    X(AtomicIAdd, pointer, memory, semantics, value)       \
    X(AtomicSMin, pointer, memory, semantics, value)       \
    X(AtomicUMin, pointer, memory, semantics, value)       \
    X(AtomicSMax, pointer, memory, semantics, value)       \
    X(AtomicUMax, pointer, memory, semantics, value)       \
    X(AtomicAnd, pointer, memory, semantics, value)        \
    X(AtomicOr, pointer, memory, semantics, value)         \
    X(AtomicXor, pointer, memory, semantics, value)

// Result type and result id, the named operands, then the image-operands
// mask (always written, also when it is None) and the span of image operands.
#define SPV_GENERATOR_IMAGE_OPS_2(X)                  \
    X(ImageSampleImplicitLod, sampledImage, coordinate) \
    X(ImageSampleExplicitLod, sampledImage, coordinate) \
    X(ImageFetch, image, coordinate)                  \
    X(ImageRead, image, coordinate)

// The third operand must come before the image-operands mask, so these rows cannot share the list
// for two operands. It is the depth to compare with in the Dref rows, but the component to gather
// in ImageGather.
#define SPV_GENERATOR_IMAGE_OPS_3(X)                                  \
    X(ImageSampleDrefImplicitLod, sampledImage, coordinate, depthReference) \
    X(ImageSampleDrefExplicitLod, sampledImage, coordinate, depthReference) \
    X(ImageGather, sampledImage, coordinate, component)               \
    X(ImageDrefGather, sampledImage, coordinate, depthReference)

// No result type and no result id; appended to the function definitions.
#define SPV_GENERATOR_NO_RESULT_OPS_0(X) \
    X(FunctionEnd)                       \
    X(Return)                            \
    X(Kill)                              \
    X(EmitVertex)                        \
    X(EndPrimitive)                      \
    X(BeginInvocationInterlockEXT)       \
    X(EndInvocationInterlockEXT)

// Both end their block, as Return and Kill do, so a label or FunctionEnd has to follow. A branch
// may name a label that is added later, since AddLabel gives the label its id and the ids of
// operands are read when the module is written.
#define SPV_GENERATOR_NO_RESULT_OPS_1(X) \
    X(Branch, targetLabel)               \
    X(ReturnValue, value)

// Store takes the destination first and the value second; both are instructions, so the compiler
// does not notice them swapped.
#define SPV_GENERATOR_NO_RESULT_OPS_2(X) \
    X(Store, pointer, object)            \
    X(MemoryBarrier, memory, semantics)

// The two scopes and the semantics are ids of constants, and the execution scope comes before the
// memory scope.
#define SPV_GENERATOR_NO_RESULT_OPS_3(X) \
    X(ControlBarrier, execution, memory, semantics)

// "GLSL.std.450" extended instructions: the member GlslName calls the
// instruction GLSLstd450Name with the named operands.
#define SPV_GENERATOR_GLSL_OPS_1(X) \
    X(RoundEven, x)                 \
    X(Trunc, x)                     \
    X(FAbs, x)                      \
    X(SAbs, x)                      \
    X(Floor, x)                     \
    X(Ceil, x)                      \
    X(Sin, x)                       \
    X(Cos, x)                       \
    X(Exp2, x)                      \
    X(Log2, x)                      \
    X(Sqrt, x)                      \
    X(InverseSqrt, x)               \
    X(PackHalf2x16, v)              \
    X(PackDouble2x32, v)            \
    X(UnpackHalf2x16, v)            \
    X(UnpackDouble2x32, v)          \
    X(FindILsb, value)              \
    X(FindSMsb, value)              \
    X(FindUMsb, value)

// The prefix picks how the bits are read: for 0xFFFFFFFF and 1, UMin gives 1 and SMin gives
// 0xFFFFFFFF, which is -1. FMin and FMax leave the result open when an operand is NaN, while NMin
// and NMax then return the other operand.
#define SPV_GENERATOR_GLSL_OPS_2(X) \
    X(FMin, x, y)                   \
    X(UMin, x, y)                   \
    X(SMin, x, y)                   \
    X(FMax, x, y)                   \
    X(UMax, x, y)                   \
    X(SMax, x, y)                   \
    X(NMin, x, y)                   \
    X(NMax, x, y)

// The clamps take the lower bound before the upper: x 7 with minimum 0 and maximum 5 gives 5, and
// a minimum above the maximum leaves the result undefined. Fma is a * b + c, so 2, 3, 4 gives 10.
#define SPV_GENERATOR_GLSL_OPS_3(X)     \
    X(FClamp, x, minimum, maximum)      \
    X(UClamp, x, minimum, maximum)      \
    X(SClamp, x, minimum, maximum)      \
    X(Fma, a, b, c)
