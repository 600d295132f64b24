/*
 * Splits a comma-separated locale list into its valid language tags, in the list's order.
 */
#include "engine/android/Languages.h"

#include "engine/LanguageTag.h"

namespace engine::android {

std::vector<std::string> languageTags(const std::string& list) {
  std::vector<std::string> tags;
  std::size_t from = 0;
  // For "en,de" `from` goes 0, 3, 6: the last step passes the size, 5, and ends the loop.
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string tag = list.substr(from, comma - from);
    // The locale list joins subtags with '-' alone.
    if (engine::isLanguageTag(tag) && tag.find('_') == std::string::npos) tags.push_back(tag);
    from = comma + 1;
  }
  return tags;
}

}  // namespace engine::android
