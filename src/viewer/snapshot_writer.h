#pragma once
// A compact JSON text writer for the snapshot: ASCII only (\u escapes, surrogate pairs
// above U+FFFF), reals that stay reals, and 0.0 for NaN and the infinities, which the
// page's strict parser would reject.
//
// It writes through a raw pointer over a buffer string from its start, growing the
// string as needed but never shrinking it, so that a buffer reused for many small texts
// is not cleared and refilled each time (a snapshot is close to a megabyte of text,
// written a few bytes at a time). The text is view(); a caller that keeps the buffer as
// the result cuts it to size().
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrelws {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& buffer) : out_(buffer) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  std::string_view view() const { return {out_.data(), pos_}; }
  std::size_t size() const { return pos_; }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // A member name; the next call writes its value.
  void key(std::string_view name);
  // The same for a name known to need no escaping: the record writers' own literals.
  void plain_key(std::string_view name) {
    char* p = room(name.size() + 4);
    p = separate(p);
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    commit(p);
    need_comma_ = false;
  }

  void real(double value);
  // A projected display coordinate, to a thousandth of a pixel: the shortest exact
  // digits of every corner of a large mesh cost more than the rest of a frame.
  void pixel(double value);
  void integer(int64_t value);
  void unsigned_integer(uint64_t value);
  void boolean(bool value) { literal(value ? std::string_view("true") : std::string_view("false")); }
  void null() { literal("null"); }
  // A byte that is not valid UTF-8 becomes U+FFFD rather than failing the document.
  void string(std::string_view text);
  // JSON text this writer produced earlier.
  void raw(std::string_view json) { literal(json); }

 private:
  // At least n free bytes (plus one for a separator) at the write position.
  char* room(std::size_t n) {
    if (pos_ + n + 1 > out_.size()) grow(n + 1);
    return out_.data() + pos_;
  }
  void grow(std::size_t n);
  void commit(char* end) { pos_ = static_cast<std::size_t>(end - out_.data()); }
  char* separate(char* p) {
    if (need_comma_) *p++ = ',';
    need_comma_ = true;
    return p;
  }
  void literal(std::string_view text) {
    char* p = separate(room(text.size()));
    std::memcpy(p, text.data(), text.size());
    commit(p + text.size());
  }
  void open(char bracket) {
    char* p = separate(room(1));
    *p++ = bracket;
    commit(p);
    need_comma_ = false;
  }
  void close(char bracket) {
    char* p = room(1);
    *p++ = bracket;
    commit(p);
    need_comma_ = true;
  }
  void append_escaped(std::string_view text);

  std::string& out_;
  std::size_t pos_ = 0;
  bool need_comma_ = false;
};

}  // namespace ostrelws
