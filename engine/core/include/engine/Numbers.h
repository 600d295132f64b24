#pragma once

#include <string>

namespace engine {

// Numbers as text, the same on every C++ library (libc++ of the NDK and of emscripten has no
// floating-point std::to_chars or std::from_chars):
//
// The shortest decimal text that reads back, in every locale, to the same value, fixed or with an
// exponent, whichever is shorter (fixed on a tie), as std::to_chars writes it: 0.016666668,
// 1136, 2.5, 1e-05. Infinities and NaN have no such text: "inf", "-inf", "nan".
std::string shortestText(double value);
std::string shortestText(float value);  // the shortest that reads back to the same float

// A decimal number as scripts write it: an optional '-', digits with an optional point, an
// optional exponent, which may carry a sign ("2.5", "-3", "1e-3", "1e+3", ".5"). No leading '+', no
// spaces, no hexadecimal, no infinities or NaN; false for anything else, and for a value beyond a
// double's range. Read the same in every locale (the process's locale may write numbers with a
// comma).
bool parseDecimal(const std::string& text, double& value);
// The same, rounded to the nearest float; false beyond a float's range ("3.4028235e+38", the
// largest float as shortestText writes it, reads back).
bool parseDecimal(const std::string& text, float& value);

namespace detail {
// shortestText without std::to_chars, as a library without it runs it (tested against it).
std::string portableShortestText(double value);
std::string portableShortestText(float value);
}  // namespace detail

}  // namespace engine
