/*
 * Appends chunks to one buffer per key and hands it over at the last chunk, keeping total_ equal
 * to the bytes held by unfinished transfers.
 */
#include "parser/fill_pkt_assembler.h"

namespace ostrelws {

void FillPktAssembler::drop(Partial& p) {
  total_ -= p.data.size();
  p.data = Bytes{};
}

std::optional<Bytes> FillPktAssembler::push(int opcode, int flags, int idx_field, ByteView data) {
  const bool last = (idx_field & 0x8000) != 0;
  const int index = idx_field & 0x7FFF;
  const auto key = std::make_pair(opcode, flags);

  // Index 0 restarts the transfer; a later index without a buffer joins mid-way.
  Partial& p = partial_[key];
  if (index == 0) {
    drop(p);
    p.overflowed = false;
  }
  // Once a cap is passed, later chunks are ignored until index 0 restarts the transfer or the last
  // chunk removes its entry.
  if (!p.overflowed) {
    if (p.data.size() + data.size() > MAX_TRANSFER_BYTES || total_ + data.size() > MAX_TOTAL_BYTES) {
      drop(p);
      p.overflowed = true;
    } else {
      p.data.insert(p.data.end(), data.begin(), data.end());
      total_ += data.size();
    }
  }

  if (!last) return std::nullopt;
  Bytes payload = std::move(p.data);
  total_ -= payload.size();
  partial_.erase(key);
  return payload;
}

}  // namespace ostrelws
