/*
 * Builds trace events, prints them as single JSON lines and searches the ones kept in memory.
 * Trace::emit stamps an event with the current clock, sends its text to the writer if there is one
 * and stores it if keeping is on. The text is made by TraceEvent::json, which calls
 * JsonValue::json for each field and jsonString for each string. find and count look only at
 * stored events, through TraceEvent::matches.
 */
#include "engine/trace/Trace.h"

#include "engine/Numbers.h"

#include <cmath>
#include <cstdio>
#include <system_error>

namespace engine::trace {

namespace {

template <class T>
std::string shortest(T value) {
  // JSON has no spelling for NaN or infinities; null keeps the line parseable.
  if (!std::isfinite(value)) return "null";
  return engine::shortestText(value);
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when the bytes there are not
// one (stray continuation byte, overlong form, surrogate, cut short).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  // Lead bytes C0 and C1 could only begin overlong forms, and those from F5 up would lie beyond
  // the last code point, so neither is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past the end when a sequence is cut short.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC,
    // which is at least 0x800, so the length is 3.
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
  // 0x800. ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    // Plain characters (most of every text) go over in one piece.
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto p = static_cast<unsigned char>(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text, i, plain - i);
      i = plain;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Bytes that are not UTF-8 would make the whole line unreadable for a JSON parser; they
      // show as the replacement character instead.
      const std::size_t length = utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\\ufffd";
        // Only one byte is skipped, so the scan picks up again at the next good character: E2 82
        // followed by "A" gives two replacement characters and then the A.
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

JsonValue JsonValue::null() {
  return JsonValue{};
}

JsonValue JsonValue::of(bool value) {
  JsonValue v;
  v.kind = Kind::Bool;
  v.boolean = value;
  v.text = value ? "true" : "false";
  return v;
}

JsonValue JsonValue::of(float value) {
  JsonValue v;
  // The kind must agree with the text, which shortest makes "null" for NaN and infinities.
  // TraceEvent::num then gives 0 for such a field, although number still holds the original value.
  v.kind = std::isfinite(value) ? Kind::Number : Kind::Null;
  v.number = value;
  v.text = shortest(value);
  return v;
}

JsonValue JsonValue::of(double value) {
  JsonValue v;
  v.kind = std::isfinite(value) ? Kind::Number : Kind::Null;
  v.number = value;
  v.text = shortest(value);
  return v;
}

JsonValue JsonValue::of(long long value) {
  JsonValue v;
  v.kind = Kind::Number;
  // The double may round beyond 2^53, so num can be slightly off there, while the printed text
  // keeps every digit.
  v.number = static_cast<double>(value);
  v.text = std::to_string(value);
  return v;
}

JsonValue JsonValue::of(const std::string& value) {
  JsonValue v;
  v.kind = Kind::String;
  v.text = value;
  return v;
}

JsonValue JsonValue::of(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) json.push_back(',');
    json += jsonString(texts[i]);
  }
  json.push_back(']');
  return raw(std::move(json));
}

// The text goes into the line exactly as given, with no escaping or checking, so the caller must
// pass complete, valid JSON.
JsonValue JsonValue::raw(std::string json) {
  JsonValue v;
  v.kind = Kind::Raw;
  v.text = std::move(json);
  return v;
}

std::string JsonValue::json() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::String:
      return jsonString(text);
    case Kind::Bool:
    case Kind::Number:
    case Kind::Raw:
      return text;
  }
  return "null";
}

// The first field of that name wins if there are several. The pointer refers into fields and is
// valid only while they stay unchanged.
const JsonValue* TraceEvent::get(const std::string& key) const {
  for (const auto& [name, value] : fields) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string TraceEvent::str(const std::string& key) const {
  const JsonValue* v = get(key);
  return v != nullptr && v->kind == JsonValue::Kind::String ? v->text : std::string();
}

double TraceEvent::num(const std::string& key) const {
  const JsonValue* v = get(key);
  return v != nullptr && v->kind == JsonValue::Kind::Number ? v->number : 0.0;
}

bool TraceEvent::flag(const std::string& key) const {
  const JsonValue* v = get(key);
  return v != nullptr && v->kind == JsonValue::Kind::Bool && v->boolean;
}

bool TraceEvent::matches(const std::string& name,
                         std::initializer_list<std::pair<std::string, std::string>> match) const {
  if (ev != name) return false;
  for (const auto& [key, expected] : match) {
    const JsonValue* v = get(key);
    if (v == nullptr) return false;
    // Strings are compared unescaped and everything else by its JSON text, so an expected "true"
    // matches both the boolean and a string with that text. Fields not asked for are ignored, and
    // an empty match list compares the event name alone.
    const std::string actual = v->kind == JsonValue::Kind::String ? v->text : v->json();
    if (actual != expected) return false;
  }
  return true;
}

// No line break is added; that is left to the writer.
std::string TraceEvent::json() const {
  std::string line = "{\"t\":";
  line += shortest(t);
  line += ",\"frame\":";
  line += std::to_string(frame);
  line += ",\"ev\":";
  line += jsonString(ev);
  for (const auto& [key, value] : fields) {
    line.push_back(',');
    line += jsonString(key);
    line.push_back(':');
    line += value.json();
  }
  line.push_back('}');
  return line;
}

void Trace::emit(const std::string& ev, std::vector<std::pair<std::string, JsonValue>> fields) {
  TraceEvent event;
  event.t = t_;
  event.frame = frame_;
  event.ev = ev;
  event.fields = std::move(fields);
  // The writer has to come first, because the next line moves the event's contents away.
  if (writer_) writer_(event.json());
  if (keep_) events_.push_back(std::move(event));
}

// The pointers refer into events_. A later emit may move the storage and clear empties it, so use
// them before either is called.
std::vector<const TraceEvent*> Trace::find(
    const std::string& ev, std::initializer_list<std::pair<std::string, std::string>> match) const {
  std::vector<const TraceEvent*> found;
  for (const TraceEvent& event : events_) {
    if (event.matches(ev, match)) found.push_back(&event);
  }
  return found;
}

std::size_t Trace::count(const std::string& ev,
                         std::initializer_list<std::pair<std::string, std::string>> match) const {
  std::size_t n = 0;
  for (const TraceEvent& event : events_) {
    if (event.matches(ev, match)) ++n;
  }
  return n;
}

}  // namespace engine::trace
