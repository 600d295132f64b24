#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pmp::test {

// The process in a locale that writes and reads numbers with a comma ("0,7"), as a host that
// called setlocale(LC_ALL, "") in Germany leaves it (a JVM on glibc does); the "C" locale again
// when it goes. Where the machine has no such locale installed, one is compiled from the C
// library's locale sources into a folder of the test's (glibc's LOCPATH).
class CommaLocale {
 public:
  CommaLocale() {
    if (enter()) return;
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("pmp-locale-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(folder);
    folder_ = folder;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      ::setenv("LOCPATH", folder.c_str(), 1);
      enter();
    }
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    if (!folder_.empty()) {
      ::unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // Whether the process now writes "0,5" for a half.
  bool active() const { return active_; }

 private:
  bool enter() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) == nullptr) continue;
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", 0.5);
      if (std::string(text) == "0,5") return active_ = true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
  }

  bool active_ = false;
  std::string folder_;
};

}  // namespace pmp::test
