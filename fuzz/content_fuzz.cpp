// The level file's checker and the importer's spelling step on any bytes: neither may crash,
// and a word the importer accepts comes back whole from its units.
#include <string>
#include <string_view>
#include <vector>

#include "content/level_rules.h"
#include "fuzz/fuzz.h"

FUZZ_TARGET {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<q::Problem> problems;
  std::vector<q::LevelRow> rows = q::parse_levels(text, problems);
  for (const auto& r : rows) FUZZ_CHECK(r.line >= 1);
  (void)q::check_levels(text, {0, 1});

  std::vector<char32_t> cps;
  if (q::utf8_decode(text, cps)) {
    std::string again;
    for (char32_t c : cps) again += q::utf8_encode(c);
    FUZZ_CHECK(again == text);
    FUZZ_CHECK(q::utf8_length(text) == cps.size());
  }

  // One field of an import batch: plain Thai spelling to the "-" unit form.
  std::string units;
  if (q::thai_to_units(text, units)) {
    std::string joined;
    for (const std::string& u : q::thai_units(units)) {
      FUZZ_CHECK(q::is_plain_unit(u));
      joined += u;
    }
    FUZZ_CHECK(joined == text);
  }
  (void)q::english_units(text);
  return 0;
}
