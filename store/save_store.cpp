/*
 * Reads and writes single numbers in the save and map stores through an IniStore. Access to the
 * save file goes through save_read and save_write, which declare the known keys before touching
 * it; the map functions go to the store directly.
 */
#include "store/save_store.h"

namespace q {
namespace {
// Kept whatever else a damaged save.ini holds.
const IniStore::Known kSaveKeys{kSaveSection, {"lv", "lv_en", "gold", "sound", "vote"}};
}  // namespace

double save_read(IniStore& s, const std::string& key, double fallback) {
  s.expect(kSaveFile, kSaveKeys);
  return s.read(kSaveFile, kSaveSection, key, fallback);
}
void save_write(IniStore& s, const std::string& key, double value) {
  s.expect(kSaveFile, kSaveKeys);
  s.write(kSaveFile, kSaveSection, key, value);
}

double getlv(IniStore& s) { return save_read(s, "lv", 1); }
double getlv_en(IniStore& s) { return save_read(s, "lv_en", 1); }
double getgold(IniStore& s) { return save_read(s, "gold", 0); }
// The amount is a cost, not a new total: with 500 stored, setgold(s, 120) writes 380, and a
// negative amount adds gold.
void setgold(IniStore& s, double amount) { save_write(s, "gold", save_read(s, "gold", 0) - amount); }
double get_sound(IniStore& s) { return save_read(s, "sound", 1); }
void set_sound(IniStore& s, double value) { save_write(s, "sound", value); }
double get_vote(IniStore& s) { return save_read(s, "vote", 0); }
void set_vote(IniStore& s, double value) { save_write(s, "vote", value); }
double get_map(IniStore& s, const std::string& key) { return s.read(kMapFile, kMapSection, key, 0); }
void set_map(IniStore& s, const std::string& key, double value) { s.write(kMapFile, kMapSection, key, value); }

}  // namespace q
