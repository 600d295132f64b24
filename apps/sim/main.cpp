// pocket-melody-sim: the whole game on a virtual clock, driven by a script of input and time,
// printing what the game did as JSON Lines.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/FileStore.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/TracingStore.h"
#include "sim/Script.h"

#if PMP_SIM_STANDIN
#include "engine/headless/StandInHost.h"
#endif
#if PMP_SIM_GAME
#include "GameApplication.h"
#include "InterfaceJNI.h"
#endif
#if PMP_SIM_SCREENSHOT
#include "engine/desktop/Offscreen.h"
#endif

#ifndef PMP_CONTENT_DIR
#define PMP_CONTENT_DIR "content"
#endif

namespace {

namespace fs = std::filesystem;
using sim::Command;

constexpr int kExitFailed = 1;     // the script was well formed, but a command could not be done
constexpr int kExitMalformed = 2;  // bad invocation or a malformed script line

const char* const kUsage =
    "usage: pocket-melody-sim [--content DIR] [--store FILE] [SCRIPT | -]\n"
    "Runs the game headless on a virtual clock; the script comes from SCRIPT or standard input,\n"
    "the trace (JSON Lines) goes to standard output.\n";

// The content/ folder nearest above the executable (build/bin/ -> the project's content/),
// else the one the build was made from; "" when neither is there.
std::string findContent() {
  std::error_code error;
  fs::path dir = fs::read_symlink("/proc/self/exe", error).parent_path();
  for (; !error && !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "content", error)) return (dir / "content").string();
    if (dir == dir.root_path()) break;
  }
  return fs::is_directory(PMP_CONTENT_DIR, error) ? std::string(PMP_CONTENT_DIR) : std::string();
}

// The --store file must be one the run can keep its values in: a folder is refused, and a
// missing file is created now, so that a run whose store cannot be kept stops before it starts
// rather than ending "successfully" with nothing kept. Anything else that is not a plain file
// is refused too: a pipe would block the first read, and the store's write-and-rename would
// put a plain file in place of a device. Returns what is wrong, or "".
std::string prepareStoreFile(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return "is a folder";
  if (fs::exists(path, error)) {
    return fs::is_regular_file(path, error) ? std::string() : std::string("is not a plain file");
  }
  engine::FileStore created(path);
  created.flush();  // says why on standard error when it fails
  return created.lastFlushSucceeded() ? std::string() : std::string("cannot be created");
}

// Commands that only make sense before the application starts.
bool onlyBeforeLaunch(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::Window:
    case Command::Kind::Preset:
    case Command::Kind::HostLacks:
    case Command::Kind::HostClassMissing:
    case Command::Kind::Launch:
      return true;
    default:
      return false;
  }
}

// Commands that drive a running application.
bool needsLaunch(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::Advance:
    case Command::Kind::Frames:
    case Command::Kind::Touch:
    case Command::Kind::Tap:
    case Command::Kind::Background:
    case Command::Kind::Foreground:
    case Command::Kind::BridgeCallFromThread:
    case Command::Kind::Screenshot:
      return true;
    default:
      return false;
  }
}

class Simulator {
 public:
  Simulator(const std::string& content, const std::string& storeFile) {
    platform_.trace().setKeepEvents(false);
    platform_.trace().setWriter([](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
    platform_.setContentRoot(content);
    if (!storeFile.empty()) {
      platform_.useFileStore(storeFile);
      platform_.tracingStore().createFileIfMissing();
    }
#if PMP_SIM_STANDIN
    host_ = std::make_unique<engine::headless::StandInHost>(platform_.trace());
#endif
  }
  // What the engine reports while it is torn down after the script is not part of the run.
  ~Simulator() {
    platform_.trace().setWriter({});
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Checks that the command may run now, then runs it. On a fault returns the exit status and
  // says what is wrong; nothing of the command has run when the status is kExitMalformed.
  int run(const Command& c, std::string& error) {
    if (onlyBeforeLaunch(c.kind) && platform_.launched()) {
      error = c.kind == Command::Kind::Launch ? std::string("launch: launched already")
                                              : c.name + ": only before launch";
      return kExitMalformed;
    }
    if (needsLaunch(c.kind) && !platform_.launched()) {
      error = c.name + ": needs a launch first";
      return kExitMalformed;
    }
    switch (c.kind) {
      case Command::Kind::Window:
        platform_.setWindowSize(c.window.width, c.window.height);
        break;
      case Command::Kind::Preset:
        platform_.presetBool(c.text, c.value);
        break;
      case Command::Kind::HostLacks:
#if PMP_SIM_STANDIN
        host_->lackMethod(c.text);
        break;
#else
        error = "host-lacks: this build has no stand-in host";
        return kExitMalformed;
#endif
      case Command::Kind::HostClassMissing:
#if PMP_SIM_STANDIN
        host_->lackClass();
        break;
#else
        error = "host-class-missing: this build has no stand-in host";
        return kExitMalformed;
#endif
      case Command::Kind::Launch:
        launch();
        break;
      case Command::Kind::Advance:
        // The count depends on the interval the game set, so it is checked here, not when the
        // line is read.
        if (platform_.framesFor(c.seconds) > sim::kMostFrames) {
          error = engine::formatString("advance: %g seconds are more than %llu frames", c.seconds,
                                       static_cast<unsigned long long>(sim::kMostFrames));
          return kExitMalformed;
        }
        platform_.advance(c.seconds);
        break;
      case Command::Kind::Frames:
        platform_.runFrames(c.frames);
        break;
      case Command::Kind::Touch:
        platform_.touch(c.phase, c.points);
        break;
      case Command::Kind::Tap:
        platform_.tap(c.points.front());
        break;
      case Command::Kind::Background:
        platform_.background();
        break;
      case Command::Kind::Foreground:
        platform_.foreground();
        break;
      case Command::Kind::BridgeCallFromThread:
        return bridgeCall(c, error);
      case Command::Kind::Dump:
        platform_.dump();
        break;
      case Command::Kind::DumpStore:
        platform_.dumpStore();
        break;
      case Command::Kind::Screenshot:
        return screenshot(c, error);
    }
    return 0;
  }

 private:
  void launch() {
#if PMP_SIM_STANDIN
    platform_.launch([this] { host_->loadLibrary(); });
#elif PMP_SIM_GAME
    // As the host's glue does: one application object for the life of the process.
    platform_.launch([] { new GameApplication; });
#else
    platform_.launch();
#endif
  }

  int bridgeCall(const Command& c, std::string& error) {
#if PMP_SIM_STANDIN && PMP_SIM_GAME
    const InterfaceJNIWrapper wrapper = InterfaceJNIWrapperByName(c.text.c_str());
    if (wrapper == nullptr) {
      error = "bridge-call-from-thread: unknown wrapper \"" + c.text +
              "\" (IntertialCall, RateGame, Share or MoreGame)";
      return kExitMalformed;
    }
    std::fflush(stdout);
    host_->callFromForeignThread([wrapper] { wrapper(); });
    return 0;
#else
    error = c.name + ": this build has no stand-in host";
    return kExitMalformed;
#endif
  }

  int screenshot(const Command& c, std::string& error) {
#if PMP_SIM_SCREENSHOT
    std::string why;
    if (!engine::desktop::renderSceneToPng(engine::Director::getInstance()->getRunningScene(),
                                           platform_.windowSize(), c.text, &why)) {
      error = "screenshot: " + why;
      return kExitFailed;
    }
    return 0;
#else
    error = c.name + ": this build cannot draw off-screen (no desktop renderer)";
    return kExitMalformed;
#endif
  }

  engine::headless::HeadlessPlatform platform_;
#if PMP_SIM_STANDIN
  std::unique_ptr<engine::headless::StandInHost> host_;
#endif
};

// False with the reason in `why` when the script cannot be read whole.
bool readScript(const std::string& source, std::string& text, std::string& why) {
  std::istream* in = &std::cin;
  std::ifstream file;
  if (source != "-") {
    // A folder opens like a file on Linux and only fails on the first read.
    if (std::error_code error; fs::is_directory(source, error)) {
      why = "it is a folder";
      return false;
    }
    file.open(source, std::ios::binary);
    if (!file) {
      why = "it cannot be opened";
      return false;
    }
    in = &file;
  }
  // A failed read throws out of the stream buffer's iterator whatever the stream's exception
  // mask says.
  try {
    text.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  if (in->bad()) {
    why = "reading it failed";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content;
  std::string storeFile;
  std::string source = "-";
  bool haveSource = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--content" || arg == "--store") && i + 1 < argc) {
      (arg == "--content" ? content : storeFile) = argv[++i];
      if ((arg == "--content" ? content : storeFile).empty()) {
        std::fprintf(stderr, "pocket-melody-sim: %s needs a non-empty value\n%s", arg.c_str(),
                     kUsage);
        return kExitMalformed;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((arg.size() > 1 && arg[0] == '-') || haveSource) {
      std::fprintf(stderr, "pocket-melody-sim: unexpected argument \"%s\"\n%s", arg.c_str(),
                   kUsage);
      return kExitMalformed;
    } else {
      source = arg;
      haveSource = true;
    }
  }
  if (content.empty()) {
    content = findContent();
    if (content.empty()) {
      std::fprintf(stderr,
                   "pocket-melody-sim: no content/ folder found above the executable; name one "
                   "with --content DIR\n");
      return kExitMalformed;
    }
  } else if (std::error_code error; !fs::is_directory(content, error)) {
    std::fprintf(stderr, "pocket-melody-sim: --content %s is not a folder\n", content.c_str());
    return kExitMalformed;
  }

  std::string script;
  if (std::string why; !readScript(source, script, why)) {
    std::fprintf(stderr, "pocket-melody-sim: cannot read the script %s: %s\n",
                 source == "-" ? "from standard input" : source.c_str(), why.c_str());
    return kExitFailed;
  }

  if (!storeFile.empty()) {
    if (const std::string wrong = prepareStoreFile(storeFile); !wrong.empty()) {
      std::fprintf(stderr, "pocket-melody-sim: --store %s %s\n", storeFile.c_str(), wrong.c_str());
      return kExitMalformed;
    }
  }

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int status = 0;
  {
    Simulator simulator(content, storeFile);
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (status == 0 && std::getline(lines, line)) {
      ++number;
      std::optional<Command> command;
      std::string error;
      if (!sim::parseLine(line, number, command, error)) {
        status = kExitMalformed;
      } else if (command) {
        status = simulator.run(*command, error);
      }
      if (status != 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "script:%d: %s\n", number, error.c_str());
      }
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pocket-melody-sim: writing the trace failed\n");
    return kExitFailed;
  }
  return status;
}
