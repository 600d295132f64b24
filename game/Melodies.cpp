/*
 * Reads the tunes of the rhyme cards from a text file and keeps them in memory. LoadedMelodies
 * limits the size, reads the bytes and has ParseMelodies check them line by line, with ParseNote
 * taking each note. The outcome, good or bad, is kept with the content folder it came from, so the
 * file is read again only when that folder changes.
 */
#include "Melodies.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/Game.h"
#include "engine/Numbers.h"

namespace {

constexpr const char* kHeader = "# pocket-melody-parade melodies 1";
constexpr const char* kFooter = "# end";
constexpr std::size_t kMostBytes = 64 * 1024;  // the three tunes take under 2 KiB
// The messages spell out 64 beats and 64 KiB themselves, so a change of either limit has to reach
// them too.
constexpr double kMostBeats = 64.0;

// A note, or what is wrong with it: the degree, or the beats.
std::string ParseNote(const std::string& token, MelodyNote& note) {
  const std::size_t slash = token.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 >= token.size()) {
    return "\"" + token + "\" is not a note (DEGREE/BEATS)";
  }
  // The degree is a single digit, so the slash has to be the second character: "5/0.5" gives
  // degree 5 and 0.5 beats, while "12/1" is refused.
  if (slash != 1 || token[0] < '1' || token[0] > '8') {
    return "\"" + token + "\": the degree is not 1 to 8";
  }
  note.degree = token[0] - '0';
  double value = 0.0;
  if (!engine::parseDecimal(token.substr(2), value)) {
    return "\"" + token + "\": the beats are not a number";
  }
  // Written as a negation so that a NaN, which compares false with everything, is refused as well.
  if (!(value > 0.0) || value > kMostBeats) {
    return "\"" + token + "\": the beats are not more than 0 and at most 64";
  }
  note.beats = value;
  return "";
}

// read set with melodies null means that loading was tried and failed, which is different from not
// having tried yet.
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

// On false, error says why and melodies may still hold the songs before the faulty line, so the
// caller has to drop them.
bool ParseMelodies(const std::string& text, Melodies& melodies, std::string& error) {
  melodies.clear();
  if (text.find('\0') != std::string::npos) {
    error = "the file holds binary data (a NUL byte)";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool ended = false;
  while (std::getline(lines, line)) {
    ++number;
    // A file with CRLF line ends parses the same; otherwise the header comparison would fail on
    // the trailing CR.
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
    // Has to come before the comment test below: the footer starts with '#' too and would be
    // skipped as a comment.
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
      if (const std::string fault = ParseNote(token, note); !fault.empty()) {
        error = where + fault;
        return false;
      }
      melody.push_back(note);
    }
    if (melody.empty()) {
      error = where + "the song " + song + " has no notes";
      return false;
    }
    // A failed emplace means the name is already there; the first melody stays and the whole file
    // is refused.
    if (!melodies.emplace(song, std::move(melody)).second) {
      error = where + "the song " + song + " comes twice";
      return false;
    }
  }
  if (number == 0) {
    error = "the file is empty";
    return false;
  }
  // The footer shows that the file is whole. Cut in the last note, "1/2.5" could end as "1/2" and
  // still parse, with the wrong length.
  if (!ended) {
    error = "the file is truncated (no \"# end\" line)";
    return false;
  }
  return true;
}

const Melodies* LoadedMelodies(const std::vector<std::string>& cardSongs) {
  Loaded& state = loaded();
  // A remembered failure returns null here without a second warning. cardSongs counts only in the
  // call that reads the file.
  if (state.read && state.root == engine::contentRoot()) return state.melodies.get();
  // Frees the melodies of the former folder, so pointers returned for it must no longer be used.
  state = Loaded{};
  state.read = true;
  state.root = engine::contentRoot();
  std::string error;
  std::string text;
  std::error_code sizeError;
  const std::string path = engine::contentPath(kMelodiesFile);
  if (!engine::isContentFile(kMelodiesFile)) {
    error = "not found";
  } else if (const auto size = std::filesystem::file_size(path, sizeError);
             !sizeError && size > kMostBytes) {
    // Said before anything is read: a file this size is not one of ours.
    error = "too large to be a melodies file (more than 64 KiB)";
  } else {
    std::ifstream in(path, std::ios::binary);
    // One byte more than allowed, so that a file whose size could not be told, or that grew since,
    // still shows as too large.
    std::string chunk(kMostBytes + 1, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    text = std::move(chunk);
    // A file shorter than the buffer sets the fail bit as a matter of course, so only bad() counts
    // as a read error.
    if (in.bad()) error = "cannot be read";
    if (text.size() > kMostBytes) error = "too large to be a melodies file (more than 64 KiB)";
  }
  auto melodies = std::make_unique<Melodies>();
  if (error.empty() && !ParseMelodies(text, *melodies, error)) melodies.reset();
  if (error.empty() && !cardSongs.empty()) {
    bool any = false;
    // One song in common is enough; tunes without a card are kept and do no harm.
    for (const std::string& song : cardSongs) any = any || melodies->count(song) != 0;
    if (!any) error = "none of its songs is a rhyme card's";
  }
  if (!error.empty()) {
    engine::warning("%s: %s; the rhyme cards play their recordings", kMelodiesFile, error.c_str());
    return nullptr;
  }
  state.melodies = std::move(melodies);
  return state.melodies.get();
}
