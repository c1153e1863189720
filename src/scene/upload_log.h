#pragma once
// Best-effort progress of the multi-chunk cache uploads, for the page's upload panel.
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

namespace ostrelws {

// Every member has an initialiser, so designated initialisers stay warning-free.
struct UploadProgress {
  int typ = 0;  // 0 until the cache type is known
  int slot = 0;
  int bytes_received = 0;
  std::optional<int> total_bytes{};  // known once the transfer completes
  bool is_done = false;
  double started_at = 0.0;
  double updated_at = 0.0;
};

// The records by (cache type, slot), each kept under its own type and slot: type 0 while
// the upload's type is unknown, moved under its type when the upload completes.
class UploadLog {
 public:
  using const_iterator = std::map<std::pair<int, int>, UploadProgress>::const_iterator;

  // A chunk of `filled` bytes arrived; a first chunk, or any chunk after a finished
  // upload, starts the record afresh. Counts stop at INT_MAX.
  void chunk(int typ, int slot, int filled, bool first, bool last, double now);
  // The upload completed with `total` bytes: its record, under its type or still under
  // type 0, is kept under `typ`. Without a record nothing is kept.
  void finish(int typ, int slot, std::size_t total, double now);
  // The non-persistent image was bound to a texture slot: its record becomes that slot's.
  void move_np_image(int texture_slot);
  // The records of `slot` under each of `types`.
  void forget(int slot, std::initializer_list<int> types);
  // A record as given, under its own type and slot (tests).
  void put(const UploadProgress& record) { records_[{record.typ, record.slot}] = record; }
  void clear() { records_.clear(); }

  // Null when there is no such record.
  const UploadProgress* find(int typ, int slot) const;
  // Throws std::out_of_range when there is no such record.
  const UploadProgress& at(int typ, int slot) const { return records_.at({typ, slot}); }
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const_iterator begin() const { return records_.begin(); }
  const_iterator end() const { return records_.end(); }

 private:
  std::map<std::pair<int, int>, UploadProgress> records_;
};

}  // namespace ostrelws
