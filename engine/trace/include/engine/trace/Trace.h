#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace engine::trace {

// text as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD, so a
// line always parses.
std::string jsonString(const std::string& text);

// One field value of a trace event, with the exact JSON text it prints as.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Raw };  // Raw: an array or object, preformatted
  Kind kind = Kind::Null;
  std::string text;  // String: the unescaped text; Number and Raw: the JSON text
  double number = 0.0;
  bool boolean = false;

  static JsonValue null();
  static JsonValue of(bool value);
  static JsonValue of(float value);   // shortest text that reads back to the same float
  static JsonValue of(double value);  // shortest text that reads back to the same double
  static JsonValue of(long long value);
  static JsonValue of(int value) { return of(static_cast<long long>(value)); }
  static JsonValue of(std::uint64_t value) { return of(static_cast<long long>(value)); }
  static JsonValue of(const std::string& value);
  static JsonValue of(const char* value) { return of(std::string(value)); }
  static JsonValue of(const std::vector<std::string>& texts);  // an array of texts
  static JsonValue raw(std::string json);
  std::string json() const;
};

// One line of the trace: {"t":..,"frame":..,"ev":..,fields...} in this field order.
struct TraceEvent {
  double t = 0.0;
  std::uint64_t frame = 0;
  std::string ev;
  std::vector<std::pair<std::string, JsonValue>> fields;

  const JsonValue* get(const std::string& key) const;  // null when absent
  std::string str(const std::string& key) const;       // "" when absent or not a string
  double num(const std::string& key) const;            // 0 when absent or not a number
  bool flag(const std::string& key) const;             // false when absent or not a bool
  // True when ev matches and every (key, value) matches a field's string, or its JSON text for
  // numbers, booleans and null ("true", "0.5").
  bool matches(const std::string& name,
               std::initializer_list<std::pair<std::string, std::string>> match = {}) const;
  std::string json() const;
};

// Where events go: collected in memory and, optionally, streamed to a line writer.
class Trace {
 public:
  using LineWriter = std::function<void(const std::string& line)>;
  void setWriter(LineWriter writer) { writer_ = std::move(writer); }
  void setClock(double t, std::uint64_t frame) {
    t_ = t;
    frame_ = frame;
  }
  void emit(const std::string& ev, std::vector<std::pair<std::string, JsonValue>> fields = {});
  const std::vector<TraceEvent>& events() const { return events_; }
  void clear() { events_.clear(); }
  std::vector<const TraceEvent*> find(
      const std::string& ev,
      std::initializer_list<std::pair<std::string, std::string>> match = {}) const;
  std::size_t count(const std::string& ev,
                    std::initializer_list<std::pair<std::string, std::string>> match = {}) const;
  void setKeepEvents(bool keep) { keep_ = keep; }  // the simulator streams only

 private:
  LineWriter writer_;
  std::vector<TraceEvent> events_;
  double t_ = 0.0;
  std::uint64_t frame_ = 0;
  bool keep_ = true;
};

}  // namespace engine::trace
