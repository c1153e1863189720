/*
 * Encodes bytes as run and literal tags in one forward pass. Bytes that form no long enough run
 * stay pending from literal_begin until a run or the end of the data flushes them.
 */
#include "tools/sif2_rle.h"

#include <algorithm>

namespace ostrelws {
namespace {

constexpr std::size_t MAX_TAG_SPAN = 128;
// A run of two costs as much as its literal bytes and would split the literal around it.
constexpr std::size_t MIN_RUN = 3;

// Stops at 128 bytes, the most one tag covers. Of 130 equal bytes, the last two are measured again
// and join a literal.
std::size_t run_length(ByteView data, std::size_t at) {
  const std::size_t limit = std::min(data.size(), at + MAX_TAG_SPAN);
  std::size_t end = at + 1;
  while (end < limit && data[end] == data[at]) ++end;
  return end - at;
}

void flush_literal(Bytes& out, ByteView data, std::size_t begin, std::size_t end) {
  while (begin < end) {
    const std::size_t n = std::min(end - begin, MAX_TAG_SPAN);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), data.begin() + begin, data.begin() + begin + n);
    begin += n;
  }
}

}  // namespace

// The bytes 01 02 07 07 07 07 become 01 01 02 (literal of two) and 83 07 (run of four). Empty
// input gives empty output.
Bytes rle_encode(ByteView packed) {
  Bytes out;
  std::size_t literal_begin = 0;
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t run = run_length(packed, at);
    if (run < MIN_RUN) {
      at += run;
      continue;
    }
    flush_literal(out, packed, literal_begin, at);
    out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
    out.push_back(packed[at]);
    at += run;
    literal_begin = at;
  }
  flush_literal(out, packed, literal_begin, packed.size());
  return out;
}

}  // namespace ostrelws
