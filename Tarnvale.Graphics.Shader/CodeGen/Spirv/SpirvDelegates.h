#pragma once
// SpirvDelegates: the builder's arithmetic, comparison, atomic and extended
// instructions as function objects bound to one module, so that the
// table-driven instruction generators can pick an operation as a value.
// Calling one appends the instruction with a new result id and returns it.

#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/Module.h"

// One list per operand shape, in field order.
#define TARNVALE_SPIRV_DELEGATES_UNARY(X) \
    X(GlslFAbs) X(GlslSAbs) X(GlslCeil) X(GlslCos) X(GlslExp2) X(GlslFloor) X(GlslLog2) X(FNegate) X(SNegate) \
    X(GlslInverseSqrt) X(GlslRoundEven) X(GlslSin) X(GlslSqrt) X(GlslTrunc) X(LogicalNot) X(DPdx) X(DPdy)      \
    X(BitCount) X(BitReverse) X(Not)

#define TARNVALE_SPIRV_DELEGATES_BINARY(X)                                                                      \
    X(FOrdEqual) X(IEqual) X(FOrdGreaterThan) X(SGreaterThan) X(FOrdGreaterThanEqual) X(SGreaterThanEqual)      \
    X(FOrdLessThan) X(SLessThan) X(FOrdLessThanEqual) X(SLessThanEqual) X(FOrdNotEqual) X(INotEqual)            \
    X(UGreaterThanEqual) X(UGreaterThan) X(ULessThanEqual) X(ULessThan) X(FAdd) X(IAdd) X(FDiv) X(SDiv)         \
    X(GlslFMax) X(GlslSMax) X(GlslFMin) X(GlslSMin) X(FMod) X(FMul) X(IMul) X(FSub) X(ISub) X(LogicalAnd)       \
    X(LogicalNotEqual) X(LogicalOr) X(BitwiseAnd) X(BitwiseXor) X(BitwiseOr) X(ShiftLeftLogical)                \
    X(ShiftRightArithmetic) X(ShiftRightLogical) X(GlslUMax) X(GlslUMin) X(GlslNMax) X(GlslNMin)

// (result type, pointer, scope, semantics, value)
#define TARNVALE_SPIRV_DELEGATES_ATOMIC(X) \
    X(AtomicIAdd) X(AtomicAnd) X(AtomicSMin) X(AtomicUMin) X(AtomicSMax) X(AtomicUMax) X(AtomicOr) \
    X(AtomicExchange) X(AtomicXor)

#define TARNVALE_SPIRV_DELEGATES_TERNARY(X) \
    X(GlslFClamp) X(GlslSClamp) X(GlslFma) X(BitFieldSExtract) X(BitFieldUExtract) X(GlslUClamp)

// (result type, base, insert, offset, count)
#define TARNVALE_SPIRV_DELEGATES_QUATERNARY(X) X(BitFieldInsert)

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class SpirvDelegates {
public:
    using Instruction = Spv::Generator::Instruction;
    using Module = Spv::Generator::Module;

    // A builder method of the shape (result type, operands...) bound to a module.
    template <typename... Operands>
    class Operation {
    public:
        using Method = Instruction* (Module::*)(Instruction*, Operands...);

        Operation() = default;
        Operation(Module& module, Method method) noexcept : module_(&module), method_(method) {}

        Instruction* operator()(Instruction* resultType, Operands... operands) const {
            return (module_->*method_)(resultType, operands...);
        }

    private:
        Module* module_ = nullptr;
        Method method_ = nullptr;
    };

    using Unary = Operation<Instruction*>;
    using Binary = Operation<Instruction*, Instruction*>;
    using Ternary = Operation<Instruction*, Instruction*, Instruction*>;
    using Quaternary = Operation<Instruction*, Instruction*, Instruction*, Instruction*>;

    explicit SpirvDelegates(Module& module);

#define TARNVALE_X_UNARY(name) Unary name;
#define TARNVALE_X_BINARY(name) Binary name;
#define TARNVALE_X_QUATERNARY(name) Quaternary name;
#define TARNVALE_X_TERNARY(name) Ternary name;
    TARNVALE_SPIRV_DELEGATES_UNARY(TARNVALE_X_UNARY)
    TARNVALE_SPIRV_DELEGATES_BINARY(TARNVALE_X_BINARY)
    TARNVALE_SPIRV_DELEGATES_ATOMIC(TARNVALE_X_QUATERNARY)
    TARNVALE_SPIRV_DELEGATES_TERNARY(TARNVALE_X_TERNARY)
    TARNVALE_SPIRV_DELEGATES_QUATERNARY(TARNVALE_X_QUATERNARY)
#undef TARNVALE_X_UNARY
#undef TARNVALE_X_BINARY
#undef TARNVALE_X_QUATERNARY
#undef TARNVALE_X_TERNARY
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
