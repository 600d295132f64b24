#pragma once

#include <string>
#include <vector>

#include "engine/Observer.h"

namespace engine {

// printf-style engine log: one line per call, routed to the engine observer (the trace in the
// headless backend, standard error on the desktop).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fault the engine survived (missing picture, missing sound, unreadable file ...).
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A report of the game's own, to the engine observer (a trace event on the headless platform).
void report(const std::string& name, const std::vector<ReportField>& fields);

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
