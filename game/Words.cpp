/*
 * Turns the platform's language tags into one short code and builds picture paths from it. Current
 * passes the application's tags to Choose, which tries them in turn through LanguageOf and takes
 * the first non-empty answer. Picture and RightToLeft compare exactly, so they need that
 * lower-case code, not a raw tag.
 */
#include "Words.h"

#include <algorithm>
#include <cctype>

#include "engine/Application.h"

namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, which a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A tag's subtags, as written ('-' or '_' between them), in lower case.
std::vector<std::string> Subtags(const std::string& tag) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : tag) {
    if (c == '-' || c == '_') {
      parts.push_back(Lower(part));
      part.clear();
    } else {
      part += c;
    }
  }
  // The last subtag has no separator after it. Even an empty tag yields one empty part, so
  // LanguageOf may call front().
  parts.push_back(Lower(part));
  return parts;
}

}  // namespace

const std::vector<std::string>& Words::Languages() {
  static const std::vector<std::string> languages = {"en", "de", "fr", "es", "it", "pt", "nl",
                                                     "pl", "tr", "ru", "ja", "zh", "ar"};
  return languages;
}

std::string Words::LanguageOf(const std::string& tag) {
  const std::vector<std::string> parts = Subtags(tag);
  const std::string& language = parts.front();
  const auto& known = Languages();
  if (std::find(known.begin(), known.end(), language) == known.end()) return {};
  if (language == "zh") {
    // Simplified unless its script or region says traditional.
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string& p = parts[i];
      if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return {};
      // The first deciding subtag wins: "zh-Hans-HK" stops here and gives "zh", while "zh-HK"
      // gives empty.
      if (p == "hans") break;
    }
  }
  return language;
}

std::string Words::Choose(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (std::string language = LanguageOf(tag); !language.empty()) return language;
  }
  return "en";
}

std::string Words::Current() {
  const engine::Application* application = engine::Application::getInstance();
  return application != nullptr ? Choose(application->languages()) : "en";
}

std::string Words::Picture(const std::string& language, const std::string& picture) {
  if (language.empty() || language == "en") return picture;
  return "words/" + language + "/" + picture;
}

bool Words::RightToLeft(const std::string& language) {
  return language == "ar";
}
