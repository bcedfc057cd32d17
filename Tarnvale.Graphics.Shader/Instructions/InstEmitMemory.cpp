// Emitters of the memory forms: constant-buffer loads, global, local and
// shared loads and stores, global and shared atomics and global reductions.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitMemory.h"

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using Decoders::AtomOp;
using Decoders::AtomSize;
using Decoders::LsSize;
using Decoders::LsSize2;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using Translation::EmitterContext;

namespace {

// Turns decoded memory instructions into IR loads, stores and atomics. The emitters at the end
// read the decoded op and pass its fields to shared bodies, which work out addresses, split wide
// accesses into 32-bit words and extract or merge small values. Local, shared and constant memory
// is indexed by word, except that small shared stores use byte addresses; global memory takes a
// low and a high address word. Shared-memory emitters check the stage before anything else.
// Unsupported sizes and operations are logged through the GPU accessor, while a missing resource
// manager throws.
constexpr int32_t RegisterZero = 255;

Operand* Const(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

Operand* Gpr(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Gpr));
}

// Bindings and memory ids are fetched through this function, so a context without a resource
// manager fails with a clear exception instead of a null dereference.
Translation::ResourceManager& Resources(EmitterContext& context) {
    if (context.ResourceManager == nullptr) {
        throw Common::InvalidOperationException("Memory instructions need the resource manager of a translation.");
    }
    return *context.ResourceManager;
}

// Shared memory exists only in compute shaders; elsewhere the instruction is
// reported and emits nothing.
bool CheckComputeStage(EmitterContext& context, const char* instruction) {
    const ShaderStage stage = context.Definitions().Stage;
    if (stage == ShaderStage::Compute) {
        return true;
    }
    context.GpuAccessor().Log(std::string(instruction) + " instruction is not valid on \"" +
                              InstEmitHelper::StageName(stage) + "\" stage.");
    return false;
}

// Words moved by a load or store of the size.
int32_t WordCount(LsSize2 size) noexcept {
    switch (size) {
    case LsSize2::B64:
        return 2;
    case LsSize2::B128:
        return 4;
    // Accesses of 8, 16 and 32 bits touch a single word. Size 7 would land here too, but EmitLoad
    // and EmitStore return before asking.
    default:
        return 1;
    }
}

// Any kind other than LocalMemory gets the shared id, so callers must pass only local or shared
// memory.
int32_t MemoryId(EmitterContext& context, StorageKind kind) {
    Translation::ResourceManager& resources = Resources(context);
    return kind == StorageKind::LocalMemory ? resources.LocalMemoryId() : resources.SharedMemoryId();
}

// The byte address of word i of an access, its word index and the bit offset
// of the byte within that word.
struct WordAddress {
    Operand* Byte;
    Operand* Word;
    Operand* BitOffset;
};

// With base 0x100 and byteOffset 6 the byte address is 0x106, the word index 0x106 >> 2 = 0x41 and
// the bit offset (0x106 & 3) << 3 = 16. The bit offset matters only for 8- and 16-bit accesses.
WordAddress AddressWord(EmitterContext& context, Operand* base, int32_t byteOffset) {
    Operand* offset = Const(context, byteOffset);
    Operand* byte = IAdd(context, base, offset);
    Operand* two = Const(context, 2);
    Operand* word = ShiftRightU32(context, byte, two);
    Operand* three = Const(context, 3);
    Operand* byteInWord = BitwiseAnd(context, byte, three);
    Operand* bitShift = Const(context, 3);
    Operand* bitOffset = ShiftLeft(context, byteInWord, bitShift);
    return {byte, word, bitOffset};
}

// The global-memory store: low and high address words, then the value.
void StoreGlobal(EmitterContext& context, StorageKind kind, Operand* low, Operand* high, Operand* value) {
    context.Add(IntermediateRepresentation::Operation::New(context.Arena(), Instruction::Store, kind, nullptr,
                                                           {low, high, value}));
}

} // namespace

// Constant buffers are read as arrays of four-word vectors, so the word index is split in two:
// word 7 becomes vector 7 >> 2 = 1 and element 7 & 3 = 3.
Operand* EmitLoadConstant(EmitterContext& context, Operand* slot, Operand* word) {
    Operand* two = Const(context, 2);
    Operand* vec = ShiftRightU32(context, word, two);
    Operand* three = Const(context, 3);
    Operand* element = BitwiseAnd(context, word, three);
    // The binding lookup needs the slot number while translating, so only a constant operand can
    // be resolved. Any other slot is logged and reads as 0.
    if (slot->Type != OperandType::Constant) {
        context.GpuAccessor().Log("Constant buffer slot computed at run time is not supported.");
        return Const(context, 0);
    }
    const int32_t binding = Resources(context).GetConstantBufferBinding(slot->Value);
    Operand* field = Const(context, 0);
    return Load(context, StorageKind::ConstantBuffer, binding, field, vec, element);
}

// The meaning of e0 and e1 depends on the kind: the low and high address words for global memory,
// the memory id and word index for shared memory. This function passes them through without
// looking at them.
Operand* EmitAtomicOp(EmitterContext& context, StorageKind kind, AtomOp op, AtomSize size, Operand* e0, Operand* e1,
                      Operand* value) {
    const bool isSigned = size == AtomSize::S32;
    const bool sizeValid = size == AtomSize::U32 || isSigned;
    // This first switch only filters. An unsupported operation is rejected before the size is
    // examined, so an instruction with both wrong logs one message. The constant 0 returned on
    // rejection gives callers an operand they can still copy.
    switch (op) {
    case AtomOp::Add:
    case AtomOp::Min:
    case AtomOp::Max:
    case AtomOp::And:
    case AtomOp::Or:
    case AtomOp::Xor:
    case AtomOp::Exch:
        break;
    default:
        context.GpuAccessor().Log("Invalid atomic operation: " + Decoders::ToString(op) + ".");
        return Const(context, 0);
    }
    if (!sizeValid) {
        context.GpuAccessor().Log("Invalid reduction type: " + Decoders::ToString(size) + ".");
        return Const(context, 0);
    }
    switch (op) {
    case AtomOp::Add:
        return AtomicAdd(context, kind, e0, e1, value);
    case AtomOp::Min:
        // Signedness decides the ordering: of 0xFFFFFFFF and 1 the minimum is 0xFFFFFFFF as S32,
        // where it means -1, but 1 as U32. The operations without a signed variant produce the
        // same bits either way.
        return isSigned ? AtomicMinS32(context, kind, e0, e1, value) : AtomicMinU32(context, kind, e0, e1, value);
    case AtomOp::Max:
        return isSigned ? AtomicMaxS32(context, kind, e0, e1, value) : AtomicMaxU32(context, kind, e0, e1, value);
    case AtomOp::And:
        return AtomicAnd(context, kind, e0, e1, value);
    case AtomOp::Or:
        return AtomicOr(context, kind, e0, e1, value);
    case AtomOp::Xor:
        return AtomicXor(context, kind, e0, e1, value);
    // Only Exch reaches this default, since the first switch has returned for everything it does
    // not list.
    default:
        return AtomicSwap(context, kind, e0, e1, value);
    }
}

// Fills consecutive registers from rd with consecutive words. B64 with rd = 10 and offset 8 loads
// register 10 from address + 8 and register 11 from address + 12.
void EmitLoad(EmitterContext& context, StorageKind kind, LsSize2 size, Operand* address, int32_t rd,
              int32_t offset) {
    // Rejecting the size before the address copy means that a refused load appends nothing and
    // leaves rd unchanged.
    if (static_cast<int32_t>(size) == 7) {
        context.GpuAccessor().Log("Invalid load size: " + Decoders::ToString(size) + ".");
        return;
    }
    const int32_t memoryId = MemoryId(context, kind);
    // A destination that is also the address register must not move the
    // addresses of the words after it.
    Operand* base = Copy(context, address);
    const int32_t words = WordCount(size);
    // Register 255 is never written, and reaching it ends the load: rd = 254 with B64 loads one
    // word, rd = 255 loads none.
    for (int32_t i = 0; i < words && rd + i != RegisterZero; i++) {
        const WordAddress at = AddressWord(context, base, offset + 4 * i);
        Operand* value = Load(context, kind, memoryId, at.Word);
        // Relies on the 8- and 16-bit sizes being ordered before B32 in the enum. Such a load
        // reads the whole word and then keeps only the addressed field, extended to 32 bits.
        if (size < LsSize2::B32) {
            value = ExtractSmallInt(context, size, at.BitOffset, value);
        }
        Operand* dest = Gpr(context, rd + i);
        Copy(context, dest, value);
    }
}

// The mirror of EmitLoad, but the loop does not stop at register 255: a store from the zero
// register must still write memory.
void EmitStore(EmitterContext& context, StorageKind kind, LsSize2 size, Operand* address, int32_t rd,
               int32_t offset) {
    if (static_cast<int32_t>(size) == 7) {
        context.GpuAccessor().Log("Invalid store size: " + Decoders::ToString(size) + ".");
        return;
    }
    const int32_t memoryId = MemoryId(context, kind);
    Operand* base = Copy(context, address);
    const int32_t words = WordCount(size);
    const bool small = size < LsSize2::B32;
    for (int32_t i = 0; i < words; i++) {
        // With rd = 255 the index stays at 255 for all words, so a wide store from the zero
        // register does not run past the register range.
        Operand* value = Gpr(context, rd + i < RegisterZero ? rd + i : rd);
        const WordAddress at = AddressWord(context, base, offset + 4 * i);
        // Local memory is written in whole words, so a small store reads the old word, replaces
        // the addressed field and writes it back. Without the read the neighbouring bytes would be
        // lost.
        if (kind == StorageKind::LocalMemory && small) {
            Operand* oldWord = Load(context, StorageKind::LocalMemory, memoryId, at.Word);
            value = InsertSmallInt(context, size, at.BitOffset, oldWord, value);
            Store(context, StorageKind::LocalMemory, memoryId, at.Word, value);
        } else if (kind == StorageKind::SharedMemory && (size == LsSize2::U8 || size == LsSize2::S8)) {
            // The 8- and 16-bit shared kinds take the byte address and need no read of the old
            // word. Merging as for local memory could undo a neighbouring byte written by another
            // invocation between the load and the store.
            Store(context, StorageKind::SharedMemory8, memoryId, at.Byte, value);
        } else if (kind == StorageKind::SharedMemory && (size == LsSize2::U16 || size == LsSize2::S16)) {
            Store(context, StorageKind::SharedMemory16, memoryId, at.Byte, value);
        } else {
            Store(context, kind, memoryId, at.Word, value);
        }
    }
}

void EmitLdg(EmitterContext& context, LsSize size, int32_t ra, int32_t rd, int32_t offset, bool extended) {
    // Size 7 is not refused here as it is in EmitStg; GetVectorCount gives four words for it.
    const int32_t words = GetVectorCount(size);
    const StorageKind kind = GetStorageKind(size);
    const auto address = Get40BitsAddress(context, ra, extended, offset);
    Operand* high = address.second;
    Operand* source = Gpr(context, ra);
    // The copy keeps the address when rd is also ra. Without it, the first loaded word would
    // become the base for the second. The high word needs no copy, being a constant or the result
    // of the carry addition.
    Operand* base = Copy(context, source);
    for (int32_t i = 0; i < words && rd + i != RegisterZero; i++) {
        Operand* wordOffset = Const(context, offset + 4 * i);
        Operand* low = IAdd(context, base, wordOffset);
        Operand* value = Load(context, kind, low, high);
        Operand* dest = Gpr(context, rd + i);
        Copy(context, dest, value);
    }
}

void EmitStg(EmitterContext& context, LsSize size, int32_t ra, int32_t rd, int32_t offset, bool extended) {
    if (static_cast<int32_t>(size) == 7) {
        context.GpuAccessor().Log("Invalid store size: " + Decoders::ToString(size) + ".");
        return;
    }
    const int32_t words = GetVectorCount(size);
    // The kind carries the access width, so a small value is passed on as the whole register with
    // a byte address, with no masking or merging here.
    const StorageKind kind = GetStorageKind(size);
    const auto address = Get40BitsAddress(context, ra, extended, offset);
    Operand* high = address.second;
    Operand* source = Gpr(context, ra);
    Operand* base = Copy(context, source);
    for (int32_t i = 0; i < words; i++) {
        Operand* value = Gpr(context, rd + i < RegisterZero ? rd + i : rd);
        Operand* wordOffset = Const(context, offset + 4 * i);
        Operand* low = IAdd(context, base, wordOffset);
        StoreGlobal(context, kind, low, high, value);
    }
}

// Sizes of 32 bits and more share the plain kind, because EmitLdg and EmitStg split them into
// single words.
StorageKind GetStorageKind(LsSize size) noexcept {
    switch (size) {
    case LsSize::U8:
        return StorageKind::GlobalMemoryU8;
    case LsSize::S8:
        return StorageKind::GlobalMemoryS8;
    case LsSize::U16:
        return StorageKind::GlobalMemoryU16;
    case LsSize::S16:
        return StorageKind::GlobalMemoryS16;
    default:
        return StorageKind::GlobalMemory;
    }
}

int32_t GetVectorCount(LsSize size) noexcept {
    switch (size) {
    case LsSize::B64:
        return 2;
    case LsSize::U8:
    case LsSize::S8:
    case LsSize::U16:
    case LsSize::S16:
    case LsSize::B32:
        return 1;
    default:
        // B128 and the second 128-bit size, 7.
        return 4;
    }
}

// Returns the address as a low and a high word. With extended the register after ra supplies the
// high word; otherwise it is the constant 0 and the carry step is skipped.
std::pair<Operand*, Operand*> Get40BitsAddress(EmitterContext& context, int32_t ra, bool extended, int32_t offset) {
    Operand* low = Gpr(context, ra);
    // No register follows 255, so an extended address based on it also starts from a high word of
    // 0.
    Operand* high = extended && ra != RegisterZero ? Gpr(context, ra + 1) : Const(context, 0);
    Operand* offsetOperand = Const(context, offset);
    low = IAdd(context, low, offsetOperand);
    if (extended) {
        // The low word wrapped when the sum is below the offset.
        Operand* compareTo = Const(context, offset);
        // For example 0xFFFFFFF0 + 0x20 wraps to 0x10, which is below 0x20, so there is a carry.
        // The comparison has to be unsigned because address words use all 32 bits.
        Operand* carry = ICompareLessUnsigned(context, low, compareTo);
        Operand* one = Const(context, 1);
        Operand* zero = Const(context, 0);
        // A true comparison is -1 as an integer, so adding it directly would lower the high word.
        // The select turns it into 1.
        Operand* carryValue = ConditionalSelect(context, carry, one, zero);
        high = IAdd(context, high, carryValue);
    }
    return {low, high};
}

// Shifts the field down to bit 0, then widens it. For word 0x11228344 and bit offset 8 the shift
// gives 0x00112283, from which U8 yields 0x83 and S8 yields 0xFFFFFF83. Sizes of 32 bits and more
// are only shifted.
Operand* ExtractSmallInt(EmitterContext& context, LsSize2 size, Operand* bitOffset, Operand* word) {
    Operand* shifted = ShiftRightU32(context, word, bitOffset);
    switch (size) {
    case LsSize2::U8:
        return InstEmitHelper::ZeroExtendTo32(context, shifted, 8);
    case LsSize2::S8: {
        Operand* zero = Const(context, 0);
        Operand* bits = Const(context, 8);
        return BitfieldExtractS32(context, shifted, zero, bits);
    }
    case LsSize2::U16:
        return InstEmitHelper::ZeroExtendTo32(context, shifted, 16);
    case LsSize2::S16: {
        Operand* zero = Const(context, 0);
        Operand* bits = Const(context, 16);
        return BitfieldExtractS32(context, shifted, zero, bits);
    }
    default:
        return shifted;
    }
}

// Replaces one field of oldWord and keeps the other bits. Storing 0xABCD as U8 at bit offset 16 of
// 0x11223344 masks the value to 0xCD and gives 0x11CD3344. The sign of the size plays no part,
// since only the low bits are stored.
Operand* InsertSmallInt(EmitterContext& context, LsSize2 size, Operand* bitOffset, Operand* oldWord,
                        Operand* value) {
    int32_t mask = 0;
    int32_t width = 0;
    switch (size) {
    case LsSize2::U8:
    case LsSize2::S8:
        mask = 0xFF;
        width = 8;
        break;
    case LsSize2::U16:
    case LsSize2::S16:
        mask = 0xFFFF;
        width = 16;
        break;
    // Wider sizes replace the whole word, so oldWord is ignored.
    default:
        return value;
    }
    Operand* maskOperand = Const(context, mask);
    Operand* masked = BitwiseAnd(context, value, maskOperand);
    Operand* bits = Const(context, width);
    return BitfieldInsert(context, oldWord, masked, bitOffset, bits);
}

// --- Emitters ---------------------------------------------------------------

void Atom(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstAtom>();
    const auto address = Get40BitsAddress(context, op.SrcA(), op.E(), op.Offset());
    Operand* value = Gpr(context, op.SrcB());
    // If the operation or size is rejected, the result is the constant 0, and the copy below still
    // writes it to the destination register.
    Operand* result = EmitAtomicOp(context, StorageKind::GlobalMemory, op.Op(), op.Size(), address.first,
                                   address.second, value);
    Operand* dest = Gpr(context, op.Dest());
    Copy(context, dest, result);
}

// Works like Atom but has no destination register, so the value returned by the atomic is dropped.
void Red(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstRed>();
    const auto address = Get40BitsAddress(context, op.SrcA(), op.E(), op.Offset());
    Operand* value = Gpr(context, op.SrcB());
    EmitAtomicOp(context, StorageKind::GlobalMemory, op.Op(), op.Size(), address.first, address.second, value);
}

void Atoms(EmitterContext& context) {
    if (!CheckComputeStage(context, "Atoms")) {
        return;
    }
    const auto op = context.GetOp<Decoders::InstAtoms>();
    Operand* byteAddress = Gpr(context, op.SrcA());
    Operand* two = Const(context, 2);
    Operand* wordIndex = ShiftRightU32(context, byteAddress, two);
    Operand* offset = Const(context, op.Offset());
    // The instruction's offset is added after the shift and therefore counts words: a byte address
    // of 0x20 and offset 3 give word 8 + 3 = 11, which is byte 0x2C.
    Operand* word = IAdd(context, wordIndex, offset);
    Operand* memory = Const(context, Resources(context).SharedMemoryId());
    Operand* value = Gpr(context, op.SrcB());
    Operand* result = EmitAtomicOp(context, StorageKind::SharedMemory, op.Op(), op.Size(), memory, word, value);
    Operand* dest = Gpr(context, op.Dest());
    Copy(context, dest, result);
}

void Ldc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLdc>();
    // The comparison depends on the enum order: sizes after B64 are refused, which leaves at most
    // two words to load.
    if (op.Size() > LsSize2::B64) {
        context.GpuAccessor().Log("Invalid LDC size: " + Decoders::ToString(op.Size()) + ".");
        return;
    }
    Operand* slot = Const(context, op.Slot());
    Operand* index = Gpr(context, op.SrcA());
    // In these two modes the register holds a slot increment in its upper half and a byte index in
    // its lower half. With slot 1 and register value 0x00020010 the slot becomes 3 and the index
    // 0x10.
    if (op.AddressMode() == 2 || op.AddressMode() == 3) {
        Operand* sixteen = Const(context, 16);
        Operand* width = Const(context, 16);
        Operand* slotAdd = BitfieldExtractU32(context, index, sixteen, width);
        slot = IAdd(context, slot, slotAdd);
        Operand* mask = Const(context, 0xFFFF);
        index = BitwiseAnd(context, index, mask);
    }
    Operand* offset = Const(context, op.Offset());
    Operand* address = IAdd(context, index, offset);
    Operand* two = Const(context, 2);
    // Address and word index are computed once, ahead of the loop, so a B64 load that overwrites
    // its own index register still finds the second word.
    Operand* word = ShiftRightU32(context, address, two);
    const int32_t count = op.Size() == LsSize2::B64 ? 2 : 1;
    for (int32_t i = 0; i < count && op.Dest() + i != RegisterZero; i++) {
        Operand* element = Const(context, i);
        Operand* wordIndex = IAdd(context, word, element);
        Operand* value = EmitLoadConstant(context, slot, wordIndex);
        // The bit offset comes from the byte address, because the word index has already lost its
        // two low bits. Small sizes load one word, so this runs at most once.
        if (op.Size() < LsSize2::B32) {
            Operand* three = Const(context, 3);
            Operand* byteInWord = BitwiseAnd(context, address, three);
            Operand* bitShift = Const(context, 3);
            Operand* bitOffset = ShiftLeft(context, byteInWord, bitShift);
            value = ExtractSmallInt(context, op.Size(), bitOffset, value);
        }
        Operand* dest = Gpr(context, op.Dest() + i);
        Copy(context, dest, value);
    }
}

void Ldg(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLdg>();
    EmitLdg(context, op.Size(), op.SrcA(), op.Dest(), op.Offset(), op.E());
}

void Stg(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstStg>();
    // For a store, Dest() is the register whose value goes to memory; nothing is written to it.
    EmitStg(context, op.Size(), op.SrcA(), op.Dest(), op.Offset(), op.E());
}

void Ldl(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLdl>();
    Operand* address = Gpr(context, op.SrcA());
    // The address register is passed directly because EmitLoad copies it before writing any
    // destination.
    EmitLoad(context, StorageKind::LocalMemory, op.Size(), address, op.Dest(), op.Offset());
}

void Stl(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstStl>();
    Operand* address = Gpr(context, op.SrcA());
    // As in Stg, Dest() names the first register to be stored.
    EmitStore(context, StorageKind::LocalMemory, op.Size(), address, op.Dest(), op.Offset());
}

void Lds(EmitterContext& context) {
    if (!CheckComputeStage(context, "Lds")) {
        return;
    }
    const auto op = context.GetOp<Decoders::InstLds>();
    Operand* address = Gpr(context, op.SrcA());
    // Small shared loads go through the containing word and ExtractSmallInt, unlike small shared
    // stores, which EmitStore addresses by byte.
    EmitLoad(context, StorageKind::SharedMemory, op.Size(), address, op.Dest(), op.Offset());
}

void Sts(EmitterContext& context) {
    // Returning here, before the op is decoded, means that no shared memory id is requested
    // outside compute shaders.
    if (!CheckComputeStage(context, "Sts")) {
        return;
    }
    const auto op = context.GetOp<Decoders::InstSts>();
    Operand* address = Gpr(context, op.SrcA());
    EmitStore(context, StorageKind::SharedMemory, op.Size(), address, op.Dest(), op.Offset());
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
