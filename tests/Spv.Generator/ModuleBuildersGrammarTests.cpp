// Every opcode builder of Module, checked against the SPIR-V grammar: the
// opcode its name promises, result type and result id where the grammar has
// them, and operands whose kinds follow the grammar's layout (enumerant
// parameters and image-operand masks included).

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "SpirvGrammar.h"
#include "SpirvWords.h"

namespace {

using namespace SpvTest;
using Spv::Generator::IOperand;
using Spv::Generator::OperandType;

// Matches an instruction's operands against a grammar operand list, trying
// every way the optional and repeated operands can be spent.
class LayoutMatcher {
public:
    // Both arguments are kept by reference or as a view, so the grammar and the instruction's
    // operand list must outlive the matcher.
    LayoutMatcher(const Grammar& grammar, std::span<const IOperand* const> operands)
        : grammar_(grammar), operands_(operands) {}

    // A match counts only if the final step is reached with no operand left over; surplus operands
    // make that path fail and send the search back to its other choices.
    bool Matches(const std::vector<GrammarOperand>& layout) {
        return Sequence(layout, 0, 0, [this](std::size_t at) { return at == operands_.size(); });
    }

private:
    using Next = std::function<bool(std::size_t)>;

    // Backtracking by continuation: `index` is the place in the layout, `at` the place in the
    // operands, and `done` decides whether what follows fits. A false result makes the caller try
    // its next alternative, so nothing has to be undone.
    bool Sequence(const std::vector<GrammarOperand>& layout, std::size_t index, std::size_t at, const Next& done) {
        if (index == layout.size()) {
            return done(at);
        }
        const GrammarOperand& operand = layout[index];
        // `index` is copied while layout and done are captured by reference. That works because
        // the continuations run inside this call and are never kept after it returns.
        Next rest = [&, index](std::size_t next) { return Sequence(layout, index + 1, next, done); };
        // Tries to spend an operand on the optional entry first and skips the entry if that leads
        // nowhere. A missing trailing operand therefore still matches.
        if (operand.Quantifier == "?") {
            return Kind(operand.Kind, at, rest) || rest(at);
        }
        // Tries zero repeats first, then one operand followed by the same layout entry again. For
        // a struct type with seven members the search goes round seven times before `rest` finds
        // the operands used up.
        if (operand.Quantifier == "*") {
            Next again = [&, index](std::size_t next) { return Sequence(layout, index, next, done); };
            return rest(at) || Kind(operand.Kind, at, again);
        }
        return Kind(operand.Kind, at, rest);
    }

    // Matches a run of kinds that must all be present, one after another. It serves the bases of a
    // composite kind and the parameters that an enumerant brings with it; an empty list passes
    // straight on to `next`.
    bool Kinds(const std::vector<std::string>& kinds, std::size_t index, std::size_t at, const Next& next) {
        if (index == kinds.size()) {
            return next(at);
        }
        return Kind(kinds[index], at,
                    [&, index](std::size_t after) { return Kinds(kinds, index + 1, after, next); });
    }

    // Matches one operand of the given kind at `at`, plus any parameters it demands, then calls
    // `next` with the position after them. False means either that this operand does not fit or
    // that the rest did not.
    bool Kind(const std::string& kind, std::size_t at, const Next& next) {
        auto found = grammar_.OperandKinds.find(kind);
        if (found == grammar_.OperandKinds.end()) {
            // A kind missing from the grammar tables is a problem of the test data, so it is
            // reported as a failure of its own and not just as a layout that does not fit.
            ADD_FAILURE() << "unknown operand kind " << kind;
            return false;
        }
        const GrammarOperandKind& info = found->second;
        // Handled before the bounds check because a composite consumes nothing itself; each of its
        // bases checks for an operand when its turn comes.
        if (info.Category == "Composite") {
            return Kinds(info.Bases, 0, at, next);
        }
        // Running out of operands is an ordinary mismatch: an optional or repeated entry may still
        // succeed by being skipped.
        if (at >= operands_.size()) {
            return false;
        }
        const IOperand& operand = *operands_[at];
        // Any instruction will do for an id. What it defines is not examined, which is why the
        // cases can pass the same value for pointers, scopes and images.
        if (info.Category == "Id") {
            return operand.Kind() == OperandType::Instruction && next(at + 1);
        }
        if (kind == "LiteralString") {
            return operand.Kind() == OperandType::String && next(at + 1);
        }
        if (operand.Kind() != OperandType::Number) {
            return false;
        }
        // The cast relies on the check above: an operand of kind Number is taken to be a
        // LiteralInteger.
        const auto& literal = static_cast<const LiteralInteger&>(operand);
        if (info.Category == "Literal") {
            // Only a constant's value may take two words (64-bit types).
            bool words = literal.WordCount() == 1 || kind == "LiteralContextDependentNumber";
            return words && next(at + 1);
        }
        // Enumerants and masks take one word, so a 64-bit literal is refused before its data is
        // narrowed to 32 bits.
        if (literal.WordCount() != 1) {
            return false;
        }
        auto value = static_cast<uint32_t>(literal.Data());
        std::vector<std::string> parameters;
        if (info.Category == "ValueEnum") {
            // The value must be listed, and its parameters become operands that have to follow.
            // Decoration Location, 30, asks for one literal after it, while Block asks for none.
            const GrammarEnumerant* enumerant = Enumerant(info, value);
            if (enumerant == nullptr) {
                return false;
            }
            parameters = enumerant->Parameters;
        } else if (info.Category == "BitEnum") {
            // An empty mask has no bits for the loop to check, so it is accepted only if the
            // grammar lists an enumerant with value 0, such as None.
            if (value == 0 && Enumerant(info, 0) == nullptr) {
                return false;
            }
            // SPIR-V orders mask parameters from the lowest bit up. Lod | ConstOffset is 0x2 |
            // 0x8, so the id for Lod is expected first and the one for ConstOffset second. A set
            // bit without an enumerant rejects the whole mask.
            for (uint32_t bit = 0; bit < 32; ++bit) {
                uint32_t flag = 1u << bit;
                if ((value & flag) == 0) {
                    continue;
                }
                const GrammarEnumerant* enumerant = Enumerant(info, flag);
                if (enumerant == nullptr) {
                    return false;
                }
                parameters.insert(parameters.end(), enumerant->Parameters.begin(), enumerant->Parameters.end());
            }
        } else {
            ADD_FAILURE() << "unexpected operand category " << info.Category;
            return false;
        }
        // Kinds and its continuations refer to this list by reference; `owned` keeps it alive
        // until the nested match has returned.
        auto owned = std::make_shared<std::vector<std::string>>(std::move(parameters));
        return Kinds(*owned, 0, at + 1, next);
    }

    // Returns a pointer into the grammar's own list, or null if the value is not there. Where
    // several names share a value, the first one listed wins.
    static const GrammarEnumerant* Enumerant(const GrammarOperandKind& kind, uint32_t value) {
        for (const auto& enumerant : kind.Enumerants) {
            if (enumerant.Value == value) {
                return &enumerant;
            }
        }
        return nullptr;
    }

    const Grammar& grammar_;
    std::span<const IOperand* const> operands_;
};

// Empty when the instruction has the layout the grammar gives its opcode name.
std::string CheckLayout(const Instruction& instruction, const std::string& name) {
    // The checks run from cheap to detailed and the first difference is returned as text, so a
    // failing expectation shows the reason.
    const Grammar& grammar = Grammar::Core();
    const GrammarInstruction* entry = grammar.Find(name);
    if (entry == nullptr) {
        return name + " is not in the grammar";
    }
    if (static_cast<uint32_t>(instruction.Opcode) != entry->Opcode) {
        return "opcode " + std::to_string(static_cast<uint32_t>(instruction.Opcode)) + " instead of " +
               std::to_string(entry->Opcode);
    }
    // An instruction keeps its result type and id in fields of their own, not among its operands.
    // The two grammar entries are therefore turned into flags and left out of the layout to be
    // matched.
    bool hasResultType = false;
    bool hasResult = false;
    std::vector<GrammarOperand> layout;
    for (const auto& operand : entry->Operands) {
        if (operand.Kind == "IdResultType") {
            hasResultType = true;
        } else if (operand.Kind == "IdResult") {
            hasResult = true;
        } else {
            layout.push_back(operand);
        }
    }
    // Compares in both directions: a missing result type and one the grammar does not allow are
    // each an error.
    if ((instruction.ResultType != nullptr) != hasResultType) {
        return hasResultType ? "result type missing" : "unexpected result type";
    }
    // The id has to be assigned by the time of this check, so a builder whose result gets its id
    // only on being added must be followed by that step.
    if ((instruction.Id != Instruction::InvalidId) != hasResult) {
        return hasResult ? "result id missing" : "unexpected result id";
    }
    LayoutMatcher matcher(grammar, instruction.Operands.AsSpan());
    if (!matcher.Matches(layout)) {
        return "operands " + instruction.Operands.ToString({}) + " do not fit the layout";
    }
    return {};
}

// A module with something of the right kind for every operand position;
// the module is only built, never written.
struct Context {
    Module M{0x00010300};
    Instruction* Type = nullptr;
    Instruction* Value = nullptr;
    Instruction* Block = nullptr;
    Instruction* Set = nullptr;

    // Literals can be made here because M, a member, is constructed before this body runs; making
    // one without a current pool throws.
    Context() {
        Type = M.TypeInt(32, 0);
        LiteralInteger* one = LiteralInteger::FromUInt32(1u);
        Value = M.Constant(Type, one);
        Block = M.Label();
        // A label has no id until it is added, and the branch and merge cases use this one as
        // their target.
        M.AddLabel(Block);
        // Imported up front so that the GLSL builders use this set, which a test below compares
        // with their first operand.
        Set = M.AddExtInstImport("GLSL.std.450");
    }

    LiteralInteger* Number(int32_t value) { return LiteralInteger::FromInt32(value); }
};

// One builder call with the opcode name its result must have. The call is stored as a function, so
// each test can run it on its own Context.
struct Case {
    Case(std::string name, std::function<Instruction*(Context&)> build, std::string glslName = {},
         std::size_t glslOperands = 0)
        : Name(std::move(name)), Build(std::move(build)), GlslName(std::move(glslName)), GlslOperands(glslOperands) {}

    std::string Name; // the grammar's opcode name
    std::function<Instruction*(Context&)> Build;
    std::string GlslName; // for extended instructions
    // Counts the arguments after the set and the instruction number; stays 0 for cases that are
    // not GLSL.
    std::size_t GlslOperands;
};

// `name` gives both the method called and, behind "Op", the grammar name: IAdd yields "OpIAdd" and
// M.IAdd. The remaining parameters only match the shape of the list entries and go unused.
#define VALUE_CASE_1(name, a) {"Op" #name, [](Context& c) { return c.M.name(c.Type, c.Value); }},
#define VALUE_CASE_2(name, a, b) {"Op" #name, [](Context& c) { return c.M.name(c.Type, c.Value, c.Value); }},
#define VALUE_CASE_3(name, a, b, d) \
    {"Op" #name, [](Context& c) { return c.M.name(c.Type, c.Value, c.Value, c.Value); }},
#define VALUE_CASE_4(name, a, b, d, e) \
    {"Op" #name, [](Context& c) { return c.M.name(c.Type, c.Value, c.Value, c.Value, c.Value); }},
// Each entry expands to two cases: an empty mask with no image operands, then two mask bits with
// two ids, which exercises the order of parameters. The array is local to the lambda and lives
// through the builder call.
#define IMAGE_CASE_2(name, a, b)                                                                     \
    {"Op" #name,                                                                                     \
     [](Context& c) { return c.M.name(c.Type, c.Value, c.Value, Spec::ImageOperandsMask::MaskNone, {}); }}, \
        {"Op" #name, [](Context& c) {                                                                \
             std::array<Instruction*, 2> operands = {c.Value, c.Value};                              \
             return c.M.name(c.Type, c.Value, c.Value,                                               \
                             Spec::ImageOperandsMask::Lod | Spec::ImageOperandsMask::ConstOffset, operands); \
         }},
// As for two operands, but the second case sets a single bit, Offset, with its one id.
#define IMAGE_CASE_3(name, a, b, d)                                                                  \
    {"Op" #name,                                                                                     \
     [](Context& c) {                                                                                \
         return c.M.name(c.Type, c.Value, c.Value, c.Value, Spec::ImageOperandsMask::MaskNone, {});  \
     }},                                                                                             \
        {"Op" #name, [](Context& c) {                                                                \
             std::array<Instruction*, 1> operands = {c.Value};                                       \
             return c.M.name(c.Type, c.Value, c.Value, c.Value, Spec::ImageOperandsMask::Offset, operands); \
         }},
#define NO_RESULT_CASE_0(name) {"Op" #name, [](Context& c) { return c.M.name(); }},
#define NO_RESULT_CASE_1(name, a) {"Op" #name, [](Context& c) { return c.M.name(c.Value); }},
#define NO_RESULT_CASE_2(name, a, b) {"Op" #name, [](Context& c) { return c.M.name(c.Value, c.Value); }},
#define NO_RESULT_CASE_3(name, a, b, d) \
    {"Op" #name, [](Context& c) { return c.M.name(c.Value, c.Value, c.Value); }},
// The opcode is OpExtInst for each of these, so the bare name is kept as well for a lookup in the
// GLSL grammar. FAbs calls M.GlslFAbs with one argument.
#define GLSL_CASE_1(name, a) {"OpExtInst", [](Context& c) { return c.M.Glsl##name(c.Type, c.Value); }, #name, 1},
#define GLSL_CASE_2(name, a, b) \
    {"OpExtInst", [](Context& c) { return c.M.Glsl##name(c.Type, c.Value, c.Value); }, #name, 2},
#define GLSL_CASE_3(name, a, b, d) \
    {"OpExtInst", [](Context& c) { return c.M.Glsl##name(c.Type, c.Value, c.Value, c.Value); }, #name, 3},

// The builder families come from the same lists the macros are applied to, so an entry added to a
// list is covered here by itself. Builders outside the families need a case written by hand.
std::vector<Case> AllCases() {
    std::vector<Case> cases = {
        SPV_GENERATOR_VALUE_OPS_1(VALUE_CASE_1)
        SPV_GENERATOR_VALUE_OPS_2(VALUE_CASE_2)
        SPV_GENERATOR_VALUE_OPS_3(VALUE_CASE_3)
        SPV_GENERATOR_VALUE_OPS_4(VALUE_CASE_4)
        SPV_GENERATOR_IMAGE_OPS_2(IMAGE_CASE_2)
        SPV_GENERATOR_IMAGE_OPS_3(IMAGE_CASE_3)
        SPV_GENERATOR_NO_RESULT_OPS_0(NO_RESULT_CASE_0)
        SPV_GENERATOR_NO_RESULT_OPS_1(NO_RESULT_CASE_1)
        SPV_GENERATOR_NO_RESULT_OPS_2(NO_RESULT_CASE_2)
        SPV_GENERATOR_NO_RESULT_OPS_3(NO_RESULT_CASE_3)
        SPV_GENERATOR_GLSL_OPS_1(GLSL_CASE_1)
        SPV_GENERATOR_GLSL_OPS_2(GLSL_CASE_2)
        SPV_GENERATOR_GLSL_OPS_3(GLSL_CASE_3)

        // Debug names and annotations.
        {"OpName", [](Context& c) { return c.M.Name(c.Value, "value"); }},
        {"OpMemberName", [](Context& c) { return c.M.MemberName(c.Type, c.Number(0), "member"); }},
        {"OpDecorate", [](Context& c) { return c.M.Decorate(c.Value, Spec::Decoration::Block); }},
        {"OpDecorate",
         [](Context& c) { return c.M.Decorate(c.Value, Spec::Decoration::Location, c.Number(3)); }},
        {"OpMemberDecorate",
         [](Context& c) { return c.M.MemberDecorate(c.Type, c.Number(0), Spec::Decoration::NonWritable); }},
        {"OpMemberDecorate",
         [](Context& c) {
             return c.M.MemberDecorate(c.Type, c.Number(1), Spec::Decoration::Offset, c.Number(16));
         }},

        // Types.
        {"OpTypeVoid", [](Context& c) { return c.M.TypeVoid(); }},
        {"OpTypeBool", [](Context& c) { return c.M.TypeBool(); }},
        {"OpTypeSampler", [](Context& c) { return c.M.TypeSampler(); }},
        {"OpTypeInt", [](Context& c) { return c.M.TypeInt(16, 1); }},
        {"OpTypeFloat", [](Context& c) { return c.M.TypeFloat(64); }},
        {"OpTypeVector", [](Context& c) { return c.M.TypeVector(c.Type, 4); }},
        {"OpTypeImage",
         [](Context& c) {
             // The grammar ends this layout with an optional access qualifier. None is passed, so
             // the match depends on that entry being skipped.
             return c.M.TypeImage(c.Type, Spec::Dim::Cube, 0, 1, 0, 2, Spec::ImageFormat::Rgba8);
         }},
        {"OpTypeSampledImage", [](Context& c) { return c.M.TypeSampledImage(c.Type); }},
        {"OpTypeArray", [](Context& c) { return c.M.TypeArray(c.Type, c.Value); }},
        {"OpTypeRuntimeArray", [](Context& c) { return c.M.TypeRuntimeArray(c.Type); }},
        {"OpTypeStruct", [](Context& c) { return c.M.TypeStruct({}); }},
        {"OpTypeStruct",
         [](Context& c) {
             std::array<Instruction*, 7> members = {c.Type, c.Type, c.Type, c.Type, c.Type, c.Type, c.Type};
             return c.M.TypeStruct(true, members);
         }},
        {"OpTypePointer", [](Context& c) { return c.M.TypePointer(Spec::StorageClass::Uniform, c.Type); }},
        {"OpTypeFunction", [](Context& c) { return c.M.TypeFunction(c.Type, {}); }},
        {"OpTypeFunction",
         [](Context& c) {
             std::array<Instruction*, 2> parameters = {c.Type, c.Type};
             return c.M.TypeFunction(c.Type, true, parameters);
         }},

        // Constants.
        {"OpConstant", [](Context& c) { return c.M.Constant(c.Type, c.Number(-7)); }},
        {"OpConstant",
         [](Context& c) {
             // Gives a literal of two words, which the matcher accepts only for the value of a
             // constant. That the type is a 32-bit integer does not matter, since only the layout
             // is checked.
             LiteralInteger* wide = LiteralInteger::FromFloat64(0.25);
             return c.M.Constant(c.Type, wide);
         }},
        {"OpConstantComposite",
         [](Context& c) {
             std::array<Instruction*, 3> parts = {c.Value, c.Value, c.Value};
             return c.M.ConstantComposite(c.Type, parts);
         }},
        {"OpConstantTrue", [](Context& c) { return c.M.ConstantTrue(c.Type); }},
        {"OpConstantFalse", [](Context& c) { return c.M.ConstantFalse(c.Type); }},

        // Functions, variables and labels.
        {"OpFunction",
         [](Context& c) { return c.M.Function(c.Type, Spec::FunctionControlMask::Inline, c.Type); }},
        {"OpFunctionParameter", [](Context& c) { return c.M.FunctionParameter(c.Type); }},
        {"OpFunctionCall",
         [](Context& c) {
             std::array<Instruction*, 2> arguments = {c.Value, c.Value};
             return c.M.FunctionCall(c.Type, c.Value, arguments);
         }},
        {"OpFunctionCall", [](Context& c) { return c.M.FunctionCall(c.Type, c.Value, {}); }},
        {"OpVariable", [](Context& c) { return c.M.Variable(c.Type, Spec::StorageClass::Workgroup); }},
        {"OpLabel",
         [](Context& c) {
             // Label alone leaves the id unset; without AddLabel the check would report a missing
             // result id.
             Instruction* label = c.M.Label();
             c.M.AddLabel(label);
             return label;
         }},

        // Value instructions outside the families.
        {"OpAtomicCompareExchange",
         [](Context& c) {
             return c.M.AtomicCompareExchange(c.Type, c.Value, c.Value, c.Value, c.Value, c.Value, c.Value);
         }},
        {"OpAccessChain",
         [](Context& c) {
             std::array<Instruction*, 6> indexes = {c.Value, c.Value, c.Value, c.Value, c.Value, c.Value};
             return c.M.AccessChain(c.Type, c.Value, indexes);
         }},
        {"OpCompositeConstruct",
         [](Context& c) {
             std::array<Instruction*, 2> parts = {c.Value, c.Value};
             return c.M.CompositeConstruct(c.Type, parts);
         }},
        {"OpCompositeExtract",
         [](Context& c) {
             // These indexes are literal numbers in the grammar, unlike the ids that an access
             // chain takes, so passing instructions would not match.
             std::array<LiteralInteger*, 2> indexes = {c.Number(0), c.Number(2)};
             return c.M.CompositeExtract(c.Type, c.Value, indexes);
         }},
        {"OpVectorShuffle",
         [](Context& c) {
             // -1 is stored as 64 set bits but written as the single word 0xFFFFFFFF, which SPIR-V
             // reads as a component with no source.
             std::array<LiteralInteger*, 3> components = {c.Number(0), c.Number(4), c.Number(-1)};
             return c.M.VectorShuffle(c.Type, c.Value, c.Value, components);
         }},
        {"OpExtInst",
         [](Context& c) {
             // Number 4 is FAbs in GLSL.std.450. The case leaves GlslName empty, so only the
             // general layout test looks at it.
             std::array<Instruction*, 1> operands = {c.Value};
             return c.M.ExtInst(c.Type, c.Set, c.Number(4), operands);
         }},
        {"OpExtInstImport", [](Context& c) { return c.M.AddExtInstImport("NonSemantic.Test"); }},

        // Instructions without a result outside the families.
        {"OpLoopMerge",
         [](Context& c) { return c.M.LoopMerge(c.Block, c.Block, Spec::LoopControlMask::MaskNone); }},
        {"OpLoopMerge",
         [](Context& c) { return c.M.LoopMerge(c.Block, c.Block, Spec::LoopControlMask::DontUnroll); }},
        {"OpSelectionMerge",
         [](Context& c) { return c.M.SelectionMerge(c.Block, Spec::SelectionControlMask::Flatten); }},
        {"OpBranchConditional", [](Context& c) { return c.M.BranchConditional(c.Value, c.Block, c.Block); }},
        {"OpBranchConditional",
         [](Context& c) {
             // The weights are trailing literals the grammar makes repeatable; the case before
             // this one covers their absence.
             std::array<LiteralInteger*, 2> weights = {c.Number(1), c.Number(9)};
             return c.M.BranchConditional(c.Value, c.Block, c.Block, weights);
         }},
        {"OpImageWrite",
         [](Context& c) {
             return c.M.ImageWrite(c.Value, c.Value, c.Value, Spec::ImageOperandsMask::MaskNone, {});
         }},
        {"OpImageWrite",
         [](Context& c) {
             std::array<Instruction*, 1> operands = {c.Value};
             return c.M.ImageWrite(c.Value, c.Value, c.Value, Spec::ImageOperandsMask::Sample, operands);
         }},
    };
    return cases;
}

TEST(ModuleBuildersGrammarTests, EveryBuilderHasItsOpcodesGrammarLayout) {
    // The cases build into one shared module. Their order and validity as a shader do not matter,
    // because each returned instruction is checked alone.
    Context context;
    std::vector<Case> cases = AllCases();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.GlslName.empty() ? c.Name : "Glsl" + c.GlslName);
        Instruction* instruction = c.Build(context);
        // Fatal because the next line dereferences the pointer.
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(CheckLayout(*instruction, c.Name), "");
    }
}

// The layout test sees only OpExtInst, so a builder with a wrong instruction number would pass it.
// Here the number and the argument count are compared with the GLSL grammar.
TEST(ModuleBuildersGrammarTests, GlslBuildersCallTheirNamedInstruction) {
    Context context;
    std::size_t checked = 0;
    for (const Case& c : AllCases()) {
        if (c.GlslName.empty()) {
            continue;
        }
        SCOPED_TRACE("Glsl" + c.GlslName);
        const GrammarInstruction* entry = Grammar::Glsl().Find(c.GlslName);
        ASSERT_NE(entry, nullptr);
        Instruction* instruction = c.Build(context);
        auto operands = instruction->Operands.AsSpan();
        // Operand 0 is the imported set and operand 1 the instruction number; both must exist
        // before they are read.
        ASSERT_GE(operands.size(), 2u);
        EXPECT_EQ(operands[0], context.Set);
        ASSERT_EQ(operands[1]->Kind(), OperandType::Number);
        EXPECT_EQ(static_cast<const LiteralInteger*>(operands[1])->Data(), entry->Opcode);
        // The built instruction and the count declared in the case are both held against the
        // grammar, so a builder filed under the wrong family is noticed too.
        EXPECT_EQ(operands.size() - 2, entry->Operands.size());
        EXPECT_EQ(c.GlslOperands, entry->Operands.size());
        ++checked;
    }
    // Guards against the loop skipping cases unnoticed: with no GLSL names at all, the checks
    // above would pass without running.
    EXPECT_EQ(checked, 31u);
}

// The matcher itself must refuse what does not fit, or the checks above prove nothing.
TEST(ModuleBuildersGrammarTests, MisfitLayoutsAreRejected) {
    Context context;
    Module& m = context.M;
    // Refused on the opcode alone: OpTypePointer is 32 and OpTypeVector is 23.
    Instruction* wrongOrder = m.TypePointer(Spec::StorageClass::Uniform, context.Type);
    EXPECT_NE(CheckLayout(*wrongOrder, "OpTypeVector"), "");

    // The opcode fits, but Location asks for a literal after it and the operands end there, so the
    // matcher has to say no.
    Instruction* missingParameter = m.Decorate(context.Value, Spec::Decoration::Location);
    EXPECT_NE(CheckLayout(*missingParameter, "OpDecorate"), "");

    // The Lod bit requires one id, and the empty array supplies none.
    std::array<Instruction*, 0> none = {};
    Instruction* maskWithoutOperand =
        m.ImageSampleExplicitLod(context.Type, context.Value, context.Value, Spec::ImageOperandsMask::Lod, none);
    EXPECT_NE(CheckLayout(*maskWithoutOperand, "OpImageSampleExplicitLod"), "");

    // Differs from OpStore in its opcode, so the operands are never compared.
    Instruction* value = m.IAdd(context.Type, context.Value, context.Value);
    EXPECT_NE(CheckLayout(*value, "OpStore"), "");
}

} // namespace
