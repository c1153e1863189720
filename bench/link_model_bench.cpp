// The link model's cost per packet (target: under 1 us) and, per profile, how long the
// phone takes to upload a compressed 640 x 400 RGBA texture and to stream 30 s of the
// demo's drawing session.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/link_config.h"
#include "link_model/link_model.h"
#include "link_model/link_random.h"

namespace ostrelws {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Command {
  double at;  // seconds from the session's start
  std::size_t bytes;
};

// On the cheapest link to draw for and on the one with losses and stalls to draw.
void cost_per_packet() {
  constexpr int MESSAGES = 2'000'000;
  for (std::string_view name : {"phone-good", "weak-signal"}) {
    LinkDirection link(*find_link_profile(name), 1);
    volatile double last = 0;
    const auto t0 = SteadyClock::now();
    // 20 bytes fit one packet on every profile; one every 20 ms keeps even the weak link
    // from queueing without end.
    for (int i = 0; i < MESSAGES; ++i) last = link.submit(20, i * 0.020);
    const double ns = std::chrono::duration<double, std::nano>(SteadyClock::now() - t0).count() / MESSAGES;
    std::printf("cost per packet, %-12s %6.1f ns (target < 1000 ns), last arrival %.0f s\n",
                std::string(name).c_str(), ns, static_cast<double>(last));
  }
}

// A HUD-like picture: a dark gradient, bright panels and a fine noisy pattern, so that
// zlib gets neither a trivial nor an incompressible input.
std::vector<unsigned char> synthetic_rgba(int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  LinkRandom noise(2024);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* px = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool panel = (x / 80 + y / 50) % 3 == 0;
      const bool ring = std::abs((x - 320) * (x - 320) + (y - 200) * (y - 200) - 150 * 150) < 1200;
      const auto grain = static_cast<unsigned char>(noise.uniform() * 8);
      px[0] = static_cast<unsigned char>(panel ? 30 : x * 64 / width + grain);
      px[1] = static_cast<unsigned char>(ring ? 255 : panel ? 200 : y * 96 / height + grain);
      px[2] = static_cast<unsigned char>(panel ? 60 : 40);
      px[3] = ring || panel ? 255 : 128;
    }
  }
  return rgba;
}

std::size_t compressed_texture_size() {
  const std::vector<unsigned char> rgba = synthetic_rgba(640, 400);
  uLongf size = compressBound(static_cast<uLong>(rgba.size()));
  std::vector<unsigned char> out(size);
  if (compress2(out.data(), &size, rgba.data(), static_cast<uLong>(rgba.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return 0;
  return size;
}

// The demo log, repeated back to back until it covers `seconds`.
std::vector<Command> demo_session(double seconds) {
  std::vector<Command> once;
  std::ifstream file(DEMO_SESSION);
  for (std::string line; std::getline(file, line);) {
    if (line.empty()) continue;
    const auto json = nlohmann::json::parse(line);
    once.push_back({json.at("ts").get<double>(), json.at("data").get<std::string>().size() / 2});
  }
  if (once.empty()) return {};
  const double start = once.front().at;
  // One average gap between the end of one copy and the start of the next.
  const double span = once.back().at - start;
  const double period = span + span / static_cast<double>(once.size());
  std::vector<Command> session;
  for (double offset = 0; offset < seconds; offset += period)
    for (const Command& c : once)
      if (offset + c.at - start < seconds) session.push_back({offset + c.at - start, c.bytes});
  return session;
}

void per_profile(std::size_t texture_bytes, const std::vector<Command>& session) {
  std::size_t session_bytes = 0;
  for (const Command& c : session) session_bytes += c.bytes;
  const double session_end = session.empty() ? 0 : session.back().at;
  std::printf("texture 640x400 RGBA, zlib: %zu bytes; demo session: %zu commands, %zu bytes over %.1f s\n",
              texture_bytes, session.size(), session_bytes, session_end);
  std::printf("%-12s %12s %14s %16s %16s\n", "profile", "texture s", "session end s", "cmd delay med ms",
              "cmd delay max ms");
  for (const LinkProfile& p : link_profiles()) {
    if (p.kind == LinkKind::pacer) {
      std::printf("%-12s %12.2f %14s %16s %16s  (token bucket at %.0f B/s, outside the model)\n",
                  std::string(p.name).c_str(), static_cast<double>(texture_bytes) / DEFAULT_BLE_BYTES_PER_SEC,
                  "-", "-", "-", DEFAULT_BLE_BYTES_PER_SEC);
      continue;
    }
    LinkDirection upload(p, 7);
    const double texture_s = upload.submit(texture_bytes, 0.0);

    LinkDirection stream(p, 7);
    std::vector<double> delays;
    double last = 0;
    for (const Command& c : session) {
      last = stream.submit(c.bytes, c.at);
      delays.push_back(last - c.at);
    }
    std::sort(delays.begin(), delays.end());
    const double median = delays.empty() ? 0 : delays[delays.size() / 2];
    const double worst = delays.empty() ? 0 : delays.back();
    std::printf("%-12s %12.2f %14.2f %16.1f %16.1f\n", std::string(p.name).c_str(), texture_s, last,
                median * 1000, worst * 1000);
  }
}

}  // namespace
}  // namespace ostrelws

int main() {
  using namespace ostrelws;
  cost_per_packet();
  per_profile(compressed_texture_size(), demo_session(30.0));
}
