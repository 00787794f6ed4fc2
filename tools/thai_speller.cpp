/*
 * Judges and splits Thai text with two C libraries. open() loads hunspell's dictionary and
 * libthai's word breaker into one Handles, which the speller then owns. thai_words() cuts text
 * with the breaker, while knows() and suggest() ask hunspell. The constructor is private and
 * open() tests both handles first, so these methods use them without a null check.
 */
#include "tools/thai_speller.h"

#include <hunspell.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <fstream>

namespace q {

struct ThaiSpeller::Handles {
  Hunhandle* hun = nullptr;
  ThBrk* brk = nullptr;
  // Either handle may still be null when open() gives up half way.
  ~Handles() {
    if (hun) Hunspell_destroy(hun);
    if (brk) th_brk_delete(brk);
  }
};

ThaiSpeller::ThaiSpeller(std::unique_ptr<Handles> h) : h_(std::move(h)) {}
// Defined here because unique_ptr can delete Handles only where the type is complete.
ThaiSpeller::~ThaiSpeller() = default;

std::unique_ptr<ThaiSpeller> ThaiSpeller::open(const std::string& dict, std::string& error) {
  // Hunspell_create opens anything, even files that are not there, and then knows no word.
  for (const char* ext : {".aff", ".dic"})
    if (!std::ifstream(dict + ext)) {
      error = "cannot read the Thai dictionary " + dict + ext;
      return nullptr;
    }
  auto h = std::make_unique<Handles>();
  h->hun = Hunspell_create((dict + ".aff").c_str(), (dict + ".dic").c_str());
  h->brk = th_brk_new(nullptr);
  if (!h->hun || !h->brk) {
    error = h->hun ? "cannot load libthai's word list" : "cannot load the Thai dictionary " + dict;
    return nullptr;
  }
  // A dictionary that knows no common word is the wrong file, not a clean table.
  if (!Hunspell_spell(h->hun, "\u0E19\u0E49\u0E33")) {  // น้ำ
    error = dict + " does not look like a Thai dictionary";
    return nullptr;
  }
  return std::unique_ptr<ThaiSpeller>(new ThaiSpeller(std::move(h)));
}

namespace {
bool is_thai_letter(char32_t c) { return c >= 0x0E01 && c <= 0x0E5B; }
}  // namespace

std::vector<std::string> ThaiSpeller::thai_words(std::string_view text) const {
  std::vector<char32_t> cps;
  if (!utf8_decode(text, cps)) return {};
  std::vector<std::string> words;
  each_run(cps, is_thai_letter, [&](std::size_t k, std::size_t end) {
    std::vector<thwchar_t> run(cps.begin() + k, cps.begin() + end);
    // libthai reads up to a terminating zero.
    run.push_back(0);
    std::vector<int> pos(run.size());
    int n = th_brk_wc_find_breaks(h_->brk, run.data(), pos.data(), pos.size());
    std::size_t from = 0;
    // The extra turn, j == n, cuts at the run's end: breaks 3 and 5 in a run of 7 give [0,3),
    // [3,5), [5,7); no breaks give the whole run.
    for (int j = 0; j <= n; ++j) {
      std::size_t to = j < n ? std::size_t(pos[j]) : end - k;
      if (to <= from) continue;
      std::string w;
      for (std::size_t i = from; i < to; ++i) w += utf8_encode(cps[k + i]);
      words.push_back(std::move(w));
      from = to;
    }
  });
  return words;
}

bool ThaiSpeller::knows(std::string_view word) const {
  return Hunspell_spell(h_->hun, std::string(word).c_str()) != 0;
}

std::vector<std::string> ThaiSpeller::suggest(std::string_view word) const {
  char** list = nullptr;
  int n = Hunspell_suggest(h_->hun, &list, std::string(word).c_str());
  // Copies the strings before hunspell frees its list; a negative count becomes an empty range.
  std::vector<std::string> out(list, list + std::max(n, 0));
  Hunspell_free_list(h_->hun, &list, n);
  return out;
}

}  // namespace q
