#pragma once
// One persistent zlib inflate stream: compressed command blocks continue the same stream
// until a block restarts it, and a block need not end on a flush boundary.
#include <memory>
#include <stdexcept>

#include "base/bytes.h"

namespace ostrelws {

// The compressed data is not a valid stream; the state is unusable afterwards.
struct InflateCorrupt : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InflateStream {
 public:
  explicit InflateStream(int window_bits);
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Appends what `in` inflates to `out`, at most `cap` bytes (input beyond that is
  // discarded). On failure `out` is left as it was and the exception propagates.
  void inflate_into(ByteView in, Bytes& out, size_t cap);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ostrelws
