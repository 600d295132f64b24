#include "InterfaceJNI.h"

#include <cstring>

#include "HostCall.h"

const char* AppActivityClassName = "com/brisklet/pocketmelodyparade/HomeToyActivity";

void InterfaceJNI::IntertialCall() {
  hostcall::callHostStatic("IntertialCall", "Static IntertialCall", {"jClass Located?", "What---"});
}

void InterfaceJNI::RateGame() {
  hostcall::callHostStatic("RateGame", "Static postMessageEMail", {"jClass Located?"});
}

void InterfaceJNI::Share() {
  hostcall::callHostStatic("Share", "Static postMessageToTweet", {"jClass "});
}

void InterfaceJNI::MoreGame() {
  hostcall::callHostStatic("MoreGame", "Static postMessageEMail", {"jClass Located?"});
}

namespace {

// The host's static methods, each with the call that makes it.
struct HostMethod {
  const char* name;
  InterfaceJNIWrapper wrapper;
};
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
