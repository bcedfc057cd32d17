// Loads, stores and atomics on every kind of storage that reaches the code
// generator: the pointer each access makes (its access chain, read back with
// the operands described) and the access itself. Every module passes
// spirv-val.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "InstructionTestSupport.h"
#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::BufferDefinition;
using StructuredIr::IAstNode;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;
using Testing::GraphicsOptions;
using Testing::ModuleText;
using Testing::Op;
using Testing::Ops;
using Testing::SpirvTestProgram;
using Strings = std::vector<std::string>;

constexpr AggregateType F32 = AggregateType::FP32;
constexpr AggregateType S32 = AggregateType::S32;
constexpr AggregateType U32 = AggregateType::U32;
constexpr AggregateType Array = AggregateType::Array;

// The argument returns as the length of the per-vertex output array of a tessellation control
// shader: Triangles(4) gives the block array that ends in }[4] below. The geometry test leaves it
// at 1 and still gets an input array of 3, from the three corners of a triangle.
GraphicsOptions Triangles(int32_t threadsPerInputPrimitive = 1) {
    GraphicsOptions options;
    options.State.Topology = InputTopology::Triangles;
    options.ThreadsPerInputPrimitive = threadsPerInputPrimitive;
    return options;
}

// A program of one stage with helpers for memory operations.
class Memory {
public:
    explicit Memory(SpirvTestProgram& owner) : program(owner) {}

    AstOperand* Int(int32_t value) { return program.Constant(value); }
    // A constant node is made from 32 bits, so the float goes in by bit pattern: 1.5f becomes
    // 0x3FC00000. It reads back as 1.5 because the memory it is stored to holds floats. A numeric
    // cast would pass the integer 1 instead.
    AstOperand* Float(float value) { return program.Constant(std::bit_cast<int32_t>(value)); }
    AstOperand* Io(IoVariable variable) { return program.Constant(static_cast<int32_t>(variable)); }

    // Sources keep the given order: the selector first (binding, memory id or IoVariable), then
    // the indices, then the value of a store or atomic. The order alone gives a source its
    // meaning, so leaving out a value would turn the last index into the value.
    AstOperation* Access(Instruction inst, StorageKind kind, std::initializer_list<IAstNode*> sources) {
        std::vector<IAstNode*> list(sources);
        return program.Arena.New<AstOperation>(program.Arena, inst, kind, false, list,
                                               static_cast<int32_t>(list.size()));
    }
    // Loads into a new local of the type.
    void Load(AggregateType type, StorageKind kind, std::initializer_list<IAstNode*> sources) {
        // A load is an expression, so an assignment has to carry it into the body as a statement.
        program.Assign(program.Body(), program.Local(type), Access(Instruction::Load, kind, sources));
    }
    void Store(StorageKind kind, std::initializer_list<IAstNode*> sources) {
        program.Body()->AddLast(Access(Instruction::Store, kind, sources));
    }

    // The binding also names the buffer: binding 0 becomes "cb0", which the message about a
    // missing field quotes.
    void ConstantBuffer(int32_t binding, std::initializer_list<StructureField> fields) {
        const StructureType* type = program.Arena.New<StructureType>(fields);
        program.Properties.AddOrUpdateConstantBuffer(
            BufferDefinition{BufferDefinition::LayoutStd140, 0, binding, "cb" + std::to_string(binding), type});
    }
    // Uses std430 where the constant buffers use std140. A field of length 0 is a runtime-sized
    // array and reads back as uint32[] without a number.
    void StorageBuffer(int32_t binding, std::initializer_list<StructureField> fields) {
        const StructureType* type = program.Arena.New<StructureType>(fields);
        program.Properties.AddOrUpdateStorageBuffer(
            BufferDefinition{BufferDefinition::LayoutStd430, 0, binding, "sb" + std::to_string(binding), type});
    }

    // The message of the InvalidOperationException that generating raises.
    std::string Failure() {
        // Generation runs here, so buffers, variables and statements must be set up before the
        // call. Another type of exception passes through and fails the test. A module that
        // generates without error gives a text that equals none of the expected messages.
        try {
            program.GenerateBytes();
        } catch (const Common::InvalidOperationException& error) {
            return error.Message();
        }
        return "no error";
    }

    SpirvTestProgram& program;
};

// ---- Buffers and memories --------------------------------------------------------------

TEST(MemoryGeneratorTest, AConstantBufferLoadChainsFieldElementAndComponent) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    m.ConstantBuffer(1, {{F32 | AggregateType::Vector4 | Array, "data", 4}});
    AstOperand* element = program.Local(S32);
    // The sources are binding 1, field 0, the element held in a local, and component 2. The
    // binding picks the variable and is no index, so the chain reads 0, the loaded local, 2.
    m.Load(F32, StorageKind::ConstantBuffer, {m.Int(1), m.Int(0), element, m.Int(2)});
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Uniform*float Uniform*struct{vec4<float>[4]} 0 OpLoad 2");
    // The element's local is loaded as well, before the chain is made, so the load through the
    // pointer is the last one.
    EXPECT_EQ(Ops(module, "OpLoad").back(), "OpLoad float OpAccessChain");
}

TEST(MemoryGeneratorTest, AStorageBufferAtomicAddsOnTheAddressedWord) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    m.StorageBuffer(3, {{U32 | Array, "data", 0}});
    // Binding 3, field 0, element 7, then the value 5. The value must stay out of the chain, which
    // ends in 0 7, and becomes the last operand of the atomic.
    program.Assign(program.Body(), program.Local(U32),
                   m.Access(Instruction::AtomicAdd, StorageKind::StorageBuffer, {m.Int(3), m.Int(0), m.Int(7), m.Int(5)}));
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Uniform*uint32 Uniform*struct{uint32[]} 0 7");
    // Device scope, no ordering.
    EXPECT_EQ(Op(module, "OpAtomicIAdd"), "OpAtomicIAdd uint32 OpAccessChain 1 0 5");
}

TEST(MemoryGeneratorTest, AStorageBufferStoreConvertsTheValueToTheWordType) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    m.StorageBuffer(0, {{U32 | Array, "data", 0}});
    AstOperand* value = program.Local(F32);
    m.Store(StorageKind::StorageBuffer, {m.Int(0), m.Int(0), m.Int(1), value});
    ModuleText module = program.Generate();
    // The buffer holds unsigned words and the local is a float. A bitcast keeps the bits, so 1.0
    // would land in memory as 0x3F800000; a numeric conversion would write 1.
    EXPECT_EQ(Op(module, "OpBitcast"), "OpBitcast uint32 OpLoad");
    EXPECT_EQ(Op(module, "OpStore"), "OpStore OpAccessChain OpBitcast");
}

TEST(MemoryGeneratorTest, LocalMemoryIsPrivateAndSharedMemoryWorkgroup) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    // Memories are selected by the id that registering them returns, and they have no field index.
    // Both chains therefore hold a single index, 2 for the store and 9 for the load.
    const int32_t local = program.Properties.AddLocalMemory(MemoryDefinition{"local", F32 | Array, 16});
    const int32_t shared = program.Properties.AddSharedMemory(MemoryDefinition{"shared", U32 | Array, 64});
    m.Store(StorageKind::LocalMemory, {m.Int(local), m.Int(2), m.Float(1.5f)});
    m.Load(U32, StorageKind::SharedMemory, {m.Int(shared), m.Int(9)});
    ModuleText module = program.Generate();
    EXPECT_EQ(Ops(module, "OpAccessChain"),
              (Strings{"OpAccessChain Private*float Private*float[16] 2", "OpAccessChain Workgroup*uint32 Workgroup*uint32[64] 9"}));
    // The store to local memory comes first; assigning the loaded word to its local adds another
    // OpStore after it.
    EXPECT_EQ(Ops(module, "OpStore").front(), "OpStore OpAccessChain 1.5");
}

struct AtomicCase {
    Instruction Inst;
    // The rendered atomic on a word of shared memory, with value 5 (or -5).
    const char* Expected;
};

class AtomicTest : public ::testing::TestWithParam<AtomicCase> {};

TEST_P(AtomicTest, TakesTheMemorysWordType) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    const int32_t shared = program.Properties.AddSharedMemory(MemoryDefinition{"shared", U32 | Array, 64});
    // Minus five shows where the sign is handled. As an unsigned word it is 2^32 - 5 = 4294967291,
    // the operand both signed rows expect. The type stays uint32, and the opcode alone,
    // OpAtomicSMin or OpAtomicSMax, makes the comparison signed.
    const bool isSignedCase = GetParam().Inst == Instruction::AtomicMinS32 || GetParam().Inst == Instruction::AtomicMaxS32;
    program.Assign(program.Body(), program.Local(U32),
                   m.Access(GetParam().Inst, StorageKind::SharedMemory, {m.Int(shared), m.Int(3), m.Int(isSignedCase ? -5 : 5)}));
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Workgroup*uint32 Workgroup*uint32[64] 3");
    const std::string expected = GetParam().Expected;
    // The opcode is the text before the first space, so "OpAtomicSMin uint32 ..." looks up
    // OpAtomicSMin.
    const std::string opcode = expected.substr(0, expected.find(' '));
    EXPECT_EQ(Op(module, opcode), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Atomics, AtomicTest,
    ::testing::Values(AtomicCase{Instruction::AtomicAdd, "OpAtomicIAdd uint32 OpAccessChain 1 0 5"},
                      AtomicCase{Instruction::AtomicAnd, "OpAtomicAnd uint32 OpAccessChain 1 0 5"},
                      // A signed minimum on an unsigned word: a signed atomic with an unsigned type.
                      AtomicCase{Instruction::AtomicMinS32, "OpAtomicSMin uint32 OpAccessChain 1 0 4294967291"},
                      AtomicCase{Instruction::AtomicMinU32, "OpAtomicUMin uint32 OpAccessChain 1 0 5"},
                      AtomicCase{Instruction::AtomicMaxS32, "OpAtomicSMax uint32 OpAccessChain 1 0 4294967291"},
                      AtomicCase{Instruction::AtomicMaxU32, "OpAtomicUMax uint32 OpAccessChain 1 0 5"},
                      AtomicCase{Instruction::AtomicOr, "OpAtomicOr uint32 OpAccessChain 1 0 5"},
                      AtomicCase{Instruction::AtomicSwap, "OpAtomicExchange uint32 OpAccessChain 1 0 5"},
                      AtomicCase{Instruction::AtomicXor, "OpAtomicXor uint32 OpAccessChain 1 0 5"}),
    [](const ::testing::TestParamInfo<AtomicCase>& testInfo) {
        return std::string(IntermediateRepresentation::InstructionName(testInfo.param.Inst));
    });

TEST(MemoryGeneratorTest, CompareAndSwapTakesTheComparatorBeforeTheValue) {
    SpirvTestProgram program(1, 1, 1);
    Memory m(program);
    const int32_t shared = program.Properties.AddSharedMemory(MemoryDefinition{"shared", U32 | Array, 64});
    // Memory id, element 3, comparator 10, new value 20. SPIR-V wants the new value before the
    // comparator, so the generator has to swap the last two; the different numbers make a missing
    // swap visible.
    program.Assign(program.Body(), program.Local(U32),
                   m.Access(Instruction::AtomicCompareAndSwap, StorageKind::SharedMemory,
                            {m.Int(shared), m.Int(3), m.Int(10), m.Int(20)}));
    ModuleText module = program.Generate();
    // One index: the comparator is no index.
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Workgroup*uint32 Workgroup*uint32[64] 3");
    // Scope, equal and unequal semantics, then the new value and the comparator.
    EXPECT_EQ(Op(module, "OpAtomicCompareExchange"), "OpAtomicCompareExchange uint32 OpAccessChain 1 0 0 20 10");
}

// ---- Inputs and outputs ------------------------------------------------------------------

TEST(MemoryGeneratorTest, AScalarBuiltInWithoutIndexIsLoadedFromItsVariable) {
    SpirvTestProgram program(ShaderStage::Vertex);
    Memory m(program);
    // Declares the input as used. Without a declaration generation stops, as the FrontFacing row
    // of UndeclaredResourcesAreRejected shows.
    program.UseIo(StorageKind::Input, IoVariable::VertexIndex);
    m.Load(S32, StorageKind::Input, {m.Io(IoVariable::VertexIndex)});
    ModuleText module = program.Generate();
    EXPECT_TRUE(Ops(module, "OpAccessChain").empty());
    EXPECT_EQ(Op(module, "OpLoad"), "OpLoad int32 Input*int32");
}

TEST(MemoryGeneratorTest, PositionIsAMemberOfTheOutputBlock) {
    SpirvTestProgram program(ShaderStage::Vertex);
    Memory m(program);
    program.UseIo(StorageKind::Output, IoVariable::Position);
    // The source index 1 is the component. The chain gets one index more, because the position is
    // member 0 of its block: 0, then 1. The members between the braces are left unchecked.
    m.Store(StorageKind::Output, {m.Io(IoVariable::Position), m.Int(1), m.Float(0.5f)});
    ModuleText module = program.Generate();
    const std::string chain = Op(module, "OpAccessChain");
    EXPECT_TRUE(chain.starts_with("OpAccessChain Output*float Output*struct{")) << chain;
    EXPECT_TRUE(chain.ends_with("} 0 1")) << chain;
}

TEST(MemoryGeneratorTest, TessellationControlOutputBlocksAreIndexedByVertexFirst) {
    SpirvTestProgram program(ShaderStage::TessellationControl, Triangles(4));
    Memory m(program);
    program.UseIo(StorageKind::Input, IoVariable::InvocationId);
    program.UseIo(StorageKind::Output, IoVariable::Position);
    // The load of the invocation id is nested in the store instead of being assigned, so its
    // result becomes the first index of the chain. Member 0 for the position and component 1
    // follow, which gives OpLoad 0 1 on an array of four blocks.
    AstOperation* invocation = m.Access(Instruction::Load, StorageKind::Input, {m.Io(IoVariable::InvocationId)});
    m.Store(StorageKind::Output, {m.Io(IoVariable::Position), invocation, m.Int(1), m.Float(0.5f)});
    ModuleText module = program.Generate();
    const std::string chain = Op(module, "OpAccessChain");
    EXPECT_TRUE(chain.starts_with("OpAccessChain Output*float Output*struct{")) << chain;
    EXPECT_TRUE(chain.ends_with("}[4] OpLoad 0 1")) << chain;
}

TEST(MemoryGeneratorTest, GeometryInputsReadClipDistancesOfAVertex) {
    SpirvTestProgram program(ShaderStage::Geometry, Triangles());
    Memory m(program);
    // Vertex 1, clip distance 3. The block member for clip distances, 2, goes between them, so the
    // chain reads 1 2 3. No UseIo call is made: the geometry input block has this member without
    // one.
    m.Load(F32, StorageKind::Input, {m.Io(IoVariable::ClipDistance), m.Int(1), m.Int(3)});
    ModuleText module = program.Generate();
    const std::string chain = Op(module, "OpAccessChain");
    EXPECT_TRUE(chain.starts_with("OpAccessChain Input*float Input*struct{")) << chain;
    EXPECT_TRUE(chain.ends_with("}[3] 1 2 3")) << chain;
}

TEST(MemoryGeneratorTest, UserAttributesAndColoursAreAddressedByLocationThenComponent) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Memory m(program);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 1);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    // The location picks the variable and is no index, unlike the field of a buffer. Location 1
    // with component 2 leaves a chain of just 2, and colour 0 with component 3 a chain of just 3.
    m.Load(F32, StorageKind::Input, {m.Io(IoVariable::UserDefined), m.Int(1), m.Int(2)});
    m.Store(StorageKind::Output, {m.Io(IoVariable::FragmentOutputColor), m.Int(0), m.Int(3), m.Float(1.0f)});
    ModuleText module = program.Generate();
    EXPECT_EQ(Ops(module, "OpAccessChain"), (Strings{"OpAccessChain Input*float Input*vec4<float> 2",
                                                     "OpAccessChain Output*float Output*vec4<float> 3"}));
}

TEST(MemoryGeneratorTest, PerPatchOutputsUseTheirOwnVariables) {
    SpirvTestProgram program(ShaderStage::TessellationControl, Triangles(3));
    Memory m(program);
    program.UseIo(StorageKind::OutputPerPatch, IoVariable::TessellationLevelOuter);
    // Index 2 goes straight into the float[4] variable: a per-patch output has no vertex index in
    // front, although the stage is tessellation control.
    m.Store(StorageKind::OutputPerPatch, {m.Io(IoVariable::TessellationLevelOuter), m.Int(2), m.Float(4.0f)});
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Output*float Output*float[4] 2");
}

TEST(MemoryGeneratorTest, AComponentCapturedAloneIsAVariableOfItsOwn) {
    GraphicsOptions options;
    // Attributes start at entry 32 with four entries apiece, so component c of attribute a is at
    // 32 + 4a + c. For z of attribute 1 that is 32 + 4 + 2 = 38.
    std::vector<Translation::TransformFeedbackOutput> outputs(256);
    outputs[32] = Translation::TransformFeedbackOutput(true, 0, 0, 8);  // attribute 0, x
    outputs[33] = Translation::TransformFeedbackOutput(true, 0, 4, 8);  // attribute 0, y
    outputs[38] = Translation::TransformFeedbackOutput(true, 1, 0, 4);  // attribute 1, z alone
    options.TransformFeedbackOutputs = outputs;
    options.TransformFeedbackVaryingMap = (1u << 7) | (1u << 8) | (1u << 9);
    SpirvTestProgram program(ShaderStage::Vertex, options);
    Memory m(program);
    // The last argument is the component at which the captured variable starts: 0 for the pair x
    // and y, which needs no second call for y, and 2 for z alone.
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 0, 0);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1, 2);
    m.Store(StorageKind::Output, {m.Io(IoVariable::UserDefined), m.Int(0), m.Int(1), m.Float(1.0f)});
    m.Store(StorageKind::Output, {m.Io(IoVariable::UserDefined), m.Int(1), m.Int(2), m.Float(2.0f)});
    ModuleText module = program.Generate();
    // x and y share a two-component variable, indexed by component; z is stored whole.
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain Output*float Output*vec2<float> 1");
    EXPECT_EQ(Ops(module, "OpStore"), (Strings{"OpStore OpAccessChain 1", "OpStore Output*float 2"}));
}

TEST(MemoryGeneratorTest, TheValueOfAStoreIsNeverTakenForAComponent) {
    GraphicsOptions options;
    std::vector<Translation::TransformFeedbackOutput> outputs(256);
    outputs[38] = Translation::TransformFeedbackOutput(true, 1, 0, 4);  // attribute 1, z alone
    options.TransformFeedbackOutputs = outputs;
    options.TransformFeedbackVaryingMap = 1u << 8;
    SpirvTestProgram program(ShaderStage::Vertex, options);
    Memory m(program);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1, 2);
    // Location 1 without component, storing the constant 2: not a store to z.
    m.Store(StorageKind::Output, {m.Io(IoVariable::UserDefined), m.Int(1), m.Int(2)});
    // For location 1 just the variable of its z exists, so an access that names no component finds
    // nothing. If the stored 2 were read as a component, it would match that variable and no error
    // would come.
    EXPECT_EQ(m.Failure(), "No SPIR-V declaration exists for the input or output.");
}

// ---- Failures ----------------------------------------------------------------------------

TEST(MemoryGeneratorTest, MalformedAccessesAreRejected) {
    struct Case {
        const char* What;
        StorageKind Kind;
        bool ComputedSelector;
        bool ComputedSecond;
        const char* Message;
    };
    // A true flag replaces that source with a local, whose value is unknown while generating.
    // Binding, field and location must be constants because they pick a variable or a struct
    // member, which SPIR-V cannot do at run time.
    const Case cases[] = {
        {"global memory", StorageKind::GlobalMemory, false, false, "Invalid storage kind GlobalMemory."},
        {"no storage", StorageKind::None, false, false, "Invalid storage kind None."},
        {"computed binding", StorageKind::ConstantBuffer, true, false,
         "First input of Load with ConstantBuffer storage must be a constant operand."},
        {"computed field", StorageKind::StorageBuffer, false, true,
         "Second input of Load with StorageBuffer storage must be a constant operand."},
        {"computed location", StorageKind::Input, false, true,
         "Second input of Load with Input storage must be a constant operand."},
    };
    for (const Case& c : cases) {
        SpirvTestProgram program(ShaderStage::Fragment);
        Memory m(program);
        // The input and both buffers are declared so that a missing declaration cannot be what
        // fails. The buffers sit at bindings 0 and 1, so the selector below depends on the storage
        // kind.
        program.UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
        m.ConstantBuffer(0, {{U32 | Array, "data", 4}});
        m.StorageBuffer(1, {{U32 | Array, "data", 0}});
        IAstNode* selector = c.ComputedSelector ? static_cast<IAstNode*>(program.Local(S32))
                                                : m.Int(c.Kind == StorageKind::Input ? static_cast<int32_t>(IoVariable::UserDefined)
                                                                                    : c.Kind == StorageKind::StorageBuffer ? 1 : 0);
        IAstNode* second = c.ComputedSecond ? static_cast<IAstNode*>(program.Local(S32)) : m.Int(0);
        m.Load(U32, c.Kind, {selector, second, m.Int(0)});
        EXPECT_EQ(m.Failure(), c.Message) << c.What;
    }
}

TEST(MemoryGeneratorTest, UndeclaredResourcesAreRejected) {
    struct Case {
        const char* What;
        StorageKind Kind;
        int32_t Selector;
        int32_t Field;
        const char* Message;
    };
    // The loop declares cb0 with one field and nothing else. Binding 9, field 1 and memory id 2
    // therefore point at nothing, and FrontFacing lacks its UseIo call.
    const Case cases[] = {
        {"buffer", StorageKind::ConstantBuffer, 9, 0, "No constant buffer is declared at binding 9."},
        {"field", StorageKind::ConstantBuffer, 0, 1, "Field 1 of buffer \"cb0\" does not exist."},
        {"memory", StorageKind::SharedMemory, 2, 0, "No shared memory has the id 2."},
        {"input", StorageKind::Input, static_cast<int32_t>(IoVariable::FrontFacing), 0,
         "No SPIR-V declaration exists for the input or output."},
    };
    for (const Case& c : cases) {
        SpirvTestProgram program(ShaderStage::Fragment);
        Memory m(program);
        m.ConstantBuffer(0, {{U32 | Array, "data", 4}});
        m.Load(U32, c.Kind, {m.Int(c.Selector), m.Int(c.Field)});
        EXPECT_EQ(m.Failure(), c.Message) << c.What;
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
