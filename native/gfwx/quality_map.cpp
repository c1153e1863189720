#include "quality_map.h"

#include <algorithm>

namespace ostrelws::gfwx {

EncodeParams stream_params_for_quality(int32_t requested) {
  EncodeParams p;
  p.quality = std::clamp(requested, 1, kQualityLossless);
  return p;
}

}  // namespace ostrelws::gfwx
