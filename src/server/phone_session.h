#pragma once
// One phone connection on /ws, from accept to teardown: greeting, ticks, the parse queue
// into the interpreter, replies and events, paced sending. The connection's devices get
// their events from it and send through it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/steady_timer.hpp>

#include "devices/connection_devices.h"
#include "http/async_lock.h"
#include "http/websocket.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "link_model/link_model.h"
#include "parser/stream_parser.h"
#include "server/link_delay_line.h"
#include "server/link_pacer.h"
#include "server/server_context.h"

namespace ostrelws {

class PhoneSession : public link::PacketSink,
                     public link::ConnectionState,
                     public std::enable_shared_from_this<PhoneSession> {
 public:
  static constexpr std::size_t PARSE_QUEUE_CAPACITY = 2048;
  static constexpr std::size_t PARSE_BATCH_MAX = 256;  // messages fed in one hop to the worker
  // Bytes a modelled link holds in each direction before the sender waits: a few packets'
  // worth keeps the connection events full without queueing seconds of data.
  static constexpr std::size_t LINK_LINE_MAX_BYTES = 16 * 1024;

  PhoneSession(ServerContext& ctx, std::shared_ptr<http::WebSocket> ws, int64_t session_id);
  ~PhoneSession() override;

  // The whole life of the connection; returns after teardown.
  boost::asio::awaitable<void> run();

  boost::asio::awaitable<bool> send_packet(Bytes packet) override;
  boost::asio::awaitable<bool> send_download_chunked(int opcode, Bytes payload, int blob_type_u16 = 0,
                                                     int chunk_size = 4096) override;

  bool is_active() const override { return _is_active(); }
  std::shared_ptr<void> keep_alive() override { return shared_from_this(); }
  void note_orientation_stream(const link::OrientationStreamFacts& facts) override;

  // Paced write without the send lock, diagnostics or transmit log (broadcasts).
  boost::asio::awaitable<bool> _link_send(ByteView data);

  // The radio link is lost: what is on its way is lost, the socket closes without a close
  // handshake, and the session log records it.
  void drop_link(double reconnect_delay_s);
  // Nothing more crosses the link either way, and what it holds is never delivered (a drop,
  // or the server stopping).
  void lose_link();

  boost::asio::awaitable<void> close(uint16_t code,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(250));
  const std::string& peer_address() const;
  int64_t session_id() const { return session_id_; }
  // The greeting (status, cache list, power, display) has gone out and the link is up.
  bool greeted() const { return greeted_ && !stopped_; }

 private:
  using Queue = boost::asio::experimental::channel<void(boost::system::error_code, std::string)>;

  boost::asio::awaitable<void> _send_ready_sequence();
  boost::asio::awaitable<void> _receive_loop();
  boost::asio::awaitable<void> _tick_sender();
  boost::asio::awaitable<void> _parse_worker();
  void _note_taken();
  void _feed_until_replies(const std::deque<std::string>& waiting, std::vector<double>& feed_ms);
  boost::asio::awaitable<void> _act_on(Reply reply);
  boost::asio::awaitable<void> _enable_device(const EvEnableDevice& ev);
  boost::asio::awaitable<bool> _send_text(std::string text);
  // False when the connection was refused and closed.
  boost::asio::awaitable<bool> _handle_text(const std::string& text);
  void _note_sent(ByteView data);
  void _note_failed(ByteView data);
  // Runs change(diagnostics) when this is still the active session.
  template <class F>
  void _update_diag(F change) {
    ctx_.phones.update_active_diag(session_id_, change);
  }
  void _log_stall_if_quiet();
  // The link's half (phone_session_link.cpp).
  void _start_link_lines();
  void _refresh_link_model();
  boost::asio::awaitable<bool> _receive_over_link(std::string message);
  boost::asio::awaitable<bool> _enqueue_for_parser(std::string& message);
  void _publish_link_stats(double now);
  boost::asio::awaitable<void> _finish_before_close();
  void _advance_animation();
  void _teardown();
  bool _is_active() const;

  ServerContext& ctx_;
  AppState& app_;
  std::shared_ptr<http::WebSocket> ws_;
  const int64_t session_id_;
  http::AsyncLock send_lock_;
  Queue parse_queue_;
  StreamParser parser_;
  ConnectionDevices devices_;
  std::optional<LinkPacer> pacer_;
  std::optional<LinkModel> link_model_;
  const LinkProfile* link_profile_ = nullptr;
  unsigned link_generation_ = 0;
  LinkDelayLine to_glasses_line_;
  LinkDelayLine to_phone_line_;
  double last_link_publish_ = 0.0;
  boost::asio::steady_timer tick_timer_;
  bool dead_ = false;
  bool closed_by_us_ = false;
  bool link_lost_ = false;
  bool stopped_ = false;
  bool authenticated_ = false;
  bool greeted_ = false;
  std::size_t queued_ = 0;  // messages waiting in the parse queue
  int tick_counter_ = 0;
  double tick_interval_s_ = TICK_INTERVAL_S;
  double last_tick_dbg_ = 0.0;
};

}  // namespace ostrelws
