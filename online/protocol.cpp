#include "online/protocol.h"

#include <algorithm>

#include "platform/base64.h"
#include "platform/percent.h"
#include "runtime/game.h"
#include "runtime/settings.h"

namespace q {
namespace {
constexpr int kTopListFields = 3, kAppListFields = 2;

std::string base(const Settings& s) { return s.get("base_address"); }
}  // namespace

// [Addresses]

std::string url_component(std::string_view outside) { return percent_encode(outside); }

std::string top_list_address(const Settings& s, int count) {
  return base(s) + "/app/facebookscore/end.php?sCode=" + s.get("score_code") + "&f=tr&l=" + std::to_string(count);
}

std::string score_save_address(const Settings& s, std::string_view fac_id) {
  return base(s) + "/app/facebookscore/save.php?fid=" + url_component(fac_id);
}

std::string score_name_address(const Settings& s, std::string_view fac_id, std::string_view name, long long level) {
  return base(s) + "/app/facebookscore/name.php?fid=" + url_component(fac_id) + "&sCode=" + s.get("score_code") +
         "&sScore=" + base64_encode(std::to_string(level)) + "&sUser=" + base64_encode(name);
}

std::string avatar_address(const Settings& s, std::string_view avatar_id) {
  return base(s) + "/app/facebookscore/avatar/" + url_component(avatar_id) + ".png";
}

std::string app_list_address(const Settings& s, int count) {
  return base(s) + "/app/appmore/end.php?f=tr&l=" + std::to_string(count);
}

std::string quiz_address(const Settings& s, std::string_view fac_id, std::string_view textquiz, std::string_view bi1,
                         std::string_view bi2, std::string_view bi3) {
  return base(s) + "/app/quiz_cre/name.php?fid=" + url_component(fac_id) + "&sCode=" + s.get("quiz_code") +
         "&sQuiz=" + base64_encode(textquiz) + "&sBi1=" + base64_encode(bi1) + "&sBi2=" + base64_encode(bi2) +
         "&sBi3=" + base64_encode(bi3);
}

// [Reading]

// Byte by byte: the delimiters are ASCII, which never occurs inside a UTF-8 sequence.
std::vector<std::string> gsString_Explode(std::string_view text, char delimiter) {
  std::vector<std::string> brk;
  std::string piece;
  for (char c : text) {
    if (c == delimiter)
      brk.push_back(std::exchange(piece, {}));
    else
      piece += c;
  }
  if (!piece.empty()) brk.push_back(std::move(piece));
  return brk;
}

// Reads as far as the last piece wanted and no further, copying only the fields wanted: a
// hostile body costs one pass over the part read, never a split of all of it.
std::vector<std::string> read_list_reply(std::string_view body, int count, int fields, bool cut) {
  // A piece cut in the middle would show as a shorter name, or a score missing its digits.
  if (cut) body = body.substr(0, body.rfind('|') + 1);  // no "|" at all: no whole piece
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (int z = 0; z < count && pos < body.size(); ++z) {  // an empty piece at the end is none
    const std::size_t bar = body.find('|', pos);
    const std::string_view piece = body.substr(pos, bar == std::string_view::npos ? bar : bar - pos);
    std::size_t f = 0;
    for (int i = 0; i < fields; ++i) {
      if (f > piece.size()) {
        out.emplace_back();
        continue;
      }
      const std::size_t comma = piece.find(',', f);
      out.emplace_back(piece.substr(f, comma == std::string_view::npos ? comma : comma - f));
      f = comma == std::string_view::npos ? piece.size() + 1 : comma + 1;
    }
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  return out;
}

// [The top list]

std::size_t top_list_useful_bytes(int count) { return std::size_t(std::max(count, 1)) * kTopPieceBytes; }

int gsGet_List(Game& g, int count) {
  return g.services().http.get(top_list_address(g.settings(), count), top_list_useful_bytes(count));
}

bool gsGet_List_Result(const HttpReply& reply, int list, int count, std::vector<std::string>& name_list) {
  if (reply.id != list || reply.status < 0) return false;
  name_list = read_list_reply(reply.body, count, kTopListFields, reply.cut);
  return true;
}

// [More apps]

int appGet_List(Game& g, int count) { return g.services().http.get(app_list_address(g.settings(), count)); }

bool appGet_List_Result(const HttpReply& reply, int app_list, int count, std::vector<std::string>& name_list) {
  if (reply.id != app_list || reply.status < 0) return false;
  name_list = read_list_reply(reply.body, count, kAppListFields);
  return true;
}

}  // namespace q
