/*
 * Builds scene documents as JSON, has the renderer draw them and compares single pixels with
 * expected colours. A test composes records with object, gathers them with document, may add
 * further keys such as vp_matrix, and passes the result through draw to expect_pixels. Nothing is
 * kept between calls, so each test owns its document and its image.
 */
#pragma once
// Small scene documents for the renderer and the pixels it draws of them.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "codecs/rgba_image.h"
#include "render/render_scene.h"

namespace ostrelws::render {

using Rgb = std::array<int, 3>;
using json = nlohmann::json;

inline constexpr Rgb BLACK{0, 0, 0};
inline constexpr Rgb RED{255, 0, 0};
inline constexpr Rgb GREEN{0, 255, 0};
inline constexpr Rgb BLUE{0, 0, 255};
inline constexpr Rgb WHITE{255, 255, 255};

// An object record with the keys every record has; `extra` overrides or adds keys.
inline json object(int id, int type, json extra = json::object()) {
  json o = {{"id", id},      {"type", type},   {"x", 0.0},     {"y", 0.0},      {"w", 0.0},
            {"h", 0.0},      {"color", 0xFFFFFFFFu}, {"penSize", 1.0}, {"penShape", 0},
            {"lineStyle", 0}, {"rx", 0.0},     {"ry", 0.0},    {"a0", 0.0},     {"a1", 0.0},
            {"points", nullptr}, {"text", nullptr}, {"mat3", nullptr}, {"textureSlot", 127},
            {"fontSlot", 0}, {"textScale", 1.0}, {"textAlign", 0}};
  // Extra keys replace defaults one at a time: {"penSize", 10} turns 1.0 into 10 and leaves the
  // rest alone.
  for (const auto& [key, value] : extra.items()) o[key] = value;
  return o;
}

// A document drawing the objects in the order given.
inline json document(const std::vector<json>& objects, json stats = json::object()) {
  json doc = {{"w", 640}, {"h", 400}, {"order", json::array()}, {"objects", json::object()},
              {"viewport", {{"x", 0.0}, {"y", 0.0}, {"w", 640.0}, {"h", 400.0}}}, {"stats", stats}};
  for (const json& o : objects) {
    // The order holds ids as numbers while the objects are keyed by the id as text, 5 and "5". A
    // repeated id would be listed twice but keep only its last record.
    doc["order"].push_back(o["id"]);
    doc["objects"][std::to_string(o["id"].get<int>())] = o;
  }
  return doc;
}

inline Rgb pixel(const RgbaImage& image, int x, int y) {
  // Four bytes a pixel, row after row: at a width of 640, (103, 100) starts at (100 * 640 + 103) *
  // 4 = 256412. x and y must lie inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * image.w + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
  // The tolerance holds for each channel alone and is inclusive: with 2, a 126 matches 128 and a
  // 125 does not.
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) return false;
  }
  return true;
}

inline std::string rgb_text(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

inline RgbaImage draw(const json& doc, const RenderSources& sources = {}, const RenderOptions& options = {}) {
  return render_scene(read_scene_document(doc), sources, options);
}

// One expected pixel of a table.
struct Expect {
  const char* what;
  int x;
  int y;
  Rgb rgb;
  int tolerance = 2;
};

inline void expect_pixels(const RgbaImage& image, const std::vector<Expect>& table) {
  for (const Expect& e : table) {
    const Rgb got = pixel(image, e.x, e.y);
    EXPECT_TRUE(near(got, e.rgb, e.tolerance))
        << e.what << " at (" << e.x << ", " << e.y << "): want " << rgb_text(e.rgb) << ", got " << rgb_text(got);
  }
}

}  // namespace ostrelws::render
