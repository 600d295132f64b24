/*
 * Formats printf-style text and hands it to the current observer. The log and warning calls go
 * through formatList and then observer(), which is the installed object or, while none is set, a
 * fallback that writes to stderr. The installed pointer is only borrowed, so its object must stay
 * alive until setObserver replaces it.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/Observer.h"

namespace engine {

namespace {

__attribute__((format(printf, 1, 0))) std::string formatList(const char* format, va_list args) {
  if (format == nullptr) return {};
  // Most lines fit a small buffer: formatted once. A longer one is formatted again at size.
  char small[256];
  // The first pass uses up a copy, because a va_list can't be read twice and the long case needs
  // args again.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return format;  // an encoding error: keep the raw text rather than nothing
  if (static_cast<std::size_t>(length) < sizeof small) {
    return std::string(small, static_cast<std::size_t>(length));
  }
  // The length leaves out the terminator: 255 characters still fit the small buffer, 256 come
  // here. The + 1 lets vsnprintf write its terminator on the string's own.
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

EngineObserver* installed = nullptr;

}  // namespace

void EngineObserver::onLog(const std::string& text) {
  std::fprintf(stderr, "log: %s\n", text.c_str());
}

void EngineObserver::onWarning(const std::string& text) {
  std::fprintf(stderr, "warning: %s\n", text.c_str());
}

void setObserver(EngineObserver* observer) {
  installed = observer;
}

EngineObserver& observer() {
  static EngineObserver fallback;
  return installed != nullptr ? *installed : fallback;
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatList(format, args);
  va_end(args);
  observer().onLog(text);
}

void warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatList(format, args);
  va_end(args);
  observer().onWarning(text);
}

void report(const std::string& name, const std::vector<ReportField>& fields) {
  observer().onReport(name, fields);
}

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatList(format, args);
  va_end(args);
  return text;
}

}  // namespace engine
