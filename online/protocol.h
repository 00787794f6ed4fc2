// What the game sends to the score server and how it reads the list replies: the request
// addresses, the one-character split the readers share, and the list readers themselves.
// Used by the ranking rows, the score submission and the puzzle form.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"

namespace q {

class Game;
class Settings;

// [Addresses] Base address + path + "?" + pairs joined by "&". Base64 values go in as they are;
// the Facebook id and avatar ids come from outside and pass through url_component.
std::string url_component(std::string_view outside);
std::string top_list_address(const Settings& s, int count);
std::string score_save_address(const Settings& s, std::string_view fac_id);
std::string score_name_address(const Settings& s, std::string_view fac_id, std::string_view name, long long level);
std::string avatar_address(const Settings& s, std::string_view avatar_id);
std::string app_list_address(const Settings& s, int count);
std::string quiz_address(const Settings& s, std::string_view fac_id, std::string_view textquiz, std::string_view bi1,
                         std::string_view bi2, std::string_view bi3);

// [Reading] Empty pieces before and between delimiters are kept; a trailing empty one is not.
std::vector<std::string> gsString_Explode(std::string_view text, char delimiter);
// Pieces 0 to count-1 of a list body, `fields` entries each (missing fields empty). A cut body
// gives only the pieces whose "|" it still holds: the last one may have lost its end.
std::vector<std::string> read_list_reply(std::string_view body, int count, int fields, bool cut = false);

// What a top-list piece can hold, as the score server stores it: an avatar id of at most 32
// digits, a score of at most 20, and a name of at most 64 characters of up to 4 bytes each,
// with the delimiters.
inline constexpr std::size_t kTopPieceBytes = 32 + 1 + 20 + 1 + 64 * 4 + 1;
// The bytes of a top-list reply that reading `count` pieces can use; nothing past them is kept.
std::size_t top_list_useful_bytes(int count);

// [The top list] Sends the request; the caller keeps the id in its `list`.
int gsGet_List(Game& g, int count);
// Takes the reply into name_list when it is the caller's and its transfer succeeded.
bool gsGet_List_Result(const HttpReply& reply, int list, int count, std::vector<std::string>& name_list);

// [More apps] The same pair, two fields a piece; nothing in the game shows them.
int appGet_List(Game& g, int count);
bool appGet_List_Result(const HttpReply& reply, int app_list, int count, std::vector<std::string>& name_list);

}  // namespace q
