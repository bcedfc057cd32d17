// Fields of single instruction forms, by form name. Add the fields of a form
// here when its emitter is built, with the names its value type uses, so that
// fixtures can write NegA=1 instead of [48]=1.

#include "support/Maxwell/MaxwellFormFields.h"

#include <map>
#include <string>

namespace TestSupport::Maxwell {
namespace {

// Each form in a group gets all of the group's fields at the same bits. A form may stand in
// several groups, and FormFields joins them: Ald gets Imm11, P and Size from the row it shares
// with Ast, then O from a row of its own, so it ends with four fields and Ast with three. A field
// belongs in a shared row only when every form listed there keeps it at that position; a form that
// differs needs another row.
struct FormGroup {
    // Form names as the lookup matches them, letter for letter. The views point at string
    // literals, which last as long as the program, so nothing has to own the text; a name built at
    // run time would need storage that outlives the table. A name written twice in one list would
    // receive the row's fields twice.
    std::vector<std::string_view> Forms;
    // The entries are filled by position: name, ranges, invert field, signed. That is why the
    // signed Offset rows write an empty third member. Src2Pred names Src2PredInv as its invert
    // field, and the same row defines it: !P1 puts 1 in bits 12 to 14 and 1 in bit 15, together
    // 0x9000. A signed Offset of -4 in the 16 bits of Ldc is stored as 0xFFFC, and that field
    // holds -32768 to 32767.
    std::vector<FieldSpec> Fields;
};

// A name has no fixed place across forms: Sat is bit 50 for IaddC but bit 54 for Iadd32i, and Mode
// is three bits wide for XmadR but two for XmadC, whose HiloB takes bit 52. One bit also serves
// different names: bit 56 is NegB in Hadd2C and the top of BimmH1 in Hadd2I. A position therefore
// means something only together with its form, and moving a form to another row changes the bits
// its names stand for.
const std::vector<FormGroup>& Groups() {
    // A value split over the word lists its ranges from the low bits up, and swapping them would
    // scramble it. BimmH1 is {30, 9} and then {56, 1}: 0x3C0 puts its low nine bits, 0x1C0, at
    // bits 30 to 38 and its tenth bit, 1, at bit 56. ASelect splits 13 the same way, with 5 at
    // bits 36 to 38 and 1 at bit 48. The order of the rows decides only the order of the entries
    // in a form's list.
    static const std::vector<FormGroup> groups = {
        // Attribute loads and stores.
        {{"Ald", "Ast"}, {{"Imm11", {{20, 11}}}, {"P", {{31, 1}}}, {"Size", {{47, 2}}}}},
        {{"Ald"}, {{"O", {{32, 1}}}}},
        {{"Al2p"}, {{"Imm11", {{20, 11}}}}},
        {{"Ipa"},
         {{"Imm10", {{28, 10}}}, {"Idx", {{38, 1}}}, {"Sat", {{51, 1}}}, {"InterpolationMode", {{54, 2}}}}},
        {{"OutR", "OutI", "OutC"}, {{"OutType", {{39, 2}}}}},
        // Integer add, multiply, shift-add and XMAD.
        {{"IaddR", "IaddI", "IaddC"}, {{"AvgMode", {{48, 2}}}, {"X", {{43, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"IaddC"}, {{"Sat", {{50, 1}}}}},
        {{"Iadd32i"}, {{"AvgMode", {{55, 2}}}, {"X", {{53, 1}}}, {"WriteCC", {{52, 1}}}, {"Sat", {{54, 1}}}}},
        {{"Iadd3R", "Iadd3I", "Iadd3C"}, {{"NegA", {{51, 1}}}, {"NegB", {{50, 1}}}, {"NegC", {{49, 1}}}}},
        {{"Iadd3R"}, {{"Lrs", {{37, 2}}}, {"PartA", {{35, 2}}}, {"PartB", {{33, 2}}}, {"PartC", {{31, 2}}}}},
        {{"ImadR", "ImadI", "ImadC", "ImadRc"},
         {{"AvgMode", {{51, 2}}}, {"ASigned", {{48, 1}}}, {"BSigned", {{53, 1}}}, {"Hilo", {{54, 1}}}}},
        {{"Imad32i"}, {{"AvgMode", {{55, 2}}}, {"ASigned", {{54, 1}}}, {"BSigned", {{57, 1}}}, {"Hilo", {{53, 1}}}}},
        {{"ImulR", "ImulI", "ImulC"}, {{"ASigned", {{40, 1}}}, {"BSigned", {{41, 1}}}, {"Hilo", {{39, 1}}}}},
        {{"Imul32i"}, {{"ASigned", {{54, 1}}}, {"BSigned", {{55, 1}}}, {"Hilo", {{53, 1}}}}},
        {{"IscaddR", "IscaddI", "IscaddC"},
         {{"ShiftAmount", {{39, 5}}}, {"AvgMode", {{48, 2}}}, {"WriteCC", {{47, 1}}}}},
        {{"Iscadd32i"}, {{"ShiftAmount", {{53, 5}}}, {"WriteCC", {{52, 1}}}}},
        {{"LeaR", "LeaI", "LeaC"}, {{"NegA", {{45, 1}}}, {"ShiftAmount", {{39, 5}}}}},
        {{"LeaHiR"}, {{"NegA", {{37, 1}}}, {"ShiftAmount", {{28, 5}}}}},
        {{"LeaHiC"}, {{"NegA", {{56, 1}}}, {"ShiftAmount", {{51, 5}}}}},
        {{"XmadR", "XmadI", "XmadC", "XmadRc"},
         {{"ASigned", {{48, 1}}}, {"BSigned", {{49, 1}}}, {"HiloA", {{53, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"XmadR", "XmadI"}, {{"Mode", {{50, 3}}}, {"Psl", {{36, 1}}}, {"Mrg", {{37, 1}}}, {"X", {{38, 1}}}}},
        {{"XmadR"}, {{"HiloB", {{35, 1}}}}},
        {{"XmadC", "XmadRc"}, {{"Mode", {{50, 2}}}, {"HiloB", {{52, 1}}}, {"X", {{54, 1}}}}},
        {{"XmadC"}, {{"Psl", {{55, 1}}}, {"Mrg", {{56, 1}}}}},
        // Logic operations and LOP3.
        {{"LopR", "LopI", "LopC"},
         {{"LogicOp", {{41, 2}}},
          {"PredicateOp", {{44, 2}}},
          {"NegA", {{39, 1}}},
          {"NegB", {{40, 1}}},
          {"X", {{43, 1}}},
          {"WriteCC", {{47, 1}}}}},
        {{"Lop32i"},
         {{"LogicOp", {{53, 2}}}, {"NegA", {{55, 1}}}, {"NegB", {{56, 1}}}, {"X", {{57, 1}}}, {"WriteCC", {{52, 1}}}}},
        {{"Lop3R"}, {{"TruthTable", {{28, 8}}}, {"PredicateOp", {{36, 2}}}, {"X", {{38, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"Lop3I", "Lop3C"}, {{"TruthTable", {{48, 8}}}, {"WriteCC", {{47, 1}}}}},
        // Bitfields, shifts, bit counts and integer minimum/maximum.
        {{"BfeR", "BfeI", "BfeC"}, {{"Signed", {{48, 1}}}, {"Brev", {{40, 1}}}}},
        {{"BfiI"}, {{"WriteCC", {{47, 1}}}}},
        {{"FloR", "FloI", "FloC"}, {{"NegB", {{40, 1}}}, {"Sh", {{41, 1}}}, {"Signed", {{48, 1}}}}},
        {{"FloR"}, {{"WriteCC", {{47, 1}}}}},
        {{"PopcR", "PopcI", "PopcC"}, {{"NegB", {{40, 1}}}}},
        {{"ShfLR", "ShfRR", "ShfLI", "ShfRI"}, {{"MaxShift", {{37, 2}}}, {"M", {{50, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"ShfLI", "ShfRI"}, {{"Imm6", {{20, 6}}}}},
        {{"ShlR", "ShlI", "ShlC"}, {{"M", {{39, 1}}}}},
        {{"ShrR", "ShrI", "ShrC"}, {{"M", {{39, 1}}}, {"Brev", {{40, 1}}}, {"Signed", {{48, 1}}}}},
        {{"ImnmxR", "ImnmxI", "ImnmxC"}, {{"Signed", {{48, 1}}}, {"WriteCC", {{47, 1}}}}},
        // Video instructions.
        {{"Vmad", "Vmnmx", "Vsetp"},
         {{"ASelect", {{36, 3}, {48, 1}}},
          {"BSelect", {{28, 3}, {49, 1}}},
          {"BVideo", {{50, 1}}},
          {"Imm16", {{20, 16}}}}},
        {{"Vmad", "Vmnmx"}, {{"Sat", {{55, 1}}}}},
        {{"Vmad"}, {{"VideoScale", {{51, 2}}}, {"VmadMode", {{53, 2}}}}},
        {{"Vmnmx"}, {{"Mn", {{56, 1}}}, {"DFormat", {{54, 1}}}, {"SecondaryOp", {{51, 3}}}}},
        {{"Vsetp"}, {{"VComp", {{43, 2}, {47, 1}}}, {"BoolOp", {{45, 2}}}}},
        // Loads, stores and atomics on memory.
        {{"Atom"},
         {{"Offset", {{28, 20}}, {}, /*Signed=*/true}, {"E", {{48, 1}}}, {"Size", {{49, 3}}}, {"Op", {{52, 4}}}}},
        {{"Atoms"}, {{"Size", {{28, 2}}}, {"Offset", {{30, 22}}, {}, /*Signed=*/true}, {"Op", {{52, 4}}}}},
        {{"Red"}, {{"Size", {{20, 3}}}, {"Op", {{23, 3}}}, {"Offset", {{28, 20}}}, {"E", {{48, 1}}}}},
        {{"Ldc"},
         {{"Offset", {{20, 16}}, {}, /*Signed=*/true}, {"Slot", {{36, 5}}}, {"AddressMode", {{44, 2}}},
          {"Size", {{48, 3}}}}},
        {{"Ldg", "Stg"}, {{"E", {{45, 1}}}, {"Size", {{48, 3}}}}},
        {{"Ldg"}, {{"CacheOp", {{46, 2}}}}},
        {{"Ldl", "Lds", "Stl", "Sts"}, {{"Size", {{48, 3}}}}},
        // Surface atomics, reductions, loads and stores.
        {{"SuatomB", "Suatom", "SuatomB2", "SuatomCasB", "SuatomCas", "SuldDB", "SuldD", "SuldB", "Suld", "SuredB",
          "Sured", "SustDB", "SustD", "SustB", "Sust"},
         {{"Dim", {{33, 3}}}}},
        {{"SuatomB", "Suatom", "SuatomB2", "SuatomCasB", "SuatomCas"}, {{"ByteAddress", {{28, 1}}}}},
        {{"SuatomB", "Suatom", "SuatomB2"}, {{"Op", {{29, 4}}}}},
        {{"SuatomB", "SuatomB2", "SuatomCasB"}, {{"Size", {{36, 3}}}}},
        {{"Suatom", "SuatomCas"}, {{"Size", {{51, 3}}}}},
        {{"Suatom", "SuatomCas", "SuldD", "Suld", "Sured", "SustD", "Sust"}, {{"Handle", {{36, 13}}}}},
        {{"SuldDB", "SuldD", "SuredB", "Sured", "SustDB", "SustD"}, {{"Size", {{20, 3}}}, {"ByteAddress", {{23, 1}}}}},
        {{"SuldB", "Suld", "SustB", "Sust"}, {{"ComponentMask", {{20, 4}}}}},
        {{"SuldDB", "SuldD", "SuldB", "Suld", "SustDB", "SustD", "SustB", "Sust"}, {{"CacheOp", {{24, 2}}}}},
        {{"SuredB", "Sured"}, {{"Op", {{24, 3}}}}},
        // Texture sampling, fetches, gathers and queries.
        {{"Tex", "TexB", "Tld", "TldB", "Tld4", "Tld4B", "Tmml", "TmmlB", "Txd", "TxdB", "Txq", "TxqB"},
         {{"ComponentMask", {{31, 4}}}}},
        {{"Tex", "TexB", "Tld", "TldB", "Tld4", "Tld4B", "Tmml", "TmmlB", "Txd", "TxdB"}, {{"Dim", {{28, 3}}}}},
        {{"Tex", "Tld", "Tld4", "Tmml", "Txd", "Txq", "Texs", "TexsF16", "Tlds", "TldsF16", "Tld4s", "Tld4sF16"},
         {{"Handle", {{36, 13}}}}},
        {{"Tex", "TexB", "Tld4", "Tld4B"}, {{"Dc", {{50, 1}}}}},
        {{"Tex"}, {{"Aoffi", {{54, 1}}}, {"LodMode", {{55, 3}}}}},
        {{"TexB"}, {{"Aoffib", {{36, 1}}}, {"LodMode", {{37, 3}}}}},
        {{"Tld", "TldB", "Txd", "TxdB"}, {{"Toff", {{35, 1}}}}},
        {{"Tld", "TldB"}, {{"Ms", {{50, 1}}}, {"Lod", {{55, 1}}}}},
        {{"Tld4"}, {{"OffsetMode", {{54, 2}}}, {"GatherComponent", {{56, 2}}}}},
        {{"Tld4B"}, {{"OffsetMode", {{36, 2}}}, {"GatherComponent", {{38, 2}}}}},
        {{"Txq", "TxqB"}, {{"Query", {{22, 6}}}}},
        {{"Texs", "TexsF16", "Tlds", "TldsF16"}, {{"MaskIndex", {{50, 3}}}, {"Target", {{53, 4}}}}},
        {{"Tld4s", "Tld4sF16"}, {{"Dc", {{50, 1}}}, {"Aoffi", {{51, 1}}}, {"GatherComponent", {{52, 2}}}}},
        // Integer compares, condition-code tests and predicate moves.
        {{"IcmpR", "IcmpI", "IcmpC", "IcmpRc", "IsetR", "IsetI", "IsetC", "IsetpR", "IsetpI", "IsetpC"},
         {{"IComp", {{49, 3}}}, {"Signed", {{48, 1}}}}},
        {{"IsetR", "IsetI", "IsetC", "IsetpR", "IsetpI", "IsetpC"}, {{"X", {{43, 1}}}, {"Bop", {{45, 2}}}}},
        {{"IsetR", "IsetI", "IsetC", "Cset", "Pset"}, {{"BVal", {{44, 1}}}}},
        {{"IsetR", "IsetI", "IsetC"}, {{"WriteCC", {{47, 1}}}}},
        {{"Cset", "Csetp"}, {{"Ccc", {{8, 5}}}, {"Bop", {{45, 2}}}}},
        {{"Pset", "Psetp"},
         {{"Src2Pred", {{12, 3}}, "Src2PredInv"},
          {"Src2PredInv", {{15, 1}}},
          {"Src1Pred", {{29, 3}}, "Src1PredInv"},
          {"Src1PredInv", {{32, 1}}},
          {"BoolOpAB", {{24, 2}}},
          {"BoolOpC", {{45, 2}}}}},
        {{"P2rR", "P2rI", "P2rC", "R2pR", "R2pI", "R2pC"}, {{"Ccpr", {{40, 1}}}, {"ByteSel", {{41, 2}}}}},
        // Special registers.
        {{"S2r"}, {{"SReg", {{20, 8}}}}},
        // Warp votes and shuffles, barriers.
        {{"Vote"}, {{"VoteMode", {{48, 2}}}}},
        {{"Shfl"},
         {{"BImm", {{28, 1}}},
          {"CImm", {{29, 1}}},
          {"ShuffleMode", {{30, 2}}},
          {"SrcBImm", {{20, 5}}},
          {"SrcCImm", {{34, 13}}}}},
        {{"Fswzadd"}, {{"SwizzleMask", {{28, 8}}}, {"WriteCC", {{47, 1}}}}},
        {{"Bar"}, {{"BarOp", {{32, 3}}}}},
        {{"Membar"}, {{"MembarLevel", {{8, 2}}}}},
        // Single- and double-precision add, multiply and fused multiply-add.
        {{"FaddR", "FaddI", "FaddC", "DaddR", "DaddI", "DaddC"},
         {{"NegA", {{48, 1}}}, {"AbsA", {{46, 1}}}, {"NegB", {{45, 1}}}, {"AbsB", {{49, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"FaddR", "FaddI", "FaddC", "FfmaR", "FfmaI", "FfmaC", "FfmaRc", "FmulR", "FmulI", "FmulC"},
         {{"Sat", {{50, 1}}}}},
        {{"Fadd32i"},
         {{"NegA", {{56, 1}}}, {"AbsA", {{54, 1}}}, {"NegB", {{53, 1}}}, {"AbsB", {{57, 1}}}, {"WriteCC", {{52, 1}}}}},
        {{"FfmaR", "FfmaI", "FfmaC", "FfmaRc", "DfmaR", "DfmaI", "DfmaC", "DfmaRc"},
         {{"NegA", {{48, 1}}}, {"NegC", {{49, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"Ffma32i"}, {{"NegA", {{56, 1}}}, {"NegC", {{57, 1}}}, {"Sat", {{55, 1}}}, {"WriteCC", {{52, 1}}}}},
        {{"FmulR", "FmulI", "FmulC", "DmulR", "DmulI", "DmulC"}, {{"NegA", {{48, 1}}}, {"WriteCC", {{47, 1}}}}},
        {{"FmulR", "FmulI", "FmulC"}, {{"Scale", {{41, 3}}}}},
        {{"Fmul32i"}, {{"Sat", {{55, 1}}}, {"WriteCC", {{52, 1}}}}},
        // Half-precision arithmetic.
        {{"Hadd2R", "Hadd2I", "Hadd2C", "Hmul2R", "Hmul2I", "Hmul2C", "Hfma2R", "Hfma2I", "Hfma2C", "Hfma2Rc",
          "Hfma232i"},
         {{"ASwizzle", {{47, 2}}}}},
        {{"Hadd2R", "Hadd2I", "Hadd2C", "Hmul2R", "Hmul2I", "Hmul2C", "Hfma2R", "Hfma2I", "Hfma2C", "Hfma2Rc"},
         {{"OFmt", {{49, 2}}}}},
        {{"Hadd2R", "Hmul2R", "Hfma2R"}, {{"BSwizzle", {{28, 2}}}, {"Sat", {{32, 1}}}}},
        {{"Hadd2I", "Hadd2C", "Hadd232i", "Hmul2I", "Hmul2C", "Hmul232i", "Hfma2I", "Hfma2C", "Hfma2Rc"},
         {{"Sat", {{52, 1}}}}},
        {{"Hadd2I", "Hmul2I", "Hfma2I", "Hset2I", "Hsetp2I"}, {{"BimmH0", {{20, 10}}}, {"BimmH1", {{30, 9}, {56, 1}}}}},
        {{"Hadd232i", "Hmul232i"}, {{"ASwizzle", {{53, 2}}}}},
        {{"Hadd2R", "Hadd2I", "Hadd2C", "Hmul2R", "Hmul2I", "Hmul2C"}, {{"AbsA", {{44, 1}}}}},
        {{"Hadd2R", "Hadd2I", "Hadd2C", "Hmul2I", "Hmul2C"}, {{"NegA", {{43, 1}}}}},
        {{"Hadd2R", "Hmul2R"}, {{"AbsB", {{30, 1}}}, {"NegB", {{31, 1}}}}},
        {{"Hadd2C"}, {{"AbsB", {{54, 1}}}, {"NegB", {{56, 1}}}}},
        {{"Hmul2C"}, {{"AbsB", {{54, 1}}}}},
        {{"Hadd232i"}, {{"NegA", {{56, 1}}}}},
        {{"Hfma2R"}, {{"NegA", {{31, 1}}}, {"CSwizzle", {{35, 2}}}, {"NegC", {{30, 1}}}}},
        {{"Hfma2I", "Hfma2C"}, {{"CSwizzle", {{53, 2}}}}},
        {{"Hfma2C", "Hfma2Rc"}, {{"NegA", {{56, 1}}}}},
        {{"Hfma2Rc"}, {{"BSwizzle", {{53, 2}}}}},
        {{"Hfma2I", "Hfma2C", "Hfma2Rc", "Hfma232i"}, {{"NegC", {{51, 1}}}}},
        // Floating-point compares.
        {{"FsetR", "FsetI", "FsetC", "DsetR", "DsetI", "DsetC"},
         {{"NegB", {{53, 1}}}, {"AbsA", {{54, 1}}}, {"WriteCC", {{47, 1}}}, {"BVal", {{52, 1}}}}},
        {{"FsetpR", "FsetpI", "FsetpC", "DsetpR", "DsetpI", "DsetpC"}, {{"NegB", {{6, 1}}}, {"AbsA", {{7, 1}}}}},
        {{"FsetR", "FsetI", "FsetC", "DsetR", "DsetI", "DsetC", "FsetpR", "FsetpI", "FsetpC", "DsetpR", "DsetpI",
          "DsetpC"},
         {{"NegA", {{43, 1}}}, {"AbsB", {{44, 1}}}, {"BoolOp", {{45, 2}}}, {"FComp", {{48, 4}}}}},
        {{"FcmpR", "FcmpI", "FcmpC", "FcmpRc"}, {{"FComp", {{48, 4}}}}},
        {{"Hset2R", "Hset2I", "Hset2C", "Hsetp2R", "Hsetp2I", "Hsetp2C"},
         {{"NegA", {{43, 1}}}, {"AbsA", {{44, 1}}}, {"BoolOp", {{45, 2}}}, {"ASwizzle", {{47, 2}}}}},
        {{"Hset2R", "Hsetp2R"},
         {{"BSwizzle", {{28, 2}}}, {"AbsB", {{30, 1}}}, {"NegB", {{31, 1}}}, {"FComp", {{35, 4}}}}},
        {{"Hset2I", "Hset2C", "Hsetp2I", "Hsetp2C"}, {{"FComp", {{49, 4}}}}},
        {{"Hset2C", "Hsetp2C"}, {{"NegB", {{56, 1}}}}},
        {{"Hsetp2C"}, {{"AbsB", {{54, 1}}}}},
        {{"Hset2R"}, {{"Bval", {{49, 1}}}}},
        {{"Hset2I", "Hset2C"}, {{"Bval", {{53, 1}}}}},
        {{"Hsetp2R"}, {{"HAnd", {{49, 1}}}}},
        {{"Hsetp2I", "Hsetp2C"}, {{"HAnd", {{53, 1}}}}},
        // Conversions.
        {{"F2fR", "F2fI", "F2fC", "I2fR", "I2fI", "I2fC"}, {{"DstFmt", {{8, 2}}}}},
        {{"F2iR", "F2iI", "F2iC", "I2iR", "I2iI", "I2iC"}, {{"IDstFmt", {{8, 2}, {12, 1}}}}},
        {{"F2fR", "F2fI", "F2fC", "F2iR", "F2iI", "F2iC"}, {{"SrcFmt", {{10, 2}}}, {"Sh", {{41, 1}}}}},
        {{"I2fR", "I2fI", "I2fC", "I2iR", "I2iI", "I2iC"}, {{"ISrcFmt", {{10, 2}, {13, 1}}}, {"ByteSel", {{41, 2}}}}},
        {{"F2fR", "F2fI", "F2fC"}, {{"RoundMode", {{39, 2}, {42, 1}}}}},
        {{"F2iR", "F2iI", "F2iC"}, {{"RoundMode", {{39, 2}}}}},
        {{"F2fR", "F2fI", "F2fC", "F2iR", "F2iI", "F2iC", "I2fR", "I2fI", "I2fC", "I2iR", "I2iI", "I2iC"},
         {{"NegB", {{45, 1}}}, {"AbsB", {{49, 1}}}}},
        {{"F2fR", "F2fI", "F2fC", "I2iR", "I2iI", "I2iC"}, {{"Sat", {{50, 1}}}}},
        {{"I2iR", "I2iI", "I2iC"}, {{"WriteCC", {{47, 1}}}}},
        // Multi-function operations, range reduction, floating-point minimum/maximum.
        {{"Mufu"}, {{"MufuOp", {{20, 4}}}, {"AbsA", {{46, 1}}}, {"NegA", {{48, 1}}}, {"Sat", {{50, 1}}}}},
        {{"RroR", "RroI", "RroC"}, {{"AbsB", {{49, 1}}}, {"NegB", {{45, 1}}}}},
        {{"FmnmxR", "FmnmxI", "FmnmxC", "DmnmxR", "DmnmxI", "DmnmxC"},
         {{"AbsA", {{46, 1}}}, {"NegA", {{48, 1}}}, {"AbsB", {{49, 1}}}, {"NegB", {{45, 1}}}, {"WriteCC", {{47, 1}}}}},
    };
    // Handing out a reference copies no rows, and the table behind it is const, so it stays as it
    // was built on the first call.
    return groups;
}

} // namespace

// The first call turns the group table into an index by form; later calls only search it. The
// match is exact, so IaddR is found and iaddr is not. A misspelt form and a form without a row
// both give the empty list, so the result alone does not tell them apart. The reference stays
// valid until static objects are destroyed at program exit, and two calls for one form return the
// same vector.
const std::vector<FieldSpec>& FormFields(std::string_view form) {
    // Filling the map inside a lambda that is called at once lets the finished index be const. C++
    // runs this initialiser a single time even when several threads arrive together. The
    // std::less<> comparator lets find take the string_view as it is; with the default comparator
    // each lookup would first have to build a std::string.
    static const std::map<std::string, std::vector<FieldSpec>, std::less<>> byForm = [] {
        std::map<std::string, std::vector<FieldSpec>, std::less<>> map;
        // Rows are taken in table order, so a form's fields from an earlier row come first. IaddC
        // collects AvgMode, X and WriteCC from the row it shares with IaddR and IaddI, then Sat
        // from the next one: four entries, against three for IaddR.
        for (const FormGroup& group : Groups()) {
            for (std::string_view name : group.Forms) {
                // The first sight of a name creates an empty vector here, and later rows find that
                // same vector again. The explicit std::string is needed because operator[] takes
                // the key type, and a string_view does not convert to it by itself.
                auto& fields = map[std::string(name)];
                // Appending keeps what earlier rows gave; an assignment would leave only the last
                // row's fields. XmadRc gets four entries from its first row and three from its
                // second, seven in all. Names are not compared here, so a field should reach a
                // form through one row only, or its list holds two entries of that name.
                fields.insert(fields.end(), group.Fields.begin(), group.Fields.end());
            }
        }
        return map;
    }();
    // Static because the function returns a reference: a local vector would be gone by the time
    // the caller read it.
    static const std::vector<FieldSpec> none;
    auto found = byForm.find(form);
    // Both arms are const lvalues of one type, so the expression yields a reference to the stored
    // vector. Were one arm a temporary, the result would be a copy that dies on return.
    return found == byForm.end() ? none : found->second;
}

} // namespace TestSupport::Maxwell
