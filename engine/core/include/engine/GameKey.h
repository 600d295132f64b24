#pragma once

namespace engine {

// A key of a keyboard, in the toy's own words: the row that plays the instrument (1..11 from
// the left of the home row) and the key that goes back. Each platform maps its key codes here.
struct GameKey {
  enum class Kind { Row, Back };
  Kind kind = Kind::Row;
  int index = 0;  // 1..11 for Row
};

}  // namespace engine
