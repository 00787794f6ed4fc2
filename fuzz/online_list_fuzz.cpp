// Any reply body and any count: the list reading never reads out of bounds, keeps its
// promise of F entries per piece read, and splits back into what it was given; a body cut
// anywhere gives only entries the whole one gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "online/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int count = static_cast<std::int8_t>(data[0]);  // negative and past the pieces too
  const char delimiter = static_cast<char>(data[1]);
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  auto pieces = q::gsString_Explode(body, delimiter);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += pieces[i] + delimiter;
  // Splitting drops only a trailing empty piece: joining back gives the body, a delimiter
  // at its end aside.
  std::string_view expect = body;
  if (!body.empty() && body.back() != delimiter) joined.pop_back();
  if (joined != expect) std::abort();

  q::HttpReply reply{5, 0, "", std::string(body)};
  std::vector<std::string> name_list;
  if (!q::gsGet_List_Result(reply, 5, count, name_list)) std::abort();
  auto all = q::gsString_Explode(body, '|');
  std::size_t read = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), all.size());
  if (name_list.size() != read * 3) std::abort();
  for (std::size_t z = 0; z < read; ++z) {
    auto fields = q::gsString_Explode(all[z], ',');
    for (std::size_t i = 0; i < 3; ++i)
      if (name_list[3 * z + i] != (i < fields.size() ? fields[i] : std::string())) std::abort();
  }
  // Cut anywhere, the body gives the entries of the whole one up to some piece, and nothing else.
  reply.cut = true;
  reply.body.resize(size > 2 ? data[size - 1] % (body.size() + 1) : 0);
  std::vector<std::string> cut_list;
  if (!q::gsGet_List_Result(reply, 5, count, cut_list)) std::abort();
  if (cut_list.size() > name_list.size() || cut_list.size() % 3) std::abort();
  for (std::size_t i = 0; i < cut_list.size(); ++i)
    if (cut_list[i] != name_list[i]) std::abort();
  reply.status = -1;
  if (q::gsGet_List_Result(reply, 5, count, name_list) || q::appGet_List_Result(reply, 5, count, name_list)) std::abort();
  return 0;
}
