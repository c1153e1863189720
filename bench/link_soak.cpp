// Phone link under load, measured from a real WebSocket client on loopback:
//  1. how long a 102400-byte DOWNLOAD_CAM transfer takes after an idle second at the
//     default link rate (the token bucket says (25 x 4103 - 10240) / 102400 s);
//  2. how regular the ticks stay while the phone streams 2 MB of fill-packet chunks as
//     fast as the socket takes them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "app/app_state.h"
#include "app/link_config.h"
#include "http/server.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "server/phone_link.h"
#include "server/phone_session.h"
#include "server/server_context.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace ostrelws;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The server's LinkConfig and the client's AUTH line both take this string, so the two ends agree.
constexpr const char* TOKEN = "soak";

struct Arrival {
  SteadyClock::time_point at;
  Bytes packet;
};

double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sorts its own copy, so the caller's order stays, and rounds to the nearest index instead of
// interpolating. With 41 values and p = 0.99, 0.99 x 40 + 0.5 = 40.1 gives index 40, the largest.
// The list must not be empty, since size() - 1 would wrap; main tests for that first.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// The scripted phone: reads everything into `arrivals`, optionally streams chunks.
class Phone {
 public:
  // Connects with blocking calls, and the order matters: AUTH goes out as a text message, then the
  // stream is switched to binary for send(). The reader starts last, once the handshake is over
  // and all members exist.
  explicit Phone(uint16_t port) : ws_(ctx_) {
    asio::ip::tcp::resolver resolver(ctx_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.handshake("127.0.0.1", "/ws");
    ws_.text(true);
    ws_.write(asio::buffer(std::string("AUTH ") + TOKEN));
    ws_.binary(true);
    reader_ = std::thread([this] { read_all(); });
  }
  // The shutdown makes the blocking read in read_all() fail, which ends the reader; without it the
  // join would wait for as long as the connection stayed open.
  ~Phone() {
    beast::error_code ec;
    ws_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    reader_.join();
  }
  void send(const Bytes& b) { ws_.write(asio::buffer(b)); }
  // Returns a copy and leaves the list as it is, so a later call gives the earlier arrivals again.
  std::vector<Arrival> take() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  void read_all() {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      ws_.read(buffer, ec);
      if (ec) return;
      const auto* p = static_cast<const uint8_t*>(buffer.data().data());
      // Locked only after the read has returned, so take() is not held up while the reader waits
      // for a message.
      std::lock_guard lock(mutex_);
      arrivals_.push_back({SteadyClock::now(), Bytes(p, p + buffer.size())});
    }
  }

  // Declared before ws_, which is built on it and must be destroyed first. Nothing runs this
  // context, as the client makes only blocking calls.
  asio::io_context ctx_;
  beast::websocket::stream<asio::ip::tcp::socket> ws_;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<Arrival> arrivals_;
};

}  // namespace

int main() {
  AppState app;
  asio::io_context loop(1);
  asio::thread_pool workers(4);
  ServerContext ctx{app, workers, loop.get_executor(), LinkConfig{DEFAULT_BLE_BYTES_PER_SEC, TOKEN, false}};
  http::Router router;
  register_phone_routes(router, ctx);
  http::Server server(loop, workers, router);
  server.listen("127.0.0.1", 0);
  std::thread loop_thread([&loop] {
    // Keeps run() from returning when the loop has nothing to do; it ends through loop.stop().
    auto guard = asio::make_work_guard(loop);
    loop.run();
  });

  {
    Phone phone(server.port());
    // The Phone constructor returns once AUTH is written, without waiting for an answer. This
    // pause is also the only wait before the first entry of ws_phone_clients is dereferenced
    // below.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // 1. A camera frame after an idle second.
    const Bytes frame(102400, 0x5A);
    std::promise<double> took;
    // Runs on the loop's thread while main blocks on the future, which keeps `frame` and `took`
    // alive for the references held here. The time is taken on the sending side, until the send
    // completes, not at the client's last read.
    asio::co_spawn(loop, [&]() -> asio::awaitable<void> {
      auto session = *ctx.phones.ws_phone_clients.begin();
      const auto start = SteadyClock::now();
      co_await session->send_download_chunked(IN_OPCODE_DOWNLOAD_CAM, frame);
      took.set_value(seconds(SteadyClock::now() - start));
    }, asio::detached);
    const double transfer_s = took.get_future().get();
    // 25 x 4103 = 102575 bytes, 7 more per chunk than the 102400 of the frame. Less 10240 that
    // cost no time in this estimate, 92335 bytes remain to be paced.
    const double bucket_s = (25 * 4103 - 10240) / DEFAULT_BLE_BYTES_PER_SEC;
    std::printf("DOWNLOAD_CAM 102400 bytes after 1 s idle: %.3f s (token bucket: %.3f s, %+.1f %%)\n", transfer_s,
                bucket_s, (transfer_s / bucket_s - 1) * 100);

    // 2. Ticks while 2 MB of upload chunks stream in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stream_start = SteadyClock::now();
    const Bytes payload(4089, 0x33);
    auto parsed_messages = [&ctx]() { return ctx.phones.diag_copy().parse_dequeued; };
    // Read before the first send, so that the difference counts only messages taken from here on.
    const int64_t parsed_before = parsed_messages();
    int64_t messages = 0;
    int index = 0;
    // Whole payloads until 2097152 bytes are reached: 513 messages, 2097657 bytes.
    for (size_t sent = 0; sent < (2u << 20); sent += payload.size()) {
      const Bytes chunk = phone::fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, index, false, payload, true);
      phone.send(chunk);
      ++messages;
      index = (index + 1) & 0x7FFF;
    }
    // The window ends when the interpreter has taken every message, plus a few ticks.
    while (parsed_messages() - parsed_before < messages) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Taken before the extra sleep, so the reported time covers sending and parsing only; the 1 ms
    // polling above limits its precision.
    const double stream_s = seconds(SteadyClock::now() - stream_start);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stream_end = SteadyClock::now();

    std::vector<double> gaps;
    // The zero time point means that no tick has been seen yet.
    SteadyClock::time_point previous{};
    for (const auto& a : phone.take()) {
      if (a.packet.empty() || a.packet[0] != IN_OPCODE_TICK) continue;
      if (a.at >= stream_start && a.at <= stream_end && previous != SteadyClock::time_point{}) {
        gaps.push_back(seconds(a.at - previous) * 1000.0);
      }
      // Updated for ticks outside the window too, so the first gap counted may begin before
      // stream_start.
      previous = a.at;
    }
    if (gaps.empty()) {
      std::printf("no ticks arrived while streaming\n");
    } else {
      std::printf("interpreter took 2 MB in %.2f s; tick interval over %zu ticks: median %.1f ms, p99 %.1f ms, max %.1f ms "
                  "(nominal 45 ms; p99 late by %.1f ms)\n",
                  stream_s, gaps.size(), percentile(gaps, 0.5), percentile(gaps, 0.99),
                  *std::max_element(gaps.begin(), gaps.end()), percentile(gaps, 0.99) - 45.0);
    }
  }
  asio::co_spawn(loop, [&]() -> asio::awaitable<void> { server.stop(); co_return; }, asio::detached);
  loop.stop();
  // The thread uses `loop` by reference, so it has to finish before main's locals are destroyed.
  loop_thread.join();
  workers.join();
  return 0;
}
