// The driver's language as a table: the README lists the table's forms, and a line that fits
// none of a command's forms is refused with the error those forms make.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/commands.h"

namespace q {
namespace {
std::set<std::string> table_forms() {
  std::set<std::string> out;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table)
      for (const char* f : c.forms) out.insert(*f ? std::string(c.name) + " " + f : c.name);
  return out;
}

// The backticked items of the README's paragraph of commands, spaces and line breaks as one.
std::vector<std::string> readme_items() {
  std::ifstream in(QUILLARO_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  auto from = all.find("Commands come one per line");
  auto to = all.find("`--display-height` sets", from);
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  std::string list = all.substr(from, to - from);
  std::vector<std::string> out;
  std::regex item("`([^`]+)`");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
    out.push_back(std::regex_replace((*it)[1].str(), std::regex("\\s+"), " "));
  return out;
}
}  // namespace

TEST(DriverLanguage, TheReadmeListsEveryFormOfTheTableAndNoOther) {
  std::set<std::string> forms = table_forms(), names;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table) names.insert(c.name);
  std::set<std::string> listed;
  for (const std::string& item : readme_items()) {
    std::string first = item.substr(0, item.find(' '));
    if (!names.count(first)) continue;  // `Backspace`, `Return`: words of a command, not commands
    EXPECT_TRUE(forms.count(item)) << "the README lists `" << item << "`, which the table does not know";
    listed.insert(item);
  }
  for (const std::string& f : forms) EXPECT_TRUE(listed.count(f)) << "the README does not list `" << f << "`";
}

TEST(DriverLanguage, EveryCommandHasOneNameAndItsFormsAreDistinct) {
  std::set<std::string> names;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table) {
      EXPECT_TRUE(names.insert(c.name).second) << c.name;
      EXPECT_EQ(std::set<std::string>(c.forms.begin(), c.forms.end()).size(), c.forms.size()) << c.name;
    }
}
}  // namespace q
