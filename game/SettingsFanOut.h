#pragma once

class PlayArea;

// The play area's settings button and the row it fans out into: back, music, like and share.
// The buttons are made closed, under the settings button; a tap on it opens the row, a tap on
// a button in it acts and closes it (back leaves for the main menu instead). The music button
// is pictured after the stored music setting, read afresh on every tap.
class SettingsFanOut {
 public:
  explicit SettingsFanOut(PlayArea& area) : area_(area) {}

  // The five buttons, made in their drawing order, the four waiting under the settings button.
  void AddButtons();
  // Opens the row when it is closed, closes it when it is open.
  void Animate();
  // Pictures the music button after the stored music setting.
  void ShowMusicSetting();

  void SettingTap();
  void LikeTap();
  void ShareTap();
  void BackTap();
  void MusicTap();

 private:
  void MusicOn();

  PlayArea& area_;
};
