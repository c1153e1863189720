// Pictures the renderer is handed: text drawn with a stock font, a texture by URL (in a
// box, by sprite, rounded, faded, filling an ellipse and a triangle list, on a billboard),
// and the offscreen buffers it draws itself.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codecs/text_rasteriser.h"
#include "render_test_util.h"

namespace ostrelws::render {
namespace {

std::string stock_font() {
  // Binary mode keeps the font bytes free of newline translation. If the file cannot be opened,
  // the result is an empty string, not an exception.
  std::ifstream in(std::string(STOCK_FONTS_DIR) + "/stock_slot0_22px.sif2", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 2 x 2 texels: red, green / blue, white.
RgbaImage quad_texture() {
  // Rows run from top to bottom with four bytes per texel in RGBA order. Four different colours
  // let a test tell which corner was sampled, and so notice a flipped or swapped picture.
  return {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
}

// The last two parts of the path are the slot and the key that the texture callback below
// compares.
constexpr const char* TEXTURE_URL = "http://127.0.0.1:8765/texture/20/00112233aabbccdd";

// Text from the real rasteriser and the stock font; slot 20's picture for its URL only.
struct Sources {
  // Has to be filled before the callbacks use it. They capture `this`, so a `Sources` must stay
  // where it was built: a copy would still read the font and count the asks of the first object.
  std::string font = stock_font();
  int texture_asks = 0;
  RenderSources sources{
      [this](const TextRequest& r) -> std::optional<TextPicture> {
        const RasterText t = render_text_rgba(font, r.text, r.scale, static_cast<int>(r.alignment), r.colour);
        // No picture is reported when rasterising yields nothing to draw.
        if (t.image.w == 0) return std::nullopt;
        return TextPicture{std::make_shared<const RgbaImage>(t.image), t.dx, t.dy};
      },
      [this](const TextureRequest& r) -> std::optional<RgbaImage> {
        // Counted before the slot and key are compared, so refused requests are included in the
        // total.
        ++texture_asks;
        if (r.slot != 20 || r.key != "00112233aabbccdd") return std::nullopt;
        return quad_texture();
      }};
};

// `extra` is a copy, so adding the two texture fields leaves the caller's value alone.
json textured(int id, int type, json extra) {
  extra["textureSlot"] = 20;
  extra["textureUrl"] = TEXTURE_URL;
  return object(id, type, extra);
}

// Pixels of the region brighter than `level` in the red channel.
int bright_pixels(const RgbaImage& image, int x0, int y0, int x1, int y1, int level = 100) {
  // The right and bottom bounds are exclusive, so neighbouring regions do not count a pixel twice.
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += pixel(image, x, y)[0] > level;
  }
  return n;
}

TEST(RenderPictures, Textures) {
  Sources s;
  // The 2 x 2 picture is stretched over most boxes: object 1 is 80 wide, so each texel covers 40
  // pixels, red up to x 59 and green from x 60. Object 2 cuts out the texel at column 1, row 0.
  // Object 3 has no size of its own and takes that of the picture. The billboard of object 8 lists
  // its corners from the bottom right, by way of the bottom left, to the top left and the top
  // right.
  const json doc = document({
      textured(1, OBJ_RECT_FILLED, {{"x", 20}, {"y", 20}, {"w", 80}, {"h", 80}}),
      textured(2, OBJ_RECT_FILLED, {{"x", 120}, {"y", 20}, {"w", 40}, {"h", 40}, {"sprite", {1, 0, 1, 1}}}),
      textured(3, OBJ_RECT_FILLED, {{"x", 200}, {"y", 20}, {"w", 0}, {"h", 0}}),
      textured(4, OBJ_RECT_FILLED, {{"x", 240}, {"y", 20}, {"w", 80}, {"h", 80}, {"rx", 30}}),
      textured(5, OBJ_RECT_FILLED, {{"x", 340}, {"y", 20}, {"w", 40}, {"h", 40}, {"color", 0x80FFFFFFu}}),
      textured(6, OBJ_ELLIPSE, {{"x", 460}, {"y", 60}, {"rx", 40}, {"ry", 40}}),
      textured(7, OBJ_POLY_TRI, {{"x", 20}, {"y", 150}, {"points", {{0, 0}, {80, 0}, {0, 80}}}}),
      textured(8, OBJ_RECT_FILLED, {{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10},
                                    {"projectedBillboard", {{180, 230}, {140, 230}, {140, 150}, {180, 150}}}}),
      // No picture behind the URL: the object and its label wait.
      object(9, OBJ_RECT_FILLED, {{"x", 220}, {"y", 150}, {"w", 40}, {"h", 40}, {"textureSlot", 21},
                                  {"textureUrl", "http://127.0.0.1:8765/texture/21/ffffffffffffffff"}, {"text", "x"}}),
      // A URL that is not a texture path is never asked for.
      object(10, OBJ_RECT_FILLED, {{"x", 280}, {"y", 150}, {"w", 40}, {"h", 40}, {"textureSlot", 22},
                                   {"textureUrl", "http://elsewhere/pictures/22.png"}}),
      textured(11, OBJ_RECT_FILLED, {{"x", 400}, {"y", 150}, {"w", 40}, {"h", 40}, {"mat3", {1, 0, 100, 0, 1, 0, 0, 0, 1}}}),
  });
  // The points beyond a shape are chosen within its bounding box. In the triangle, (90, 220) is
  // (70, 70) from the corner, and 70 + 70 exceeds the leg of 80. The ellipse spans x 420 to 500,
  // yet (423, 23) lies outside its curve.
  expect_pixels(draw(doc, s.sources), {
      {"box, top-left texel", 30, 30, RED},
      {"box, top-right texel", 90, 30, GREEN},
      {"box, bottom-left texel", 30, 90, BLUE},
      {"box, bottom-right texel", 90, 90, WHITE},
      {"box, outside", 101, 30, BLACK},
      {"sprite: only the green texel", 150, 50, GREEN},
      {"empty box: drawn at the picture's size", 200, 20, RED},
      {"empty box: its last pixel", 201, 21, WHITE},
      {"empty box: and no larger", 202, 22, BLACK},
      {"rounded box, its corner cut", 241, 21, BLACK},
      {"rounded box, inside", 260, 40, RED},
      {"faded by the object's alpha", 350, 30, {128, 0, 0}},
      {"textured ellipse, top-left quarter", 440, 40, RED},
      {"textured ellipse, outside the round", 423, 23, BLACK},
      {"textured triangles, inside", 30, 160, RED},
      {"textured triangles, beyond the hypotenuse", 90, 220, BLACK},
      {"billboard: corner 2 is the texture's top-left", 145, 155, RED},
      {"billboard: corner 1 is its bottom-left", 145, 225, BLUE},
      {"missing picture: nothing", 240, 170, BLACK},
      {"not a texture URL: nothing", 300, 170, BLACK},
      {"moved by its matrix", 510, 160, RED},
  });
  // Nine objects share the first URL and cause a single request; the second is for slot 21, which
  // is refused. Object 10 adds none.
  EXPECT_EQ(s.texture_asks, 2) << "one ask per URL in a frame, and none for a URL of another kind";
}

TEST(RenderPictures, Text) {
  Sources s;
  // Places the same four letters at a given point, so that pixel counts can be compared between
  // variants.
  const auto text = [](int id, double x, double y, uint32_t colour, json extra = json::object()) {
    extra.update({{"x", x}, {"y", y}, {"text", "HHHH"}, {"color", colour}});
    return object(id, OBJ_TEXT, extra);
  };
  // The list order decides what is clipped, not the ids: objects 6 and 7 come before clip object 4
  // and are drawn whole, while object 5 comes after it and is cut.
  const std::vector<json> objects{
      text(1, 20, 20, 0xFFFF0000u),
      text(2, 20, 100, 0x80FF0000u),
      text(3, 20, 180, 0xFFFF0000u, {{"mat3", {1, 0, 300, 0, 1, 0, 0, 0, 1}}}),
      // The label of a flat object, in its colour.
      object(6, OBJ_RECT, {{"x", 400}, {"y", 20}, {"w", 200}, {"h", 60}, {"color", 0xFFFF0000u}, {"text", "HHHH"}}),
      text(7, 200, 340, 0xFFFF0000u, {{"textAlign", 2}}),
      // Everything after a clip object is cut to its region.
      object(4, OBJ_CLIP, {{"x", 20}, {"y", 260}, {"w", 20}, {"h", 40}}),
      text(5, 20, 260, 0xFFFF0000u),
  };
  const RgbaImage image = draw(document(objects), s.sources);
  // The count for the plain text is the yardstick for the moved, right-aligned and clipped copies.
  const int full = bright_pixels(image, 0, 0, 200, 60);
  EXPECT_GT(full, 40) << "the text is drawn in its colour";
  // Alpha 0x80 over black brings full red down to 128, so nothing may exceed 140, while the next
  // line still finds pixels above 100.
  EXPECT_EQ(bright_pixels(image, 0, 80, 200, 140, 140), 0) << "half alpha: no red above 128";
  EXPECT_GT(bright_pixels(image, 0, 80, 200, 140, 100), 40) << "but drawn";
  EXPECT_EQ(bright_pixels(image, 0, 170, 200, 230), 0) << "not at its own place under a matrix";
  // The matrix adds 300 to x, a whole number of pixels, so the letters must keep exactly the same
  // number of bright pixels.
  EXPECT_EQ(bright_pixels(image, 300, 170, 500, 230), full) << "moved by the matrix";
  const int clipped = bright_pixels(image, 0, 250, 200, 310);
  EXPECT_GT(clipped, 0);
  EXPECT_LT(clipped, full / 2) << "cut by the clip region";
  // The clip region ends at x 40, so nothing of the text may appear to the right of it.
  EXPECT_EQ(bright_pixels(image, 41, 250, 200, 310), 0);
  // The region stays two pixels inside the box, so that its red outline is not counted as text.
  EXPECT_GT(bright_pixels(image, 402, 22, 598, 78), 40) << "a label inside its outlined box";
  // Here x 200 is the right end of the text, so all its pixels lie to the left.
  EXPECT_EQ(bright_pixels(image, 200, 330, 400, 390), 0) << "right-aligned: left of its anchor";
  EXPECT_EQ(bright_pixels(image, 0, 330, 200, 390), full);
}

TEST(RenderPictures, OffscreenBuffers) {
  Sources s;
  // The null URL leaves the slot number as the only link to a picture, which has to be one of the
  // buffers drawn from the document itself.
  const auto on_box = [](int id, int slot, double x) {
    return object(id, OBJ_RECT_FILLED, {{"x", x}, {"y", 100}, {"w", 80}, {"h", 40}, {"textureSlot", slot},
                                        {"textureUrl", nullptr}});
  };
  json doc = document({
      object(1, OBJ_RECT_FILLED, {{"x", 0}, {"y", 0}, {"w", 640}, {"h", 90}, {"color", 0xFF0000FFu}}),
      object(2, OBJ_RECT_FILLED, {{"x", 200}, {"y", 100}, {"w", 80}, {"h", 40}, {"color", 0xFF0000FFu}}),
      on_box(3, 30, 100),
      on_box(4, 31, 200),
      on_box(5, 32, 300),
      on_box(6, 33, 400),
  });
  // Buffer 0 holds a green square on black, buffer 1 the same without a black ground.
  const json square = object(50, OBJ_RECT_FILLED, {{"x", 0}, {"y", 0}, {"w", 20}, {"h", 20}, {"color", 0xFF00FF00u}});
  // Object 50 is added to the objects but not to the display order, so it can reach the screen
  // only through a buffer.
  doc["objects"]["50"] = square;
  // The keys are the `target` numbers used by the textures below. Target 3 has no entry, which is
  // the case of slot 33.
  doc["offscreenOrders"] = {{"0", {65521, 50}}, {"1", {65522, 50}}, {"2", {65523, 50}}};
  doc["userTextures"] = {
      {"30", {{"slot", 30}, {"target", 0}, {"w", 40}, {"h", 20}, {"transparent", false}}},
      {"31", {{"slot", 31}, {"target", 1}, {"w", 40}, {"h", 20}, {"transparent", true}}},
      {"32", {{"slot", 32}, {"target", 2}, {"w", 100000}, {"h", 20}, {"transparent", false}}},
      {"33", {{"slot", 33}, {"target", 3}, {"w", 40}, {"h", 20}, {"transparent", false}}},
  };
  // A buffer of 40 x 20 is doubled onto a box of 80 x 40, so its square covers x 100 to 139. The
  // point (170, 110) is buffer pixel (35, 5); on the display that pixel is in the blue band, so
  // black shows that the buffer does not start from the display's picture. Behind the transparent
  // buffer, object 2 supplies the blue.
  expect_pixels(draw(doc, s.sources), {
      {"buffer stretched onto the box: its square", 110, 110, GREEN},
      {"buffer's black ground", 170, 110, BLACK},
      {"transparent buffer: its square", 210, 110, GREEN},
      {"transparent buffer: what lies below shows", 270, 110, BLUE},
      {"a buffer beyond the size bound is not drawn", 310, 110, BLACK},
      {"a buffer without a draw order is not drawn", 410, 110, BLACK},
  });
  // Buffers are resolved without the texture callback, including the two that could not be drawn.
  EXPECT_EQ(s.texture_asks, 0);
}

}  // namespace
}  // namespace ostrelws::render
