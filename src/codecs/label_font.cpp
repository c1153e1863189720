/*
 * Finds label fonts on disk and draws short texts with them. The search walks the font folders
 * once per process and hands its paths to the LabelFont constructor, which keeps the first face
 * that opens and takes the label size. If none does, face_ stays null, and draw falls back to
 * OpenCV's stroke font while text_width returns 0. Both ways of drawing end in blend_mask with a
 * grey mask of the ink.
 */
#include "codecs/label_font.h"

#include <pwd.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "codecs/sif2_font.h"

namespace ostrelws {
namespace {

constexpr std::array<const char*, 3> LABEL_FONT_NAMES{"DejaVuSansMono.ttf", "DejaVuSans.ttf", "Arial.ttf"};

// The user's home folder from the account database, which the process's environment
// cannot point elsewhere.
std::optional<std::filesystem::path> home_folder() {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  // A return of 0 with found still null means the account has no entry. The strings of entry live
  // in buffer, so the folder is copied into a path before returning. An entry too big for the
  // buffer counts as no home folder.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

std::vector<std::filesystem::path> font_roots() {
  std::vector<std::filesystem::path> roots{"/usr/share/fonts", "/usr/local/share/fonts"};
  // The home folders come after the system ones, so a user's copy is taken only when those two
  // lack the name.
  if (const auto home = home_folder()) {
    roots.push_back(*home / ".local/share/fonts");
    roots.push_back(*home / ".fonts");
  }
  roots.insert(roots.end(), {"/Library/Fonts", "/System/Library/Fonts", "C:/Windows/Fonts"});
  return roots;
}

// First file of that name under any root, searching the roots in order.
std::optional<std::filesystem::path> find_font(const std::string& name) {
  namespace fs = std::filesystem;
  for (const fs::path& root : font_roots()) {
    std::error_code ec;
    // A root that cannot be opened sets ec and is passed over; an error while stepping ends the
    // walk of that root only.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == name && it->is_regular_file(ec)) return it->path();
    }
  }
  return std::nullopt;
}

// Rounds 26.6 fixed point, 64 units to the pixel, to the nearest pixel: 95 gives 1, 96 gives 2.
int from_26_6(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// The built-in font's ink for the text, cropped and scaled to LABEL_PX high.
std::optional<GreyBitmap> builtin_ink(std::string_view text) {
  // The text has to fit this canvas of 64 columns by 32 rows; ink outside it is lost.
  cv::Mat scratch = cv::Mat::zeros(32, 64, CV_8U);
  cv::putText(scratch, std::string(text), cv::Point(2, 26), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255), 2,
              cv::LINE_AA);
  std::vector<cv::Point> ink;
  cv::findNonZero(scratch, ink);
  // Text of spaces alone leaves no ink, and there would be no box to scale.
  if (ink.empty()) return std::nullopt;
  const cv::Rect box = cv::boundingRect(ink);
  // Keeps the proportions: a box 12 wide and 18 high becomes 15 wide at height 22. At least one
  // column remains for very thin ink.
  const int w = std::max(1, static_cast<int>(std::nearbyint(box.width * static_cast<double>(LABEL_PX) / box.height)));
  GreyBitmap out{w, LABEL_PX, std::vector<uint8_t>(static_cast<std::size_t>(w) * LABEL_PX)};
  // Wraps the output's own memory. Size and type already match what cv::resize needs, so it writes
  // there instead of allocating a new matrix.
  cv::Mat dst(LABEL_PX, w, CV_8U, out.pixels.data());
  cv::resize(scratch(box), dst, dst.size(), 0, 0, cv::INTER_NEAREST);
  return out;
}

}  // namespace

struct LabelFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library, because FT_Done_FreeType also destroys the faces still open
  // in it.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

const std::vector<std::filesystem::path>& label_font_candidates() {
  // The folder walk is slow, so its result is kept; fonts installed later are not seen until the
  // process restarts.
  static const std::vector<std::filesystem::path> found = [] {
    std::vector<std::filesystem::path> paths;
    for (const char* name : LABEL_FONT_NAMES) {
      if (auto path = find_font(name)) paths.push_back(std::move(*path));
    }
    return paths;
  }();
  return found;
}

LabelFont::LabelFont(const std::vector<std::filesystem::path>& candidates) {
  auto face = std::make_unique<Face>();
  // On each path that leaves face_ null, the local Face releases what was opened.
  if (FT_Init_FreeType(&face->library) != 0) return;
  for (const std::filesystem::path& path : candidates) {
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) continue;
    // A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face->face, 0, LABEL_PX) == 0) {
      face_ = std::move(face);
      return;
    }
    FT_Done_Face(face->face);
    // Cleared so that ~Face does not release it a second time when no later candidate loads.
    face->face = nullptr;
  }
}

// Defined here because unique_ptr needs the complete Face to delete it.
LabelFont::~LabelFont() = default;

int LabelFont::text_width(std::string_view text) const {
  if (!face_) return 0;
  FT_Pos pen = 0;
  for (const char c : text) {
    if (FT_Load_Char(face_->face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0) {
      // Advances are added in 26.6 and rounded once at the end, so rounding errors do not build
      // up. A character that fails to load adds nothing, just as in draw.
      pen += face_->face->glyph->advance.x;
    }
  }
  return from_26_6(pen);
}

// Although const, this overwrites the face's single glyph slot, so one LabelFont must not be used
// by two threads at once.
void LabelFont::draw(RgbaImage& image, int x, int y, std::string_view text, Rgba colour) const {
  if (!face_) {
    if (const auto ink = builtin_ink(text)) blend_mask(image, *ink, x, y, colour);
    return;
  }
  // The text's top is the face's ascender line, so the baseline sits that far down.
  FT_Face face = face_->face;
  const int baseline = y + from_26_6(face->size->metrics.ascender);
  FT_Pos pen = static_cast<FT_Pos>(x) << 6;
  for (const char c : text) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // A space has an empty bitmap: nothing is blended, but the pen still moves on below.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
      GreyBitmap mask{static_cast<int>(bm.width), static_cast<int>(bm.rows), {}};
      mask.pixels.reserve(static_cast<std::size_t>(bm.width) * bm.rows);
      for (unsigned row = 0; row < bm.rows; ++row) {
        // The pitch is signed and can exceed the width through padding, so rows are copied one by
        // one into a tight mask.
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
        mask.pixels.insert(mask.pixels.end(), src, src + bm.width);
      }
      // bitmap_top counts upwards from the baseline, hence the subtraction: baseline 20 and top 16
      // start the mask at row 4.
      blend_mask(image, mask, from_26_6(pen) + slot->bitmap_left, baseline - slot->bitmap_top, colour);
    }
    pen += slot->advance.x;
  }
}

}  // namespace ostrelws
