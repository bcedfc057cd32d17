// Fields of single instruction forms, by form name. Add the fields of a form
// here when its emitter is built, with the names its value type uses, so that
// fixtures can write NegA=1 instead of [48]=1.

#include "support/Maxwell/MaxwellFormFields.h"

#include <map>
#include <string>

namespace TestSupport::Maxwell {
namespace {

struct FormGroup {
    std::vector<std::string_view> Forms;
    std::vector<FieldSpec> Fields;
};

const std::vector<FormGroup>& Groups() {
    static const std::vector<FormGroup> groups = {
        // Attribute loads and stores.
        {{"Ald", "Ast"}, {{"Imm11", {{20, 11}}}, {"P", {{31, 1}}}, {"Size", {{47, 2}}}}},
        {{"Ald"}, {{"O", {{32, 1}}}}},
        {{"Al2p"}, {{"Imm11", {{20, 11}}}}},
        {{"Ipa"},
         {{"Imm10", {{28, 10}}}, {"Idx", {{38, 1}}}, {"Sat", {{51, 1}}}, {"InterpolationMode", {{54, 2}}}}},
    };
    return groups;
}

} // namespace

const std::vector<FieldSpec>& FormFields(std::string_view form) {
    static const std::map<std::string, std::vector<FieldSpec>, std::less<>> byForm = [] {
        std::map<std::string, std::vector<FieldSpec>, std::less<>> map;
        for (const FormGroup& group : Groups()) {
            for (std::string_view name : group.Forms) {
                auto& fields = map[std::string(name)];
                fields.insert(fields.end(), group.Fields.begin(), group.Fields.end());
            }
        }
        return map;
    }();
    static const std::vector<FieldSpec> none;
    auto found = byForm.find(form);
    return found == byForm.end() ? none : found->second;
}

} // namespace TestSupport::Maxwell
