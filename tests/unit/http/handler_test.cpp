// Handlers that fail, and handlers that run on the worker pool.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "base/on_worker.h"
#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

// A thread id has no conversion to a string, only a stream operator. As text it can travel in a
// JSON reply and be compared with the loop thread's id.
std::string thread_name(std::thread::id id) {
  std::ostringstream out;
  out << id;
  return out.str();
}

Response thread_reply() { return Response::json({{"thread", thread_name(std::this_thread::get_id())}}); }

TEST(HandlerFailure, ThrowingHandlersGive500AndTheServerGoesOn) {
  Router router;
  router.add("GET", "/boom", [](Request&) -> boost::asio::awaitable<Response> {
    throw std::runtime_error("loop handler broke");
    // Never reached, but a co_return makes the lambda a coroutine. Without it the exception would
    // leave the plain call instead of surfacing when the handler is awaited.
    co_return Response{};
  });
  router.add_worker("GET", "/boom-worker", [](Request&) -> Response { throw std::runtime_error("worker broke"); });
  router.add("GET", "/ok", [](Request&) -> boost::asio::awaitable<Response> { co_return Response::json("fine"); });
  TestServer server(router);

  // An ordinary request follows each failure, so a loop that died from the exception would show at
  // once.
  for (auto [target, detail] : {std::pair{"/boom", "loop handler broke"}, std::pair{"/boom-worker", "worker broke"}}) {
    Reply failed = fetch(server.port(), "GET", target);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.json(), (nlohmann::json{{"detail", detail}}));
    Reply next = fetch(server.port(), "GET", "/ok");
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "\"fine\"");
  }
}

TEST(WorkerHandler, RunsOffTheLoopThreadAndLoopHandlersOnIt) {
  Router router;
  router.add_worker("GET", "/worker", [](Request&) { return thread_reply(); });
  router.add("GET", "/loop", [](Request&) -> boost::asio::awaitable<Response> { co_return thread_reply(); });
  TestServer server(router);

  const std::string loop_thread = thread_name(server.loop_thread());
  EXPECT_EQ(fetch(server.port(), "GET", "/loop").json()["thread"], loop_thread);
  EXPECT_NE(fetch(server.port(), "GET", "/worker").json()["thread"], loop_thread);
}

TEST(OnWorker, RunsOnTheGivenPoolAndResumesOnTheCallersLoop) {
  // Declared before the server, so it is destroyed after it: the handler holds this pool by
  // reference.
  boost::asio::thread_pool other_pool(1);
  Router router;
  router.add("GET", "/hop", [&other_pool](Request&) -> boost::asio::awaitable<Response> {
    std::thread::id worker;
    // The pool thread writes worker while the coroutine is suspended, and the coroutine reads it
    // only after resuming, so the variable needs no lock.
    co_await on_worker(other_pool, [&worker] { worker = std::this_thread::get_id(); });
    co_return Response::json(
        {{"worker", thread_name(worker)}, {"resumed", thread_name(std::this_thread::get_id())}});
  });
  TestServer server(router);

  nlohmann::json threads = fetch(server.port(), "GET", "/hop").json();
  EXPECT_EQ(threads["resumed"], thread_name(server.loop_thread()));
  EXPECT_NE(threads["worker"], thread_name(server.loop_thread()));
}

// Each request waits until the other has arrived: served one at a time, neither would.
TEST(WorkerHandler, SeveralRunAtOnce) {
  // The handlers capture these three by reference from pool threads, so they stand above the
  // server and outlive it.
  std::mutex mutex;
  std::condition_variable arrived;
  int count = 0;
  Router router;
  router.add_worker("GET", "/meet", [&](Request&) {
    std::unique_lock lock(mutex);
    ++count;
    arrived.notify_all();
    // Waiting releases the mutex, which lets the second request in to raise count to 2. That
    // request finds the condition already true and returns at once. If no second one comes within
    // ten seconds, the reply is 504 instead of a hang.
    bool met = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count >= 2; });
    return Response::json(met, met ? 200 : 504);
  });
  TestServer server(router);

  // The explicit async policy matters: a deferred first fetch would run inside first.get(), alone,
  // and time out before the second began.
  auto first = std::async(std::launch::async, [&] { return fetch(server.port(), "GET", "/meet").status; });
  auto second = std::async(std::launch::async, [&] { return fetch(server.port(), "GET", "/meet").status; });
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
}

}  // namespace
}  // namespace ostrelws::http::test
