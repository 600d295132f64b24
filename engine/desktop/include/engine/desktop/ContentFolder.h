#pragma once

#include <string>
#include <vector>

namespace engine::desktop {

// Where a desktop run finds the game's pictures and sounds, and what is in there.

// The content/ folder nearest above the executable, else the one the build was made from.
std::string findContentFolder();
// Whether `folder` is a content folder: it must hold the game's pictures (an empty or unrelated
// folder would give a black window and a page of warnings). False with what is wrong.
bool checkContentFolder(const std::string& folder, std::string& error);
// The pictures (paths), for decoding ahead.
// The pictures to decode ahead of their first showing: those the running application wants
// ahead (all, without one), each by the path the scenes will ask for it by (its double-size
// one from 2x/ on a screen that takes those); `first`: those it wants while its first screen
// shows, else the rest.
std::vector<std::string> picturesToDecodeAhead(const std::string& folder, bool first = true);
std::vector<std::string> contentPictures(const std::string& folder);
// The short sounds (bare names: voice lines, clicks, the title's drop), for decoding ahead: a
// song is too long to keep decoded as an effect and is decoded when it is played.
std::vector<std::string> contentShortSounds(const std::string& folder);
// Of those, the ones the application wants decoded ahead (Application::decodesAhead): every
// one before a game is loaded.
std::vector<std::string> soundsToDecodeAhead(const std::string& folder);

}  // namespace engine::desktop
