// The content checker's dictionary: hunspell-th judges Thai words, libthai finds them in a text.
// Used by the level tool and its tests; the game itself never links either library.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/level_rules.h"

namespace q {

class ThaiSpeller final : public Speller {
 public:
  // dict is the dictionary's path without its ".aff"/".dic"; nullptr when either file or
  // libthai's word list cannot be opened, so a missing dictionary never passes as clean text.
  static std::unique_ptr<ThaiSpeller> open(const std::string& dict, std::string& error);
  ~ThaiSpeller() override;

  std::vector<std::string> thai_words(std::string_view text) const override;
  bool knows(std::string_view word) const override;
  std::vector<std::string> suggest(std::string_view word) const override;

 private:
  struct Handles;
  explicit ThaiSpeller(std::unique_ptr<Handles> h);
  std::unique_ptr<Handles> h_;
};

}  // namespace q
