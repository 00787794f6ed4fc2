// The top list, kept in memory: updated in place from each committed best, replaced now and
// then by the database's own (which brings other servers' bests and moderators' changes),
// and read without a lock on anything a writer holds: a read takes the current snapshot.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage.h"

namespace q::server {

class TopList {
 public:
  // The list as served: the body for the longest list, and where each row of it ends, so
  // any shorter list is a prefix of the one body.
  struct Snapshot {
    std::string body;               // header, then "|fid,score,name" a row
    std::vector<std::size_t> ends;  // ends[k]: the length of the body with k rows
    std::int64_t synced_ms = 0;     // when the database last confirmed the list
    std::string_view slice(std::size_t rows) const {
      return std::string_view(body).substr(0, ends[std::min(rows, ends.size() - 1)]);
    }
  };

  // One thread's view of the list. It takes the shared snapshot again only when a writer has
  // published a new one, so readers on many threads do not queue for one lock on every read.
  class Reader {
   public:
    explicit Reader(const TopList& list) : list_(list) {}
    const std::shared_ptr<const Snapshot>& get();

   private:
    const TopList& list_;
    std::uint64_t version_ = 0;
    std::shared_ptr<const Snapshot> snapshot_;
  };

  TopList(std::size_t capacity, std::string header);

  std::shared_ptr<const Snapshot> snapshot() const { return std::atomic_load(&current_); }

  // Committed here: each row is the player's standing at its commit.
  void apply(const std::vector<Ranked>& rows);
  // Marks the start of a read of the whole list from the database ...
  void refresh_started();
  // ... and installs what it read at `now_ms`, with what was committed here meanwhile on top.
  void replace(std::vector<Ranked> rows, std::int64_t now_ms);

 private:
  bool merge(const Ranked& r);  // under mu_; false when the list is unchanged
  void publish();               // under mu_

  std::size_t capacity_;
  std::string header_;
  std::mutex mu_;  // writers only
  std::vector<Ranked> rows_;
  std::int64_t synced_ms_ = 0;
  bool refreshing_ = false;
  std::vector<Ranked> since_refresh_;
  std::shared_ptr<const Snapshot> current_;
  std::atomic<std::uint64_t> version_{0};  // counts the snapshots published, after each
};

}  // namespace q::server
