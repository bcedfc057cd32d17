/*
 * Encodes each decoder table row whose form is listed here, decodes the word again and runs the
 * emitter that lookup returns. Such an emitter must add no operation and log one message, except
 * Votevtg, which must stay silent.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../Translation/EmitterHarness.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

// The forms the translator recognises but does not translate.
const std::set<std::string>& UntranslatedForms() {
    static const std::set<std::string> forms{
        "AtomCas", "AtomsCas", "B2r", "Bpt", "Cctl", "Cctll", "Cctlt", "Cs2r", "FchkR", "FchkI",
        "FchkC", "Getcrsptr", "Getlmembase", "Ide", "IdpR", "IdpC", "ImadspR", "ImadspI", "ImadspC", "ImadspRc",
        "Jcal", "Jmp", "Jmx", "Ld", "Lepc", "Longjmp", "Pexit", "Pixld", "Plongjmp", "Pret",
        "PrmtR", "PrmtI", "PrmtC", "PrmtRc", "R2b", "Ram", "Rtt", "Sam", "Setcrsptr", "Setlmembase",
        "St", "Stp", "Txa", "Vabsdiff", "Vabsdiff4", "Vadd", "Votevtg", "Vset", "Vshl", "Vshr"};
    return forms;
}

TEST(InstEmitUntranslated, EveryFormIsReportedAndEmitsNothing) {
    // A set drops duplicates, so a name entered twice would bring the size below 50.
    EXPECT_EQ(UntranslatedForms().size(), 50u);
    std::set<std::string> seen;
    for (const Decoders::InstTableRow& row : Decoders::InstTable::Rows()) {
        if (UntranslatedForms().count(row.FormName) == 0) {
            continue;
        }
        seen.insert(row.FormName);
        // A new harness for each row keeps one form's operations and messages out of the next
        // form's checks.
        Testing::EmitterHarness harness(Testing::EmitterSetup{});
        const uint64_t word = TestSupport::Maxwell::Encode(row, {{"Dest", 1}, {"SrcA", 2}});
        harness.Context.CurrentOp = Decoders::InstTable::GetOp(0x8, word);
        // Must be an ASSERT: the next line calls through this pointer.
        ASSERT_NE(harness.Context.CurrentOp.Emitter, nullptr) << row.FormName;
        harness.Context.CurrentOp.Emitter(harness.Context);

        EXPECT_TRUE(harness.Context.Operations.empty()) << row.FormName;
        if (std::string(row.FormName) == "Votevtg") {
            EXPECT_TRUE(harness.Accessor.Messages.empty());
        } else {
            // Stops here on a wrong count, because Messages[0] is read below.
            ASSERT_EQ(harness.Accessor.Messages.size(), 1u) << row.FormName;
            const std::string name = Decoders::ToString(row.Name);
            EXPECT_EQ(harness.Accessor.Messages[0], "Shader instruction " + name + " is not implemented.");
        }
    }
    // Unlisted rows were skipped, so a difference means a listed form has no table row and was
    // never run.
    EXPECT_EQ(seen, UntranslatedForms());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
