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

#include "SimHost.h"
#include "engine/FileStore.h"
#include "engine/Game.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/TracingStore.h"
#include "engine/script/Runner.h"

#ifndef PMP_CONTENT_DIR
#define PMP_CONTENT_DIR "content"
#endif

namespace {

namespace fs = std::filesystem;
using engine::script::Command;
using engine::script::kExitFailed;
using engine::script::kExitMalformed;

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

// The script's commands performed on the headless platform.
class Simulator : public engine::script::Commands {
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
    host_ = makeSimHost(platform_.trace());
  }
  // What the engine reports while it is torn down after the script is not part of the run.
  ~Simulator() override { platform_.trace().setWriter({}); }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Every command of the script: the simulator runs them all.
 protected:
  int window(engine::Size size) override {
    platform_.setWindowSize(size.width, size.height);
    return 0;
  }
  int preset(const std::string& key, const engine::StoreValue& value) override {
    platform_.preset(key, value);
    return 0;
  }
  int hostLacks(const std::string& method, std::string& error) override {
    return host_->lackMethod(method, error) ? 0 : kExitMalformed;
  }
  int hostClassMissing(std::string& error) override {
    return host_->lackClass(error) ? 0 : kExitMalformed;
  }
  int launch() override {
    platform_.launch([this] { host_->loadLibrary(); });
    return 0;
  }
  double interval() const override {
    return engine::Director::getInstance()->getAnimationInterval();
  }
  int runFrames(std::uint64_t frames, std::string&) override {
    platform_.runFrames(frames);
    return 0;
  }
  int touch(engine::TouchPhase phase, const std::vector<engine::Vec2>& points) override {
    platform_.touch(phase, points);
    return 0;
  }
  int tap(engine::Vec2 point) override {
    platform_.tap(point);
    return 0;
  }
  int background() override {
    platform_.background();
    return 0;
  }
  int foreground() override {
    platform_.foreground();
    return 0;
  }
  int bridgeCall(const std::string& wrapper, std::string& error) override {
    return host_->callFromForeignThread(wrapper, error);
  }
  int dump() override {
    platform_.dump();
    return 0;
  }
  int dumpStore() override {
    platform_.dumpStore();
    return 0;
  }
  int screenshot(const std::string& file, std::string& error) override {
    return simScreenshot(platform_.windowSize(), file, error);
  }
  int backKey() override {
    platform_.backKey();
    return 0;
  }
  int pixelsPerPoint(double ratio) override {
    platform_.setPixelsPerPoint(static_cast<float>(ratio));
    return 0;
  }
  int language(const std::string& tag) override {
    platform_.setLanguages({tag});
    return 0;
  }

 private:
  engine::headless::HeadlessPlatform platform_;
  std::unique_ptr<SimHost> host_;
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
    engine::script::Runner runner(simulator);
    std::string message;
    status = runner.runText(script, message);
    if (status != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pocket-melody-sim: writing the trace failed\n");
    return kExitFailed;
  }
  return status;
}
