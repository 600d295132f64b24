#include "engine/android/Languages.h"

#include <cctype>

namespace engine::android {

std::vector<std::string> languageTags(const std::string& list) {
  std::vector<std::string> tags;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string tag = list.substr(from, comma - from);
    bool wellFormed = !tag.empty() && tag.size() <= 35 &&
                      std::isalpha(static_cast<unsigned char>(tag.front())) != 0;
    for (char c : tag) {
      if (c != '-' && std::isalnum(static_cast<unsigned char>(c)) == 0) wellFormed = false;
    }
    if (wellFormed) tags.push_back(tag);
    from = comma + 1;
  }
  return tags;
}

}  // namespace engine::android
