#pragma once

#include <string>
#include <vector>

// The static Java methods of the host activity that the game asks for services.
extern const char* AppActivityClassName;

class InterfaceJNI {
 public:
  InterfaceJNI() = delete;
  static void IntertialCall();  // an interstitial advertisement (the host's own spelling)
  static void RateGame();
  static void Share();
  static void MoreGame();
};

// The wrapper of that name ("IntertialCall", "RateGame", "Share", "MoreGame"), or null: lets
// the simulator call a wrapper from another thread by name.
using InterfaceJNIWrapper = void (*)();
InterfaceJNIWrapper InterfaceJNIWrapperByName(const char* name);

// The names of the host activity's static methods that the wrappers call, in that order.
std::vector<std::string> InterfaceJNIMethodNames();
