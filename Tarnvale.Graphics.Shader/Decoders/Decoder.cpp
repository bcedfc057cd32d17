#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

bool Decoder::IsUnconditional(const InstOp& op) noexcept {
    const InstWord word(op.Word);
    if ((op.Name == InstName::Bra || op.Name == InstName::Exit) && word.ConditionCode() != 15) {
        return false;
    }
    return word.Pred() == 7 && !word.PredInv();
}

bool Decoder::IsUnconditionalBranch(const InstOp& op) noexcept {
    return IsUnconditional(op) && HasFlag(op.Props, InstProps::Bra);
}

bool Decoder::IsPopBranch(InstName name) noexcept {
    return name == InstName::Brk || name == InstName::Cont || name == InstName::Sync;
}

} // namespace Tarnvale::Graphics::Shader::Decoders
