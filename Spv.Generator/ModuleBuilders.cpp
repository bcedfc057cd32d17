// The one-method-per-opcode builders of Module. Each takes the next id (if it
// has a result id and is not a type, a constant or a label), makes the
// instruction from the pool, adds the operands in parameter order and puts it
// in its section: types and constants through deduplication, debug names and
// annotations in their sections, Function, Variable and Label nowhere (the
// caller places them), everything else in the function definitions.

#include "Spv.Generator/Module.h"

#include <array>

namespace Spv::Generator {

namespace {

using Specification::Op;

} // namespace

// Binding is left to AddTypeDeclaration because the id depends on whether an equal type already
// exists, and that can be judged only once the operands are in. A type builder therefore runs
// NewType, then the AddOperand calls, then DeclareType.
Instruction* Module::NewType(Op opcode) {
    return NewInstruction(opcode, Instruction::InvalidId, nullptr);
}

// Call this last, with every operand already added: the search for an equal type compares the
// instruction as it stands, so an operand added afterwards would not count towards the match. The
// result is the same object that was passed in, even when it took over an earlier type's id. Two
// equal requests thus give two instruction pointers with one id, so compare ids, not pointers, to
// tell whether two types are the same.
Instruction* Module::DeclareType(Instruction* type, bool forceIdAllocation) {
    AddTypeDeclaration(type, forceIdAllocation);
    return type;
}

// Same contract as DeclareType, except that an id cannot be forced: equal constants share one id,
// while each call still returns its own instruction object.
Instruction* Module::DeclareConstant(Instruction* constant) {
    AddConstant(constant);
    return constant;
}

// ---- Debug names and annotations -----------------------------------------------

Instruction* Module::Name(Instruction* target, std::string_view name) {
    // StringLiteral stores the text in the module's arena, so the caller's view needs to last only
    // for this call.
    LiteralString* text = StringLiteral(name);
    Instruction* instruction = NewInstruction(Op::OpName, Instruction::InvalidId, nullptr);
    instruction->AddOperand(target);
    instruction->AddOperand(text);
    // Appending comes after the operands, so a null target fails before the section holds a
    // half-built instruction. The target may still be unbound here, such as a label not yet
    // placed, because its id is read when the module is written.
    debugNames_.push_back(instruction);
    return instruction;
}

// The member operand is the index of the member within the structure, counted from zero, and goes
// between the structure and the text. The literal is written as the caller made it, unlike the
// numbers of types, which the module turns into Int32 literals itself.
Instruction* Module::MemberName(Instruction* structureType, LiteralInteger* member, std::string_view name) {
    LiteralString* text = StringLiteral(name);
    Instruction* instruction = NewInstruction(Op::OpMemberName, Instruction::InvalidId, nullptr);
    instruction->AddOperand(structureType);
    instruction->AddOperand(member);
    instruction->AddOperand(text);
    debugNames_.push_back(instruction);
    return instruction;
}

// The annotation applies to the target's id and not to the instruction object. Decorating a type
// that was deduplicated therefore decorates every equal type that shares its id.
Instruction* Module::Decorate(Instruction* target, Specification::Decoration decoration) {
    // Enumeration values below 64 come from the shared literals: Location, which is 30 in SPIR-V,
    // is made on first use and reused by later decorations. A larger value gets a new literal on
    // each call.
    LiteralInteger* value = EnumLiteral(decoration);
    Instruction* instruction = NewInstruction(Op::OpDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(target);
    instruction->AddOperand(value);
    annotations_.push_back(instruction);
    return instruction;
}

// For decorations that carry a value. The extra operand is an IOperand, so it can be a literal, as
// for a location number, or another instruction. Whether the decoration calls for an operand is up
// to the caller; nothing here compares the two.
Instruction* Module::Decorate(Instruction* target, Specification::Decoration decoration, IOperand* extraOperand) {
    LiteralInteger* value = EnumLiteral(decoration);
    Instruction* instruction = NewInstruction(Op::OpDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(target);
    instruction->AddOperand(value);
    instruction->AddOperand(extraOperand);
    annotations_.push_back(instruction);
    return instruction;
}

// Annotates one member of a structure instead of the whole type. The index comes before the
// decoration in the instruction, the order SPIR-V fixes for OpMemberDecorate.
Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger* member,
                                    Specification::Decoration decoration) {
    LiteralInteger* value = EnumLiteral(decoration);
    Instruction* instruction = NewInstruction(Op::OpMemberDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(structureType);
    instruction->AddOperand(member);
    instruction->AddOperand(value);
    annotations_.push_back(instruction);
    return instruction;
}

// Adds the decoration's value, such as a byte offset for Offset, after the decoration itself.
// Since equal structures share an id, two layouts over the same member types need separate ids,
// which TypeStruct gives when the allocation is forced.
Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger* member,
                                    Specification::Decoration decoration, IOperand* extraOperand) {
    LiteralInteger* value = EnumLiteral(decoration);
    Instruction* instruction = NewInstruction(Op::OpMemberDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(structureType);
    instruction->AddOperand(member);
    instruction->AddOperand(value);
    instruction->AddOperand(extraOperand);
    annotations_.push_back(instruction);
    return instruction;
}

// ---- Types -------------------------------------------------------------------------

Instruction* Module::TypeVoid(bool forceIdAllocation) {
    // A type without operands is told apart by its opcode alone, so repeated unforced calls end up
    // with the same id.
    return DeclareType(NewType(Op::OpTypeVoid), forceIdAllocation);
}

Instruction* Module::TypeBool(bool forceIdAllocation) {
    return DeclareType(NewType(Op::OpTypeBool), forceIdAllocation);
}

Instruction* Module::TypeSampler(bool forceIdAllocation) {
    return DeclareType(NewType(Op::OpTypeSampler), forceIdAllocation);
}

// Width and signedness are both part of the type, so TypeInt(32, 0) and TypeInt(32, 1) are two
// types with two ids.
Instruction* Module::TypeInt(uint32_t width, uint32_t signedness, bool forceIdAllocation) {
    // A width of 32 is below 64 and uses the shared literal. A width of 64 is just outside that
    // range and gets a new literal each time, which does not disturb deduplication because
    // literals compare by value.
    LiteralInteger* widthLiteral = Int32Literal(width);
    LiteralInteger* signednessLiteral = Int32Literal(signedness);
    Instruction* type = NewType(Op::OpTypeInt);
    type->AddOperand(widthLiteral);
    type->AddOperand(signednessLiteral);
    return DeclareType(type, forceIdAllocation);
}

// The width in bits is the one operand, so 16, 32 and 64 bit floats become separate declarations.
Instruction* Module::TypeFloat(uint32_t width, bool forceIdAllocation) {
    LiteralInteger* widthLiteral = Int32Literal(width);
    Instruction* type = NewType(Op::OpTypeFloat);
    type->AddOperand(widthLiteral);
    return DeclareType(type, forceIdAllocation);
}

// The component type is an id operand and the count a literal number. TypeVector(f, 4) therefore
// holds a reference to f followed by the literal 4, with no constant instruction needed for the
// count, in contrast to TypeArray.
Instruction* Module::TypeVector(Instruction* componentType, uint32_t componentCount, bool forceIdAllocation) {
    LiteralInteger* countLiteral = Int32Literal(componentCount);
    Instruction* type = NewType(Op::OpTypeVector);
    type->AddOperand(componentType);
    type->AddOperand(countLiteral);
    return DeclareType(type, forceIdAllocation);
}

// The four numbers from depth to sampled share the type uint32_t, so the compiler accepts them in
// a wrong order and the result would simply be a different image type. Check their order at the
// call site against this signature.
Instruction* Module::TypeImage(Instruction* sampledType, Specification::Dim dim, uint32_t depth, uint32_t arrayed,
                               uint32_t multisampled, uint32_t sampled, Specification::ImageFormat imageFormat,
                               bool forceIdAllocation) {
    LiteralInteger* dimLiteral = EnumLiteral(dim);
    LiteralInteger* depthLiteral = Int32Literal(depth);
    LiteralInteger* arrayedLiteral = Int32Literal(arrayed);
    LiteralInteger* multisampledLiteral = Int32Literal(multisampled);
    LiteralInteger* sampledLiteral = Int32Literal(sampled);
    LiteralInteger* formatLiteral = EnumLiteral(imageFormat);
    Instruction* type = NewType(Op::OpTypeImage);
    // SPIR-V identifies these operands by position, so this sequence is the meaning of the
    // instruction. The format comes last, and each operand takes part in deciding whether two
    // image types are equal.
    type->AddOperand(sampledType);
    type->AddOperand(dimLiteral);
    type->AddOperand(depthLiteral);
    type->AddOperand(arrayedLiteral);
    type->AddOperand(multisampledLiteral);
    type->AddOperand(sampledLiteral);
    type->AddOperand(formatLiteral);
    return DeclareType(type, forceIdAllocation);
}

// The operand is the image type itself, from TypeImage, not an image value or a pointer to one.
Instruction* Module::TypeSampledImage(Instruction* imageType, bool forceIdAllocation) {
    Instruction* type = NewType(Op::OpTypeSampledImage);
    type->AddOperand(imageType);
    return DeclareType(type, forceIdAllocation);
}

// The length is passed as an instruction because SPIR-V refers to it by id, so the caller makes it
// first, for example with Constant. Arrays of different lengths are different types.
Instruction* Module::TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation) {
    Instruction* type = NewType(Op::OpTypeArray);
    type->AddOperand(elementType);
    type->AddOperand(length);
    return DeclareType(type, forceIdAllocation);
}

// Leaves out the length operand that TypeArray has; the size is not part of the type.
Instruction* Module::TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation) {
    Instruction* type = NewType(Op::OpTypeRuntimeArray);
    type->AddOperand(elementType);
    return DeclareType(type, forceIdAllocation);
}

Instruction* Module::TypeStruct(std::span<Instruction* const> memberTypes) {
    return TypeStruct(false, memberTypes);
}

// Members are written in span order, and an empty span gives a structure without members.
// Unforced, structures with the same members merge into one id, along with their names and
// decorations. Forcing keeps a new one apart: if the first has id 5 and a forced equal one gets id
// 9, a later unforced request gets 9, not 5.
Instruction* Module::TypeStruct(bool forceIdAllocation, std::span<Instruction* const> memberTypes) {
    Instruction* type = NewType(Op::OpTypeStruct);
    type->AddOperand(memberTypes);
    return DeclareType(type, forceIdAllocation);
}

// The parameter named type is what the pointer points to; the new instruction is the pointer type.
// Because the storage class is an operand, pointers to the same type in two storage classes are
// distinct types.
Instruction* Module::TypePointer(Specification::StorageClass storageClass, Instruction* type,
                                 bool forceIdAllocation) {
    LiteralInteger* storageClassLiteral = EnumLiteral(storageClass);
    Instruction* pointer = NewType(Op::OpTypePointer);
    pointer->AddOperand(storageClassLiteral);
    pointer->AddOperand(type);
    return DeclareType(pointer, forceIdAllocation);
}

Instruction* Module::TypeFunction(Instruction* returnType, std::span<Instruction* const> parameterTypes) {
    return TypeFunction(returnType, false, parameterTypes);
}

// The return type comes first and the parameter types follow in order. An empty span gives a
// function type without parameters, which still needs a return type instruction, such as the one
// from TypeVoid.
Instruction* Module::TypeFunction(Instruction* returnType, bool forceIdAllocation,
                                  std::span<Instruction* const> parameterTypes) {
    Instruction* type = NewType(Op::OpTypeFunction);
    type->AddOperand(returnType);
    type->AddOperand(parameterTypes);
    return DeclareType(type, forceIdAllocation);
}

// ---- Constants -----------------------------------------------------------------------

Instruction* Module::Constant(Instruction* resultType, LiteralInteger* value) {
    // The constant starts unbound and a missing result type fails here, so neither that failure
    // nor a duplicate uses up an id.
    Instruction* constant = NewTyped(Op::OpConstant, Instruction::InvalidId, resultType);
    // The literal goes in exactly as the caller made it, without conversion to the result type.
    // Its kind must suit that type: a 64 bit value fills two words and a 32 bit value one.
    constant->AddOperand(value);
    return DeclareConstant(constant);
}

// The constituents are themselves constant instructions, in member or component order. Build them
// first: a vector of four equal floats passes the same constant four times.
Instruction* Module::ConstantComposite(Instruction* resultType, std::span<Instruction* const> constituents) {
    Instruction* constant = NewTyped(Op::OpConstantComposite, Instruction::InvalidId, resultType);
    constant->AddOperand(constituents);
    return DeclareConstant(constant);
}

// The value lies in the opcode, so there is no operand to add, and the result type is expected to
// be the one from TypeBool.
Instruction* Module::ConstantTrue(Instruction* resultType) {
    return DeclareConstant(NewTyped(Op::OpConstantTrue, Instruction::InvalidId, resultType));
}

Instruction* Module::ConstantFalse(Instruction* resultType) {
    return DeclareConstant(NewTyped(Op::OpConstantFalse, Instruction::InvalidId, resultType));
}

// ---- Functions, variables and labels ---------------------------------------------------

Instruction* Module::Function(Instruction* returnType, Specification::FunctionControlMask functionControl,
                              Instruction* functionType) {
    // Made before TakeId, so a failure to create the literal uses up no id.
    LiteralInteger* control = EnumLiteral(functionControl);
    // The id is fixed at this point, so calls to the function can be built before it is placed.
    // AddFunction must still come before the parameters and the first label, as those are appended
    // to the function definitions in call order.
    Instruction* function = NewTyped(Op::OpFunction, TakeId(), returnType);
    function->AddOperand(control);
    function->AddOperand(functionType);
    return function;
}

// Appended at once, so the calls must directly follow AddFunction and come before the first
// AddLabel, one for each parameter type of the function type and in the same order.
Instruction* Module::FunctionParameter(Instruction* type) {
    return NewValue(Op::OpFunctionParameter, type);
}

// The callee may be a function that is not yet placed, since the operand is a reference to the
// instruction. The arguments follow it in parameter order, and an empty span leaves the callee as
// the sole operand.
Instruction* Module::FunctionCall(Instruction* resultType, Instruction* function,
                                  std::span<Instruction* const> arguments) {
    Instruction* call = NewValue(Op::OpFunctionCall, resultType);
    call->AddOperand(function);
    call->AddOperand(arguments);
    return call;
}

// The result type is the pointer type, not the type pointed to, and its storage class should be
// the one passed here; the two are not compared.
Instruction* Module::Variable(Instruction* pointerType, Specification::StorageClass storageClass) {
    LiteralInteger* storageClassLiteral = EnumLiteral(storageClass);
    // This id is provisional. If it is 10 and nothing else takes an id in between, placing the
    // variable binds it to 11 and leaves 10 unused. Names, decorations and uses made earlier still
    // follow the variable because they hold the instruction and not the number.
    Instruction* variable = NewTyped(Op::OpVariable, TakeId(), pointerType);
    variable->AddOperand(storageClassLiteral);
    return variable;
}

// Branches and merges can refer to the label before its block exists, which is how forward jumps
// are built. A label that is referred to but never given to AddLabel makes Generate fail.
Instruction* Module::Label() {
    return NewInstruction(Op::OpLabel, Instruction::InvalidId, nullptr);
}

// ---- Value instructions ----------------------------------------------------------------

#define SPV_GENERATOR_DEFINE_VALUE_1(name, a)                           \
    Instruction* Module::name(Instruction* resultType, Instruction* a) { \
        Instruction* instruction = NewValue(Op::Op##name, resultType);  \
        instruction->AddOperand(a);                                     \
        return instruction;                                             \
    }
// NewValue appends the instruction before its operands are added, so its place in the function is
// the moment of the call. The operands go in by position, and for an operation such as a
// subtraction swapping a and b changes the result.
#define SPV_GENERATOR_DEFINE_VALUE_2(name, a, b)                                        \
    Instruction* Module::name(Instruction* resultType, Instruction* a, Instruction* b) { \
        Instruction* instruction = NewValue(Op::Op##name, resultType);                  \
        instruction->AddOperand(a);                                                     \
        instruction->AddOperand(b);                                                     \
        return instruction;                                                             \
    }
// The entry's name is pasted twice, into the method name and the opcode: an entry Foo defines
// Module::Foo and uses Op::OpFoo. An entry therefore compiles only if that enumerator exists.
#define SPV_GENERATOR_DEFINE_VALUE_3(name, a, b, c)                                                     \
    Instruction* Module::name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c) { \
        Instruction* instruction = NewValue(Op::Op##name, resultType);                                  \
        instruction->AddOperand(a);                                                                     \
        instruction->AddOperand(b);                                                                     \
        instruction->AddOperand(c);                                                                     \
        return instruction;                                                                             \
    }
// The parameter names a to d come from the list entry and are used for the signature and the
// operands alike, so they must differ from each other and from resultType and instruction.
#define SPV_GENERATOR_DEFINE_VALUE_4(name, a, b, c, d)                                                \
    Instruction* Module::name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c, \
                              Instruction* d) {                                                       \
        Instruction* instruction = NewValue(Op::Op##name, resultType);                                \
        instruction->AddOperand(a);                                                                   \
        instruction->AddOperand(b);                                                                   \
        instruction->AddOperand(c);                                                                   \
        instruction->AddOperand(d);                                                                   \
        return instruction;                                                                           \
    }
// The same lists produce the declarations in the class, so adding an opcode to a list adds both
// its declaration and its definition. Move an entry to another list if its operand count changes.
SPV_GENERATOR_VALUE_OPS_1(SPV_GENERATOR_DEFINE_VALUE_1)
SPV_GENERATOR_VALUE_OPS_2(SPV_GENERATOR_DEFINE_VALUE_2)
SPV_GENERATOR_VALUE_OPS_3(SPV_GENERATOR_DEFINE_VALUE_3)
SPV_GENERATOR_VALUE_OPS_4(SPV_GENERATOR_DEFINE_VALUE_4)
#undef SPV_GENERATOR_DEFINE_VALUE_1
#undef SPV_GENERATOR_DEFINE_VALUE_2
#undef SPV_GENERATOR_DEFINE_VALUE_3
#undef SPV_GENERATOR_DEFINE_VALUE_4

Instruction* Module::AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                           Instruction* equal, Instruction* unequal, Instruction* value,
                                           Instruction* comparator) {
    // Written by hand because its six operands exceed the largest list shape. Scope and both
    // memory semantics are ids of constants, not literals.
    Instruction* instruction = NewValue(Op::OpAtomicCompareExchange, resultType);
    instruction->AddOperand(pointer);
    instruction->AddOperand(memory);
    instruction->AddOperand(equal);
    instruction->AddOperand(unequal);
    // The new value precedes the value to compare with. Both are plain instruction pointers, so
    // swapping them compiles and yields a different exchange.
    instruction->AddOperand(value);
    instruction->AddOperand(comparator);
    return instruction;
}

// The indexes are ids, which lets them be computed at run time, while CompositeExtract takes
// literal numbers. The result type is a pointer to the element reached, not the element's own
// type.
Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, std::span<Instruction* const> indexes) {
    Instruction* instruction = NewValue(Op::OpAccessChain, resultType);
    instruction->AddOperand(base);
    instruction->AddOperand(indexes);
    return instruction;
}

// The constituents are values in member or component order. Unlike ConstantComposite, this is not
// deduplicated: two equal calls give two instructions with two ids.
Instruction* Module::CompositeConstruct(Instruction* resultType, std::span<Instruction* const> constituents) {
    Instruction* instruction = NewValue(Op::OpCompositeConstruct, resultType);
    instruction->AddOperand(constituents);
    return instruction;
}

Instruction* Module::CompositeExtract(Instruction* resultType, Instruction* composite,
                                      std::span<LiteralInteger* const> indexes) {
    Instruction* instruction = NewValue(Op::OpCompositeExtract, resultType);
    instruction->AddOperand(composite);
    // One literal for each nesting level, outermost first: {2, 1} picks member 2 of the composite
    // and then element 1 of that.
    instruction->AddOperand(indexes);
    return instruction;
}

Instruction* Module::VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                                   std::span<LiteralInteger* const> components) {
    Instruction* instruction = NewValue(Op::OpVectorShuffle, resultType);
    instruction->AddOperand(vector1);
    instruction->AddOperand(vector2);
    // Components are numbered through both vectors in one run. With two vectors of four
    // components, 0 to 3 select from vector1 and 4 to 7 from vector2, so {0, 5} takes the first of
    // vector1 and the second of vector2.
    instruction->AddOperand(components);
    return instruction;
}

// The mask word is written even when it is zero. The operands after it must follow the order of
// the mask's bits, lowest first: Lod (2) with ConstOffset (8) gives a mask of 10, then the level,
// then the offset. The mask is not checked against the number of operands. Its literal is made
// first, so a failure there leaves no incomplete instruction in the function.
#define SPV_GENERATOR_DEFINE_IMAGE_2(name, a, b)                                                      \
    Instruction* Module::name(Instruction* resultType, Instruction* a, Instruction* b,               \
                              Specification::ImageOperandsMask imageOperandsMask,                    \
                              std::span<Instruction* const> imageOperands) {                         \
        LiteralInteger* mask = EnumLiteral(imageOperandsMask);                                       \
        Instruction* instruction = NewValue(Op::Op##name, resultType);                               \
        instruction->AddOperand(a);                                                                  \
        instruction->AddOperand(b);                                                                  \
        instruction->AddOperand(mask);                                                               \
        instruction->AddOperand(imageOperands);                                                      \
        return instruction;                                                                          \
    }
// The third value goes ahead of the mask, since the mask marks where the optional operands begin.
#define SPV_GENERATOR_DEFINE_IMAGE_3(name, a, b, c)                                                   \
    Instruction* Module::name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c, \
                              Specification::ImageOperandsMask imageOperandsMask,                    \
                              std::span<Instruction* const> imageOperands) {                         \
        LiteralInteger* mask = EnumLiteral(imageOperandsMask);                                       \
        Instruction* instruction = NewValue(Op::Op##name, resultType);                               \
        instruction->AddOperand(a);                                                                  \
        instruction->AddOperand(b);                                                                  \
        instruction->AddOperand(c);                                                                  \
        instruction->AddOperand(mask);                                                               \
        instruction->AddOperand(imageOperands);                                                      \
        return instruction;                                                                          \
    }
SPV_GENERATOR_IMAGE_OPS_2(SPV_GENERATOR_DEFINE_IMAGE_2)
SPV_GENERATOR_IMAGE_OPS_3(SPV_GENERATOR_DEFINE_IMAGE_3)
#undef SPV_GENERATOR_DEFINE_IMAGE_2
#undef SPV_GENERATOR_DEFINE_IMAGE_3

// ---- Instructions without a result ---------------------------------------------------------

#define SPV_GENERATOR_DEFINE_NO_RESULT_0(name) \
    Instruction* Module::name() { return NewNoResult(Op::Op##name); }
#define SPV_GENERATOR_DEFINE_NO_RESULT_1(name, a)               \
    Instruction* Module::name(Instruction* a) {                 \
        Instruction* instruction = NewNoResult(Op::Op##name);   \
        instruction->AddOperand(a);                             \
        return instruction;                                     \
    }
#define SPV_GENERATOR_DEFINE_NO_RESULT_2(name, a, b)                \
    Instruction* Module::name(Instruction* a, Instruction* b) {     \
        Instruction* instruction = NewNoResult(Op::Op##name);       \
        instruction->AddOperand(a);                                 \
        instruction->AddOperand(b);                                 \
        return instruction;                                         \
    }
#define SPV_GENERATOR_DEFINE_NO_RESULT_3(name, a, b, c)                             \
    Instruction* Module::name(Instruction* a, Instruction* b, Instruction* c) {     \
        Instruction* instruction = NewNoResult(Op::Op##name);                       \
        instruction->AddOperand(a);                                                 \
        instruction->AddOperand(b);                                                 \
        instruction->AddOperand(c);                                                 \
        return instruction;                                                         \
    }
SPV_GENERATOR_NO_RESULT_OPS_0(SPV_GENERATOR_DEFINE_NO_RESULT_0)
SPV_GENERATOR_NO_RESULT_OPS_1(SPV_GENERATOR_DEFINE_NO_RESULT_1)
SPV_GENERATOR_NO_RESULT_OPS_2(SPV_GENERATOR_DEFINE_NO_RESULT_2)
SPV_GENERATOR_NO_RESULT_OPS_3(SPV_GENERATOR_DEFINE_NO_RESULT_3)
#undef SPV_GENERATOR_DEFINE_NO_RESULT_0
#undef SPV_GENERATOR_DEFINE_NO_RESULT_1
#undef SPV_GENERATOR_DEFINE_NO_RESULT_2
#undef SPV_GENERATOR_DEFINE_NO_RESULT_3

Instruction* Module::LoopMerge(Instruction* mergeBlock, Instruction* continueTarget,
                               Specification::LoopControlMask loopControl) {
    // Made before NewNoResult, which appends immediately; a failure here leaves the function
    // definitions unchanged.
    LiteralInteger* control = EnumLiteral(loopControl);
    // SPIR-V wants the merge instruction directly before the branch that ends the loop's header
    // block, so call this right before that branch is built. Both labels may still be unbound.
    Instruction* instruction = NewNoResult(Op::OpLoopMerge);
    instruction->AddOperand(mergeBlock);
    instruction->AddOperand(continueTarget);
    instruction->AddOperand(control);
    return instruction;
}

Instruction* Module::SelectionMerge(Instruction* mergeBlock, Specification::SelectionControlMask selectionControl) {
    LiteralInteger* control = EnumLiteral(selectionControl);
    // As with LoopMerge, the next instruction built must be the conditional branch or switch that
    // ends the block.
    Instruction* instruction = NewNoResult(Op::OpSelectionMerge);
    instruction->AddOperand(mergeBlock);
    instruction->AddOperand(control);
    return instruction;
}

Instruction* Module::BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                       std::span<LiteralInteger* const> branchWeights) {
    Instruction* instruction = NewNoResult(Op::OpBranchConditional);
    instruction->AddOperand(condition);
    instruction->AddOperand(trueLabel);
    instruction->AddOperand(falseLabel);
    // With the default empty span nothing is added and the instruction ends after the two labels.
    // Otherwise pass two weights, the true label's first: {3, 1} marks the true path as three
    // times as likely.
    instruction->AddOperand(branchWeights);
    return instruction;
}

Instruction* Module::ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel,
                                Specification::ImageOperandsMask imageOperandsMask,
                                std::span<Instruction* const> imageOperands) {
    LiteralInteger* mask = EnumLiteral(imageOperandsMask);
    // A write yields no value, so it takes no id and has no result type, while the mask and its
    // operands follow the same rules as in the image builders with a result.
    Instruction* instruction = NewNoResult(Op::OpImageWrite);
    instruction->AddOperand(image);
    instruction->AddOperand(coordinate);
    instruction->AddOperand(texel);
    instruction->AddOperand(mask);
    instruction->AddOperand(imageOperands);
    return instruction;
}

// ---- "GLSL.std.450" extended instructions -------------------------------------------------

Instruction* Module::GlslInstruction(Instruction* resultType, GLSLstd450 instruction,
                                     std::span<Instruction* const> operands) {
    // Requested on each call, but the import is made just once per module. It comes before
    // ExtInst, so on first use the import's id is lower than the id of the instruction that needs
    // it.
    Instruction* set = AddExtInstImport("GLSL.std.450");
    LiteralInteger* number = Int32Literal(static_cast<uint32_t>(instruction));
    return ExtInst(resultType, set, number, operands);
}

// Wraps the fixed parameters in an array because GlslInstruction takes a span. The array lives on
// the stack until that call returns, and it must have as many elements as the macro has operands.
#define SPV_GENERATOR_DEFINE_GLSL_1(name, a)                                    \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* a) {  \
        std::array<Instruction*, 1> operands = {a};                             \
        return GlslInstruction(resultType, GLSLstd450##name, operands);         \
    }
// An entry Foo defines GlslFoo and uses the enumerator GLSLstd450Foo, so the entry must be spelled
// like the set's own instruction name without its prefix.
#define SPV_GENERATOR_DEFINE_GLSL_2(name, a, b)                                                 \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* a, Instruction* b) {  \
        std::array<Instruction*, 2> operands = {a, b};                                          \
        return GlslInstruction(resultType, GLSLstd450##name, operands);                         \
    }
// The three operands reach the instruction in parameter order, so for a clamp the value comes
// before its lower and upper limits.
#define SPV_GENERATOR_DEFINE_GLSL_3(name, a, b, c)                                                              \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c) {  \
        std::array<Instruction*, 3> operands = {a, b, c};                                                       \
        return GlslInstruction(resultType, GLSLstd450##name, operands);                                         \
    }
// These lists also declare the methods in the class, so one new entry is enough for a further
// instruction of the set with one to three operands.
SPV_GENERATOR_GLSL_OPS_1(SPV_GENERATOR_DEFINE_GLSL_1)
SPV_GENERATOR_GLSL_OPS_2(SPV_GENERATOR_DEFINE_GLSL_2)
SPV_GENERATOR_GLSL_OPS_3(SPV_GENERATOR_DEFINE_GLSL_3)
#undef SPV_GENERATOR_DEFINE_GLSL_1
#undef SPV_GENERATOR_DEFINE_GLSL_2
#undef SPV_GENERATOR_DEFINE_GLSL_3

} // namespace Spv::Generator
