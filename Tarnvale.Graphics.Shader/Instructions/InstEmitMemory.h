#pragma once
// The helpers the memory emitters share (InstEmitMemory.cpp): constant-buffer
// words, atomics by operation and size, local and shared loads and stores,
// global addresses and the 8- and 16-bit parts of 32-bit words.

#include <cstdint>
#include <utility>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsMemory.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using MemoryOperand = IntermediateRepresentation::Operand;
using IntermediateRepresentation::StorageKind;

// One 32-bit word of a constant buffer. A slot that is not a constant is
// reported and reads as 0.
MemoryOperand* EmitLoadConstant(Translation::EmitterContext& context, MemoryOperand* slot, MemoryOperand* word);

// The atomic operation on the memory at (e0, e1); returns the old value, or
// the constant 0 after a reported operation or size that is not translated.
MemoryOperand* EmitAtomicOp(Translation::EmitterContext& context, StorageKind kind, Decoders::AtomOp op,
                            Decoders::AtomSize size, MemoryOperand* e0, MemoryOperand* e1, MemoryOperand* value);

// Loads into rd onwards, and stores from rd onwards, on local or shared
// memory at the byte address plus offset.
void EmitLoad(Translation::EmitterContext& context, StorageKind kind, Decoders::LsSize2 size, MemoryOperand* address,
              int32_t rd, int32_t offset);
void EmitStore(Translation::EmitterContext& context, StorageKind kind, Decoders::LsSize2 size,
               MemoryOperand* address, int32_t rd, int32_t offset);

// Global loads into rd onwards and stores from rd onwards, at register ra
// (with ra + 1 as the high word when extended) plus offset.
void EmitLdg(Translation::EmitterContext& context, Decoders::LsSize size, int32_t ra, int32_t rd, int32_t offset,
             bool extended);
void EmitStg(Translation::EmitterContext& context, Decoders::LsSize size, int32_t ra, int32_t rd, int32_t offset,
             bool extended);

StorageKind GetStorageKind(Decoders::LsSize size) noexcept;
int32_t GetVectorCount(Decoders::LsSize size) noexcept;

// The low and high words of register ra (and ra + 1 when extended) plus the
// byte offset, with the carry into the high word.
std::pair<MemoryOperand*, MemoryOperand*> Get40BitsAddress(Translation::EmitterContext& context, int32_t ra,
                                                           bool extended, int32_t offset);

// The 8- or 16-bit value at the bit offset of the word, extended as the size
// says; other sizes give the shifted word.
MemoryOperand* ExtractSmallInt(Translation::EmitterContext& context, Decoders::LsSize2 size,
                               MemoryOperand* bitOffset, MemoryOperand* word);
// The old word with the 8- or 16-bit value put at the bit offset; other sizes
// give the value itself.
MemoryOperand* InsertSmallInt(Translation::EmitterContext& context, Decoders::LsSize2 size, MemoryOperand* bitOffset,
                              MemoryOperand* oldWord, MemoryOperand* value);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
