#pragma once
// The value a callback interface hands to its `done`, waited for on the test's thread.
#include <future>
#include <memory>
#include <utility>

namespace ostrelws::test {

// `start(done)` hands `done` to the code under test, which calls it once on any thread.
template <class T, class Start>
T handed_back(Start start) {
  // Shared with the callback, so a set_value still finishing never outlives the promise.
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> result = promise->get_future();
  start([promise](T value) { promise->set_value(std::move(value)); });
  return result.get();
}

}  // namespace ostrelws::test
