#include "Melodies.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Numbers.h"

namespace {

constexpr const char* kHeader = "# pocket-melody-parade melodies 1";
constexpr const char* kFooter = "# end";
constexpr std::size_t kMostBytes = 64 * 1024;

bool ParseNote(const std::string& token, MelodyNote& note) {
  const std::size_t slash = token.find('/');
  if (slash != 1 || token.size() < 3) return false;
  if (token[0] < '1' || token[0] > '8') return false;
  note.degree = token[0] - '0';
  double value = 0.0;
  if (!engine::parseDecimal(token.substr(2), value) || !(value > 0.0) || value > 64.0) {
    return false;
  }
  note.beats = value;
  return true;
}

struct Loaded {
  bool read = false;
  std::string root;  // the content folder it was read from
  std::unique_ptr<Melodies> melodies;
};

Loaded& loaded() {
  static Loaded state;
  return state;
}

}  // namespace

bool ParseMelodies(const std::string& text, Melodies& melodies, std::string& error) {
  melodies.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool ended = false;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "line " + std::to_string(number) + ": ";
    if (number == 1) {
      if (line != kHeader) {
        error = "not a melodies file (the first line is not \"" + std::string(kHeader) + "\")";
        return false;
      }
      continue;
    }
    if (ended) {
      if (!line.empty()) {
        error = where + "text after the \"# end\" line";
        return false;
      }
      continue;
    }
    if (line == kFooter) {
      ended = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      error = where + "not a song, a tab and its notes";
      return false;
    }
    const std::string song = line.substr(0, tab);
    Melody melody;
    std::istringstream tokens(line.substr(tab + 1));
    for (std::string token; tokens >> token;) {
      MelodyNote note;
      if (!ParseNote(token, note)) {
        error = where + "\"" + token + "\" is not a note (DEGREE/BEATS, DEGREE 1 to 8)";
        return false;
      }
      melody.push_back(note);
    }
    if (melody.empty()) {
      error = where + "the song " + song + " has no notes";
      return false;
    }
    if (!melodies.emplace(song, std::move(melody)).second) {
      error = where + "the song " + song + " comes twice";
      return false;
    }
  }
  if (number == 0) {
    error = "the file is empty";
    return false;
  }
  if (!ended) {
    error = "the file is truncated (no \"# end\" line)";
    return false;
  }
  return true;
}

const Melodies* LoadedMelodies() {
  Loaded& state = loaded();
  if (state.read && state.root == engine::contentRoot()) return state.melodies.get();
  state = Loaded{};
  state.read = true;
  state.root = engine::contentRoot();
  std::string error;
  std::string text;
  if (!engine::isContentFile(kMelodiesFile)) {
    error = "not found";
  } else {
    std::ifstream in(engine::contentPath(kMelodiesFile), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    if (!in && !in.eof()) error = "cannot be read";
    if (text.size() > kMostBytes) error = "too large to be a melodies file";
  }
  auto melodies = std::make_unique<Melodies>();
  if (error.empty() && !ParseMelodies(text, *melodies, error)) melodies.reset();
  if (!error.empty()) {
    engine::warning("%s: %s; the rhyme cards play their recordings", kMelodiesFile, error.c_str());
    return nullptr;
  }
  state.melodies = std::move(melodies);
  return state.melodies.get();
}
