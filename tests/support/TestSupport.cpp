/*
 * Helpers for tests that run a program and judge its trace, together with the scratch folders and
 * small files such tests need. A run goes through runProgram, which collects the child's output in
 * files and hands it back as strings. parseTraceLines turns that output into JSON events,
 * parseExpectations reads the rules, and checkExpectations walks both lists and returns the
 * failures as text. Malformed input is reported through a return value or an error string, so the
 * caller decides how the test fails.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pmp::test {

namespace fs = std::filesystem;

// mkdtemp overwrites the X's in the buffer it is given, so it needs the writable string, and path_
// can be set only after it has succeeded.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "pmp-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal instead of throwing, which would end the
  // process from inside a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// The CRC that PNG chunks use, in its reflected form: the low bit goes first, and the register
// starts and ends inverted. The table is built once, on the first call.
std::uint32_t crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The zlib checksum: a is 1 plus the sum of the bytes, b the sum of the successive values of a,
// both modulo 65521. Empty input gives 1.
std::uint32_t adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char ch : bytes) {
    a = (a + static_cast<unsigned char>(ch)) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

// Most significant byte first, the order PNG uses for its integers and zlib for its checksum.
void putU32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFFu));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
void chunk(std::string& png, const std::string& type, const std::string& data) {
  putU32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  putU32(png, crc32(body));
}

}  // namespace

void writePng(const std::string& path, int width, int height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putU32(header, static_cast<std::uint32_t>(width));
  putU32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit greyscale, no interlace
  chunk(png, "IHDR", header);
  // Rows of filter byte 0 and grey pixels, kept in stored (uncompressed) deflate blocks.
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(static_cast<std::size_t>(width), '\x80');
  }
  std::string z("\x78\x01", 2);
  std::size_t done = 0;
  // A stored block holds at most 65535 bytes because its length field has 16 bits. Each block is a
  // final-block flag, the length and its complement, both low byte first, then the bytes. A 2x2
  // image has 6 raw bytes, so its block starts 01 06 00 F9 FF. The loop tests at the end so that
  // even empty data gets its final block.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - done, 65535);
    const bool last = done + n == raw.size();
    z.push_back(last ? '\x01' : '\x00');
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, done, n);
    done += n;
  } while (done < raw.size());
  putU32(z, adler32(raw));
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  writeFile(path, png);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<nlohmann::json> parseTraceLines(const std::string& text, std::string* error) {
  std::vector<nlohmann::json> events;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // With exceptions off, bad JSON comes back as a discarded value. A blank line is bad JSON too,
    // so it ends the parse with an error.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      if (error != nullptr)
        *error = "trace line " + std::to_string(number) + " is not a JSON object: " + line;
      return events;
    }
    events.push_back(std::move(parsed));
  }
  return events;
}

// Expectations are appended to out, and those read before a bad line stay there when this returns
// false. Text with only blanks and comments succeeds and adds nothing.
bool parseExpectations(const std::string& text, std::vector<Expectation>& out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    Expectation e;
    e.line = number;
    std::string body = line.substr(start);
    if (body[0] == '!') {
      e.forbidden = true;
      body.erase(0, 1);
    }
    e.fields = nlohmann::json::parse(body, nullptr, false);
    if (e.fields.is_discarded() || !e.fields.is_object()) {
      if (error != nullptr)
        *error = "expect line " + std::to_string(number) + " is not a JSON object";
      return false;
    }
    out.push_back(std::move(e));
  }
  return true;
}

namespace {

bool valuesEqual(const nlohmann::json& a, const nlohmann::json& b) {
  // Comparing as double makes 1 equal to 1.0, also inside arrays and objects, which is why those
  // are walked here rather than left to the library's comparison.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!valuesEqual(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object() && b.is_object()) {
    // Equal sizes plus every key of a found in b means neither side has an extra key.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto other = b.find(it.key());
      if (other == b.end() || !valuesEqual(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace

// Only the top level is a subset match: {"p":{"x":1}} does not match an event whose p is
// {"x":1,"y":2}. An empty object matches every event.
bool subsetMatches(const nlohmann::json& expected, const nlohmann::json& event) {
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    const auto found = event.find(it.key());
    if (found == event.end() || !valuesEqual(it.value(), *found)) return false;
  }
  return true;
}

std::string checkExpectations(const std::vector<Expectation>& expectations,
                              const std::vector<nlohmann::json>& events) {
  std::string failures;
  std::size_t next = 0;  // the first event the next ordered expectation may use
  for (const Expectation& e : expectations) {
    if (e.forbidden) {
      for (std::size_t i = 0; i < events.size(); ++i) {
        if (subsetMatches(e.fields, events[i])) {
          failures += "expect line " + std::to_string(e.line) + ": forbidden " + e.fields.dump() +
                      " matched trace line " + std::to_string(i + 1) + ": " + events[i].dump() +
                      "\n";
          break;
        }
      }
      continue;
    }
    std::size_t i = next;
    while (i < events.size() && !subsetMatches(e.fields, events[i])) ++i;
    if (i == events.size()) {
      failures += "expect line " + std::to_string(e.line) + ": " + e.fields.dump() +
                  " not found after trace line " + std::to_string(next) + "\n";
      // Earlier in the trace, out of order?
      for (std::size_t k = 0; k < next && k < events.size(); ++k) {
        if (subsetMatches(e.fields, events[k])) {
          failures += "  (it appears earlier, at trace line " + std::to_string(k + 1) + ")\n";
          break;
        }
      }
      // A failed expectation does not move next, so the ones after it are still tried from the
      // same place.
      continue;
    }
    next = i + 1;
  }
  return failures;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const std::string& inputPath) {
  return runProgram(program, args, workDir, inputPath, Environment{});
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const std::string& inputPath,
                      const Environment& env) {
  const std::string outPath = workDir + "/.stdout";
  const std::string errPath = workDir + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they were added, so a relative inputPath is looked up inside
  // workDir. workDir itself should be absolute: the child opens the output files after changing
  // folder, while this process reads them from its own.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // A program built for another machine starts through its emulator (binfmt_misc may not be
  // there to do it).
  std::vector<std::string> all;
  std::istringstream launcher(PMP_PROGRAM_LAUNCHER);
  for (std::string word; std::getline(launcher, word, '|');) {
    if (!word.empty()) all.push_back(word);
  }
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of all, which must not change until the spawn is done; the same
  // holds for envp and variables.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = nameOf(entry);
    bool dropped = false;
    for (const std::string& u : env.unset) dropped = dropped || u == name;
    // An inherited variable that is also in set is dropped first, so the child sees one value. A
    // name in both unset and set ends up set.
    for (const std::string& v : env.set) dropped = dropped || nameOf(v) == name;
    if (!dropped) variables.push_back(entry);
  }
  variables.insert(variables.end(), env.set.begin(), env.set.end());
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  ProgramRun run;
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, all.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "posix_spawn failed";
    return run;
  }
  int wstatus = 0;
  // A signal handled by this process can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child ended by signal 11, for example, gives 139.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

}  // namespace pmp::test
