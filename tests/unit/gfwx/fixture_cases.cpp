/*
 * Builds the list of known-answer cases from manifest.json: each entry supplies the parameters and
 * metadata, and names a PGM input and an expected stream, which are read relative to
 * GFWX_FIXTURES_DIR. A failed check throws out of the whole load, so a caller gets all cases or
 * none.
 */
#include "fixture_cases.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace ostrelws::gfwx::testing {

namespace {

// The file is opened in binary mode and read through raw stream iterators, so white space and line
// ends arrive unchanged.
std::vector<uint8_t> read_file(const std::string& relative) {
  const std::string path = std::string(GFWX_FIXTURES_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary PGM; 16-bit samples are big-endian.
std::vector<uint16_t> read_pgm(const std::string& relative, uint32_t width, uint32_t height) {
  const std::vector<uint8_t> bytes = read_file(relative);
  // Only the text header is parsed from this copy; the samples are taken from bytes, at the offset
  // where parsing stopped.
  std::istringstream header(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  uint32_t w = 0, h = 0, maxval = 0;
  header >> magic >> w >> h >> maxval;
  if (magic != "P5" || w != width || h != height || maxval == 0)
    throw std::runtime_error("unexpected PGM header in " + relative);
  // After maxval the stream stands just behind its last digit. For "P5\n4 2\n255\n" that is offset
  // 10, and the samples start at 11.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;  // one white-space byte
  const size_t cell = maxval > 255 ? 2 : 1;
  // This check keeps the loop below inside the buffer. The product is computed as size_t because
  // cell comes first, and extra bytes at the end are accepted.
  if (bytes.size() < start + cell * w * h) throw std::runtime_error("short PGM " + relative);
  std::vector<uint16_t> samples(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint8_t* p = bytes.data() + start + i * cell;
    // The bytes 12 34 (hex) become 0x1234; one-byte samples are widened but not shifted.
    samples[i] = cell == 2 ? static_cast<uint16_t>(p[0] << 8 | p[1]) : p[0];
  }
  return samples;
}

}  // namespace

std::vector<FixtureCase> load_fixture_cases() {
  const std::vector<uint8_t> manifest_bytes = read_file("manifest.json");
  const auto manifest = nlohmann::json::parse(manifest_bytes.begin(), manifest_bytes.end());
  std::vector<FixtureCase> cases;
  for (const auto& entry : manifest.at("cases")) {
    FixtureCase c;
    c.name = entry.at("name").get<std::string>();
    c.width = entry.at("width").get<uint32_t>();
    c.height = entry.at("height").get<uint32_t>();
    c.samples = read_pgm(entry.at("input").get<std::string>(), c.width, c.height);
    c.params.quality = entry.at("quality").get<int>();
    c.params.filter = static_cast<Filter>(entry.at("filter").get<int>());
    c.params.encoder = static_cast<EncoderMode>(entry.at("encoder").get<int>());
    c.params.block_size = entry.at("blockSize").get<int>();
    c.params.chroma_scale = entry.at("chromaScale").get<int>();
    c.params.intent = entry.at("intent").get<int>();
    c.params.bit_depth = entry.at("bitDepth").get<int>();
    // EncodeParams is given no quantisation field here, so a case with another kind must be
    // refused, not encoded with the wrong settings.
    if (entry.at("quantization").get<int>() != 0)
      throw std::runtime_error(c.name + ": only scalar quantisation exists");
    c.metadata = entry.at("metadata").get<std::vector<uint32_t>>();
    c.expected = read_file(entry.at("expected").get<std::string>());
    // Catches a truncated or outdated expected file at load time, before it could look like an
    // encoder error.
    if (c.expected.size() != entry.at("bytes").get<size_t>())
      throw std::runtime_error(c.name + ": expected file and manifest disagree on the size");
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace ostrelws::gfwx::testing
