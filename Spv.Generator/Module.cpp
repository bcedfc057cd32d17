#include "Spv.Generator/Module.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/OpNames.h"
#include "Spv.Generator/Prefetch.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;
using Specification::Op;

constexpr uint32_t MagicNumber = 0x07230203u;
constexpr int32_t DefaultChunkCapacity = 1000;
constexpr int32_t DefaultChunkSize = 200;

// A large module is far larger than the cache, and writing it would wait for
// memory at every instruction: for the instruction, and then for the ids of
// the instructions it refers to. The loops over the instructions ask for the
// instruction InstructionsAhead places ahead, and for the operands of the one
// OperandsAhead places ahead, whose own memory has arrived by then. Sizing
// the module reads a few words per instruction and runs further ahead.
constexpr std::size_t InstructionsAhead = 16;
constexpr std::size_t OperandsAhead = 8;
constexpr std::size_t SizingAhead = 32;

// Calls visit on every instruction of a section, in order, with the
// instruction distance places ahead asked for.
template <typename Visit>
void ForEachAhead(std::span<Instruction* const> section, std::size_t distance, Visit&& visit) {
    const std::size_t count = section.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + distance < count) {
            Prefetch(section[i + distance]);
        }
        visit(section[i]);
    }
}

void WriteAll(std::span<Instruction* const> section, BinaryWriter& writer) {
    const std::size_t count = section.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + InstructionsAhead < count) {
            Prefetch(section[i + InstructionsAhead]);
        }
        if (i + OperandsAhead < count) {
            section[i + OperandsAhead]->PrefetchOperands();
        }
        section[i]->Write(writer);
    }
}

void RequireInstruction(const Instruction* instruction, const char* operation) {
    if (instruction == nullptr) {
        throw ArgumentException(std::string(operation) + " was given no instruction.");
    }
}

} // namespace

Module::Module(uint32_t version, GeneratorPool<Instruction>* instructionPool,
               GeneratorPool<LiteralInteger>* integerPool)
    : instructionPool_(instructionPool), integerPool_(integerPool), version_(version) {
    if (instructionPool_ == nullptr) {
        ownedInstructionPool_ = std::make_unique<GeneratorPool<Instruction>>(DefaultChunkCapacity, DefaultChunkSize);
        instructionPool_ = ownedInstructionPool_.get();
    }
    if (integerPool_ == nullptr) {
        ownedIntegerPool_ = std::make_unique<GeneratorPool<LiteralInteger>>(DefaultChunkCapacity, DefaultChunkSize);
        integerPool_ = ownedIntegerPool_.get();
    }
    LiteralInteger::SetCurrentPool(integerPool_);
}

Module::~Module() {
    if (LiteralInteger::CurrentPool() == integerPool_) {
        LiteralInteger::SetCurrentPool(nullptr);
    }
}

// ---- Helpers -----------------------------------------------------------------

void Module::ThrowGenerated() {
    // Generate rewound the pools: the module's instructions and literals
    // are being handed out again, so building on would corrupt them.
    throw InvalidOperationException("The module was already generated and cannot be used again.");
}

void Module::ThrowOutOfIds() {
    throw InvalidOperationException("The module has no more result ids to hand out.");
}

void Module::ThrowNoResultType(Op opcode) {
    std::string name(GetOpName(opcode));
    throw ArgumentException(name + " needs a result type.");
}

LiteralInteger* Module::NewInt32Literal(uint32_t value) {
    ThrowIfGenerated();
    return LiteralInteger::FromPool(*integerPool_, LiteralInteger::EnumData(value), LiteralInteger::IntegerType::Int32,
                                    1);
}

std::string_view Module::CopyText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    auto* storage = static_cast<char*>(arena_.Allocate(text.size(), 1));
    std::memcpy(storage, text.data(), text.size());
    return {storage, text.size()};
}

LiteralString* Module::StringLiteral(std::string_view text) {
    ThrowIfGenerated();
    std::string_view kept = CopyText(text);
    return arena_.New<LiteralString>(kept);
}

// ---- Module-wide settings ----------------------------------------------------

void Module::AddCapability(Specification::Capability capability) {
    ThrowIfGenerated();
    capabilities_.push_back(capability);
}

void Module::AddExtension(std::string_view name) {
    ThrowIfGenerated();
    extensions_.push_back(CopyText(name));
}

void Module::SetMemoryModel(Specification::AddressingModel addressingModel,
                            Specification::MemoryModel memoryModel) {
    ThrowIfGenerated();
    addressingModel_ = addressingModel;
    memoryModel_ = memoryModel;
}

// ---- Declarations and section appends -----------------------------------------

Instruction* Module::AddExtInstImport(std::string_view name) {
    ThrowIfGenerated();
    if (Instruction** found = extInstImports_.Find(DeterministicStringKey{name})) {
        return *found;
    }
    LiteralString* setName = StringLiteral(name);
    Instruction* import = NewInstruction(Op::OpExtInstImport, TakeId(), nullptr);
    import->AddOperand(setName);
    // The key views the module's copy of the name, which lives as long as the table.
    extInstImports_.InsertOrAssign(DeterministicStringKey{setName->Value()}, import);
    return import;
}

void Module::AddTypeDeclaration(Instruction* type, bool forceIdAllocation) {
    ThrowIfGenerated();
    RequireInstruction(type, "AddTypeDeclaration");
    TypeDeclarationKey key{type};
    if (!forceIdAllocation) {
        if (Instruction** found = typeDeclarations_.Find(key)) {
            type->Id = (*found)->Id;
            return;
        }
    }
    type->Id = TakeId();
    if (forceIdAllocation) {
        ++forcedTypeDeclarations_;
    }
    typeDeclarations_.InsertOrAssign(key, type);
    typeDeclarationsList_.push_back(type);
}

void Module::AddConstant(Instruction* constant) {
    ThrowIfGenerated();
    RequireInstruction(constant, "AddConstant");
    ConstantKey key{constant};
    if (Instruction** found = constants_.Find(key)) {
        constant->Id = (*found)->Id;
        return;
    }
    constant->Id = TakeId();
    constants_.InsertOrAssign(key, constant);
}

void Module::AddEntryPoint(Specification::ExecutionModel executionModel, Instruction* function,
                           std::string_view name, std::span<Instruction* const> interfaces) {
    LiteralInteger* model = EnumLiteral(executionModel);
    LiteralString* entryName = StringLiteral(name);
    Instruction* entryPoint = NewInstruction(Op::OpEntryPoint, Instruction::InvalidId, nullptr);
    entryPoint->AddOperand(model);
    entryPoint->AddOperand(function);
    entryPoint->AddOperand(entryName);
    entryPoint->AddOperand(interfaces);
    entryPoints_.push_back(entryPoint);
}

void Module::AddExecutionMode(Instruction* function, Specification::ExecutionMode mode,
                              std::span<IOperand* const> parameters) {
    LiteralInteger* modeLiteral = EnumLiteral(mode);
    Instruction* executionMode = NewInstruction(Op::OpExecutionMode, Instruction::InvalidId, nullptr);
    executionMode->AddOperand(function);
    executionMode->AddOperand(modeLiteral);
    executionMode->AddOperand(parameters);
    executionModes_.push_back(executionMode);
}

void Module::AddExecutionMode(Instruction* function, Specification::ExecutionMode mode,
                              std::span<LiteralInteger* const> parameters) {
    LiteralInteger* modeLiteral = EnumLiteral(mode);
    Instruction* executionMode = NewInstruction(Op::OpExecutionMode, Instruction::InvalidId, nullptr);
    executionMode->AddOperand(function);
    executionMode->AddOperand(modeLiteral);
    executionMode->AddOperand(parameters);
    executionModes_.push_back(executionMode);
}

void Module::AddLabel(Instruction* label) {
    ThrowIfGenerated();
    RequireInstruction(label, "AddLabel");
    label->Id = TakeId();
    functionDefinitions_.push_back(label);
}

void Module::AddGlobalVariable(Instruction* variable) {
    ThrowIfGenerated();
    RequireInstruction(variable, "AddGlobalVariable");
    variable->Id = TakeId();
    globalVariables_.push_back(variable);
}

void Module::AddLocalVariable(Instruction* variable) {
    ThrowIfGenerated();
    RequireInstruction(variable, "AddLocalVariable");
    variable->Id = TakeId();
    functionDefinitions_.push_back(variable);
}

void Module::AddFunction(Instruction* function) {
    ThrowIfGenerated();
    RequireInstruction(function, "AddFunction");
    functionDefinitions_.push_back(function);
}

Instruction* Module::ExtInst(Instruction* resultType, Instruction* set, LiteralInteger* instruction,
                             std::span<Instruction* const> parameters) {
    Instruction* extInst = NewTyped(Op::OpExtInst, TakeId(), resultType);
    extInst->AddOperand(set);
    extInst->AddOperand(instruction);
    extInst->AddOperand(parameters);
    functionDefinitions_.push_back(extInst);
    return extInst;
}

// ---- Serialisation -------------------------------------------------------------

std::vector<uint8_t> Module::Generate() {
    ThrowIfGenerated();

    // However serialisation ends, this thread stops pointing at the module's
    // literal pool: after a failure its owner is free to drop it.
    struct LiteralPoolSlotReset {
        GeneratorPool<LiteralInteger>* Pool;
        ~LiteralPoolSlotReset() {
            if (LiteralInteger::CurrentPool() == Pool) {
                LiteralInteger::SetCurrentPool(nullptr);
            }
        }
    } slotReset{integerPool_};

    // The capabilities and extensions, which only serialisation makes
    // instructions of.
    std::vector<const Instruction*> preamble;
    preamble.reserve(capabilities_.size() + extensions_.size() + 1);
    for (Specification::Capability capability : capabilities_) {
        LiteralInteger* value = EnumLiteral(capability);
        Instruction* instruction = NewInstruction(Op::OpCapability, Instruction::InvalidId, nullptr);
        instruction->AddOperand(value);
        preamble.push_back(instruction);
    }
    for (std::string_view extension : extensions_) {
        // The module already keeps the text.
        LiteralString* name = arena_.New<LiteralString>(extension);
        Instruction* instruction = NewInstruction(Op::OpExtension, Instruction::InvalidId, nullptr);
        instruction->AddOperand(name);
        preamble.push_back(instruction);
    }
    Instruction* memoryModel = nullptr;
    {
        LiteralInteger* addressing = EnumLiteral(addressingModel_);
        LiteralInteger* memory = EnumLiteral(memoryModel_);
        memoryModel = NewInstruction(Op::OpMemoryModel, Instruction::InvalidId, nullptr);
        memoryModel->AddOperand(addressing);
        memoryModel->AddOperand(memory);
    }

    // Types, global variables and constants share one section, in which an
    // instruction must follow everything it refers to: id order does that.
    std::vector<Instruction*> declarations;
    declarations.reserve(typeDeclarationsList_.size() + globalVariables_.size() + constants_.Count());
    declarations.insert(declarations.end(), typeDeclarationsList_.begin(), typeDeclarationsList_.end());
    declarations.insert(declarations.end(), globalVariables_.begin(), globalVariables_.end());
    for (const auto& entry : constants_.Entries()) {
        declarations.push_back(entry.EntryValue);
    }
    std::stable_sort(declarations.begin(), declarations.end(),
                     [](const Instruction* a, const Instruction* b) { return a->Id < b->Id; });

    // Every section after the memory model, in the order they are written;
    // the function definitions, kept in a sequence of their own, come last.
    const std::vector<Instruction*>* sections[] = {&entryPoints_, &executionModes_, &debugNames_,
                                                   &annotations_, &declarations,    &functionDeclarations_};

    // The buffer gets the module's exact size at once: neither regrown while
    // it is written nor larger than what it returns. An instruction too long
    // to write leaves that to Write, which rejects it.
    uint64_t words = 5;
    bool oversized = false;
    auto count = [&words, &oversized](const Instruction* instruction) {
        const uint32_t instructionWords = instruction->GetTotalWordCount();
        oversized = oversized || instructionWords > Instruction::MaxWordCount;
        words += instructionWords;
    };
    for (const Instruction* instruction : preamble) {
        count(instruction);
    }
    for (const auto& entry : extInstImports_.Entries()) {
        count(entry.EntryValue);
    }
    count(memoryModel);
    for (const std::vector<Instruction*>* section : sections) {
        ForEachAhead(*section, SizingAhead, count);
    }
    for (std::size_t block = 0; block < functionDefinitions_.BlockCount(); ++block) {
        ForEachAhead(functionDefinitions_.Block(block), SizingAhead, count);
    }

    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    if (!oversized) {
        writer.Prepare(static_cast<std::size_t>(words) * 4);
    }

    writer.WriteUInt32(MagicNumber);
    writer.WriteUInt32(version_);
    writer.WriteUInt32(0); // generator
    writer.WriteUInt32(bound_);
    writer.WriteUInt32(0); // schema

    // Capabilities, then extensions.
    for (const Instruction* instruction : preamble) {
        instruction->Write(writer);
    }
    for (const auto& entry : extInstImports_.Entries()) {
        entry.EntryValue->Write(writer);
    }
    memoryModel->Write(writer);
    for (const std::vector<Instruction*>* section : sections) {
        WriteAll(*section, writer);
    }
    for (std::size_t block = 0; block < functionDefinitions_.BlockCount(); ++block) {
        WriteAll(functionDefinitions_.Block(block), writer);
    }
    writer.Finish();

    instructionPool_->Rewind();
    integerPool_->Rewind();
    generated_ = true;
    return bytes;
}

} // namespace Spv::Generator
