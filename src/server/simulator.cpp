/*
 * Runs the whole process: checks the command line and environment, builds the application state,
 * registers the routes, binds the port, then drives one event loop until a signal ends it. Wrong
 * configuration returns an exit code before any application state exists. The loop runs on the
 * calling thread with a worker pool beside it, and the routes and tasks share the state by
 * reference, so those objects are locals that outlive the loop. On a signal the handler cancels
 * the scene's tasks and stops the server; once the loop has returned, the player, the text
 * rendering and the pool are wound up in turn.
 */
#include "server/simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/version.hpp>
#include <fmt/format.h>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/link_config.h"
#include "app/local_addresses.h"
#include "app/log_size_cap.h"
#include "app/run_command.h"
#include "app/settings_store.h"
#include "camera/media_access.h"
#include "http/authority.h"
#include "http/request_gate.h"
#include "http/server.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "recording/command_logger.h"
#include "scene/cache_persistence.h"
#include "server/access_policy.h"
#include "server/audio_routes.h"
#include "server/camera_routes.h"
#include "server/control_routes.h"
#include "server/device_environment.h"
#include "link_model/link_profile.h"
#include "server/link_drills.h"
#include "server/link_routes.h"
#include "server/phone_link.h"
#include "server/phone_session.h"
#include "server/server_context.h"
#include "server/settings_routes.h"
#include "server/status_routes.h"
#include "server/recording_routes.h"
#include "server/replay_routes.h"
#include "server/scene_query_routes.h"
#include "server/viewer_sync.h"
#include "viewer/cache_routes.h"
#include "viewer/dashboard_routes.h"
#include "viewer/hud_routes.h"
#include "viewer/render_pump.h"
#include "viewer/replay_video_routes.h"
#include "viewer/scene_clock.h"
#include "viewer/scene_control_routes.h"
#include "viewer/snapshot_routes.h"
#include "viewer/view_channel.h"
#include "viewer/text_routes.h"
#include "viewer/texture_routes.h"
#include "viewer/video_routes.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

// Flushed line by line: stdout into a pipe is block-buffered, and a script waiting for the port
// would otherwise see nothing until the buffer filled.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The session log given on the command line, from any path the local user names; it
// starts playing once the player runs.
bool load_playback(AppState& app, const std::filesystem::path& path, double speed) {
  say(fmt::format("🎬 Loading playback session: {} at {}x speed", path.string(), speed));
  std::vector<nlohmann::ordered_json> display;
  // A session that cannot be loaded returns before the scene is touched, and the simulator then
  // starts without playback.
  try {
    display = app.replay.replay_manager.load(path);
  } catch (const std::exception& e) {
    say(fmt::format("❌ Failed to load playback: {}", e.what()));
    return false;
  }
  app.replay.replay_manager.set_speed(speed);
  {
    // The commands and the playback flag change under one hold of the scene lock, so whoever reads
    // them under that lock sees both or neither.
    std::lock_guard lock(app.scene.lock);
    app.replay.loaded_commands.assign(display.begin(), display.end());
    app.scene.playback_mode = true;
  }
  app.replay.playback_paused = false;
  say(fmt::format("✅ Loaded {} commands.", app.replay.loaded_commands.size()));
  return true;
}

bool on_this_computer_only(const std::string& host) { return host == "localhost" || http::is_loopback_address(host); }

// Another computer opens the dashboard with the token once; its browser keeps it in a cookie.
std::string url_with_token(const std::string& host, int port, std::string_view token) {
  return fmt::format("http://{}:{}/?token={}", host, port, token);
}

// A token the user set is theirs to know and stays out of the output (CI logs, screen shares).
std::string_view shown_token(const LinkConfig& link) {
  // The view points into link, which must outlive it; the other branch is a literal.
  return link.auth_token_generated ? std::string_view(link.auth_token) : "<GLASSES_SIM_AUTH_TOKEN>";
}

void print_viewer_lines(const CommandLine& cl, int port, const LinkConfig& link, LocalAddressCache& local) {
  if (cl.host == "0.0.0.0") {
    say(fmt::format("🌐 Web viewer (local): http://127.0.0.1:{}/", port));
    for (const auto& [name, address] : local.get().interfaces) {
      say(fmt::format("🌐 Web viewer (LAN):   {}", url_with_token(address, port, shown_token(link))));
    }
    say(fmt::format("📱 On your phone, connect to: {}", _phone_connect_ip(local, {})));
  } else if (on_this_computer_only(cl.host)) {
    say(fmt::format("🌐 Web viewer: http://{}:{}/", cl.host, port));
  } else {
    say(fmt::format("🌐 Web viewer: {}", url_with_token(cl.host, port, shown_token(link))));
  }
}

// For the script that started us: the port (a free one for --port 0) and the token, unless
// the script set the token itself, which it then knows and which stays out of CI logs.
std::string start_json(int port, const LinkConfig& link) {
  // With port 8080 and a token the user set, this gives {"port":8080,"token":null}. The ordered
  // type keeps the port first.
  return nlohmann::ordered_json{
      {"port", port},
      {"token", link.auth_token_generated ? nlohmann::ordered_json(link.auth_token) : nlohmann::ordered_json(nullptr)}}
      .dump();
}

}  // namespace

int run_simulator(int argc, const char* const* argv) {
  const auto parsed = parse_command_line(argc, argv);
  // The parser yields either an exit code or the options; a code ends the run here, before
  // anything is created.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const CommandLine& cl = std::get<CommandLine>(parsed);

  LinkConfig link;
  std::vector<std::string> allowed_hosts;
  // Both reads share one handler: an invalid_argument from either becomes a message on stderr and
  // exit code 2.
  try {
    link = read_link_config();
    allowed_hosts = allowed_host_names(cl.allowed_hosts, std::getenv("GLASSES_SIM_ALLOWED_HOSTS"));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 2;
  }
  // Set only now, because the assignment from read_link_config replaces the whole struct and would
  // wipe an earlier seed.
  link.link_seed = cl.link_seed;
  const LinkProfile* link_profile = find_link_profile(cl.link_profile);
  // Checked this early so that the pointer can be dereferenced without a test once the application
  // state exists.
  if (!link_profile) {
    std::fprintf(stderr, "Error: unknown link profile '%s'; known: %s\n", cl.link_profile.c_str(),
                 link_profile_names().c_str());
    return 2;
  }
  // The result holds either an error text, which ends the run with code 1, or the mode used for
  // the rest of the start.
  const auto gui = resolve_gui(cl.gui);
  if (const std::string* error = std::get_if<std::string>(&gui)) {
    say(*error);
    return 1;
  }
  const GuiMode& mode = std::get<GuiMode>(gui);
  // An empty path creates nothing. The error_code overload reports failure without throwing, and
  // the second test catches a path that exists but is not a folder, in which case the message may
  // have no system error to quote.
  if (!cl.data_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(cl.data_dir, ec);
    if (ec || !std::filesystem::is_directory(cl.data_dir)) {
      std::fprintf(stderr, "Error: cannot use %s as the data folder: %s\n", cl.data_dir.string().c_str(),
                   ec ? ec.message().c_str() : "not a folder");
      return 2;
    }
  }

  AppState app(stdout, DataDir{cl.data_dir});
  apply_log_switches(cl, app.log.switches);

  // The hint of 1 tells Asio that a single thread runs this loop. The pool has at least four
  // threads: two cores give 4, sixteen give 16, and a hardware_concurrency of 0, meaning unknown,
  // gives 4.
  asio::io_context loop(1);
  asio::thread_pool workers(std::max(4u, std::thread::hardware_concurrency()));
  // Routes get references to ctx, app and the helper objects declared further down. All of them
  // are declared before the server, so they are destroyed after it.
  ServerContext ctx{app, workers, loop.get_executor(), link};
  http::Router router;
  register_phone_routes(router, ctx);
  register_control_routes(router, ctx);
  register_camera_routes(router, ctx);
  register_audio_routes(router, ctx);
  register_settings_routes(router, ctx);
  register_status_routes(router, ctx);
  register_link_routes(router, ctx);
  register_viewer_sync(router, ctx);
  register_recording_routes(router, ctx);
  register_replay_routes(router, ctx);
  register_replay_video_routes(router, app);
  TextRendering text_rendering(loop.get_executor());
  register_dashboard_routes(router, app);
  register_view_channel(router, app, workers);
  register_snapshot_routes(router, app);
  register_scene_control_routes(router, app);
  // One instance serves the texture, HUD and scene query routes; hud_memo is likewise shared by
  // the HUD and scene query routes.
  TexturePictures texture_pictures;
  register_texture_routes(router, app, texture_pictures);
  HudMemo hud_memo;
  HudComparisons hud_comparisons;
  register_hud_routes(router, app, texture_pictures, hud_memo, hud_comparisons);
  register_scene_query_routes(router, ctx, texture_pictures, hud_memo);
  register_video_routes(router, app);
  register_text_routes(router, app, text_rendering);
  register_cache_routes(router, app.log, app.data_dir.cache(), workers);
  // The host names are moved into the policy, so allowed_hosts must not be used after this line.
  router.set_gate(std::make_shared<http::RequestGate>(make_gate_policy(std::move(allowed_hosts), link, app.log)));

  // Bound before anything is printed, so that the port can be the first line; nothing is
  // served before the loop runs.
  http::Server server(loop, workers, router);
  try {
    server.listen(cl.host, static_cast<uint16_t>(cl.port));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: cannot serve on %s:%d: %s\n", cl.host.c_str(), cl.port, e.what());
    return 1;
  }
  // With --port 0 the system picks the number, so it is read back from the server; from here on
  // port, not cl.port, belongs in URLs and output.
  const int port = server.port();
  if (cl.print_json) say(start_json(port, link));

  try {
    // Applied before the loop runs, so the first request served already finds the stored settings
    // in the scene.
    apply_sim_settings(load_sim_settings(app.data_dir.settings_file()), app.scene);
  } catch (const std::exception&) {
    // A broken settings file behaves like an empty one.
  }
  app.log(fmt::format("Runtime: packaged=False folder={} platform=linux", program_dir().string()));
  app.viewer.release_ui = cl.release;
  app.devices.echo_mode = resolve_echo_mode(cl.aec, cl.half_duplex);
  app.devices.mic_file = cl.mic_file;
  read_device_environment(app.log, app.devices);
  app.devices.speaker_file = cl.speaker_file;
  app.link.set_profile(*link_profile);
  if (mode.tk_notice) say("ℹ️  The desktop (Tk) renderer was removed; the HUD renders in the browser. Using web mode.");

  // Only loads the session. play() has to wait until the player has been started further down, so
  // the result is kept for that point.
  const bool playback_loaded = cl.playback && load_playback(app, *cl.playback, cl.speed);

  say(fmt::format("🚀 Starting simulator in '{}' mode...", mode.mode));
  say("   Platform: linux");
  say(fmt::format("   Runtime: C++ (Boost {}.{})", BOOST_VERSION / 100000, BOOST_VERSION / 100 % 1000));
  say("   Packaged: False");
  if (!cl.data_dir.empty()) say(fmt::format("📁 Data folder: {}", cl.data_dir.string()));

  request_macos_media_access();
  load_cache(app.scene);
  std::string cap_warning;
  // getenv gives null when the variable is unset. The cap is set before start_session, so it is in
  // place when recording begins, and any complaint about the value comes back through cap_warning.
  app.command_logger.set_size_cap(log_size_cap_from(std::getenv("GLASSES_SIM_LOG_MAX_MB"), &cap_warning));
  if (!cap_warning.empty()) say(cap_warning);
  // Every phone session is recorded from the start.
  app.command_logger.start_session();
  app.replay.replay_manager.start();
  if (playback_loaded) app.replay.replay_manager.play();

  // Bound to one outside address, even this computer's browser comes from that address.
  const std::string web_url = cl.host == "0.0.0.0" || on_this_computer_only(cl.host)
                                  ? browser_url(cl.host, port)
                                  : url_with_token(cl.host, port, link.auth_token);

  // The scene's own tasks: replay batches to the scene and the animation clock, each asleep
  // while it has nothing to do; and the probe of the loop's lag while anyone is served.
  asio::cancellation_signal stop_render_pump;
  asio::cancellation_signal stop_scene_clock;
  asio::cancellation_signal stop_lag_probe;
  // co_spawn only queues the task; nothing runs before loop.run(). Each task has its own signal
  // because a cancellation slot holds one handler at a time, and a second task bound to the same
  // slot would displace the first.
  asio::co_spawn(loop, run_render_pump(app, system_clock()), asio::bind_cancellation_slot(stop_render_pump.slot(), asio::detached));
  asio::co_spawn(loop, run_scene_clock(app, system_clock()), asio::bind_cancellation_slot(stop_scene_clock.slot(), asio::detached));
  asio::co_spawn(loop,
                 run_loop_lag_probe(ctx.loop_lag, system_clock(), app.arrivals,
                                    [&ctx] {
                                      // True as soon as one phone or one view client is connected,
                                      // whichever comes first.
                                      return !ctx.phones.ws_phone_clients.empty() ||
                                             !ctx.app.viewer.ws_view_clients.empty();
                                    }),
                 asio::bind_cancellation_slot(stop_lag_probe.slot(), asio::detached));
  asio::cancellation_signal stop_link_drops;
  // A mean of 0 starts no drills. The signal is declared outside this block because the shutdown
  // handler emits it in either case; with no task bound, emitting does nothing.
  if (cl.link_drops_mean_s > 0) {
    say(fmt::format("📶 Link-loss drills: the phone's link drops about every {:g} s", cl.link_drops_mean_s));
    asio::co_spawn(loop, run_random_link_drops(ctx, cl.link_drops_mean_s, cl.link_seed),
                   asio::bind_cancellation_slot(stop_link_drops.slot(), asio::detached));
  }

  say(fmt::format("🔌 Serving on {}:{}", cl.host, port));
  if (mode.web) print_viewer_lines(cl, port, link, app.local_addresses);
  if (link.auth_token_generated) say(fmt::format("🔑 Phone access token: {}", link.auth_token));

  asio::steady_timer browser_timer(loop);
  // The second's wait gives the loop time to start serving before the browser asks for the page.
  if (opens_browser(mode, cl)) {
    browser_timer.expires_after(std::chrono::seconds(1));
    browser_timer.async_wait([&workers, url = web_url](boost::system::error_code ec) {
      // A cancelled wait also calls this handler, with ec set, so a shutdown within the first
      // second opens no browser.
      if (ec) return;
      // Run on a worker so that the loop does not wait for the command; the URL is copied because
      // the task outlives this handler.
      asio::post(workers, [url]() { run_command({"xdg-open", url}); });
    });
  }

  asio::signal_set signals(loop, SIGINT, SIGTERM);
  // Asio calls this as ordinary code on the loop's thread, not in signal context, so it may log,
  // walk the phone sessions and emit the cancellations, which must not race with the tasks they
  // stop. The captured locals are still alive, since run() has not returned.
  signals.async_wait([&](boost::system::error_code ec, int) {
    if (ec) return;
    app.log("Shutting down");
    browser_timer.cancel();
    // run() returns only when the loop has no work left, so a pending timer or a task still
    // waiting would keep the process alive. That is why each one is cancelled here before the
    // server stops.
    stop_render_pump.emit(asio::cancellation_type::terminal);
    stop_scene_clock.emit(asio::cancellation_type::terminal);
    stop_lag_probe.emit(asio::cancellation_type::terminal);
    stop_link_drops.emit(asio::cancellation_type::terminal);
    // A session whose receive loop waits for room in a full link line would keep the loop
    // running until the line drained at the link's pace.
    for (const auto& session : ctx.phones.ws_phone_clients) session->lose_link();
    server.stop();
  });

  // Blocks for the life of the server. Afterwards the player is closed and stopped first, then
  // rendering and the pool are joined; the join lets work already queued finish. The command
  // logger closes last, so that work still finds it open.
  loop.run();
  app.replay.replay_manager.close();
  app.replay.replay_manager.stop();
  text_rendering.join();
  workers.join();
  app.command_logger.close();
  return 0;
}

}  // namespace ostrelws
