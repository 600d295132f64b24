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

InterfaceJNIWrapper InterfaceJNIWrapperByName(const char* name) {
  struct Entry {
    const char* name;
    InterfaceJNIWrapper wrapper;
  };
  static constexpr Entry kWrappers[] = {
      {"IntertialCall", &InterfaceJNI::IntertialCall},
      {"RateGame", &InterfaceJNI::RateGame},
      {"Share", &InterfaceJNI::Share},
      {"MoreGame", &InterfaceJNI::MoreGame},
  };
  if (name == nullptr) return nullptr;
  for (const Entry& entry : kWrappers) {
    if (std::strcmp(entry.name, name) == 0) return entry.wrapper;
  }
  return nullptr;
}

std::vector<std::string> InterfaceJNIMethodNames() {
  return {"IntertialCall", "RateGame", "Share", "MoreGame"};
}
