#pragma once

#include <string>

namespace engine {

// printf-style engine log: one line per call, routed to the engine observer (the trace in the
// headless backend, standard error on the desktop).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fault the engine survived (missing picture, missing sound, unreadable file ...).
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
