// The opcode builders in use: ids and placement of single members, and whole
// shaders of each stage kind that call every family of builders and must
// pass spirv-val.

#include "Spv.Generator/Module.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "SpirvWords.h"

namespace {

using namespace SpvTest;

// Scalar and vector types and constant makers over a shader module.
class Shader {
public:
    // Makes the common types once, for the tests to share. Tests can emit body instructions
    // straight after construction and call Entry().Finish() when the entry function is complete.
    explicit Shader(Spec::ExecutionModel model = Spec::ExecutionModel::GLCompute) : module_(model) {
        Bool = M().TypeBool();
        Int = M().TypeInt(32, 1);
        UInt = M().TypeInt(32, 0);
        Float = M().TypeFloat(32);
        Vec2 = M().TypeVector(Float, 2);
        Vec4 = M().TypeVector(Float, 4);
        IVec2 = M().TypeVector(Int, 2);
        UVec2 = M().TypeVector(UInt, 2);
        UVec4 = M().TypeVector(UInt, 4);
    }

    // The builder belongs to module_, so the reference is good only while this Shader lives.
    Module& M() { return module_.Builder; }
    ShaderModule& Entry() { return module_; }

    // The literal's kind follows the type of the constant: a signed literal for Int here, an
    // unsigned one for UInt and a float one for Float below.
    Instruction* I(int32_t value) {
        LiteralInteger* literal = LiteralInteger::FromInt32(value);
        return M().Constant(Int, literal);
    }
    Instruction* U(uint32_t value) {
        LiteralInteger* literal = LiteralInteger::FromUInt32(value);
        return M().Constant(UInt, literal);
    }
    Instruction* F(float value) {
        LiteralInteger* literal = LiteralInteger::FromFloat32(value);
        return M().Constant(Float, literal);
    }

    // SPIR-V wants a variable's type to be a pointer with the same storage class as the variable,
    // so one argument feeds both. The variable is returned after being added, because adding it
    // assigns its final id.
    Instruction* GlobalVariable(Instruction* type, Spec::StorageClass storageClass) {
        Instruction* pointer = M().TypePointer(storageClass, type);
        Instruction* variable = M().Variable(pointer, storageClass);
        M().AddGlobalVariable(variable);
        return variable;
    }

    // Puts each resource in descriptor set 0, so callers must choose different binding numbers to
    // keep resources apart.
    void Bind(Instruction* variable, int32_t binding) {
        M().Decorate(variable, Spec::Decoration::DescriptorSet, LiteralInteger::FromInt32(0));
        M().Decorate(variable, Spec::Decoration::Binding, LiteralInteger::FromInt32(binding));
    }

    Instruction* Bool = nullptr;
    Instruction* Int = nullptr;
    Instruction* UInt = nullptr;
    Instruction* Float = nullptr;
    Instruction* Vec2 = nullptr;
    Instruction* Vec4 = nullptr;
    Instruction* IVec2 = nullptr;
    Instruction* UVec2 = nullptr;
    Instruction* UVec4 = nullptr;

private:
    ShaderModule module_;
};

constexpr auto NoImageOperands = Spec::ImageOperandsMask::MaskNone;

TEST(ModuleBuildersTests, TheFirstGlslInstructionAlsoImportsTheSet) {
    Shader s;
    Module& m = s.M();
    // Made before the bound is read, so that the constant's type and value do not use up any of
    // the ids counted below.
    Instruction* x = s.F(-2.0f);
    // Bound is the next id to be handed out, which lets the test predict ids exactly.
    uint32_t next = m.Bound();
    Instruction* first = m.GlslFAbs(s.Float, x);
    EXPECT_EQ(first->Id, next + 1); // the import took `next`
    Instruction* second = m.GlslFAbs(s.Float, first);
    // Only one id further on: the second call finds the set already imported.
    EXPECT_EQ(second->Id, next + 2);
    s.Entry().Finish();

    auto instructions = Instructions(GenerateValid(m));
    auto imports = InstructionsOf(instructions, Spec::Op::OpExtInstImport);
    ASSERT_EQ(imports.size(), 1u);
    // Word 0 of an import is its length and opcode, word 1 its result id.
    EXPECT_EQ(imports[0].Words[1], next);
    auto calls = InstructionsOf(instructions, Spec::Op::OpExtInst);
    ASSERT_EQ(calls.size(), 2u);
    // 0x0006000C packs a length of 6 words and opcode 12. Then come result type, result id, the
    // set, instruction 4 (FAbs) and the argument.
    EXPECT_EQ(calls[0].Words, (std::vector<uint32_t>{0x0006000C, s.Float->Id, next + 1, next, 4, x->Id}));
}

TEST(ModuleBuildersTests, PointerTypesAreSharedUnlessForced) {
    Shader s;
    Module& m = s.M();
    Instruction* a = m.TypePointer(Spec::StorageClass::Private, s.Float);
    Instruction* b = m.TypePointer(Spec::StorageClass::Private, s.Float);
    // Asking twice gives two objects that carry one id. Types should therefore be compared by Id,
    // not by pointer.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Id, b->Id);
    // The last argument asks for a new type even though an equal one exists, which gives it an id
    // of its own.
    Instruction* forced = m.TypePointer(Spec::StorageClass::Private, s.Float, true);
    EXPECT_NE(forced->Id, a->Id);
    s.Entry().Finish();

    auto pointers = InstructionsOf(Instructions(GenerateValid(m)), Spec::Op::OpTypePointer);
    // Three requests leave two declarations: a and b share one, and the forced type has the other.
    ASSERT_EQ(pointers.size(), 2u);
    // 0x00040020 is 4 words of opcode 32; the 6 is storage class Private.
    EXPECT_EQ(pointers[0].Words, (std::vector<uint32_t>{0x00040020, a->Id, 6, s.Float->Id}));
    EXPECT_EQ(pointers[1].Words, (std::vector<uint32_t>{0x00040020, forced->Id, 6, s.Float->Id}));
}

TEST(ModuleBuildersTests, FunctionsAndVariablesTakeAnIdWhenMade) {
    Shader s;
    Module& m = s.M();
    // Made before `next` is read, so the function's own id is the first one counted.
    Instruction* functionType = m.TypeFunction(s.Entry().Void, {});
    uint32_t next = m.Bound();
    Instruction* function = m.Function(s.Entry().Void, Spec::FunctionControlMask::MaskNone, functionType);
    EXPECT_EQ(function->Id, next);
    Instruction* pointer = m.TypePointer(Spec::StorageClass::Private, s.Float);
    Instruction* variable = m.Variable(pointer, Spec::StorageClass::Private);
    // The function took `next` and the pointer type next + 1.
    EXPECT_EQ(variable->Id, next + 2);
    m.AddGlobalVariable(variable);
    // Adding the variable replaces the id it got when made, so an id read before AddGlobalVariable
    // is stale. References should go through the instruction.
    EXPECT_EQ(variable->Id, next + 3);

    Instruction* label = m.Label();
    // A label stays without an id until AddLabel places it; the bound below confirms that making
    // it used none.
    EXPECT_EQ(label->Id, Instruction::InvalidId);
    EXPECT_EQ(m.Bound(), next + 4);
    // Closes the entry function, so the instructions that follow belong to the second one.
    s.Entry().Finish();
    // The second function is placed after the first.
    m.AddFunction(function);
    m.AddLabel(label);
    EXPECT_EQ(label->Id, next + 4);
    m.Return();
    m.FunctionEnd();

    auto instructions = Instructions(GenerateValid(m));
    auto functions = InstructionsOf(instructions, Spec::Op::OpFunction);
    ASSERT_EQ(functions.size(), 2u);
    // Words 1 and 2 of OpFunction are result type and result id. The id from creation is kept
    // although the function was added much later, which lets calls refer to it before its body
    // exists.
    EXPECT_EQ(functions[1].Words[2], next);
}

TEST(ModuleBuildersTests, DecorationsGoToTheAnnotationsWheneverTheyAreMade) {
    Shader s(Spec::ExecutionModel::Fragment);
    Module& m = s.M();
    Instruction* output = s.GlobalVariable(s.Vec4, Spec::StorageClass::Output);
    Instruction* color = s.F(1.0f);
    std::array<Instruction*, 4> parts = {color, color, color, color};
    Instruction* value = m.CompositeConstruct(s.Vec4, parts);
    m.Store(output, value);
    // The entry point must name the output it uses; the tests here fill this list before calling
    // Finish.
    s.Entry().Interface.push_back(output);
    s.Entry().Finish();
    // Made last, written before every type.
    Instruction* decoration = m.Decorate(output, Spec::Decoration::Location, LiteralInteger::FromInt32(2));
    EXPECT_EQ(decoration->Opcode, Spec::Op::OpDecorate);
    EXPECT_EQ(decoration->Id, Instruction::InvalidId);
    EXPECT_EQ(decoration->ResultType, nullptr);

    auto instructions = Instructions(GenerateValid(m));
    // 0 stands for not found in both. That is unambiguous because a module opens with its
    // capabilities, never with a decoration or a type.
    std::size_t decorate = 0;
    std::size_t firstType = 0;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        if (instructions[i].Opcode == Spec::Op::OpDecorate) {
            decorate = i;
        }
        // The zero test keeps the first match only, whereas `decorate` above keeps the last one.
        if (firstType == 0 && instructions[i].Opcode == Spec::Op::OpTypeVoid) {
            firstType = i;
        }
    }
    EXPECT_LT(decorate, firstType);
    // 0x00040047 is 4 words of opcode 71, followed by the target, 30 for Location and the location
    // 2.
    EXPECT_EQ(instructions[decorate].Words, (std::vector<uint32_t>{0x00040047, output->Id, 30, 2}));
}

TEST(ModuleBuildersTests, ExactOperandWordsOfBranchesAndImages) {
    Shader s(Spec::ExecutionModel::Fragment);
    Module& m = s.M();
    // The four numbers are depth, arrayed, multisampled and sampled; the final 1 marks an image
    // that is used with a sampler.
    Instruction* image = m.TypeImage(s.Float, Spec::Dim::Dim2D, 0, 0, 0, 1, Spec::ImageFormat::Unknown);
    Instruction* sampledImage = m.TypeSampledImage(image);
    Instruction* texture = s.GlobalVariable(sampledImage, Spec::StorageClass::UniformConstant);
    s.Bind(texture, 0);
    Instruction* output = s.GlobalVariable(s.Vec4, Spec::StorageClass::Output);
    m.Decorate(output, Spec::Decoration::Location, LiteralInteger::FromInt32(0));
    s.Entry().Interface.push_back(output);

    Instruction* half = s.F(0.5f);
    std::array<Instruction*, 2> coordinateParts = {half, half};
    Instruction* coordinate = m.ConstantComposite(s.Vec2, coordinateParts);
    Instruction* combined = m.Load(sampledImage, texture);
    Instruction* sample = m.ImageSampleImplicitLod(s.Vec4, combined, coordinate, NoImageOperands, {});
    m.Store(output, sample);

    Instruction* yes = m.ConstantTrue(s.Bool);
    Instruction* then = m.Label();
    Instruction* merge = m.Label();
    // SPIR-V requires the merge instruction directly before the branch that ends the block, so
    // nothing may be emitted between these two calls.
    m.SelectionMerge(merge, Spec::SelectionControlMask::MaskNone);
    // Neither target has an id yet. The branch refers to the label instructions themselves, so the
    // ids they get from AddLabel further down are the ones written.
    Instruction* branch = m.BranchConditional(yes, then, merge);
    m.AddLabel(then);
    // Each block has to end in a branch or another terminator before the next label opens; here
    // the taken side simply joins the merge block.
    m.Branch(merge);
    m.AddLabel(merge);
    s.Entry().Finish();

    // The words are read after generation, when both labels have ids. The sample starts with
    // 0x00060057: 6 words of opcode 87, the sixth being the mask.
    GenerateValid(m);
    // The mask word is written even when it is None; no weights, no words.
    EXPECT_EQ(WordsOf(*sample),
              (std::vector<uint32_t>{0x00060057, s.Vec4->Id, sample->Id, combined->Id, coordinate->Id, 0}));
    // 0x000400FA is 4 words of opcode 250: the head word, the condition and two labels. Two
    // weights would make it 6 words.
    EXPECT_EQ(WordsOf(*branch), (std::vector<uint32_t>{0x000400FA, yes->Id, then->Id, merge->Id}));
}

// One compute shader through every family of value, atomic, subgroup,
// barrier, call and structured-control-flow builders.
TEST(ModuleBuildersTests, AComputeShaderOfEveryFamilyIsValid) {
    Shader s;
    Module& m = s.M();
    // Float64 covers the double conversions. The others cover the subgroup ballot, the shuffles by
    // index and by XOR, the shuffles up and down, and the votes. The validator rejects an
    // instruction whose capability is not declared.
    m.AddCapability(Spec::Capability::Float64);
    m.AddCapability(Spec::Capability::GroupNonUniformBallot);
    m.AddCapability(Spec::Capability::GroupNonUniformShuffle);
    m.AddCapability(Spec::Capability::GroupNonUniformShuffleRelative);
    m.AddCapability(Spec::Capability::GroupNonUniformVote);

    // A storage buffer { uint data[]; } at set 0, binding 0.
    Instruction* runtimeArray = m.TypeRuntimeArray(s.UInt);
    // Elements of four bytes lie back to back, as a uint array needs. Explicit layout is required
    // in a storage buffer, hence this stride, the Block decoration and the member offset.
    m.Decorate(runtimeArray, Spec::Decoration::ArrayStride, LiteralInteger::FromInt32(4));
    std::array<Instruction*, 1> members = {runtimeArray};
    Instruction* block = m.TypeStruct(members);
    m.Decorate(block, Spec::Decoration::Block);
    LiteralInteger* member0 = LiteralInteger::FromInt32(0);
    m.MemberDecorate(block, member0, Spec::Decoration::Offset, LiteralInteger::FromInt32(0));
    m.MemberName(block, member0, "data");
    Instruction* buffer = s.GlobalVariable(block, Spec::StorageClass::StorageBuffer);
    m.Name(buffer, "buffer");
    s.Bind(buffer, 0);
    // An access chain yields a pointer to one uint, so its type differs from the pointer type of
    // the whole block.
    Instruction* elementPointer = m.TypePointer(Spec::StorageClass::StorageBuffer, s.UInt);
    Instruction* functionPointer = m.TypePointer(Spec::StorageClass::Function, s.UInt);

    // Locals first in the entry block.
    Instruction* local = m.Variable(functionPointer, Spec::StorageClass::Function);
    // Function variables must come before the other instructions of the first block. This one is
    // later filled and passed by pointer to the called function.
    m.AddLocalVariable(local);

    Instruction* i0 = s.I(0);
    Instruction* i3 = s.I(3);
    Instruction* u1 = s.U(1);
    Instruction* u5 = s.U(5);
    Instruction* f2 = s.F(2.0f);
    Instruction* f3 = s.F(3.0f);

    // The first index picks member 0 of the block and the second an array element. This call lists
    // its indexes directly; the next one passes an array and reaches element 3.
    Instruction* first = m.AccessChain(elementPointer, buffer, i0, i0);
    Instruction* indexes[] = {i0, i3};
    Instruction* second = m.AccessChain(elementPointer, buffer, indexes);
    // The two loaded values start a chain in which most results feed a later step, so a wrong
    // result type tends to surface as an invalid operand.
    Instruction* a = m.Load(s.UInt, first);
    Instruction* b = m.Load(s.UInt, second);

    // Integer arithmetic and bits.
    Instruction* sum = m.IAdd(s.UInt, a, b);
    Instruction* difference = m.ISub(s.UInt, sum, u1);
    Instruction* product = m.IMul(s.UInt, difference, u5);
    Instruction* shifted = m.ShiftLeftLogical(s.UInt, product, u1);
    Instruction* shiftedBack = m.ShiftRightLogical(s.UInt, shifted, u1);
    Instruction* ored = m.BitwiseOr(s.UInt, shiftedBack, a);
    Instruction* anded = m.BitwiseAnd(s.UInt, ored, b);
    Instruction* xored = m.BitwiseXor(s.UInt, anded, u5);
    Instruction* inverted = m.Not(s.UInt, xored);
    Instruction* reversed = m.BitReverse(s.UInt, inverted);
    Instruction* bits = m.BitCount(s.UInt, reversed);
    // Offset 0 and count 3 select the lowest three bits; the insert below uses the same range.
    Instruction* extracted = m.BitFieldUExtract(s.UInt, bits, i0, i3);
    Instruction* inserted = m.BitFieldInsert(s.UInt, extracted, a, i0, i3);
    // Int and UInt are distinct types, so the bits are reinterpreted before the signed operations
    // take over.
    Instruction* signedValue = m.Bitcast(s.Int, inserted);
    Instruction* negated = m.SNegate(s.Int, signedValue);
    Instruction* quotient = m.SDiv(s.Int, negated, i3);
    Instruction* arithmetic = m.ShiftRightArithmetic(s.Int, quotient, i3);
    Instruction* signedField = m.BitFieldSExtract(s.Int, arithmetic, i0, i3);
    // The extended multiplications return two results at once, in a struct of two equal members
    // with the low half first.
    Instruction* unsignedPair = m.TypeStruct(std::array<Instruction*, 2>{s.UInt, s.UInt});
    Instruction* signedPair = m.TypeStruct(std::array<Instruction*, 2>{s.Int, s.Int});
    Instruction* wide = m.UMulExtended(unsignedPair, a, b);
    Instruction* signedWide = m.SMulExtended(signedPair, signedField, signedField);
    LiteralInteger* high = LiteralInteger::FromInt32(1);
    // Index 1 takes the high half. One literal object serves both extracts.
    Instruction* highWord = m.CompositeExtract(s.UInt, wide, std::array<LiteralInteger*, 1>{high});
    Instruction* signedHigh = m.CompositeExtract(s.Int, signedWide, std::array<LiteralInteger*, 1>{high});

    // Comparisons and logic.
    Instruction* equal = m.IEqual(s.Bool, a, b);
    Instruction* notEqual = m.INotEqual(s.Bool, a, b);
    Instruction* ugt = m.UGreaterThan(s.Bool, a, b);
    Instruction* uge = m.UGreaterThanEqual(s.Bool, a, b);
    Instruction* ult = m.ULessThan(s.Bool, a, b);
    Instruction* ule = m.ULessThanEqual(s.Bool, a, b);
    Instruction* sgt = m.SGreaterThan(s.Bool, signedHigh, i0);
    Instruction* sge = m.SGreaterThanEqual(s.Bool, signedHigh, i0);
    Instruction* slt = m.SLessThan(s.Bool, signedHigh, i0);
    Instruction* sle = m.SLessThanEqual(s.Bool, signedHigh, i0);
    // The comparison results are combined in pairs, and the combined values later feed the select
    // and the subgroup operations.
    Instruction* either = m.LogicalOr(s.Bool, equal, notEqual);
    Instruction* both = m.LogicalAnd(s.Bool, ugt, uge);
    Instruction* differs = m.LogicalNotEqual(s.Bool, ult, ule);
    Instruction* neither = m.LogicalNot(s.Bool, either);
    Instruction* any = m.LogicalOr(s.Bool, both, differs);
    Instruction* signedAny = m.LogicalAnd(s.Bool, sgt, sge);
    Instruction* signedAll = m.LogicalOr(s.Bool, slt, sle);
    // `either` is true for any a and b, being equal or not equal. So `neither` is false and the
    // select yields a.
    Instruction* chosen = m.Select(s.UInt, neither, highWord, a);

    // Floating point and conversions.
    Instruction* asFloat = m.ConvertUToF(s.Float, chosen);
    Instruction* fromSigned = m.ConvertSToF(s.Float, signedHigh);
    Instruction* fsum = m.FAdd(s.Float, asFloat, fromSigned);
    Instruction* fdifference = m.FSub(s.Float, fsum, f2);
    Instruction* fproduct = m.FMul(s.Float, fdifference, f3);
    Instruction* fquotient = m.FDiv(s.Float, fproduct, f2);
    Instruction* fremainder = m.FMod(s.Float, fquotient, f3);
    Instruction* fnegated = m.FNegate(s.Float, fremainder);
    // This and the six comparisons below feed nothing further; they are in the shader so that the
    // validator checks their types.
    Instruction* isNan = m.IsNan(s.Bool, fnegated);
    Instruction* fequal = m.FOrdEqual(s.Bool, fnegated, f2);
    Instruction* fnotEqual = m.FOrdNotEqual(s.Bool, fnegated, f2);
    Instruction* fless = m.FOrdLessThan(s.Bool, fnegated, f2);
    Instruction* fgreater = m.FOrdGreaterThan(s.Bool, fnegated, f2);
    Instruction* flessEqual = m.FOrdLessThanEqual(s.Bool, fnegated, f2);
    Instruction* fgreaterEqual = m.FOrdGreaterThanEqual(s.Bool, fnegated, f2);
    // The value is widened to double, split into two uints, joined again and narrowed. That gives
    // both packing builders operands of the types they demand.
    Instruction* doubleType = m.TypeFloat(64);
    Instruction* widened = m.FConvert(doubleType, fnegated);
    Instruction* halves = m.GlslUnpackDouble2x32(s.UVec2, widened);
    Instruction* packedDouble = m.GlslPackDouble2x32(doubleType, halves);
    Instruction* narrowed = m.FConvert(s.Float, packedDouble);
    Instruction* toUnsigned = m.ConvertFToU(s.UInt, narrowed);
    Instruction* toSigned = m.ConvertFToS(s.Int, narrowed);

    // GLSL.std.450.
    Instruction* g = m.GlslFAbs(s.Float, narrowed);
    // The variable is reused, but each call creates a new instruction with its own id that takes
    // the previous one as operand.
    g = m.GlslFloor(s.Float, g);
    g = m.GlslCeil(s.Float, g);
    g = m.GlslTrunc(s.Float, g);
    g = m.GlslRoundEven(s.Float, g);
    g = m.GlslSin(s.Float, g);
    g = m.GlslCos(s.Float, g);
    g = m.GlslExp2(s.Float, g);
    g = m.GlslLog2(s.Float, g);
    g = m.GlslSqrt(s.Float, g);
    g = m.GlslInverseSqrt(s.Float, g);
    g = m.GlslFMin(s.Float, g, f2);
    g = m.GlslFMax(s.Float, g, f3);
    g = m.GlslFClamp(s.Float, g, f2, f3);
    g = m.GlslFma(s.Float, g, f2, f3);
    // A second chain for signed integers, and a third below for unsigned ones, because these
    // instructions differ by signedness.
    Instruction* si = m.GlslSAbs(s.Int, toSigned);
    si = m.GlslSMin(s.Int, si, i3);
    si = m.GlslSMax(s.Int, si, i0);
    si = m.GlslSClamp(s.Int, si, i0, i3);
    si = m.GlslFindSMsb(s.Int, si);
    si = m.GlslFindILsb(s.Int, si);
    Instruction* ui = m.GlslUMin(s.UInt, toUnsigned, u5);
    ui = m.GlslUMax(s.UInt, ui, u1);
    ui = m.GlslUClamp(s.UInt, ui, u1, u5);
    ui = m.GlslFindUMsb(s.UInt, ui);
    // Packing to halves takes a two-component vector and gives one uint, so the scalar is doubled
    // up first.
    std::array<Instruction*, 2> pairParts = {g, g};
    Instruction* pair = m.CompositeConstruct(s.Vec2, pairParts);
    Instruction* packedHalves = m.GlslPackHalf2x16(s.UInt, pair);
    Instruction* unpacked = m.GlslUnpackHalf2x16(s.Vec2, packedHalves);

    // Vectors.
    std::array<Instruction*, 4> vectorParts = {g, g, f2, f3};
    Instruction* vector = m.CompositeConstruct(s.Vec4, vectorParts);
    // A shuffle numbers the lanes of both inputs in a row: 0 to 3 for the first, 4 to 7 for the
    // second. Lane 5 is therefore component 1 of the second vector, and the result is {g, g}.
    std::array<LiteralInteger*, 2> lanes = {LiteralInteger::FromInt32(0), LiteralInteger::FromInt32(5)};
    Instruction* shuffled = m.VectorShuffle(s.Vec2, vector, vector, lanes);
    // The index here is an id, not a literal; 3 selects the last component, f3.
    Instruction* lane = m.VectorExtractDynamic(s.Float, vector, i3);
    (void)shuffled;
    (void)lane;
    (void)unpacked;

    // Atomics on the buffer and barriers.
    Instruction* device = s.U(static_cast<uint32_t>(Spec::Scope::Device));
    // Scopes and memory semantics are passed as ids of constants, which is why the enum values are
    // turned into uint constants first.
    Instruction* workgroup = s.U(static_cast<uint32_t>(Spec::Scope::Workgroup));
    Instruction* subgroup = s.U(static_cast<uint32_t>(Spec::Scope::Subgroup));
    // 0 asks for no ordering beyond atomicity itself.
    Instruction* relaxed = s.U(0);
    // 0x8 is the ordering bit and 0x100 the workgroup bit; the next constant pairs the same 0x8
    // with 0x40.
    Instruction* barrierSemantics = s.U(0x108); // AcquireRelease | WorkgroupMemory
    Instruction* memorySemantics = s.U(0x48);   // AcquireRelease | UniformMemory
    m.AtomicIAdd(s.UInt, first, device, relaxed, u1);
    m.AtomicExchange(s.UInt, first, device, relaxed, ui);
    m.AtomicUMin(s.UInt, first, device, relaxed, ui);
    m.AtomicUMax(s.UInt, first, device, relaxed, ui);
    // Signed minimum and maximum work on the uint element too: the opcode, not the type, decides
    // how the bits are compared.
    m.AtomicSMin(s.UInt, first, device, relaxed, ui);
    m.AtomicSMax(s.UInt, first, device, relaxed, ui);
    m.AtomicAnd(s.UInt, first, device, relaxed, ui);
    m.AtomicOr(s.UInt, first, device, relaxed, ui);
    m.AtomicXor(s.UInt, first, device, relaxed, ui);
    m.AtomicIIncrement(s.UInt, second, device, relaxed);
    m.AtomicIDecrement(s.UInt, second, device, relaxed);
    // Takes one semantics operand for success and one for failure, then the new value and the
    // comparator: `ui` is stored only if the old value equals `a`.
    m.AtomicCompareExchange(s.UInt, second, device, relaxed, relaxed, ui, a);
    // The two scopes are that of the waiting invocations and that of the memory made visible.
    m.ControlBarrier(workgroup, workgroup, barrierSemantics);
    m.MemoryBarrier(device, memorySemantics);

    // Subgroup operations.
    Instruction* ballot = m.GroupNonUniformBallot(s.UVec4, subgroup, any);
    // This vote becomes the loop condition and the next one the condition inside the loop.
    Instruction* all = m.GroupNonUniformAll(s.Bool, subgroup, signedAny);
    Instruction* anyLane = m.GroupNonUniformAny(s.Bool, subgroup, signedAll);
    Instruction* same = m.GroupNonUniformAllEqual(s.Bool, subgroup, a);
    Instruction* shuffle = m.GroupNonUniformShuffle(s.UInt, subgroup, a, u1);
    // Each shuffle takes the result of the one before, and the last is stored in the local
    // variable for the call.
    Instruction* shuffleXor = m.GroupNonUniformShuffleXor(s.UInt, subgroup, shuffle, u1);
    Instruction* shuffleUp = m.GroupNonUniformShuffleUp(s.UInt, subgroup, shuffleXor, u1);
    Instruction* shuffleDown = m.GroupNonUniformShuffleDown(s.UInt, subgroup, shuffleUp, u1);
    (void)ballot;
    (void)same;

    // A call: uint read(uint* p) { return *p; }
    m.Store(local, shuffleDown);
    std::array<Instruction*, 1> parameterTypes = {functionPointer};
    Instruction* readType = m.TypeFunction(s.UInt, parameterTypes);
    // The function has its id from here on, so it can be called now. Its body has to wait until
    // the entry function is closed.
    Instruction* read = m.Function(s.UInt, Spec::FunctionControlMask::MaskNone, readType);
    // Passes the pointer itself; its type must equal the declared parameter type, which is the
    // same functionPointer.
    std::array<Instruction*, 1> arguments = {local};
    Instruction* called = m.FunctionCall(s.UInt, read, arguments);
    m.Store(second, called);

    // while (all) { if (anyLane) {} } with a branch weight hint.
    Instruction* header = m.Label();
    Instruction* body = m.Label();
    Instruction* then = m.Label();
    Instruction* after = m.Label();
    Instruction* continueTarget = m.Label();
    Instruction* merge = m.Label();
    // A loop header has to be a block of its own, because the back edge needs a label to return
    // to.
    m.Branch(header);
    m.AddLabel(header);
    // Names the exit and the continue block, and must stand directly before the conditional
    // branch.
    m.LoopMerge(merge, continueTarget, Spec::LoopControlMask::MaskNone);
    m.BranchConditional(all, body, merge);
    m.AddLabel(body);
    m.SelectionMerge(after, Spec::SelectionControlMask::MaskNone);
    // Weights 1 and 3 hint that the `then` side is taken about one time in four.
    std::array<LiteralInteger*, 2> weights = {LiteralInteger::FromInt32(1), LiteralInteger::FromInt32(3)};
    m.BranchConditional(anyLane, then, after, weights);
    m.AddLabel(then);
    m.Branch(after);
    m.AddLabel(after);
    m.Branch(continueTarget);
    m.AddLabel(continueTarget);
    // The only way back to the header leads through the continue target, as structured control
    // flow demands.
    m.Branch(header);
    m.AddLabel(merge);
    (void)isNan;
    (void)fequal;
    (void)fnotEqual;
    (void)fless;
    (void)fgreater;
    (void)flessEqual;
    (void)fgreaterEqual;
    // The merge block is still open here, without a terminator; finishing the entry function has
    // to close it.
    s.Entry().Finish();

    m.AddFunction(read);
    // Parameters come between the function and its first label, in the order of the function type.
    Instruction* pointerParameter = m.FunctionParameter(functionPointer);
    Instruction* readEntry = m.Label();
    m.AddLabel(readEntry);
    Instruction* loaded = m.Load(s.UInt, pointerParameter);
    m.ReturnValue(loaded);
    m.FunctionEnd();

    auto instructions = Instructions(GenerateValid(m));
    // The many GLSL calls above share a single import.
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpExtInstImport).size(), 1u);
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpFunction).size(), 2u);
}

// A fragment shader through the image, derivative, interlock and kill builders.
TEST(ModuleBuildersTests, AFragmentShaderOfEveryImageFamilyIsValid) {
    Shader s(Spec::ExecutionModel::Fragment);
    Module& m = s.M();
    // The image queries need ImageQuery. The interlock instructions need their own capability and
    // also the extension named below.
    m.AddCapability(Spec::Capability::ImageQuery);
    m.AddCapability(Spec::Capability::FragmentShaderPixelInterlockEXT);
    m.AddExtension("SPV_EXT_fragment_shader_interlock");

    Instruction* image = m.TypeImage(s.Float, Spec::Dim::Dim2D, 0, 0, 0, 1, Spec::ImageFormat::Unknown);
    Instruction* sampledImage = m.TypeSampledImage(image);
    // Depth is 1 here, for the comparison samples. Further down, multisampled is 1 for the sample
    // query, and sampled is 2 for an image that is read and written without a sampler.
    Instruction* depthImage = m.TypeImage(s.Float, Spec::Dim::Dim2D, 1, 0, 0, 1, Spec::ImageFormat::Unknown);
    Instruction* sampledDepth = m.TypeSampledImage(depthImage);
    Instruction* msImage = m.TypeImage(s.Float, Spec::Dim::Dim2D, 0, 0, 1, 1, Spec::ImageFormat::Unknown);
    Instruction* storageImage = m.TypeImage(s.UInt, Spec::Dim::Dim2D, 0, 0, 0, 2, Spec::ImageFormat::R32ui);
    Instruction* sampler = m.TypeSampler();

    Instruction* combinedVariable = s.GlobalVariable(sampledImage, Spec::StorageClass::UniformConstant);
    Instruction* depthVariable = s.GlobalVariable(sampledDepth, Spec::StorageClass::UniformConstant);
    Instruction* imageVariable = s.GlobalVariable(image, Spec::StorageClass::UniformConstant);
    Instruction* samplerVariable = s.GlobalVariable(sampler, Spec::StorageClass::UniformConstant);
    Instruction* msVariable = s.GlobalVariable(msImage, Spec::StorageClass::UniformConstant);
    Instruction* storageVariable = s.GlobalVariable(storageImage, Spec::StorageClass::UniformConstant);
    int32_t binding = 0;
    for (Instruction* variable :
         {combinedVariable, depthVariable, imageVariable, samplerVariable, msVariable, storageVariable}) {
        // Bindings run from 0 to 5 in the order of the list, so no two resources share one.
        s.Bind(variable, binding++);
    }
    Instruction* uvVariable = s.GlobalVariable(s.Vec2, Spec::StorageClass::Input);
    Instruction* colorVariable = s.GlobalVariable(s.Vec4, Spec::StorageClass::Output);
    m.Decorate(uvVariable, Spec::Decoration::Location, LiteralInteger::FromInt32(0));
    m.Decorate(colorVariable, Spec::Decoration::Location, LiteralInteger::FromInt32(0));
    // Holds just the input and the output; the resource variables above are not listed.
    s.Entry().Interface = {uvVariable, colorVariable};

    Instruction* i0 = s.I(0);
    Instruction* u0 = s.U(0);
    Instruction* u1 = s.U(1);
    Instruction* f0 = s.F(0.0f);
    Instruction* dref = s.F(0.5f);
    Instruction* i1 = s.I(1);
    std::array<Instruction*, 2> offsetParts = {i1, i0};
    // ConstOffset accepts only a constant, so the offset (1, 0) is built as a constant composite
    // and not in the function body.
    Instruction* offset = m.ConstantComposite(s.IVec2, offsetParts);
    std::array<Instruction*, 2> texelParts = {i0, i1};
    Instruction* texel = m.ConstantComposite(s.IVec2, texelParts);
    std::array<Instruction*, 1> lod = {f0};
    // Fetching takes an integer level of detail, while the explicit samples take the float one
    // above.
    std::array<Instruction*, 1> intLod = {i0};
    std::array<Instruction*, 1> constOffset = {offset};

    Instruction* uv = m.Load(s.Vec2, uvVariable);
    Instruction* combined = m.Load(sampledImage, combinedVariable);
    Instruction* color = m.ImageSampleImplicitLod(s.Vec4, combined, uv, NoImageOperands, {});
    // Results that nothing reads are dropped on purpose: the instructions are in the module all
    // the same and get validated.
    m.ImageSampleExplicitLod(s.Vec4, combined, uv, Spec::ImageOperandsMask::Lod, lod);
    Instruction* depth = m.Load(sampledDepth, depthVariable);
    // A depth comparison yields one float, unlike the four components of a plain sample.
    m.ImageSampleDrefImplicitLod(s.Float, depth, uv, dref, NoImageOperands, {});
    m.ImageSampleDrefExplicitLod(s.Float, depth, uv, dref, Spec::ImageOperandsMask::Lod, lod);
    // The integer constant picks the component to gather, here the first.
    m.ImageGather(s.Vec4, combined, uv, i0, Spec::ImageOperandsMask::ConstOffset, constOffset);
    m.ImageDrefGather(s.Vec4, depth, uv, dref, NoImageOperands, {});
    // Fetches, size and level queries take an image without its sampler, so it is taken out of the
    // combined one.
    Instruction* plain = m.Image(image, combined);
    m.ImageFetch(s.Vec4, plain, texel, Spec::ImageOperandsMask::Lod, intLod);
    m.ImageQuerySizeLod(s.IVec2, plain, i0);
    m.ImageQueryLevels(s.Int, plain);
    m.ImageQueryLod(s.Vec2, combined, uv);
    Instruction* separateImage = m.Load(image, imageVariable);
    Instruction* separateSampler = m.Load(sampler, samplerVariable);
    // SPIR-V wants a combined image to be used in the block that makes it, so the sample follows
    // before any branch.
    Instruction* joined = m.SampledImage(sampledImage, separateImage, separateSampler);
    m.ImageSampleImplicitLod(s.Vec4, joined, uv, NoImageOperands, {});
    Instruction* multisampled = m.Load(msImage, msVariable);
    m.ImageQuerySamples(s.Int, multisampled);

    Instruction* storage = m.Load(storageImage, storageVariable);
    // This size query has no level operand; it fits a storage image, which has no mip chain to
    // choose from.
    m.ImageQuerySize(s.IVec2, storage);
    Instruction* stored = m.ImageRead(s.UVec4, storage, texel, NoImageOperands, {});
    m.ImageWrite(storage, texel, stored, NoImageOperands, {});
    Instruction* texelPointerType = m.TypePointer(Spec::StorageClass::Image, s.UInt);
    // Takes the variable and not the loaded image, since an atomic needs a place in memory. The
    // last operand is the sample index, 0 for an image that is not multisampled.
    Instruction* texelPointer = m.ImageTexelPointer(texelPointerType, storageVariable, texel, u0);
    Instruction* device = s.U(static_cast<uint32_t>(Spec::Scope::Device));
    // u0 doubles as the memory semantics, meaning none.
    m.AtomicIAdd(s.UInt, texelPointer, device, u0, u1);

    LiteralInteger* x = LiteralInteger::FromInt32(0);
    Instruction* u = m.CompositeExtract(s.Float, uv, std::array<LiteralInteger*, 1>{x});
    Instruction* dx = m.DPdx(s.Float, u);
    Instruction* dy = m.DPdy(s.Float, u);
    Instruction* steep = m.FOrdGreaterThan(s.Bool, dx, dy);

    // The store has to lie between begin and end for the interlock to order it among overlapping
    // fragments.
    m.BeginInvocationInterlockEXT();
    m.Store(colorVariable, color);
    m.EndInvocationInterlockEXT();

    Instruction* discard = m.Label();
    Instruction* keep = m.Label();
    m.SelectionMerge(keep, Spec::SelectionControlMask::MaskNone);
    m.BranchConditional(steep, discard, keep);
    m.AddLabel(discard);
    // Ends its block by itself, so no branch to `keep` follows.
    m.Kill();
    m.AddLabel(keep);
    s.Entry().Finish();
    // Added after Finish, yet written in the section for execution modes. The interlock
    // instructions are valid only if the entry point declares such a mode.
    m.AddExecutionMode(s.Entry().Main, Spec::ExecutionMode::PixelInterlockOrderedEXT);

    // The test asserts nothing more: passing validation is the result it looks for.
    GenerateValid(m);
}

TEST(ModuleBuildersTests, AGeometryShaderEmitsAndEndsPrimitives) {
    Shader s(Spec::ExecutionModel::Geometry);
    Module& m = s.M();
    // Each of the two takes no operands and gives no result, so the counts below are enough to
    // show that it was written once.
    m.EmitVertex();
    m.EndPrimitive();
    s.Entry().Finish();

    auto instructions = Instructions(GenerateValid(m));
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpEmitVertex).size(), 1u);
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpEndPrimitive).size(), 1u);
    // The test adds no execution mode itself; all four come with the geometry entry point.
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpExecutionMode).size(), 4u);
}

} // namespace
