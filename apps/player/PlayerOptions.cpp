/*
 * Turns the desktop player's command line into a PlayerOptions and supplies the texts that explain
 * it. The parser walks the arguments once from left to right, writing each setting straight into
 * the caller's struct, and stops at the first mistake with a message in `error`. Main prints that
 * message in front of the usage text and exits with status 2, so the half-filled options of a
 * failed parse go no further. Checks that need two options together wait until the walk is over.
 */
#include "PlayerOptions.h"

#include "engine/LanguageTag.h"
#include "engine/Numbers.h"

#include <charconv>
#include <cstring>

namespace {

// Reads WIDTHxHEIGHT with a lower-case x; `size` is written only on success, so a refused text
// leaves the earlier size standing. "1136x640" splits at index 4 into 1136 and 640.
bool parseSize(const std::string& text, engine::Size& size) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0;
  int h = 0;
  const char* begin = text.data();
  auto a = std::from_chars(begin, begin + x, w);
  auto b = std::from_chars(begin + x + 1, begin + text.size(), h);
  // Each number must fill its whole half, hence the end-pointer checks: "800x600x2" stops at the
  // second x and is refused, as is "800x", whose second half is empty. from_chars reports a number
  // too big for int as an error, and a negative one falls under the minimum of 64.
  if (a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() ||
      b.ptr != begin + text.size() || w < 64 || h < 64 || w > 16384 || h > 16384) {
    return false;
  }
  size = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

}  // namespace

// A one-line summary, handed by main to the desktop platform. The usage text has its own key list,
// so a changed key has to be edited in both.
const char* playerKeys() {
  return "pocket-melody: mouse or touch to play; keys A S D F G H J K L ; ' strike keys 1-11; "
         "Esc taps the back button (with the settings closed it lies under the settings button, "
         "so the first Esc opens them); F12 saves a screenshot; close the window to quit";
}

// The defaults quoted here (1136x640, 0.7) are plain text, not read from the options, and must be
// kept in step by hand. The final newline matters, since main prints the text as it is.
const char* playerUsage() {
  return "usage: pocket-melody [--size WxH] [--fullscreen] [--store FILE] [--content DIR]\n"
         "                    [--script FILE [--fast]] [--screenshot FILE] [--verbose]\n"
         "                    [--measure] [--play-along | --no-play-along]\n"
         "                    [--parent-gate | --no-parent-gate] [--volume X]\n"
         "                    [--renderer software|gles2] [--language TAG]\n"
         "  --size WxH        window size in points (default 1136x640)\n"
         "  --fullscreen      fill the screen; the game lays itself out for it\n"
         "  --store FILE      keep the game's settings in FILE (default\n"
         "                    $XDG_DATA_HOME/pocket-melody-parade/store)\n"
         "  --content DIR     pictures and sounds (default: the project's content/)\n"
         "  --script FILE     replay a simulator script (window, launch, advance, frames,\n"
         "                    touch, tap, background, foreground, screenshot), then quit\n"
         "  --fast            run the script as fast as it renders\n"
         "  --screenshot FILE write the last frame as a PNG (after the script, or at quit)\n"
         "  --verbose         print the window, renderer and sound device granted\n"
         "  --measure         print start-up time, frame times and memory at the end\n"
         "  --renderer R      software (SDL's, the default) or gles2 (OpenGL ES 2.0)\n"
         "  --play-along      from now on the rhyme cards let the child play the tune on the\n"
         "                    keys, following a glowing key (kept in the store for the next\n"
         "                    runs); --no-play-along switches it off again\n"
         "  --parent-gate     from now on a question for grown-ups stands before rating,\n"
         "                    sharing, more games and the parents' corner (the lock: hold\n"
         "                    it 2 s); --no-parent-gate switches it off again (kept)\n"
         "  --volume X        the sound level, 0 (silent) to 1 (the loudest); default 0.7\n"
         "                    (kept)\n"
         "  --language TAG    the parents' words in this language (de, pt-BR, ja, ar ...);\n"
         "                    default: the locale's (LC_ALL, LC_MESSAGES, LANG)\n"
         "keys:\n"
         "  mouse, touch      a finger: press, drag and release\n"
         "  A S D F G H J K L ; '   strike keys 1 to 11 of the instrument\n"
         "  Esc               taps the back button (the first Esc opens the settings)\n"
         "  F12               saves the frame as pocket-melody-YYYYMMDD-HHMMSS.png\n";
}

// Options take effect in order, so a repeated one overrides the earlier: "--play-along
// --no-play-along" ends with it off.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Fetches the argument after the current option and moves `i` onto it, so the loop's own
    // increment then passes it by. Only a missing argument is an error; one starting with dashes
    // is taken as the value.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--size") {
      std::string text;
      if (!value(text)) return false;
      if (!parseSize(text, options.size)) {
        error = "--size needs WIDTHxHEIGHT in points, 64 to 16384 each, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--measure") {
      options.measure = true;
    } else if (arg == "--renderer") {
      if (!value(options.renderer)) return false;
      if (options.renderer != "software" && options.renderer != "gles2") {
        error = "--renderer takes software or gles2, not \"" + options.renderer + "\"";
        return false;
      }
    } else if (arg == "--play-along") {
      options.parents.playAlong = true;
    } else if (arg == "--no-play-along") {
      options.parents.playAlong = false;
    } else if (arg == "--parent-gate") {
      options.parents.parentGate = true;
    } else if (arg == "--no-parent-gate") {
      options.parents.parentGate = false;
    } else if (arg == "--volume") {
      std::string text;
      if (!value(text)) return false;
      double level = -1.0;
      // Written as a negated range so that a NaN, which fails every comparison, is refused too.
      if (!engine::parseDecimal(text, level) || !(level >= 0.0 && level <= 1.0)) {
        error = "--volume needs a number from 0 to 1, not \"" + text + "\"";
        return false;
      }
      options.parents.volume = static_cast<float>(level);
    } else if (arg == "--language") {
      if (!value(options.language)) return false;
      if (!engine::isLanguageTag(options.language)) {
        error = "--language needs a language tag (de, pt-BR, zh-Hans-CN), not \"" +
                options.language + "\"";
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      // Only sets the flag and parsing goes on, so a bad option after --help still ends in an
      // error instead of the help.
      options.help = true;
    } else if (arg == "--store") {
      if (!value(options.store)) return false;
    } else if (arg == "--content") {
      if (!value(options.content)) return false;
    } else if (arg == "--script") {
      if (!value(options.script)) return false;
    } else if (arg == "--screenshot") {
      if (!value(options.screenshot)) return false;
    } else {
      // Bare words land here too, as the player takes no positional arguments.
      error = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  // Checked after the loop because --fast may stand before --script. An empty script name counts
  // as none.
  if (options.fast && options.script.empty()) {
    error = "--fast needs --script FILE";
    return false;
  }
  return true;
}
