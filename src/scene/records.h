#pragma once
// Small records the scene keeps beside its objects: user textures and parsed geometry.
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrelws {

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
