#pragma once
// Least-recently-used memo of texture bodies, keyed by slot and the digest text of the
// URL, so a packed texture is unpacked once however often the page asks for it.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace ostrelws {

struct TextureBody {
  std::string body;  // empty: nothing to show
  std::string media_type;
};

class TextureMemo {
 public:
  explicit TextureMemo(std::size_t capacity = 256) : capacity_(capacity) {}

  // The memoized body, or compute() outside the mutex and remember it (empty included).
  TextureBody get(int slot, const std::string& digest, const std::function<TextureBody()>& compute);

 private:
  using Key = std::pair<int, std::string>;
  std::mutex mutex_;
  std::size_t capacity_;
  std::list<std::pair<Key, TextureBody>> entries_;  // most recent first
  std::map<Key, std::list<std::pair<Key, TextureBody>>::iterator> index_;
};

}  // namespace ostrelws
