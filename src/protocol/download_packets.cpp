#include <algorithm>

#include "base/byte_writers.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

constexpr int LAST_PACKET_BIT = 0x8000;
constexpr std::size_t MIN_CHUNK_SIZE = 64;

Bytes download_packet(int opcode, int blob_type_u16, int idx_field, ByteView data) {
  Bytes out;
  out.reserve(7 + data.size());
  put_le(out, opcode, 1);
  put_le(out, blob_type_u16, 2);
  put_le(out, idx_field, 2);
  put_le(out, data.size(), 2);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

Bytes make_in_download_blob(int blob_type_u16, ByteView payload) {
  return download_packet(IN_OPCODE_DOWNLOAD_BLOB, blob_type_u16, LAST_PACKET_BIT, payload);
}

std::vector<Bytes> download_chunks(int opcode, ByteView payload, int blob_type_u16, int chunk_size) {
  // A negative chunk size becomes 0 before the cast, which would otherwise turn it into a huge
  // step; anything below 64 is raised to 64.
  const std::size_t step = std::max(MIN_CHUNK_SIZE, static_cast<std::size_t>(std::max(chunk_size, 0)));
  std::vector<Bytes> packets;
  packets.reserve((payload.size() + step - 1) / step);
  for (std::size_t offset = 0, k = 0; offset < payload.size(); offset += step, ++k) {
    const std::size_t len = std::min(step, payload.size() - offset);
    const bool last = offset + len >= payload.size();
    // The index wraps after 0x7FFF to leave bit 15 for the flag: 10000 bytes at 4096 give 0, 1 and
    // 0x8002.
    const int idx_field = static_cast<int>(k & 0x7FFF) | (last ? LAST_PACKET_BIT : 0);
    packets.push_back(download_packet(opcode, blob_type_u16, idx_field, payload.subspan(offset, len)));
  }
  return packets;
}

}  // namespace ostrelws
