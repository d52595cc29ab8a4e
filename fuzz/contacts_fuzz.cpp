// liactl's contact readers on fuzzed files: vCard and CSV never read past the input nor crash,
// and a contact they read comes back the same through the vCard and the CSV writer.
#include <cstring>
#include <string>

#include "contacts.hpp"
#include "fuzz_util.hpp"
#include "input.hpp"

namespace {

bool plain(const std::string &text) {
    if (liactl::utf8_error(text)) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return text.size() < 4 || strncasecmp(text.c_str(), "tel:", 4) != 0;
}

bool same(const liactl::Contact &a, const liactl::Contact &b) {
    return a.last == b.last && a.first == b.first && a.home == b.home && a.office == b.office && a.mobile == b.mobile;
}

void round_trip(const liactl::Contact &c) {
    for (const std::string *text : {&c.last, &c.first, &c.home, &c.office, &c.mobile})
        if (!plain(*text)) return;
    if (!c.problems.empty()) return;
    std::string error;
    const auto vcards = liactl::read_vcards(liactl::write_vcards({c}), error);
    FUZZ_CHECK(vcards.size() == 1 && same(vcards[0], c) && vcards[0].problems.empty());
    const auto rows = liactl::read_csv(liactl::write_csv({c}), error);
    FUZZ_CHECK(error.empty() && rows.size() == 1 && same(rows[0], c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Area file(data, size);
    const std::string_view text(file.chars(), file.size());
    std::string error;
    for (const liactl::Contact &c : liactl::read_contacts(text, error)) round_trip(c);
    for (const liactl::Contact &c : liactl::read_vcards(text, error)) round_trip(c);
    for (const liactl::Contact &c : liactl::read_csv(text, error)) round_trip(c);
    return 0;
}
