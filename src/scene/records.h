#pragma once
// Small records the scene keeps beside its objects: upload progress, user textures
// and parsed geometry.
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrelws {

// Best-effort progress of one multi-chunk cache upload.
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

// An offscreen buffer bound to a texture slot.
struct UserTexture {
  int slot = 0;
  int target = 0;  // offscreen buffer index 0..3
  int w = 0;
  int h = 0;
  bool transparent = false;
  bool double_buffer = false;  // informational only
};

struct Geometry {
  std::vector<double> vertices{};  // x, y, z per vertex
  std::optional<std::vector<uint16_t>> indices{};
  std::optional<std::vector<double>> uvs{};  // u, v per vertex
};

}  // namespace ostrelws
