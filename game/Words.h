#pragma once

#include <string>
#include <vector>

// The words a parent reads (the corner's labels, the lock's hint) are pictures, drawn in each
// language the toy speaks by tools/make-content from one catalogue a language: English ones
// under their own names, the others under words/LANG/. The platform reports the languages its
// user reads (BCP 47 tags, the one wanted most first); the first the toy speaks is taken, a
// region or script falling back to its language ("pt-BR" is Portuguese, "zh-Hans-CN" simplified
// Chinese), and where none is spoken, English.
class Words {
 public:
  // English, German, French, Spanish, Italian, Portuguese, Dutch, Polish, Turkish, Russian,
  // Japanese, Chinese (simplified) and Arabic, by their tags.
  static const std::vector<std::string>& Languages();
  // The language of one tag, or empty where the toy does not speak it (Chinese in its
  // traditional script, zh-Hant, zh-TW, zh-HK and zh-MO, has no words here).
  static std::string LanguageOf(const std::string& tag);
  // The language for a user who reads `tags`, in order; English where none is spoken.
  static std::string Choose(const std::vector<std::string>& tags);
  // The language the running platform's user reads (English before a platform says).
  static std::string Current();
  // `picture` (an English word picture's name) in `language`.
  static std::string Picture(const std::string& language, const std::string& picture);
  // Whether the language is read right to left (Arabic): the corner's rows are mirrored.
  static bool RightToLeft(const std::string& language);
};
