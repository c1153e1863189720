/*
 * Plays out the end of a firmware update on the simulated glasses. _apply_ota_fw_bump saves the
 * raised major version, starts _schedule_ota_reboot in the background and sends the phones a fresh
 * status.
 */
#include "server/firmware_ota.h"

#include <algorithm>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/firmware_version.h"
#include "base/util.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/phone_link.h"
#include "server/settings_calls.h"

namespace ostrelws {

namespace asio = boost::asio;

asio::awaitable<void> _apply_ota_fw_bump(ServerContext& ctx) {
  AppState& app = ctx.app;
  try {
    int major = FW_MAJOR_MIN;
    {
      std::lock_guard lock(app.scene.lock);
      major = app.scene.device.report_fw_version[0];
    }
    // At FW_MAJOR_MAX the number stays where it is, but the reboot still follows.
    const int next = std::clamp(major + 1, FW_MAJOR_MIN, FW_MAJOR_MAX);
    // When the new version is not accepted, there is no reboot and no status.
    if (!(co_await fw_version_set(app.settings_store, app.scene, std::to_string(next))).first) co_return;

    // Spawned and not awaited, so the status below need not wait out the two seconds before the
    // phones are dropped. The coroutine keeps a reference to ctx, which must outlive it.
    asio::co_spawn(ctx.loop, _schedule_ota_reboot(ctx, 2.0, 3.0), asio::detached);
    app.snapshot.invalidate();
    Bytes status;
    {
      std::lock_guard lock(app.scene.lock);
      status = make_current_system_status(app.scene.device);
    }
    co_await broadcast_to_phones(ctx, std::move(status));
  } catch (const std::exception&) {
    // The simulated update is best effort; the link goes on.
  }
}

asio::awaitable<void> _schedule_ota_reboot(ServerContext& ctx, double delay_s, double down_s) {
  asio::steady_timer timer(ctx.loop);
  timer.expires_after(steady_duration(std::max(0.0, delay_s)));
  // A cancelled timer arrives as an error code, not an exception, and ends the reboot before any
  // phone is dropped.
  auto [ec] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  if (ec) co_return;
  // Set before the phones are dropped, so one that reconnects at once already meets the deadline.
  // With 2.0 and 3.0 they are refused from about 2 s to 5 s after the start.
  ctx.phones.ota_reboot_until = wall_time_s() + std::max(0.0, down_s);
  co_await _disconnect_all_phones(ctx);
}

}  // namespace ostrelws
