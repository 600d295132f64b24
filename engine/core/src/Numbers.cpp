#include "engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "fast_float_all.h"

namespace engine {

namespace {

// printf writes the decimal point of the process's locale (a host may have set one with a
// comma): the text is made the same in every locale by putting the point back.
void pointAsWritten(char* text) {
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == ',') *c = '.';
  }
}

// Digits in printf's %e form with `precision` digits after the point.
std::string scientific(double value, int precision) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", precision, value);
  pointAsWritten(text);
  return text;
}

// Reads a whole decimal text, the same in every locale; false if anything is left over.
template <class T>
bool readWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

template <class T>
bool readsBack(const std::string& text, T value) {
  T read{};
  return readWhole(text, read) && read == value;
}

template <class T>
std::string portableShortest(T value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  const double wide = static_cast<double>(value);
  // The fewest significant digits that read back: a text that reads back with d digits does
  // with more too, so they are searched by halves between 1 and 9 (float) or 17 (double).
  int low = 1;
  int high = sizeof(T) == sizeof(float) ? 9 : 17;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (readsBack(scientific(wide, middle - 1), value)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const int digits = low;
  const std::string exp = scientific(wide, digits - 1);
  // The same digits written out in full: as many places after the point as the last digit
  // needs.
  const int exponent = std::atoi(exp.c_str() + exp.find('e') + 1);
  const int places = digits - 1 - exponent;
  char fixed[400];
  std::snprintf(fixed, sizeof fixed, "%.*f", places > 0 ? places : 0, wide);
  pointAsWritten(fixed);
  // printf's %e keeps at least two exponent digits ("1e-05"), as std::to_chars does; a
  // mantissa of one digit has no point.
  return std::strlen(fixed) <= exp.size() ? std::string(fixed) : exp;
}

}  // namespace

template <class T>
std::string shortest(T value) {
#if defined(__cpp_lib_to_chars)
  // Where the C++ library has it (libstdc++), the same text at a fraction of the cost.
  if (std::isfinite(value)) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  }
#endif
  return portableShortest(value);
}

std::string shortestText(double value) {
  return shortest(value);
}

std::string shortestText(float value) {
  return shortest(value);
}

namespace detail {
std::string portableShortestText(double value) {
  return portableShortest(value);
}
std::string portableShortestText(float value) {
  return portableShortest(value);
}
}  // namespace detail

namespace {

// The grammar of parseDecimal: an optional '-', digits with an optional point, an optional
// exponent; nothing else.
bool isDecimal(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t at = i + 1;
    if (at < n && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t expDigits = 0;
    while (at < n && text[at] >= '0' && text[at] <= '9') ++at, ++expDigits;
    if (expDigits == 0) return false;
    i = at;
  }
  return i == n;
}

template <class T>
bool parseAs(const std::string& text, T& value) {
  T parsed{};
  if (!isDecimal(text) || !readWhole(text, parsed) || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

bool parseDecimal(const std::string& text, double& value) {
  return parseAs(text, value);
}

bool parseDecimal(const std::string& text, float& value) {
  return parseAs(text, value);
}

}  // namespace engine
