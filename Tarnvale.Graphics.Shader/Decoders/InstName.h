#pragma once
// The names of the Maxwell instructions. The value of a name is its position
// in the list below (Invalid is 0); the opcode table gives every encoding one
// of them, and debug comments print them.

#include <cstdint>
#include <string>

namespace Tarnvale::Graphics::Shader::Decoders {

// Shf_2 to Shf_4 are carried by no encoding; they keep the values of the later
// names stable.
#define TARNVALE_INST_NAMES(X) \
    X(Invalid) X(Al2p) X(Ald) X(Ast) X(Atom) X(AtomCas) X(Atoms) X(AtomsCas) X(B2r) \
    X(Bar) X(Bfe) X(Bfi) X(Bpt) X(Bra) X(Brk) X(Brx) X(Cal) X(Cctl) X(Cctll) X(Cctlt) \
    X(Cont) X(Cset) X(Csetp) X(Cs2r) X(Dadd) X(Depbar) X(Dfma) X(Dmnmx) X(Dmul) X(Dset) \
    X(Dsetp) X(Exit) X(F2f) X(F2i) X(Fadd) X(Fadd32i) X(Fchk) X(Fcmp) X(Ffma) X(Ffma32i) \
    X(Flo) X(Fmnmx) X(Fmul) X(Fmul32i) X(Fset) X(Fsetp) X(Fswzadd) X(Getcrsptr) \
    X(Getlmembase) X(Hadd2) X(Hadd232i) X(Hfma2) X(Hmul2) X(Hmul232i) X(Hset2) X(Hsetp2) \
    X(I2f) X(I2i) X(Iadd) X(Iadd32i) X(Iadd3) X(Icmp) X(Ide) X(Idp) X(Imad) X(Imad32i) \
    X(Imadsp) X(Imnmx) X(Imul) X(Imul32i) X(Ipa) X(Isberd) X(Iscadd) X(Iscadd32i) \
    X(Iset) X(Isetp) X(Jcal) X(Jmp) X(Jmx) X(Kil) X(Ld) X(Ldc) X(Ldg) X(Ldl) X(Lds) \
    X(Lea) X(LeaHi) X(Lepc) X(Longjmp) X(Lop) X(Lop3) X(Lop32i) X(Membar) X(Mov) \
    X(Mov32i) X(Mufu) X(Nop) X(Out) X(P2r) X(Pbk) X(Pcnt) X(Pexit) X(Pixld) X(Plongjmp) \
    X(Popc) X(Pret) X(Prmt) X(Pset) X(Psetp) X(R2b) X(R2p) X(Ram) X(Red) X(Ret) X(Rro) \
    X(Rtt) X(S2r) X(Sam) X(Sel) X(Setcrsptr) X(Setlmembase) X(Shf) X(Shf_2) X(Shf_3) \
    X(Shf_4) X(Shfl) X(Shl) X(Shr) X(Ssy) X(St) X(Stg) X(Stl) X(Stp) X(Sts) X(SuatomB) \
    X(Suatom) X(SuatomB2) X(SuatomCasB) X(SuatomCas) X(SuldDB) X(SuldD) X(SuldB) X(Suld) \
    X(SuredB) X(Sured) X(SustDB) X(SustD) X(SustB) X(Sust) X(Sync) X(Tex) X(TexB) \
    X(Texs) X(TexsF16) X(Tld) X(TldB) X(Tlds) X(TldsF16) X(Tld4) X(Tld4B) X(Tld4s) \
    X(Tld4sF16) X(Tmml) X(TmmlB) X(Txa) X(Txd) X(TxdB) X(Txq) X(TxqB) X(Vabsdiff) \
    X(Vabsdiff4) X(Vadd) X(Vmad) X(Vmnmx) X(Vote) X(Votevtg) X(Vset) X(Vsetp) X(Vshl) \
    X(Vshr) X(Xmad)

enum class InstName : uint8_t {
#define TARNVALE_X(name) name,
    TARNVALE_INST_NAMES(TARNVALE_X)
#undef TARNVALE_X
};

inline constexpr int InstNameCount = 0
#define TARNVALE_X(name) +1
    TARNVALE_INST_NAMES(TARNVALE_X)
#undef TARNVALE_X
    ;

static_assert(InstNameCount == 181);
static_assert(static_cast<int>(InstName::Al2p) == 1 && static_cast<int>(InstName::Hfma2) == 51 &&
              static_cast<int>(InstName::Shf) == 121 && static_cast<int>(InstName::Shfl) == 125 &&
              static_cast<int>(InstName::Xmad) == 180);

// The member name, or the decimal value for a value that names no member.
std::string ToString(InstName name);

} // namespace Tarnvale::Graphics::Shader::Decoders
