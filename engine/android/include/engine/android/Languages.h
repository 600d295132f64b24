#pragma once

#include <string>
#include <vector>

namespace engine::android {

// The user's languages as the activity tells them: LocaleList.toLanguageTags(), BCP 47 tags
// joined by commas, the one wanted most first ("de-DE,en-US"). The tags in order; an empty or
// malformed one (engine::isLanguageTag, with '-' alone between subtags) is left out.
std::vector<std::string> languageTags(const std::string& list);

}  // namespace engine::android
