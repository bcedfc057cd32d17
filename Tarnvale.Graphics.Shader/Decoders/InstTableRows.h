#pragma once
// The Maxwell opcode table: one row per instruction encoding, in the order the
// table is built (the order of InstName, and within one name the forms R, I,
// C, RC, 32I; SHF has LR, RR, LI, RI).
//
// Each row is X(encoding, name, emitter, props):
// - encoding: word bits 63 down to 50, one character per bit; '1' and '0' are
//   fixed, 'x' does not matter. Lower bits take no part in decoding. (Two
//   encodings also fix lower bits, which decoding never reads: the first CCTLT
//   has bits 48-36 clear, TLD4.B has bit 40 clear.)
// - name: the InstName member the encoding decodes as.
// - emitter: the InstEmit operation that translates the form.
// - props: what the form reads and writes (InstProps members, unqualified).
//
// Expand it where `using enum InstProps;` is in scope.
#define TARNVALE_INST_TABLE_ROWS(X) \
    X("1110111110100x", Al2p,        Al2p,        Rd | Ra)                                           /*   0 */ \
    X("1110111111011x", Ald,         Ald,         Rd | Ra)                                           /*   1 */ \
    X("1110111111110x", Ast,         Ast,         Ra | Rb2 | Rc)                                     /*   2 */ \
    X("11101101xxxxxx", Atom,        Atom,        Rd | Ra | Rb)                                      /*   3 */ \
    X("111011101111xx", AtomCas,     AtomCas,     Rd | Ra | Rb)                                      /*   4 */ \
    X("11101100xxxxxx", Atoms,       Atoms,       Rd | Ra | Rb)                                      /*   5 */ \
    X("111011100xxxxx", AtomsCas,    AtomsCas,    Rd | Ra | Rb)                                      /*   6 */ \
    X("1111000010111x", B2r,         B2r,         Rd | Ra | VPd)                                     /*   7 */ \
    X("1111000010101x", Bar,         Bar,         Ra | Ps)                                           /*   8 */ \
    X("0101110000000x", Bfe,         BfeR,        Rd | Ra | Rb)                                      /*   9 */ \
    X("0011100x00000x", Bfe,         BfeI,        Rd | Ra | Ib)                                      /*  10 */ \
    X("0100110000000x", Bfe,         BfeC,        Rd | Ra)                                           /*  11 */ \
    X("0101101111110x", Bfi,         BfiR,        Rd | Ra | Rb | Rc)                                 /*  12 */ \
    X("0011011x11110x", Bfi,         BfiI,        Rd | Ra | Ib | Rc)                                 /*  13 */ \
    X("0100101111110x", Bfi,         BfiC,        Rd | Ra | Rc)                                      /*  14 */ \
    X("0101001111110x", Bfi,         BfiRc,       Rd | Ra | Rc)                                      /*  15 */ \
    X("111000111010xx", Bpt,         Bpt,         NoPred)                                            /*  16 */ \
    X("111000100100xx", Bra,         Bra,         Bra)                                               /*  17 */ \
    X("111000110100xx", Brk,         Brk,         Bra)                                               /*  18 */ \
    X("111000100101xx", Brx,         Brx,         Ra | Bra)                                          /*  19 */ \
    X("111000100110xx", Cal,         Cal,         Bra | NoPred)                                      /*  20 */ \
    X("11101111011xxx", Cctl,        Cctl,        Ra)                                                /*  21 */ \
    X("1110111110000x", Cctll,       Cctll,       Ra)                                                /*  22 */ \
    X("1110101111110x", Cctlt,       Cctlt,       None)                                              /*  23 */ \
    X("1110101111101x", Cctlt,       Cctlt,       Rc)                                                /*  24 */ \
    X("111000110101xx", Cont,        Cont,        Bra)                                               /*  25 */ \
    X("0101000010011x", Cset,        Cset,        Rd | Ps)                                           /*  26 */ \
    X("0101000010100x", Csetp,       Csetp,       Pd | Pdn | Ps)                                     /*  27 */ \
    X("0101000011001x", Cs2r,        Cs2r,        Rd)                                                /*  28 */ \
    X("0101110001110x", Dadd,        DaddR,       Rd | Ra | Rb)                                      /*  29 */ \
    X("0011100x01110x", Dadd,        DaddI,       Rd | Ra | Ib)                                      /*  30 */ \
    X("0100110001110x", Dadd,        DaddC,       Rd | Ra)                                           /*  31 */ \
    X("1111000011110x", Depbar,      Depbar,      None)                                              /*  32 */ \
    X("010110110111xx", Dfma,        DfmaR,       Rd | Ra | Rb | Rc)                                 /*  33 */ \
    X("0011011x0111xx", Dfma,        DfmaI,       Rd | Ra | Ib | Rc)                                 /*  34 */ \
    X("010010110111xx", Dfma,        DfmaC,       Rd | Ra | Rc)                                      /*  35 */ \
    X("010100110111xx", Dfma,        DfmaRc,      Rd | Ra | Rc)                                      /*  36 */ \
    X("0101110001010x", Dmnmx,       DmnmxR,      Rd | Ra | Rb | Ps)                                 /*  37 */ \
    X("0011100x01010x", Dmnmx,       DmnmxI,      Rd | Ra | Ib | Ps)                                 /*  38 */ \
    X("0100110001010x", Dmnmx,       DmnmxC,      Rd | Ra | Ps)                                      /*  39 */ \
    X("0101110010000x", Dmul,        DmulR,       Rd | Ra | Rb)                                      /*  40 */ \
    X("0011100x10000x", Dmul,        DmulI,       Rd | Ra | Ib)                                      /*  41 */ \
    X("0100110010000x", Dmul,        DmulC,       Rd | Ra)                                           /*  42 */ \
    X("010110010xxxxx", Dset,        DsetR,       Rd | Ra | Rb | Ps)                                 /*  43 */ \
    X("0011001x0xxxxx", Dset,        DsetI,       Rd | Ra | Ib | Ps)                                 /*  44 */ \
    X("010010010xxxxx", Dset,        DsetC,       Rd | Ra | Ps)                                      /*  45 */ \
    X("010110111000xx", Dsetp,       DsetpR,      Ra | Rb | Pd | Pdn | Ps)                           /*  46 */ \
    X("0011011x1000xx", Dsetp,       DsetpI,      Ra | Ib | Pd | Pdn | Ps)                           /*  47 */ \
    X("010010111000xx", Dsetp,       DsetpC,      Ra | Pd | Pdn | Ps)                                /*  48 */ \
    X("111000110000xx", Exit,        Exit,        Bra)                                               /*  49 */ \
    X("0101110010101x", F2f,         F2fR,        Rd | Rb)                                           /*  50 */ \
    X("0011100x10101x", F2f,         F2fI,        Rd | Ib)                                           /*  51 */ \
    X("0100110010101x", F2f,         F2fC,        Rd)                                                /*  52 */ \
    X("0101110010110x", F2i,         F2iR,        Rd | Rb)                                           /*  53 */ \
    X("0011100x10110x", F2i,         F2iI,        Rd | Ib)                                           /*  54 */ \
    X("0100110010110x", F2i,         F2iC,        Rd)                                                /*  55 */ \
    X("0101110001011x", Fadd,        FaddR,       Rd | Ra | Rb)                                      /*  56 */ \
    X("0011100x01011x", Fadd,        FaddI,       Rd | Ra | Ib)                                      /*  57 */ \
    X("0100110001011x", Fadd,        FaddC,       Rd | Ra)                                           /*  58 */ \
    X("000010xxxxxxxx", Fadd32i,     Fadd32i,     Rd | Ra)                                           /*  59 */ \
    X("0101110010001x", Fchk,        FchkR,       Ra | Rb | Pd)                                      /*  60 */ \
    X("0011100x10001x", Fchk,        FchkI,       Ra | Ib | Pd)                                      /*  61 */ \
    X("0100110010001x", Fchk,        FchkC,       Ra | Pd)                                           /*  62 */ \
    X("010110111010xx", Fcmp,        FcmpR,       Rd | Ra | Rb | Rc)                                 /*  63 */ \
    X("0011011x1010xx", Fcmp,        FcmpI,       Rd | Ra | Ib | Rc)                                 /*  64 */ \
    X("010010111010xx", Fcmp,        FcmpC,       Rd | Ra | Rc)                                      /*  65 */ \
    X("010100111010xx", Fcmp,        FcmpRc,      Rd | Ra | Rc)                                      /*  66 */ \
    X("010110011xxxxx", Ffma,        FfmaR,       Rd | Ra | Rb | Rc)                                 /*  67 */ \
    X("0011001x1xxxxx", Ffma,        FfmaI,       Rd | Ra | Ib | Rc)                                 /*  68 */ \
    X("010010011xxxxx", Ffma,        FfmaC,       Rd | Ra | Rc)                                      /*  69 */ \
    X("010100011xxxxx", Ffma,        FfmaRc,      Rd | Ra | Rc)                                      /*  70 */ \
    X("000011xxxxxxxx", Ffma32i,     Ffma32i,     Rd | Ra)                                           /*  71 */ \
    X("0101110000110x", Flo,         FloR,        Rd | Rb)                                           /*  72 */ \
    X("0011100x00110x", Flo,         FloI,        Rd | Ib)                                           /*  73 */ \
    X("0100110000110x", Flo,         FloC,        Rd)                                                /*  74 */ \
    X("0101110001100x", Fmnmx,       FmnmxR,      Rd | Ra | Rb | Ps)                                 /*  75 */ \
    X("0011100x01100x", Fmnmx,       FmnmxI,      Rd | Ra | Ib | Ps)                                 /*  76 */ \
    X("0100110001100x", Fmnmx,       FmnmxC,      Rd | Ra | Ps)                                      /*  77 */ \
    X("0101110001101x", Fmul,        FmulR,       Rd | Ra | Rb)                                      /*  78 */ \
    X("0011100x01101x", Fmul,        FmulI,       Rd | Ra | Ib)                                      /*  79 */ \
    X("0100110001101x", Fmul,        FmulC,       Rd | Ra)                                           /*  80 */ \
    X("00011110xxxxxx", Fmul32i,     Fmul32i,     Rd | Ra)                                           /*  81 */ \
    X("01011000xxxxxx", Fset,        FsetR,       Rd | Ra | Rb | Ps)                                 /*  82 */ \
    X("0011000xxxxxxx", Fset,        FsetI,       Rd | Ra | Ib | Ps)                                 /*  83 */ \
    X("01001000xxxxxx", Fset,        FsetC,       Rd | Ra | Ps)                                      /*  84 */ \
    X("010110111011xx", Fsetp,       FsetpR,      Ra | Rb | Pd | Pdn | Ps)                           /*  85 */ \
    X("0011011x1011xx", Fsetp,       FsetpI,      Ra | Ib | Pd | Pdn | Ps)                           /*  86 */ \
    X("010010111011xx", Fsetp,       FsetpC,      Ra | Pd | Pdn | Ps)                                /*  87 */ \
    X("0101000011111x", Fswzadd,     Fswzadd,     Rd | Ra | Rb)                                      /*  88 */ \
    X("111000101100xx", Getcrsptr,   Getcrsptr,   Rd | NoPred)                                       /*  89 */ \
    X("111000101101xx", Getlmembase, Getlmembase, Rd | NoPred)                                       /*  90 */ \
    X("0101110100010x", Hadd2,       Hadd2R,      Rd | Ra)                                           /*  91 */ \
    X("0111101x0xxxxx", Hadd2,       Hadd2I,      Rd | Ra | Ib)                                      /*  92 */ \
    X("0111101x1xxxxx", Hadd2,       Hadd2C,      Rd | Ra)                                           /*  93 */ \
    X("0010110xxxxxxx", Hadd232i,    Hadd232i,    Rd | Ra)                                           /*  94 */ \
    X("0101110100000x", Hfma2,       Hfma2R,      Rd | Ra | Rb | Rc)                                 /*  95 */ \
    X("01110xxx0xxxxx", Hfma2,       Hfma2I,      Rd | Ra | Ib | Rc)                                 /*  96 */ \
    X("01110xxx1xxxxx", Hfma2,       Hfma2C,      Rd | Ra | Rc)                                      /*  97 */ \
    X("01100xxx1xxxxx", Hfma2,       Hfma2Rc,     Rd | Ra | Rc)                                      /*  98 */ \
    X("0010100xxxxxxx", Hfma2,       Hfma232i,    Rd | Ra)                                           /*  99 */ \
    X("0101110100001x", Hmul2,       Hmul2R,      Rd | Ra | Rb)                                      /* 100 */ \
    X("0111100x0xxxxx", Hmul2,       Hmul2I,      Rd | Ra | Ib)                                      /* 101 */ \
    X("0111100x1xxxxx", Hmul2,       Hmul2C,      Rd | Ra)                                           /* 102 */ \
    X("0010101xxxxxxx", Hmul232i,    Hmul232i,    Rd | Ra)                                           /* 103 */ \
    X("0101110100011x", Hset2,       Hset2R,      Rd | Ra | Rb | Ps)                                 /* 104 */ \
    X("0111110x0xxxxx", Hset2,       Hset2I,      Rd | Ra | Ib | Ps)                                 /* 105 */ \
    X("0111110x1xxxxx", Hset2,       Hset2C,      Rd | Ra | Ps)                                      /* 106 */ \
    X("0101110100100x", Hsetp2,      Hsetp2R,     Ra | Rb | Pd | Pdn | Ps)                           /* 107 */ \
    X("0111111x0xxxxx", Hsetp2,      Hsetp2I,     Ra | Ib | Pd | Pdn | Ps)                           /* 108 */ \
    X("0111111x1xxxxx", Hsetp2,      Hsetp2C,     Ra | Pd | Pdn | Ps)                                /* 109 */ \
    X("0101110010111x", I2f,         I2fR,        Rd | Rb)                                           /* 110 */ \
    X("0011100x10111x", I2f,         I2fI,        Rd | Ib)                                           /* 111 */ \
    X("0100110010111x", I2f,         I2fC,        Rd)                                                /* 112 */ \
    X("0101110011100x", I2i,         I2iR,        Rd | Rb)                                           /* 113 */ \
    X("0011100x11100x", I2i,         I2iI,        Rd | Ib)                                           /* 114 */ \
    X("0100110011100x", I2i,         I2iC,        Rd)                                                /* 115 */ \
    X("0101110000010x", Iadd,        IaddR,       Rd | Ra | Rb)                                      /* 116 */ \
    X("0011100x00010x", Iadd,        IaddI,       Rd | Ra | Ib)                                      /* 117 */ \
    X("0100110000010x", Iadd,        IaddC,       Rd | Ra)                                           /* 118 */ \
    X("0001110xxxxxxx", Iadd32i,     Iadd32i,     Rd | Ra)                                           /* 119 */ \
    X("010111001100xx", Iadd3,       Iadd3R,      Rd | Ra | Rb | Rc)                                 /* 120 */ \
    X("0011100x1100xx", Iadd3,       Iadd3I,      Rd | Ra | Ib | Rc)                                 /* 121 */ \
    X("010011001100xx", Iadd3,       Iadd3C,      Rd | Ra | Rc)                                      /* 122 */ \
    X("010110110100xx", Icmp,        IcmpR,       Rd | Ra | Rb | Rc)                                 /* 123 */ \
    X("0011011x0100xx", Icmp,        IcmpI,       Rd | Ra | Ib | Rc)                                 /* 124 */ \
    X("010010110100xx", Icmp,        IcmpC,       Rd | Ra | Rc)                                      /* 125 */ \
    X("010100110100xx", Icmp,        IcmpRc,      Rd | Ra | Rc)                                      /* 126 */ \
    X("111000111001xx", Ide,         Ide,         NoPred)                                            /* 127 */ \
    X("0101001111111x", Idp,         IdpR,        Rd | Ra | Rb | Rc)                                 /* 128 */ \
    X("0101001111011x", Idp,         IdpC,        Rd | Ra | Rc)                                      /* 129 */ \
    X("010110100xxxxx", Imad,        ImadR,       Rd | Ra | Rb | Rc)                                 /* 130 */ \
    X("0011010x0xxxxx", Imad,        ImadI,       Rd | Ra | Ib | Rc)                                 /* 131 */ \
    X("010010100xxxxx", Imad,        ImadC,       Rd | Ra | Rc)                                      /* 132 */ \
    X("010100100xxxxx", Imad,        ImadRc,      Rd | Ra | Rc)                                      /* 133 */ \
    X("000100xxxxxxxx", Imad32i,     Imad32i,     Rd | Ra)                                           /* 134 */ \
    X("010110101xxxxx", Imadsp,      ImadspR,     Rd | Ra | Rb | Rc)                                 /* 135 */ \
    X("0011010x1xxxxx", Imadsp,      ImadspI,     Rd | Ra | Ib | Rc)                                 /* 136 */ \
    X("010010101xxxxx", Imadsp,      ImadspC,     Rd | Ra | Rc)                                      /* 137 */ \
    X("010100101xxxxx", Imadsp,      ImadspRc,    Rd | Ra | Rc)                                      /* 138 */ \
    X("0101110000100x", Imnmx,       ImnmxR,      Rd | Ra | Rb | Ps)                                 /* 139 */ \
    X("0011100x00100x", Imnmx,       ImnmxI,      Rd | Ra | Ib | Ps)                                 /* 140 */ \
    X("0100110000100x", Imnmx,       ImnmxC,      Rd | Ra | Ps)                                      /* 141 */ \
    X("0101110000111x", Imul,        ImulR,       Rd | Ra | Rb)                                      /* 142 */ \
    X("0011100x00111x", Imul,        ImulI,       Rd | Ra | Ib)                                      /* 143 */ \
    X("0100110000111x", Imul,        ImulC,       Rd | Ra)                                           /* 144 */ \
    X("00011111xxxxxx", Imul32i,     Imul32i,     Rd | Ra)                                           /* 145 */ \
    X("11100000xxxxxx", Ipa,         Ipa,         Rd | Ra | Rb | Rc)                                 /* 146 */ \
    X("1110111111010x", Isberd,      Isberd,      Rd | Ra)                                           /* 147 */ \
    X("0101110000011x", Iscadd,      IscaddR,     Rd | Ra | Rb)                                      /* 148 */ \
    X("0011100x00011x", Iscadd,      IscaddI,     Rd | Ra | Ib)                                      /* 149 */ \
    X("0100110000011x", Iscadd,      IscaddC,     Rd | Ra)                                           /* 150 */ \
    X("000101xxxxxxxx", Iscadd32i,   Iscadd32i,   Rd | Ra)                                           /* 151 */ \
    X("010110110101xx", Iset,        IsetR,       Rd | Ra | Rb | Ps)                                 /* 152 */ \
    X("0011011x0101xx", Iset,        IsetI,       Rd | Ra | Ib | Ps)                                 /* 153 */ \
    X("010010110101xx", Iset,        IsetC,       Rd | Ra | Ps)                                      /* 154 */ \
    X("010110110110xx", Isetp,       IsetpR,      Ra | Rb | Pd | Pdn | Ps)                           /* 155 */ \
    X("0011011x0110xx", Isetp,       IsetpI,      Ra | Ib | Pd | Pdn | Ps)                           /* 156 */ \
    X("010010110110xx", Isetp,       IsetpC,      Ra | Pd | Pdn | Ps)                                /* 157 */ \
    X("111000100010xx", Jcal,        Jcal,        Bra)                                               /* 158 */ \
    X("111000100001xx", Jmp,         Jmp,         Ra | Bra)                                          /* 159 */ \
    X("111000100000xx", Jmx,         Jmx,         Ra | Bra)                                          /* 160 */ \
    X("111000110011xx", Kil,         Kil,         Bra)                                               /* 161 */ \
    X("100xxxxxxxxxxx", Ld,          Ld,          Rd | Ra)                                           /* 162 */ \
    X("1110111110010x", Ldc,         Ldc,         Rd | Ra)                                           /* 163 */ \
    X("1110111011010x", Ldg,         Ldg,         Rd | Ra)                                           /* 164 */ \
    X("1110111101000x", Ldl,         Ldl,         Rd | Ra)                                           /* 165 */ \
    X("1110111101001x", Lds,         Lds,         Rd | Ra)                                           /* 166 */ \
    X("0101101111010x", Lea,         LeaR,        Rd | Ra | Rb | LPd)                                /* 167 */ \
    X("0011011x11010x", Lea,         LeaI,        Rd | Ra | Ib | LPd)                                /* 168 */ \
    X("0100101111010x", Lea,         LeaC,        Rd | Ra | LPd)                                     /* 169 */ \
    X("0101101111011x", LeaHi,       LeaHiR,      Rd | Ra | Rb | Rc | LPd)                           /* 170 */ \
    X("000110xxxxxxxx", LeaHi,       LeaHiC,      Rd | Ra | Rc | LPd)                                /* 171 */ \
    X("0101000011010x", Lepc,        Lepc,        None)                                              /* 172 */ \
    X("111000110001xx", Longjmp,     Longjmp,     Bra)                                               /* 173 */ \
    X("0101110001000x", Lop,         LopR,        Rd | Ra | Rb | LPd)                                /* 174 */ \
    X("0011100x01000x", Lop,         LopI,        Rd | Ra | Ib | LPd)                                /* 175 */ \
    X("0100110001000x", Lop,         LopC,        Rd | Ra | LPd)                                     /* 176 */ \
    X("0101101111100x", Lop3,        Lop3R,       Rd | Ra | Rb | Rc | LPd)                           /* 177 */ \
    X("001111xxxxxxxx", Lop3,        Lop3I,       Rd | Ra | Ib | Rc)                                 /* 178 */ \
    X("0000001xxxxxxx", Lop3,        Lop3C,       Rd | Ra | Rc)                                      /* 179 */ \
    X("000001xxxxxxxx", Lop32i,      Lop32i,      Rd | Ra)                                           /* 180 */ \
    X("1110111110011x", Membar,      Membar,      None)                                              /* 181 */ \
    X("0101110010011x", Mov,         MovR,        Rd | Ra)                                           /* 182 */ \
    X("0011100x10011x", Mov,         MovI,        Rd | Ib)                                           /* 183 */ \
    X("0100110010011x", Mov,         MovC,        Rd)                                                /* 184 */ \
    X("000000010000xx", Mov32i,      Mov32i,      Rd)                                                /* 185 */ \
    X("0101000010000x", Mufu,        Mufu,        Rd | Ra)                                           /* 186 */ \
    X("0101000010110x", Nop,         Nop,         None)                                              /* 187 */ \
    X("1111101111100x", Out,         OutR,        Rd | Ra | Rb)                                      /* 188 */ \
    X("1111011x11100x", Out,         OutI,        Rd | Ra | Ib)                                      /* 189 */ \
    X("1110101111100x", Out,         OutC,        Rd | Ra)                                           /* 190 */ \
    X("0101110011101x", P2r,         P2rR,        Rd | Ra | Rb)                                      /* 191 */ \
    X("0011100x11101x", P2r,         P2rI,        Rd | Ra | Ib)                                      /* 192 */ \
    X("0100110011101x", P2r,         P2rC,        Rd | Ra)                                           /* 193 */ \
    X("111000101010xx", Pbk,         Pbk,         NoPred)                                            /* 194 */ \
    X("111000101011xx", Pcnt,        Pcnt,        NoPred)                                            /* 195 */ \
    X("111000100011xx", Pexit,       Pexit,       None)                                              /* 196 */ \
    X("1110111111101x", Pixld,       Pixld,       Rd | Ra | VPd)                                     /* 197 */ \
    X("111000101000xx", Plongjmp,    Plongjmp,    Bra | NoPred)                                      /* 198 */ \
    X("0101110000001x", Popc,        PopcR,       Rd | Rb)                                           /* 199 */ \
    X("0011100x00001x", Popc,        PopcI,       Rd | Ib)                                           /* 200 */ \
    X("0100110000001x", Popc,        PopcC,       Rd)                                                /* 201 */ \
    X("111000100111xx", Pret,        Pret,        NoPred)                                            /* 202 */ \
    X("010110111100xx", Prmt,        PrmtR,       Rd | Ra | Rb | Rc)                                 /* 203 */ \
    X("0011011x1100xx", Prmt,        PrmtI,       Rd | Ra | Ib | Rc)                                 /* 204 */ \
    X("010010111100xx", Prmt,        PrmtC,       Rd | Ra | Rc)                                      /* 205 */ \
    X("010100111100xx", Prmt,        PrmtRc,      Rd | Ra | Rc)                                      /* 206 */ \
    X("0101000010001x", Pset,        Pset,        Rd | Ps)                                           /* 207 */ \
    X("0101000010010x", Psetp,       Psetp,       Pd | Pdn | Ps)                                     /* 208 */ \
    X("1111000011000x", R2b,         R2b,         Rb)                                                /* 209 */ \
    X("0101110011110x", R2p,         R2pR,        Ra | Rb)                                           /* 210 */ \
    X("0011100x11110x", R2p,         R2pI,        Ra | Ib)                                           /* 211 */ \
    X("0100110011110x", R2p,         R2pC,        Ra)                                                /* 212 */ \
    X("111000111000xx", Ram,         Ram,         NoPred)                                            /* 213 */ \
    X("1110101111111x", Red,         Red,         Ra | Rb2)                                          /* 214 */ \
    X("111000110010xx", Ret,         Ret,         Bra)                                               /* 215 */ \
    X("0101110010010x", Rro,         RroR,        Rd | Rb)                                           /* 216 */ \
    X("0011100x10010x", Rro,         RroI,        Rd | Ib)                                           /* 217 */ \
    X("0100110010010x", Rro,         RroC,        Rd)                                                /* 218 */ \
    X("111000110110xx", Rtt,         Rtt,         NoPred)                                            /* 219 */ \
    X("1111000011001x", S2r,         S2r,         Rd)                                                /* 220 */ \
    X("111000110111xx", Sam,         Sam,         NoPred)                                            /* 221 */ \
    X("0101110010100x", Sel,         SelR,        Rd | Ra | Rb | Ps)                                 /* 222 */ \
    X("0011100x10100x", Sel,         SelI,        Rd | Ra | Ib | Ps)                                 /* 223 */ \
    X("0100110010100x", Sel,         SelC,        Rd | Ra | Ps)                                      /* 224 */ \
    X("111000101110xx", Setcrsptr,   Setcrsptr,   Ra | NoPred)                                       /* 225 */ \
    X("111000101111xx", Setlmembase, Setlmembase, Ra | NoPred)                                       /* 226 */ \
    X("0101101111111x", Shf,         ShfLR,       Rd | Ra | Rb | Rc)                                 /* 227 */ \
    X("0101110011111x", Shf,         ShfRR,       Rd | Ra | Rb | Rc)                                 /* 228 */ \
    X("0011011x11111x", Shf,         ShfLI,       Rd | Ra | Ib | Rc)                                 /* 229 */ \
    X("0011100x11111x", Shf,         ShfRI,       Rd | Ra | Ib | Rc)                                 /* 230 */ \
    X("1110111100010x", Shfl,        Shfl,        Rd | Ra | Rb | Rc | LPd)                           /* 231 */ \
    X("0101110001001x", Shl,         ShlR,        Rd | Ra | Rb)                                      /* 232 */ \
    X("0011100x01001x", Shl,         ShlI,        Rd | Ra | Ib)                                      /* 233 */ \
    X("0100110001001x", Shl,         ShlC,        Rd | Ra)                                           /* 234 */ \
    X("0101110000101x", Shr,         ShrR,        Rd | Ra | Rb)                                      /* 235 */ \
    X("0011100x00101x", Shr,         ShrI,        Rd | Ra | Ib)                                      /* 236 */ \
    X("0100110000101x", Shr,         ShrC,        Rd | Ra)                                           /* 237 */ \
    X("111000101001xx", Ssy,         Ssy,         NoPred)                                            /* 238 */ \
    X("101xxxxxxxxxxx", St,          St,          Rd | Ra)                                           /* 239 */ \
    X("1110111011011x", Stg,         Stg,         Rd | Ra)                                           /* 240 */ \
    X("1110111101010x", Stl,         Stl,         Rd | Ra)                                           /* 241 */ \
    X("1110111010100x", Stp,         Stp,         NoPred)                                            /* 242 */ \
    X("1110111101011x", Sts,         Sts,         Rd | Ra)                                           /* 243 */ \
    X("1110101001110x", SuatomB,     SuatomB,     Rd | Ra | Rb | Rc)                                 /* 244 */ \
    X("11101010x0xxxx", Suatom,      Suatom,      Rd | Ra | Rb)                                      /* 245 */ \
    X("1110101110xxxx", SuatomB2,    SuatomB2,    Rd | Ra | Rb | Rc)                                 /* 246 */ \
    X("1110101011010x", SuatomCasB,  SuatomCasB,  Rd | Ra | Rb | Rc | SPd)                           /* 247 */ \
    X("1110101x1xxxxx", SuatomCas,   SuatomCas,   Rd | Ra | Rb | SPd)                                /* 248 */ \
    X("1110101100010x", SuldDB,      SuldDB,      Rd | Ra | Rc | SPd | TexB)                         /* 249 */ \
    X("1110101100011x", SuldD,       SuldD,       Rd | Ra | SPd | Tex)                               /* 250 */ \
    X("1110101100000x", SuldB,       SuldB,       Rd | Ra | Rc | SPd | TexB)                         /* 251 */ \
    X("1110101100001x", Suld,        Suld,        Rd | Ra | SPd | Tex)                               /* 252 */ \
    X("1110101101010x", SuredB,      SuredB,      Rd | Ra | Rc)                                      /* 253 */ \
    X("1110101101011x", Sured,       Sured,       Rd | Ra)                                           /* 254 */ \
    X("1110101100110x", SustDB,      SustDB,      Rd | Ra | Rc | TexB)                               /* 255 */ \
    X("1110101100111x", SustD,       SustD,       Rd | Ra | Tex)                                     /* 256 */ \
    X("1110101100100x", SustB,       SustB,       Rd | Ra | Rc | TexB)                               /* 257 */ \
    X("1110101100101x", Sust,        Sust,        Rd | Ra | Tex)                                     /* 258 */ \
    X("1111000011111x", Sync,        Sync,        Bra)                                               /* 259 */ \
    X("11000xxxxxxxxx", Tex,         Tex,         Rd | Ra | Rb | TPd | Tex)                          /* 260 */ \
    X("1101111010xxxx", TexB,        TexB,        Rd | Ra | Rb | TPd | TexB)                         /* 261 */ \
    X("1101100xxxxxxx", Texs,        Texs,        Rd | Rd2 | Ra | Rb | Tex)                          /* 262 */ \
    X("1101000xxxxxxx", TexsF16,     TexsF16,     Rd | Rd2 | Ra | Rb | Tex)                          /* 263 */ \
    X("11011100xxxxxx", Tld,         Tld,         Rd | Ra | Rb | TPd | Tex)                          /* 264 */ \
    X("11011101xxxxxx", TldB,        TldB,        Rd | Ra | Rb | TPd | TexB)                         /* 265 */ \
    X("1101101xxxxxxx", Tlds,        Tlds,        Rd | Rd2 | Ra | Rb | Tex)                          /* 266 */ \
    X("1101001xxxxxxx", TldsF16,     TldsF16,     Rd | Rd2 | Ra | Rb | Tex)                          /* 267 */ \
    X("110010xxxxxxxx", Tld4,        Tld4,        Rd | Ra | Rb | TPd | Tex)                          /* 268 */ \
    X("1101111011xxxx", Tld4B,       Tld4B,       Rd | Ra | Rb | TPd | TexB)                         /* 269 */ \
    X("1101111100xxxx", Tld4s,       Tld4s,       Rd | Rd2 | Ra | Rb | Tex)                          /* 270 */ \
    X("1101111110xxxx", Tld4sF16,    Tld4sF16,    Rd | Rd2 | Ra | Rb | Tex)                          /* 271 */ \
    X("1101111101011x", Tmml,        Tmml,        Rd | Ra | Rb | Tex)                                /* 272 */ \
    X("1101111101100x", TmmlB,       TmmlB,       Rd | Ra | Rb | TexB)                               /* 273 */ \
    X("1101111101000x", Txa,         Txa,         Rd | Ra | Tex)                                     /* 274 */ \
    X("110111100xxxxx", Txd,         Txd,         Rd | Ra | Rb | TPd | Tex)                          /* 275 */ \
    X("1101111001xxxx", TxdB,        TxdB,        Rd | Ra | Rb | TPd | TexB)                         /* 276 */ \
    X("1101111101001x", Txq,         Txq,         Rd | Ra | Tex)                                     /* 277 */ \
    X("1101111101010x", TxqB,        TxqB,        Rd | Ra | TexB)                                    /* 278 */ \
    X("01010100xxxxxx", Vabsdiff,    Vabsdiff,    Rd | Ra | Rb | Rc)                                 /* 279 */ \
    X("010100000xxxxx", Vabsdiff4,   Vabsdiff4,   Rd | Ra | Rb | Rc)                                 /* 280 */ \
    X("001000xxxxxxxx", Vadd,        Vadd,        Rd | Ra | Rb | Rc)                                 /* 281 */ \
    X("01011111xxxxxx", Vmad,        Vmad,        Rd | Ra | Rb | Rc)                                 /* 282 */ \
    X("0011101xxxxxxx", Vmnmx,       Vmnmx,       Rd | Ra | Rb | Rc)                                 /* 283 */ \
    X("0101000011011x", Vote,        Vote,        Rd | VPd | Ps)                                     /* 284 */ \
    X("0101000011100x", Votevtg,     Votevtg,     None)                                              /* 285 */ \
    X("0100000xxxxxxx", Vset,        Vset,        Rd | Ra | Rb | Rc)                                 /* 286 */ \
    X("0101000011110x", Vsetp,       Vsetp,       Ra | Rb | Pd | Pdn | Ps)                           /* 287 */ \
    X("01010111xxxxxx", Vshl,        Vshl,        Rd | Ra | Rb | Rc)                                 /* 288 */ \
    X("01010110xxxxxx", Vshr,        Vshr,        Rd | Ra | Rb | Rc)                                 /* 289 */ \
    X("0101101100xxxx", Xmad,        XmadR,       Rd | Ra | Rb | Rc)                                 /* 290 */ \
    X("0011011x00xxxx", Xmad,        XmadI,       Rd | Ra | Ib | Rc)                                 /* 291 */ \
    X("0100111xxxxxxx", Xmad,        XmadC,       Rd | Ra | Rc)                                      /* 292 */ \
    X("010100010xxxxx", Xmad,        XmadRc,      Rd | Ra | Rc)                                      /* 293 */

