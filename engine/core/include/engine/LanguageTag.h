#pragma once

#include <cctype>
#include <string>

namespace engine {

// A BCP 47 tag's form, as every way of being told a language checks it (a script's
// `language`, the player's --language, the device's locale list): subtags of letters and
// digits joined by '-' (or '_', as POSIX locales write them), starting with a letter, none
// empty, at most 35 characters.
inline bool isLanguageTag(const std::string& tag) {
  if (tag.empty() || tag.size() > 35) return false;
  if (std::isalpha(static_cast<unsigned char>(tag.front())) == 0) return false;
  char before = 0;
  for (char c : tag) {
    const bool joint = c == '-' || c == '_';
    if (!joint && std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    if (joint && (before == '-' || before == '_')) return false;
    before = c;
  }
  return before != '-' && before != '_';
}

}  // namespace engine
