/*
 * Serves text pictures from a coroutine that hands its blocking work to the rendering pool. A
 * request is parsed into a TextQuery, the slot's font is copied and digested, and the entity tag
 * built from both is compared with the client's. Only when they differ is the text drawn, behind
 * the gate. Malformed parameters answer 422; an empty text, a missing font or an empty picture
 * answers 404.
 */
#include "viewer/text_routes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "viewer/text_pictures.h"
#include "base/on_worker.h"
#include "base/util.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;
using http::Request;
using http::Response;

constexpr const char* IMMUTABLE = "public, max-age=31536000, immutable";

// hardware_concurrency may return 0 when the count is unknown, so the lower bound also guarantees
// a usable pool.
std::size_t text_pool_size() { return std::max(4u, std::thread::hardware_concurrency()); }

std::optional<int64_t> parse_integer(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12x", "+5", an empty text and a value beyond int64_t are all
  // refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Any decimal integer, however long, reduced to its low 32 bits (two's complement).
std::optional<uint32_t> parse_colour(const std::string& text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // Refuses an empty text as well as a lone sign.
  if (i == text.size()) return std::nullopt;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Unsigned arithmetic wraps modulo 2^32, so "4294967297" ends as 1; with the sign applied
    // below, "-1" becomes 0xFFFFFFFF.
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return text[0] == '-' ? 0u - value : value;
}

// from_chars also accepts "inf" and "nan"; these pass here and become 1000 in scale_milli_of.
std::optional<double> parse_real(const std::string& text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// nullopt: a parameter of the wrong kind.
std::optional<TextQuery> read_query(const Request& request) {
  TextQuery q;
  const auto slot = parse_integer(request.params.at("font_slot"));
  // The range is checked before the cast to int, which would otherwise change the slot number
  // silently.
  if (!slot || *slot < INT32_MIN || *slot > INT32_MAX) return std::nullopt;
  q.font_slot = static_cast<int>(*slot);
  q.text = request.query.at("t");
  if (const auto s = request.query.find("s"); s != request.query.end()) {
    const auto scale = parse_real(s->second);
    if (!scale) return std::nullopt;
    q.scale_milli = scale_milli_of(*scale);
  }
  if (const auto a = request.query.find("a"); a != request.query.end()) {
    const auto alignment = parse_integer(a->second);
    if (!alignment) return std::nullopt;
    q.alignment = *alignment;
  }
  if (const auto c = request.query.find("c"); c != request.query.end()) {
    const auto colour = parse_colour(c->second);
    if (!colour) return std::nullopt;
    q.colour = *colour;
  }
  return q;
}

// Built from the normalised values, so scales written "1" and "1.0" share one tag. The text goes
// in as a hash, which keeps its quotes and non-ASCII characters out of the header.
std::string text_etag(const TextQuery& q, const std::string& font_digest) {
  const std::string md5 = _md5_hex(ByteView(reinterpret_cast<const uint8_t*>(q.text.data()), q.text.size()));
  return fmt::format("\"txtv{}:{}:{}:{}:{}:{}:{}\"", TEXT_RASTER_VERSION, q.font_slot, font_digest, q.scale_milli,
                     q.alignment, q.colour, md5);
}

Response empty_not_found() { return Response::bytes("", "text/plain", 404); }

asio::awaitable<Response> serve_text(AppState& app, TextRendering& rendering, Request& request) {
  const auto query = read_query(request);
  if (!query) co_return Response::detail("Invalid query parameter", 422);
  if (query->text.empty()) co_return empty_not_found();
  const TextQuery& q = *query;
  const FontCopy font =
      co_await on_worker(rendering.pool(), [&app, &q]() { return copy_font(app.scene, q.font_slot); });
  const std::string etag = text_etag(q, font.digest);
  // Compared as one exact string, so a list of tags or a weak "W/" tag does not match and gets the
  // full answer. Testing before the render means a match costs only the font copy and its digest.
  if (const auto inm = request.headers.find("if-none-match"); inm != request.headers.end() && inm->second == etag) {
    Response not_modified = Response::bytes("", "image/png", 304);
    not_modified.headers = {{"ETag", etag}, {"Cache-Control", IMMUTABLE}};
    co_return not_modified;
  }
  if (font.bytes.empty()) co_return empty_not_found();

  RenderedText rendered;
  {
    // The place is held until this block ends, so it covers the wait for a pool thread and the
    // drawing, but not the building of the response.
    const auto place = co_await rendering.gate.acquire();
    rendered = co_await on_worker(rendering.pool(), [&font, &q]() { return text_picture_png(font, q); });
  }
  // A font error is logged whether or not a picture came out; the empty PNG alone decides on the
  // 404.
  if (!rendered.font_error.empty()) app.log(rendered.font_error);
  if (rendered.png.empty()) co_return empty_not_found();
  Response response = Response::bytes(std::move(rendered.png), "image/png");
  response.headers = {{"X-Text-Offset-X", real_text(rendered.dx)},
                      {"X-Text-Offset-Y", real_text(rendered.dy)},
                      {"Cache-Control", IMMUTABLE},
                      {"ETag", etag}};
  co_return response;
}

}  // namespace

TextRendering::TextRendering(const asio::any_io_executor& loop) : gate(loop, TEXT_GATE_SIZE) {}

asio::thread_pool& TextRendering::pool() {
  // Concurrent first calls build a single pool, and the later ones wait until it exists.
  std::call_once(made_, [this] { pool_.emplace(text_pool_size()); });
  return *pool_;
}

// Reads pool_ directly, since going through pool() would start threads only to join them.
void TextRendering::join() {
  // After the loop has stopped no first text can come, so the pool is made or never will be.
  if (pool_) pool_->join();
}

void register_text_routes(http::Router& router, AppState& app, TextRendering& rendering) {
  router.add(
      "GET", "/text/{font_slot}",
      [&app, &rendering](Request& request) { return serve_text(app, rendering, request); },
      http::RouteOptions{.required_query = {"t"}});
}

}  // namespace ostrelws
