#pragma once
// What the pipeline needs of its linear stage: one frame in, one cleaned frame out.
#include <string>

#include "base/bytes.h"

namespace ostrelws {

class LinearEchoCanceller {
 public:
  virtual ~LinearEchoCanceller() = default;
  // Returns as many bytes as `mic`; a far frame of another length is silence.
  virtual Bytes process_pcm(ByteView mic, ByteView far) = 0;
  // The backend name, e.g. "nlms".
  virtual const std::string& name() const = 0;
};

}  // namespace ostrelws
