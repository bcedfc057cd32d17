/*
 * Builds small SPIR-V modules through the generator's builder calls and checks the ids handed out,
 * the words written and the errors raised. Most tests start from a ComputeModule, add types,
 * constants or variables through its Builder, call Finish, and then serialise once with
 * GenerateValid to inspect the decoded instructions. Literals come from a pool held in a shared
 * current slot, which a new Module points at itself and Generate clears. A module therefore has to
 * exist before the first literal is made, and everything must be added before the single Generate
 * call. The last test repeats one build on shared pools and compares the bytes with a build that
 * was given none.
 */
#include "Spv.Generator/Module.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "SpirvWords.h"
#include "Tarnvale.Common/Exceptions.h"

namespace {

using namespace SpvTest;
using Spv::Generator::GeneratorPool;
using Spv::Generator::IOperand;
using Tarnvale::Common::InvalidOperationException;

// Turns the outcome of Generate into a string, so a test can compare the exact message. A call
// that succeeds yields "no error", which then shows up in the failed comparison. Only
// InvalidOperationException is caught; another exception type would leave the helper and fail the
// test.
std::string GenerateError(Module& module) {
    try {
        module.Generate();
    } catch (const InvalidOperationException& error) {
        return error.Message();
    }
    return "no error";
}

TEST(ModuleTests, AnEmptyModuleIsTheHeaderAndTheMemoryModel) {
    Module module(0x00010300);
    std::vector<uint8_t> bytes = module.Generate();
    // Five header words and the three words of OpMemoryModel make 8 words, or 32 bytes. ASSERT
    // stops the test here if the size is wrong, before the bytes are read as words.
    ASSERT_EQ(bytes.size(), 32u);
    // The fourth word is the id bound, one more than the highest id used. Ids start at 1, so a
    // module without any has bound 1.
    EXPECT_EQ(Words(bytes), (std::vector<uint32_t>{0x07230203, 0x00010300, 0, 1, 0, 0x0003000E, 0, 0}));
    // Not a complete Vulkan module (no entry point), but well formed.
    EXPECT_NE(Disassemble(bytes), "");
}

TEST(ModuleTests, WritesEverySectionInOrder) {
    ComputeModule c; // void 1, function type 2, main 3, its label 4
    Module& m = c.Builder;
    m.Name(c.Main, "main");
    Instruction* uint = m.TypeInt(32, 0);                                   // 5
    Instruction* pointer = m.TypePointer(Spec::StorageClass::Private, uint); // 6
    Instruction* counter = m.Variable(pointer, Spec::StorageClass::Private); // 7
    // Adding the variable replaces the id 7 it got on creation with 8. Id 7 is never written,
    // which leaves a gap that SPIR-V allows, and the bound still counts past it.
    m.AddGlobalVariable(counter);                                           // 8
    m.Name(counter, "counter");
    Instruction* five = m.Constant(uint, LiteralInteger::FromUInt32(5u)); // 9
    // The store holds the objects and not copies of numbers, and is written with the ids 8 and 9
    // they have by now. The types and the constant were requested after the label was placed, yet
    // they are written ahead of the function.
    m.Store(counter, five);
    c.Finish();
    EXPECT_EQ(m.Bound(), 10u);

    std::vector<uint32_t> words = GenerateValid(m);
    // The first word of an instruction has its word count in the upper 16 bits and its opcode in
    // the lower 16, so 0x0004003B is a four-word instruction with opcode 59, OpVariable. Strings
    // are packed four characters to a word, lowest byte first, with a zero terminator: "main"
    // fills one word and needs a second for the zero, while "counter" and its zero fit exactly in
    // two.
    const std::vector<uint32_t> expected = {
        0x07230203, 0x00010300, 0, 10, 0,       // header
        0x00020011, 1,                          // OpCapability Shader
        0x0003000E, 0, 1,                       // OpMemoryModel Logical GLSL450
        0x0005000F, 5, 3, 0x6E69616D, 0,        // OpEntryPoint GLCompute %3 "main"
        0x00060010, 3, 17, 1, 1, 1,             // OpExecutionMode %3 LocalSize 1 1 1
        0x00040005, 3, 0x6E69616D, 0,           // OpName %3 "main"
        0x00040005, 8, 0x6E756F63, 0x00726574,  // OpName %8 "counter"
        0x00020013, 1,                          // OpTypeVoid
        0x00030021, 2, 1,                       // OpTypeFunction %1
        0x00040015, 5, 32, 0,                   // OpTypeInt 32 0
        0x00040020, 6, 6, 5,                    // OpTypePointer Private %5
        0x0004003B, 6, 8, 6,                    // OpVariable %6 Private
        0x0004002B, 5, 9, 5,                    // OpConstant %5 5
        0x00050036, 1, 3, 0, 2,                 // OpFunction %1 None %2
        0x000200F8, 4,                          // OpLabel
        0x0003003E, 8, 9,                       // OpStore %8 %9
        0x000100FD,                             // OpReturn
        0x00010038,                             // OpFunctionEnd
    };
    EXPECT_EQ(words, expected);
}

TEST(ModuleTests, EqualTypesShareOneDeclaration) {
    ComputeModule c;
    Module& m = c.Builder;
    uint32_t before = m.Bound();
    Instruction* first = m.TypeInt(32, 1);
    Instruction* second = m.TypeInt(32, 1);
    // Each request returns its own object, and equality shows only in the id. Code that compares
    // types has to compare Id and not the pointers.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Id, second->Id);
    // The repeated request used up no id: two calls moved the bound by one.
    EXPECT_EQ(m.Bound(), before + 1);

    // Deduplication reaches through operands: vectors of the two are one type.
    Instruction* vector1 = m.TypeVector(first, 4);
    // The operand is a different object from the one in the first vector, and the count is
    // unsigned here where it was signed before. Neither difference may produce a second type.
    Instruction* vector2 = m.TypeVector(second, 4u);
    EXPECT_EQ(vector1->Id, vector2->Id);
    // Other operands, other types.
    EXPECT_NE(m.TypeInt(32, 0)->Id, first->Id);
    EXPECT_NE(m.TypeVector(first, 3)->Id, vector1->Id);

    Instruction* pointer1 = m.TypePointer(Spec::StorageClass::Function, vector1);
    Instruction* pointer2 = m.TypePointer(Spec::StorageClass::Function, vector2);
    EXPECT_EQ(pointer1->Id, pointer2->Id);
    c.Finish();

    auto instructions = Instructions(GenerateValid(m));
    // The two integer types are the signed and the unsigned one, and the two vectors have 4 and 3
    // components. SPIR-V forbids declaring the same non-aggregate type twice, so a missed match
    // would also make the module invalid.
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpTypeInt).size(), 2u);
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpTypeVector).size(), 2u);
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpTypePointer).size(), 1u);
}

TEST(ModuleTests, AForcedTypeGetsItsOwnIdAndServesLaterRequests) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* floatType = m.TypeFloat(32);
    Instruction* vec4 = m.TypeVector(floatType, 4);
    std::array<Instruction*, 1> members = {vec4};
    Instruction* plain = m.TypeStruct(members);
    // The leading true skips the search for an equal type, so this structure gets a fresh id
    // despite having the same members. SPIR-V permits that for structures, which may need
    // different decorations.
    Instruction* forced = m.TypeStruct(true, members);
    Instruction* later = m.TypeStruct(members);
    EXPECT_NE(forced->Id, plain->Id);
    // Once both exist, an ordinary request resolves to the forced one and no longer to the earlier
    // declaration. A caller that still needs the first has to keep its pointer.
    EXPECT_EQ(later->Id, forced->Id);

    // Decorate both so that the two structures are distinct in use as well.
    m.Decorate(plain, Spec::Decoration::Block);
    m.Decorate(forced, Spec::Decoration::Block);
    auto* offset = LiteralInteger::FromInt32(0);
    auto* member = LiteralInteger::FromInt32(0);
    m.MemberDecorate(plain, member, Spec::Decoration::Offset, offset);
    m.MemberDecorate(forced, member, Spec::Decoration::Offset, offset);
    c.Finish();

    auto structs = InstructionsOf(Instructions(GenerateValid(m)), Spec::Op::OpTypeStruct);
    ASSERT_EQ(structs.size(), 2u);
    // Word 1 of a type declaration is its result id. The two are written in the order in which
    // they were declared.
    EXPECT_EQ(structs[0].Words[1], plain->Id);
    EXPECT_EQ(structs[1].Words[1], forced->Id);
}

TEST(ModuleTests, ConstantsAreEqualByValueKindAndResultTypeShape) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* int32 = m.TypeInt(32, 1);
    Instruction* uint32 = m.TypeInt(32, 0);
    // A second object for the signed type: same shape, so the same constants.
    Instruction* int32Again = m.TypeInt(32, 1);

    Instruction* five = m.Constant(int32, LiteralInteger::FromInt32(5));
    Instruction* fiveAgain = m.Constant(int32Again, LiteralInteger::FromInt32(5));
    // The literal is the same signed 5 as above, so only the result type tells this constant
    // apart.
    Instruction* fiveUnsigned = m.Constant(uint32, LiteralInteger::FromInt32(5));
    Instruction* six = m.Constant(int32, LiteralInteger::FromInt32(6));
    EXPECT_EQ(five->Id, fiveAgain->Id);
    EXPECT_NE(five->Id, fiveUnsigned->Id);
    EXPECT_NE(five->Id, six->Id);
    // The literal kind is part of the value: an unsigned 5 is another constant.
    Instruction* fiveFromUnsigned = m.Constant(int32, LiteralInteger::FromUInt32(5u));
    EXPECT_NE(five->Id, fiveFromUnsigned->Id);

    Instruction* boolType = m.TypeBool();
    EXPECT_EQ(m.ConstantTrue(boolType)->Id, m.ConstantTrue(boolType)->Id);
    EXPECT_NE(m.ConstantTrue(boolType)->Id, m.ConstantFalse(boolType)->Id);

    Instruction* vec2 = m.TypeVector(int32, 2);
    std::array<Instruction*, 2> parts = {five, six};
    // fiveAgain is another object with the id of five, so this list must match the first one.
    // Swapping the parts gives the vector (6, 5) in place of (5, 6), which is a different
    // constant.
    std::array<Instruction*, 2> sameParts = {fiveAgain, six};
    std::array<Instruction*, 2> swapped = {six, five};
    Instruction* composite = m.ConstantComposite(vec2, parts);
    EXPECT_EQ(m.ConstantComposite(vec2, sameParts)->Id, composite->Id);
    EXPECT_NE(m.ConstantComposite(vec2, swapped)->Id, composite->Id);
    c.Finish();

    auto instructions = Instructions(GenerateValid(m));
    // Four constants remain from the five requests on integer types: signed 5, 5 of the unsigned
    // type, 6, and the 5 made from an unsigned literal. The booleans have opcodes of their own and
    // are not counted here.
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpConstant).size(), 4u);
    EXPECT_EQ(InstructionsOf(instructions, Spec::Op::OpConstantComposite).size(), 2u);
}

TEST(ModuleTests, TypesVariablesAndConstantsInterleaveById) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* uint = m.TypeInt(32, 0);
    Instruction* three = m.Constant(uint, LiteralInteger::FromUInt32(3u));
    // The array length is the id of a constant, so that constant has to be declared before the
    // array type. Writing all types first and all constants afterwards would break this, which is
    // why declarations of different kinds share one sequence.
    Instruction* array = m.TypeArray(uint, three);
    Instruction* pointer = m.TypePointer(Spec::StorageClass::Private, array);
    Instruction* variable = m.Variable(pointer, Spec::StorageClass::Private);
    m.AddGlobalVariable(variable);
    Instruction* floatType = m.TypeFloat(32);
    Instruction* half = m.Constant(floatType, LiteralInteger::FromFloat32(0.5f));
    c.Finish();

    std::vector<Spec::Op> order;
    for (const auto& instruction : Instructions(GenerateValid(m))) {
        // Keeps only the opcodes this test adds, so that the declarations and code of the
        // surrounding compute module do not disturb the expected order.
        switch (instruction.Opcode) {
        case Spec::Op::OpTypeInt:
        case Spec::Op::OpConstant:
        case Spec::Op::OpTypeArray:
        case Spec::Op::OpTypePointer:
        case Spec::Op::OpVariable:
        case Spec::Op::OpTypeFloat:
            order.push_back(instruction.Opcode);
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(order, (std::vector<Spec::Op>{Spec::Op::OpTypeInt, Spec::Op::OpConstant, Spec::Op::OpTypeArray,
                                            Spec::Op::OpTypePointer, Spec::Op::OpVariable, Spec::Op::OpTypeFloat,
                                            Spec::Op::OpConstant}));
    // These ids are read after the variable was added, so its final id is the one compared. The
    // written order above has to agree with them.
    EXPECT_LT(three->Id, array->Id);
    EXPECT_LT(variable->Id, half->Id);
}

TEST(ModuleTests, CapabilitiesAndExtensionsKeepOrderAndDuplicates) {
    ComputeModule c;
    Module& m = c.Builder;
    // The compute module already declared Shader, so this is a second copy and both are expected
    // in the output.
    m.AddCapability(Spec::Capability::Shader);
    m.AddCapability(Spec::Capability::DrawParameters);
    m.AddExtension("SPV_KHR_shader_draw_parameters");
    c.Finish();

    auto instructions = Instructions(GenerateValid(m));
    // Guards the fixed indexes below: with fewer than four instructions the test stops here and
    // does not read past the end.
    ASSERT_GE(instructions.size(), 4u);
    EXPECT_EQ(instructions[0].Words, (std::vector<uint32_t>{0x00020011, 1}));
    EXPECT_EQ(instructions[1].Words, (std::vector<uint32_t>{0x00020011, 1}));
    EXPECT_EQ(instructions[2].Words, (std::vector<uint32_t>{0x00020011, 4427}));
    EXPECT_EQ(instructions[3].Opcode, Spec::Op::OpExtension);
    // The 31 bytes of text and terminator round up to 32, or 8 words, and the opcode word comes on
    // top.
    EXPECT_EQ(instructions[3].Words.size(), 1u + 8u); // 30 characters and a terminator
}

TEST(ModuleTests, OneImportPerExtendedInstructionSet) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* glsl = m.AddExtInstImport("GLSL.std.450");
    std::string name = "GLSL.std.450"; // another buffer with the same text
    // Here the very same object comes back, unlike with types, where only the id is shared. The
    // lookup has to compare text, since the second name lives in another buffer.
    EXPECT_EQ(m.AddExtInstImport(name), glsl);
    c.Finish();

    auto instructions = Instructions(GenerateValid(m));
    auto imports = InstructionsOf(instructions, Spec::Op::OpExtInstImport);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].Words[1], glsl->Id);
    // Imports come right after capabilities and extensions, before the memory model.
    EXPECT_EQ(instructions[1].Opcode, Spec::Op::OpExtInstImport);
    EXPECT_EQ(instructions[2].Opcode, Spec::Op::OpMemoryModel);
}

TEST(ModuleTests, AGlobalVariableIsWrittenWithTheIdItGotWhenAdded) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* floatType = m.TypeFloat(32);
    Instruction* pointer = m.TypePointer(Spec::StorageClass::Input, floatType);
    Instruction* variable = m.Variable(pointer, Spec::StorageClass::Input);
    uint32_t firstId = variable->Id;
    // Named and decorated before it is added: both refer to the object.
    m.Name(variable, "inValue");
    m.Decorate(variable, Spec::Decoration::Location, LiteralInteger::FromInt32(0));
    m.AddGlobalVariable(variable);
    // The creation id is given up and the next free one taken, so an id copied before
    // AddGlobalVariable goes stale. With n as the first id, the variable ends at n + 1 and the
    // bound at n + 2.
    EXPECT_EQ(variable->Id, firstId + 1);
    EXPECT_EQ(m.Bound(), firstId + 2);
    // The load makes the function really use the variable. The entry point then has to list it, so
    // it goes into Interface before Finish is called.
    Instruction* value = m.Load(floatType, variable);
    (void)value;
    c.Interface.push_back(variable);
    c.Finish();

    auto instructions = Instructions(GenerateValid(m));
    auto names = InstructionsOf(instructions, Spec::Op::OpName);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].Words[1], variable->Id);
    auto decorations = InstructionsOf(instructions, Spec::Op::OpDecorate);
    ASSERT_EQ(decorations.size(), 1u);
    // The decoration was made while the variable still had its first id, but it carries the final
    // one because ids are resolved when the module is written. Location has the value 30.
    EXPECT_EQ(decorations[0].Words, (std::vector<uint32_t>{0x00040047, variable->Id, 30, 0}));
    auto variables = InstructionsOf(instructions, Spec::Op::OpVariable);
    ASSERT_EQ(variables.size(), 1u);
    // OpVariable has its result type in word 1 and its result id in word 2, whereas OpName above
    // has its target in word 1.
    EXPECT_EQ(variables[0].Words[2], variable->Id);
}

TEST(ModuleTests, ALabelNeverPlacedFailsGenerateAndClearsTheLiteralSlot) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* missing = m.Label();
    // Branching to a label that has not been placed is accepted, as forward branches need it.
    // Whether the label ever arrived can only be known in Generate. The branch already ends the
    // block, so the function is closed by hand here and Finish is not called.
    m.Branch(missing);
    m.FunctionEnd();
    m.AddEntryPoint(Spec::ExecutionModel::GLCompute, c.Main, "main", {});

    EXPECT_EQ(GenerateError(m), "Id wasn't bound to the module, please make sure to call AddLabel");
    // A failed Generate gives up the slot just as a successful one does. Without a current pool,
    // making a literal throws and does not return null.
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
    EXPECT_THROW(LiteralInteger::FromInt32(1), InvalidOperationException);
}

TEST(ModuleTests, AnInstructionTooLongForItsWordCountFailsGenerate) {
    ComputeModule c;
    Module& m = c.Builder;
    Instruction* floatType = m.TypeFloat(32);
    // The word count has 16 bits, so 65535 is the most it can state. With the opcode word and the
    // result id, 65534 members come to 65536 words, exactly one too many. Building the type
    // succeeds, and the length is checked only on writing.
    std::vector<Instruction*> members(65534, floatType);
    m.TypeStruct(members); // opcode, id and 65534 members
    c.Finish();
    EXPECT_EQ(GenerateError(m),
              "Instruction OpTypeStruct has 65536 words, more than the 65535 one instruction can hold.");
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
}

TEST(ModuleTests, AGeneratedModuleCannotBeUsedAgain) {
    ComputeModule c;
    c.Finish();
    Module& m = c.Builder;
    // Finish leaves the slot in place, so literals can still be made up to the moment of
    // generation.
    EXPECT_EQ(LiteralInteger::CurrentPool(), &m.IntegerPool());
    GenerateValid(m);
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);

    EXPECT_EQ(GenerateError(m), "The module was already generated and cannot be used again.");
    // Types, code and capabilities go through different builder calls, and each of them has to
    // refuse a spent module.
    EXPECT_THROW(m.TypeBool(), InvalidOperationException);
    EXPECT_THROW(m.Return(), InvalidOperationException);
    EXPECT_THROW(m.AddCapability(Spec::Capability::Float64), InvalidOperationException);
}

TEST(ModuleTests, TheLiteralSlotFollowsTheModuleUnderConstruction) {
    auto first = std::make_unique<Module>(0x00010300);
    EXPECT_EQ(LiteralInteger::CurrentPool(), &first->IntegerPool());
    Module second(0x00010300);
    // The newest module takes the slot although the first is still alive. Literals made from now
    // on belong to the second module's pool, so two modules cannot be built in turns.
    EXPECT_EQ(LiteralInteger::CurrentPool(), &second.IntegerPool());
    // Dropping a module that is no longer current leaves the slot alone...
    first.reset();
    EXPECT_EQ(LiteralInteger::CurrentPool(), &second.IntegerPool());
    // ...and dropping the current one, unserialised, clears it.
    {
        Module third(0x00010300);
        EXPECT_EQ(LiteralInteger::CurrentPool(), &third.IntegerPool());
    }
    // The slot is cleared and not handed back to the second module, even though that one is still
    // alive. Modules do not nest: after an inner one is gone, the outer one can make no more
    // literals.
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
}

TEST(ModuleTests, MissingInstructionsAreRefusedWhereTheyArePassed) {
    // Pairs a builder call that gets a null with the message it must raise. The Instruction
    // argument is a valid type that fills the places not under test; it need not make sense there,
    // because these modules are never generated.
    struct Case {
        const char* Message;
        std::function<void(Module&, Instruction*)> Call;
    };
    const Case cases[] = {
        {"An operand of OpIAdd is missing.", [](Module& m, Instruction* t) { m.IAdd(t, t, nullptr); }},
        {"An operand of OpDecorate is missing.",
         [](Module& m, Instruction* t) { m.Decorate(t, Spec::Decoration::Location, nullptr); }},
        {"An operand of OpTypeStruct is missing.",
         [](Module& m, Instruction* t) {
             std::array<Instruction*, 2> members = {t, nullptr};
             m.TypeStruct(members);
         }},
        {"An operand of OpCompositeExtract is missing.",
         [](Module& m, Instruction* t) {
             std::array<LiteralInteger*, 1> indexes = {nullptr};
             m.CompositeExtract(t, t, indexes);
         }},
        {"OpIAdd needs a result type.", [](Module& m, Instruction* t) { m.IAdd(nullptr, t, t); }},
        {"OpConstant needs a result type.",
         [](Module& m, Instruction*) { m.Constant(nullptr, LiteralInteger::FromInt32(1)); }},
        {"OpVariable needs a result type.",
         [](Module& m, Instruction*) { m.Variable(nullptr, Spec::StorageClass::Private); }},
        {"OpExtInst needs a result type.", [](Module& m, Instruction* t) { m.GlslFAbs(nullptr, t); }},
        {"AddLabel was given no instruction.", [](Module& m, Instruction*) { m.AddLabel(nullptr); }},
        {"AddGlobalVariable was given no instruction.",
         [](Module& m, Instruction*) { m.AddGlobalVariable(nullptr); }},
        {"AddTypeDeclaration was given no instruction.",
         [](Module& m, Instruction*) { m.AddTypeDeclaration(nullptr, false); }},
        {"AddFunction was given no instruction.", [](Module& m, Instruction*) { m.AddFunction(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // A fresh module for each case keeps one failed call from affecting the next. It also
        // takes the literal slot, which the OpConstant case needs because it makes its literal
        // inside the call.
        Module m(0x00010300);
        Instruction* type = m.TypeInt(32, 0);
        try {
            c.Call(m, type);
            // Reached only if the call accepted the null. The error has to come from the call
            // itself, where the caller can still be found, and not later from Generate.
            ADD_FAILURE() << "no error";
        } catch (const Tarnvale::Common::ArgumentException& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

// What the code generator does: one pair of pools for one module after another.
std::vector<uint8_t> BuildSample(GeneratorPool<Instruction>* instructions, GeneratorPool<LiteralInteger>* integers) {
    // The module only borrows the pools, and null for both builds without shared ones. Being
    // local, it is gone when the function returns, so the next build can take over the same pools.
    Module m(0x00010300, instructions, integers);
    m.AddCapability(Spec::Capability::Shader);
    m.SetMemoryModel(Spec::AddressingModel::Logical, Spec::MemoryModel::GLSL450);
    Instruction* voidType = m.TypeVoid();
    Instruction* functionType = m.TypeFunction(voidType, {});
    Instruction* main = m.Function(voidType, Spec::FunctionControlMask::MaskNone, functionType);
    m.AddFunction(main);
    Instruction* entry = m.Label();
    m.AddLabel(entry);
    Instruction* floatType = m.TypeFloat(32);
    std::vector<Instruction*> members(12, floatType); // long operand lists reuse storage too
    Instruction* block = m.TypeStruct(members);
    Instruction* pointer = m.TypePointer(Spec::StorageClass::Function, block);
    Instruction* local = m.Variable(pointer, Spec::StorageClass::Function);
    // The variable is added right after the label because SPIR-V wants function variables at the
    // start of the first block, ahead of the stores below.
    m.AddLocalVariable(local);
    // Each turn makes six instruction requests, 1800 in all, so that a shared pool has to grow
    // past one chunk. The types and the 12 index constants repeat and are shared by id, while the
    // 300 float values all differ.
    for (int i = 0; i < 300; ++i) {
        LiteralInteger* valueLiteral = LiteralInteger::FromFloat32(static_cast<float>(i));
        Instruction* value = m.Constant(floatType, valueLiteral);
        Instruction* intType = m.TypeInt(32, 1);
        // The structure has 12 members, so the index has to stay within 0 to 11: turn 25 stores
        // 25.0 in member 1. Indexing a structure takes a constant, which is why the index goes
        // through Constant.
        LiteralInteger* indexLiteral = LiteralInteger::FromInt32(i % 12);
        Instruction* index = m.Constant(intType, indexLiteral);
        Instruction* memberPointerType = m.TypePointer(Spec::StorageClass::Function, floatType);
        Instruction* member = m.AccessChain(memberPointerType, local, index);
        m.Store(member, value);
    }
    m.Return();
    m.FunctionEnd();
    m.AddEntryPoint(Spec::ExecutionModel::GLCompute, main, "main", {});
    LiteralInteger* one = LiteralInteger::FromInt32(1);
    // One literal object may serve as several operands, here for all three dimensions.
    std::array<LiteralInteger*, 3> size = {one, one, one};
    m.AddExecutionMode(main, Spec::ExecutionMode::LocalSize, size);
    return m.Generate();
}

TEST(ModuleTests, ModulesBuiltOnRecycledPoolsAreTheSameAsFreshOnes) {
    std::vector<uint8_t> fresh = BuildSample(nullptr, nullptr);
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(fresh)), "");

    // The pools are declared outside the builds and so outlive both modules that use them.
    GeneratorPool<Instruction> instructions(1000, 200);
    GeneratorPool<LiteralInteger> integers(1000, 200);
    std::vector<uint8_t> first = BuildSample(&instructions, &integers);
    std::size_t chunks = instructions.ChunkCount();
    // Makes sure the sample is large enough to span chunks, since otherwise the reuse of later
    // chunks would go untested.
    EXPECT_GT(chunks, 1u);
    std::vector<uint8_t> second = BuildSample(&instructions, &integers);
    EXPECT_EQ(first, fresh);
    // The second build runs on storage the first one used. An operand or id left over from then
    // would change the bytes.
    EXPECT_EQ(second, fresh);
    // An unchanged count shows that the second build reused the existing chunks and did not add to
    // them.
    EXPECT_EQ(instructions.ChunkCount(), chunks);
}

} // namespace
