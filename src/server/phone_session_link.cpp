// The session's link: the chosen profile's model in each direction, the delay lines that
// hold messages until they arrive, the figures for the pages, and a drill's drop.
#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include "base/debug_log.h"
#include "base/util.h"
#include "server/loop_poll.h"
#include "server/phone_session.h"

namespace ostrelws {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

constexpr double LINK_PUBLISH_EVERY_S = 1.0;
constexpr auto CLOSE_DRAIN_LIMIT = std::chrono::seconds(5);

}  // namespace

void PhoneSession::_start_link_lines() {
  _refresh_link_model();
  auto self = shared_from_this();
  asio::co_spawn(
      ctx_.loop,
      [self]() {
        return self->to_glasses_line_.run([self](std::string& message) { return self->_enqueue_for_parser(message); });
      },
      asio::detached);
  asio::co_spawn(
      ctx_.loop,
      [self]() {
        return self->to_phone_line_.run([self](std::string& message) -> awaitable<bool> {
          const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
          const bool ok = co_await self->ws_->send_binary(ByteView(bytes, message.size()));
          if (!ok) self->_note_failed(ByteView(bytes, message.size()));
          co_return ok;
        });
      },
      asio::detached);
}

// A profile chosen while the phone is connected applies from the next message on; the new
// model starts with an idle link.
void PhoneSession::_refresh_link_model() {
  const LinkActivity::Choice choice = app_.link.choice();
  if (link_model_ && choice.generation == link_generation_) return;
  link_model_.emplace(*choice.profile, ctx_.link.link_seed);
  link_profile_ = choice.profile;
  link_generation_ = choice.generation;
}

// The `default` profile hands a message straight to the parser, as a link without a model;
// the others hold it until the model says it has arrived. Messages still held after a
// profile change keep their place ahead of newer ones.
awaitable<bool> PhoneSession::_receive_over_link(std::string message) {
  if (link_lost_) co_return false;
  _refresh_link_model();
  const double now = monotonic_s();
  if (link_profile_->kind == LinkKind::pacer && to_glasses_line_.held_bytes() == 0) {
    link_model_->to_glasses.note_paced(message.size(), now, now);
    co_return co_await _enqueue_for_parser(message);
  }
  if (!co_await to_glasses_line_.wait_for_room()) co_return false;
  const double arrival = link_model_->to_glasses.submit(message.size(), monotonic_s());
  to_glasses_line_.put(std::move(message), arrival);
  co_return true;
}

// A phone that closed cleanly: what it wrote before closing first crosses the link, then
// waits in the parse queue; both are let through, within a limit.
awaitable<void> PhoneSession::_finish_before_close() {
  co_await poll_until([this] { return stopped_ || (to_glasses_line_.settled() && queued_ == 0); }, CLOSE_DRAIN_LIMIT);
}

void PhoneSession::_publish_link_stats(double now) {
  if (!link_model_ || !_is_active() || now - last_link_publish_ < LINK_PUBLISH_EVERY_S) return;
  last_link_publish_ = now;
  app_.link.publish(link_model_->to_glasses.stats(now), link_model_->to_phone.stats(now));
}

void PhoneSession::drop_link(double reconnect_delay_s) {
  const double now = monotonic_s();
  std::size_t lost = to_glasses_line_.discard() + to_phone_line_.discard();
  if (link_model_) {
    link_model_->drop(now);
    last_link_publish_ = 0.0;
    _publish_link_stats(now);
  }
  app_.log(fmt::format("LINK_DROP session={} messages_lost={} reconnect_delay_s={:.1f}", session_id_, lost,
                       reconnect_delay_s));
  app_.command_logger.log_event(
      "link_drop", fmt::format(R"("reconnect_delay_s": {}, "messages_lost": {})", reconnect_delay_s, lost));
  lose_link();
  ws_->drop();
}

// A receive loop waiting for room in a full line gives up too, so the session reaches its
// teardown at once.
void PhoneSession::lose_link() {
  link_lost_ = true;
  dead_ = true;
  to_glasses_line_.end();
  to_phone_line_.end();
}

}  // namespace ostrelws
