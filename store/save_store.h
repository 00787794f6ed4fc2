// The player's progress in "save.ini" (section "save") and the unused "map.ini" (section "map").
// Every operation reads or writes the store at once; nothing keeps a copy of a stored value.
#pragma once
#include <string>

#include "platform/ini_store.h"

namespace q {

inline const std::string kSaveFile = "save.ini";
inline const std::string kSaveSection = "save";
inline const std::string kMapFile = "map.ini";
inline const std::string kMapSection = "map";

// The operations, with their readers' defaults.
double getlv(IniStore& s);      // "lv", default 1
double getlv_en(IniStore& s);   // "lv_en", default 1
double getgold(IniStore& s);    // "gold", default 0
void setgold(IniStore& s, double amount);  // lowers the gold by amount; no lower bound
double get_sound(IniStore& s);  // "sound", default 1
void set_sound(IniStore& s, double value);
double get_vote(IniStore& s);   // "vote", default 0
void set_vote(IniStore& s, double value);
double get_map(IniStore& s, const std::string& key);  // default 0
void set_map(IniStore& s, const std::string& key, double value);

// The direct accesses of the game, each as one read and one write of "save.ini".
double save_read(IniStore& s, const std::string& key, double fallback);
void save_write(IniStore& s, const std::string& key, double value);

}  // namespace q
