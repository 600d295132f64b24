/*
 * Turns the game's requests into calls of the host by method name. The four wrappers go through
 * ask, while one table ties each name to its wrapper and serves both the lookup by name and the
 * list of names that the JNI side resolves at library load.
 */
#include "InterfaceJNI.h"

#include <cstring>

#include "engine/Host.h"
#include "engine/Log.h"

const char* AppActivityClassName = "com/brisklet/pocketmelodyparade/HomeToyActivity";

namespace {

// Each request logs its own first line, then goes to whatever answers on this platform.
void ask(const char* method, const char* firstLine,
         std::initializer_list<const char*> linesAfterClassLookUp) {
  engine::log("%s", firstLine);
  // The array behind linesAfterClassLookUp lives only until the wrapper's call of ask ends, so the
  // lines have to be used before then.
  engine::host().call({method, linesAfterClassLookUp});
}

}  // namespace

void InterfaceJNI::IntertialCall() {
  ask("IntertialCall", "Static IntertialCall", {"jClass Located?", "What---"});
}

void InterfaceJNI::RateGame() {
  ask("RateGame", "Static postMessageEMail", {"jClass Located?"});
}

void InterfaceJNI::Share() {
  ask("Share", "Static postMessageToTweet", {"jClass "});
}

void InterfaceJNI::MoreGame() {
  ask("MoreGame", "Static postMessageEMail", {"jClass Located?"});
}

namespace {

// The host's static methods, each with the call that makes it.
struct HostMethod {
  const char* name;
  InterfaceJNIWrapper wrapper;
};
// A new wrapper needs a row here: without it keepHostClass looks up no identifier, and
// callHostStatic then logs "mID: 0" and calls nothing.
constexpr HostMethod kHostMethods[] = {
    {"IntertialCall", &InterfaceJNI::IntertialCall},
    {"RateGame", &InterfaceJNI::RateGame},
    {"Share", &InterfaceJNI::Share},
    {"MoreGame", &InterfaceJNI::MoreGame},
};

}  // namespace

InterfaceJNIWrapper InterfaceJNIWrapperByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const HostMethod& method : kHostMethods) {
    if (std::strcmp(method.name, name) == 0) return method.wrapper;
  }
  return nullptr;
}

std::vector<std::string> InterfaceJNIMethodNames() {
  std::vector<std::string> names;
  for (const HostMethod& method : kHostMethods) names.emplace_back(method.name);
  return names;
}
