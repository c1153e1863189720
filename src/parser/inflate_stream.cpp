/*
 * Runs each block through one lasting zlib state and appends the output to the caller's buffer,
 * which grows in steps and is trimmed to what was really produced. A restart means a new object.
 */
#include "parser/inflate_stream.h"

#include <algorithm>
#include <new>
#include <string>

#include <zlib.h>

namespace ostrelws {

// zlib keeps a pointer back to its z_stream, so this stays at one heap address from init to end.
struct InflateStream::State {
  z_stream z{};
  bool ended = false;  // bytes after the end of the stream are ignored
};

InflateStream::InflateStream(int window_bits) : state_(std::make_unique<State>()) {
  if (inflateInit2(&state_->z, window_bits) != Z_OK) throw std::bad_alloc();
}

InflateStream::~InflateStream() { inflateEnd(&state_->z); }

void InflateStream::inflate_into(ByteView in, Bytes& out, size_t cap) {
  if (state_->ended || in.empty()) return;
  z_stream& z = state_->z;
  const size_t start = out.size();
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());

  try {
    size_t produced = 0;
    while (produced < cap) {
      const size_t room = std::min<size_t>(cap - produced, std::max<size_t>(in.size() * 4, 16384));
      out.resize(start + produced + room);
      z.next_out = out.data() + start + produced;
      z.avail_out = static_cast<uInt>(room);
      const int rc = ::inflate(&z, Z_NO_FLUSH);
      produced += room - z.avail_out;
      if (rc == Z_STREAM_END) {
        state_->ended = true;
        break;
      }
      if (rc == Z_BUF_ERROR) break;  // no progress possible: the block's input is used up
      if (rc != Z_OK) {
        throw InflateCorrupt(z.msg ? std::string(z.msg) : "inflate error " + std::to_string(rc));
      }
      // Unused room means zlib holds nothing back. A full output needs another turn even when the
      // input is used up.
      if (z.avail_in == 0 && z.avail_out > 0) break;
    }
    out.resize(start + produced);
  } catch (...) {
    out.resize(start);
    throw;
  }
}

}  // namespace ostrelws
