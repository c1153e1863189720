#pragma once
// Reassembly of chunked transfers, keyed by (opcode, flags field) so that uploads to
// different slots or of different types can interleave.
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "base/bytes.h"

namespace ostrelws {

class FillPktAssembler {
 public:
  // The phone chooses how much it sends before the last chunk, so gathered bytes are
  // capped per transfer and in total; a transfer that passes a cap is dropped and
  // completes as an empty payload, which the upload handlers refuse.
  static constexpr size_t MAX_TRANSFER_BYTES = 16u << 20;
  static constexpr size_t MAX_TOTAL_BYTES = 64u << 20;

  // Returns the whole payload when idx_field marks the last chunk.
  std::optional<Bytes> push(int opcode, int flags, int idx_field, ByteView data);

  size_t pending_transfers() const { return partial_.size(); }
  size_t pending_bytes() const { return total_; }

 private:
  struct Partial {
    Bytes data;
    bool overflowed = false;
  };
  void drop(Partial& p);

  std::map<std::pair<int, int>, Partial> partial_;
  size_t total_ = 0;
};

}  // namespace ostrelws
