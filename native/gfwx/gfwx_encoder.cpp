/*
 * Encodes a one-channel picture of unsigned 16-bit samples as a GFWX byte stream, with the
 * caller's metadata words in the header. encode checks its arguments, writes the header, copies
 * the samples into an int plane and has that plane lifted and quantised in place. The levels are
 * then coded from coarsest to finest into the same BitWriter. The header and each block end on a
 * word boundary, because block sizes are counted in words. Intents 2 to 6 split the plane into
 * four interleaved lattices, three of them treated as chroma.
 */
#include "gfwx_encoder.h"

#include <algorithm>

namespace ostrelws::gfwx {

namespace {

// 'G' sits in the lowest byte, so the little-endian output of encode begins with the letters in
// reading order.
constexpr uint32_t kMagic = 'G' | ('F' << 8) | ('W' << 16) | (uint32_t{'X'} << 24);
constexpr uint32_t kVersion = 1;
// Keeps every lattice coordinate the coder forms (up to x + 4 * step) inside an int.
constexpr uint32_t kLargestSide = 1u << 28;
constexpr int kFirstBayerIntent = 2, kLastBayerIntent = 6;
constexpr int kQualityLosslessLog2 = 10;
static_assert(1 << kQualityLosslessLog2 == kQualityLossless);

bool is_bayer(int intent) { return intent >= kFirstBayerIntent && intent <= kLastBayerIntent; }

// The ranges also protect put_header: put_bits wants no bits above its count, and quality - 1 has
// 10 bits, chroma_scale - 1 has 8 and block_size - 2 has 5.
bool valid(const SampleView& p, const EncodeParams& e, std::span<const uint32_t> metadata) {
  return p.samples != nullptr && p.width >= 1 && p.height >= 1 && p.width <= kLargestSide &&
         p.height <= kLargestSide && p.row_stride >= p.width && p.shift >= 0 && p.shift < 16 &&
         e.quality >= 1 && e.quality <= kQualityLossless && e.chroma_scale >= 1 &&
         e.chroma_scale <= 256 && e.block_size >= 2 && e.block_size <= 30 &&
         (e.filter == Filter::linear || e.filter == Filter::cubic) &&
         (e.encoder == EncoderMode::fast || e.encoder == EncoderMode::contextual) &&
         e.intent >= 0 && e.intent <= 255 && e.bit_depth >= 1 && e.bit_depth <= 16 &&
         (metadata.empty() || metadata.data() != nullptr) && metadata.size() < (1u << 28);
}

void put_header(BitWriter& w, const SampleView& p, const EncodeParams& e,
                std::span<const uint32_t> metadata) {
  put_bits(w, kMagic, 32);
  put_bits(w, kVersion, 32);
  put_bits(w, p.width, 32);
  put_bits(w, p.height, 32);
  put_bits(w, 0, 16);  // layers - 1
  put_bits(w, 0, 16);  // channels - 1
  put_bits(w, static_cast<uint32_t>(e.bit_depth - 1), 8);
  put_bits(w, 0, 1);  // unsigned samples
  put_bits(w, static_cast<uint32_t>(e.quality - 1), 10);
  put_bits(w, static_cast<uint32_t>(e.chroma_scale - 1), 8);
  put_bits(w, static_cast<uint32_t>(e.block_size - 2), 5);
  put_bits(w, static_cast<uint32_t>(e.filter), 8);
  put_bits(w, 0, 8);  // scalar quantisation
  put_bits(w, static_cast<uint32_t>(e.encoder), 8);
  put_bits(w, static_cast<uint32_t>(e.intent), 8);
  put_bits(w, static_cast<uint32_t>(metadata.size()), 32);
  for (uint32_t word : metadata) put_bits(w, word, 32);
  // Magnitude 1 with pot 2 is 101, and the sign bit 0 makes it 1010; flush_word then pads the word
  // with 28 zeros.
  put_signed(w, 2, -1);  // no channel transform program
  flush_word(w);
}

// Lossy streams scale the samples up (by 8) so that rounding in the lifting costs less
// precision.
int boost_log2_of(int quality) { return quality == kQualityLossless ? 0 : 3; }

std::vector<int32_t> load_plane(const SampleView& p, int boost_log2) {
  std::vector<int32_t> plane(static_cast<size_t>(p.width) * p.height);
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint16_t* src = p.samples + static_cast<size_t>(y) * p.row_stride;
    int32_t* dst = plane.data() + static_cast<size_t>(y) * p.width;
    // A shift of at most 15 keeps the largest sample, 65535 << 15, inside int32_t. Clamping comes
    // before the boost, so a lossy value is at most 65535 * 8 = 524280.
    for (uint32_t x = 0; x < p.width; ++x)
      dst[x] = std::min(int32_t{src[x]} << p.shift, int32_t{65535}) << boost_log2;
  }
  return plane;
}

// In Bayer mode the first level's three detail lattices, which carry the colour, are
// transformed further on their own and quantised as chroma.
void transform(const Plane& plane, const EncodeParams& e, int chroma_quality) {
  const int max_quality_log2 = kQualityLosslessLog2 + boost_log2_of(e.quality);
  lift(plane, 0, 0, 1, e.filter);
  if (!is_bayer(e.intent)) {
    quantise(plane, 0, 0, 1, e.quality, 0, max_quality_log2);
    return;
  }
  // oy starts at 1 - ox, which visits (0,1), (1,0) and (1,1) and leaves out (0,0).
  for (int ox = 0; ox <= 1; ++ox)
    for (int oy = 1 - ox; oy <= 1; ++oy) lift(plane, ox, oy, 2, e.filter);
  for (int ox = 0; ox <= 1; ++ox)
    for (int oy = 0; oy <= 1; ++oy)
      quantise(plane, ox, oy, 2, (ox | oy) ? chroma_quality : e.quality, e.quality,
               max_quality_log2);
}

void code_block(const Plane& plane, const EncodeParams& e, int chroma_quality, Region block,
                bool has_dc, BitWriter& out) {
  if (!is_bayer(e.intent)) {
    code_region(plane, block, {e.encoder, e.quality, has_dc, false}, out);
  } else {
    for (int ox = 0; ox <= 1; ++ox) {
      for (int oy = 0; oy <= 1; ++oy) {
        const bool chroma = ox || oy;
        // Neighbours within one lattice are two samples apart, hence the doubled step. If the
        // picture is one sample wide, ox = 1 gives x0 = x1 and code_region writes nothing. With
        // has_dc set, each non-empty lattice writes its own first sample.
        const Region lattice{block.x0 + ox, block.y0 + oy, block.x1, block.y1, 2 * block.step};
        code_region(plane, lattice,
                    {e.encoder, chroma ? chroma_quality : e.quality, has_dc, chroma}, out);
      }
    }
  }
  flush_word(out);
}

// One level: the word count of every block, then the blocks' words, row by row of blocks.
// Starts and ends on a word boundary.
void code_level(const Plane& plane, const EncodeParams& e, int chroma_quality, int step,
                bool has_dc, BitWriter& out) {
  // Blocks cover more samples at coarser levels but keep up to 2^block_size lattice points a side.
  // With step 4 and block_size 7 the edge is 512, so a 640 x 400 picture has 2 x 1 blocks. The
  // product can pass 32 bits, hence int64_t.
  const int64_t edge = int64_t{step} << e.block_size;
  const int64_t blocks_x = (plane.width + edge - 1) / edge;
  const int64_t blocks_y = (plane.height + edge - 1) / edge;
  // Kept as an index, not a pointer, because coding the blocks grows the vector and may move its
  // storage.
  const size_t counts = out.words.size();
  out.words.resize(counts + static_cast<size_t>(blocks_x * blocks_y));  // filled in below
  for (int64_t by = 0; by < blocks_y; ++by) {
    for (int64_t bx = 0; bx < blocks_x; ++bx) {
      const Region block{static_cast<int>(bx * edge), static_cast<int>(by * edge),
                         static_cast<int>(std::min((bx + 1) * edge, int64_t{plane.width})),
                         static_cast<int>(std::min((by + 1) * edge, int64_t{plane.height})), step};
      const size_t start = out.words.size();
      code_block(plane, e, chroma_quality, block, has_dc && bx == 0 && by == 0, out);
      out.words[counts + static_cast<size_t>(by * blocks_x + bx)] =
          static_cast<uint32_t>(out.words.size() - start);
    }
  }
}

}  // namespace

std::vector<uint8_t> encode(const SampleView& picture, const EncodeParams& params,
                            std::span<const uint32_t> metadata) {
  // An empty result means rejected arguments; an accepted picture yields at least its header.
  if (!valid(picture, params, metadata)) return {};
  BitWriter stream;
  put_header(stream, picture, params, metadata);

  std::vector<int32_t> samples = load_plane(picture, boost_log2_of(params.quality));
  const Plane plane{samples.data(), static_cast<int>(picture.width),
                    static_cast<int>(picture.height)};
  // Rounds to nearest: quality 100 with scale 8 gives 104 / 8 = 13. Quality 3 with scale 8 would
  // give 0, so the floor of 1 applies.
  const int chroma_quality =
      std::max(1, (params.quality + params.chroma_scale / 2) / params.chroma_scale);
  transform(plane, params, chroma_quality);

  // Ends at the largest power of two below the longer side: 512 for 640 x 400, which makes ten
  // levels. A 1 x 1 picture keeps step 1 and still gets one level, which carries its sample.
  int step = 1;
  while (step * 2 < plane.width || step * 2 < plane.height) step *= 2;
  for (bool has_dc = true; step >= 1; step /= 2, has_dc = false)
    code_level(plane, params, chroma_quality, step, has_dc, stream);

  const std::vector<uint32_t>& words = stream.words;
  std::vector<uint8_t> bytes(words.size() * 4);
  // Shifting the bytes out lowest first gives the same stream whatever the machine's byte order.
  for (size_t i = 0; i < words.size(); ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  return bytes;
}

}  // namespace ostrelws::gfwx
