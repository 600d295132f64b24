// The play area as it is built: scale factors, where every sprite stands on three screen
// shapes, drawing order, pictures, and what creation asks of the audio, store and host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadingScreen.h"
#include "MainMenu.h"
#include "ParentsCorner.h"
#include "PlayAreaStage.h"

namespace {

using playarea_test::ExpectAt;
using playarea_test::PictureOf;
using playarea_test::PlayAreaStage;

// Builds the play area on a test stage and checks what creation leaves behind: positions, scales,
// pictures, child order and the recorded calls to audio, store and host. The placement tests run
// once per row of a table of windows, with expected values derived from a 1136 by 640 design.
// Sprites outside the panel move with each axis but keep one uniform scale, while the panel's
// children hold design coordinates that the panel's own scale carries to the screen. The other
// tests make their own stages, so the calls they count belong to a single build.
struct WindowCase {
  const char* label;
  float width;
  float height;
  float scaleMin;
  float scaleMax;
  engine::Vec2 panel;    // Penal_2 on screen
  engine::Vec2 setting;  // Bt_Setting on screen
  // The uniform scale plus half the width it leaves over. In the wide window 1280 - 1136 * 1.125 =
  // 2 pixels remain, so x is 58 * 1.125 + 1 = 66.25, not the 65.35 of the stretched button. In the
  // tall window nothing remains and the two agree.
  float phoneSettingX;   // GetPositionMinPhone(58, 545).x
};

const WindowCase kWindows[] = {
    {"design", 1136, 640, 1.0f, 1.0f, {568, 182}, {58, 545}, 58},
    // Wider than 16:9: uniform by the height, the panel stays centred, the buttons spread out.
    {"wide",
     1280,
     720,
     1.125f,
     1280.0f / 1136.0f,
     {640, 204.75f},
     {58.0f * 1280 / 1136, 613.125f},
     66.25f},
    // 4:3: uniform by the width, the panel sits lower than the proportional height 218.4.
    {"tall",
     1024,
     768,
     1024.0f / 1136.0f,
     1.2f,
     {512, 182.0f * 1024 / 1136},
     {58.0f * 1024 / 1136, 654},
     58.0f * 1024 / 1136},
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const WindowCase& window, std::ostream* out) {
  *out << window.label;
}

// GoogleTest makes a new fixture for every test and window, so no stage is carried from one row to
// the next.
class PlayAreaLayout : public ::testing::TestWithParam<WindowCase> {
 protected:
  PlayAreaStage stage;
};

TEST_P(PlayAreaLayout, PlacesEverySpriteForTheWindow) {
  const WindowCase& w = GetParam();
  stage.Build(w.width, w.height);
  const PlayArea& a = *stage.area;

  EXPECT_EQ(a.winSize, (engine::Size{w.width, w.height}));
  EXPECT_FLOAT_EQ(a.scaleX, w.width / 1136);
  EXPECT_FLOAT_EQ(a.scaleY, w.height / 640);
  EXPECT_FLOAT_EQ(a.scaleMin, w.scaleMin);
  EXPECT_FLOAT_EQ(a.scaleMax, w.scaleMax);
  EXPECT_EQ(a.instrumentMode, PlayArea::InstrumentMode::Piano);
  EXPECT_EQ(a.isMenuOpen, 0);

  // The background takes the larger factor on both axes, keeping its proportions: 1.2 in the tall
  // window, where the controls use 0.9014.
  ExpectAt(a.BG_Playarea, {w.width / 2, w.height / 2});
  EXPECT_FLOAT_EQ(a.BG_Playarea->getScaleX(), w.scaleMax);
  EXPECT_FLOAT_EQ(a.BG_Playarea->getScaleY(), w.scaleMax);

  // Design positions, stretched per axis while the size stays uniform. In the tall window the
  // piano button stands at 1075 * 1024 / 1136 = 969.0 and 543 * 1.2 = 651.6, yet is scaled by
  // 0.9014 both ways.
  const struct {
    const engine::Sprite* sprite;
    float x, y;
  } stretched[] = {{a.Piano, 1075, 543},   {a.Xylophone, 975, 543}, {a.Rhymes_1, 875, 543},
                   {a.Rhymes_2, 775, 543}, {a.Rhymes_3, 675, 543},  {a.Bt_Setting, 58, 545}};
  for (const auto& s : stretched) {
    ExpectAt(s.sprite, {s.x * w.width / 1136, s.y * w.height / 640});
    EXPECT_FLOAT_EQ(s.sprite->getScaleX(), w.scaleMin) << s.sprite->getName();
    EXPECT_FLOAT_EQ(s.sprite->getScaleY(), w.scaleMin) << s.sprite->getName();
  }
  // Ties the table's own setting value to the sprite, since the folded buttons below are compared
  // with that value.
  ExpectAt(a.Bt_Setting, w.setting);
  // The fan-out starts folded under the settings button, at the same scale.
  for (const engine::Sprite* b : {a.Bt_Back, a.Bt_Music, a.Bt_Like, a.Bt_Share}) {
    ExpectAt(b, w.setting);
    EXPECT_FLOAT_EQ(b->getScaleX(), w.scaleMin) << b->getName();
  }

  ExpectAt(a.Penal_2, w.panel);
  EXPECT_FLOAT_EQ(a.Penal_2->getScaleX(), w.scaleMin);
  EXPECT_FLOAT_EQ(a.Penal_2->getScaleY(), w.scaleMin);
  EXPECT_NEAR(a.GetPositionMinPhone({58, 545}).x, w.phoneSettingX, 1e-4);
  // Only x gets a centring offset. In the tall window y is 545 * 0.9014 = 491.3, well below the
  // 654 where the stretched button stands.
  EXPECT_NEAR(a.GetPositionMinPhone({58, 545}).y, 545 * w.scaleMin, 1e-3);

  // Panel children stand in the panel's picture space, unscaled.
  for (int n = 1; n <= 11; ++n) {
    // Columns are 111 apart: key 3 is at 70 + 222 = 292 and key 11 at 1180, beyond the panel's
    // width of 1136.
    const float column = 70.0f + 111.0f * static_cast<float>(n - 1);
    ExpectAt(a.KeyAt(n), {column, 163}, 0);
    ExpectAt(a.LightAt(n), {column, 163}, 0);
    ExpectAt(a.SantaAt(n), {column, 404}, 0);
    for (const engine::Sprite* child : {a.KeyAt(n), a.LightAt(n), a.SantaAt(n)}) {
      // The coordinates above mean panel space only while the panel is the parent. A child with a
      // scale of its own would be scaled twice on screen.
      EXPECT_EQ(child->getParent(), a.Penal_2) << child->getName();
      EXPECT_EQ(child->getScaleX(), 1.0f) << child->getName();
    }
  }
  ExpectAt(a.Penal_1, {568, 183}, 0);
}

// Where the platform fits the scene inside a screen's insets (a cutout, the system's bars), the
// backgrounds reach the screen's edges and the controls stay in the window, as laid out.
TEST(OutputCover, TheBackgroundsCoverTheWholeOutputBeyondTheWindow) {
  PlayAreaStage stage;
  stage.Build(1136, 640, true, PMP_CONTENT_DIR);  // the pictures as they are
  // A screen 100 pixels wider and 10 taller than the window, the window inside its insets.
  stage.platform.engine().resized({1236, 650}, {70, 0, 30, 10});
  const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
  // The window's lower-left corner stays the origin, so the insets show as negative minimums and
  // larger maximums: x runs from -70 to 1136 + 30 = 1166, and y from -10 to 640 because the top
  // inset is 0.
  ASSERT_EQ(visible, (engine::Rect{-70, -10, 1166, 640}));
  // Containment is checked edge by edge. The null check returns from the lambda only, so the test
  // goes on to the next screen.
  const auto covers = [&visible](const engine::Node* background) {
    ASSERT_NE(background, nullptr);
    const engine::Rect box = background->getBoundingBox();
    EXPECT_TRUE(box.minX <= visible.minX && box.minY <= visible.minY && visible.maxX <= box.maxX &&
                visible.maxY <= box.maxY)
        << background->getName() << " covers " << box.minX << "," << box.minY << " .. " << box.maxX
        << "," << box.maxY;
  };
  // A second play area is needed here: the stage's own was built before the resize, when window
  // and output were the same.
  PlayArea* area = PlayArea::create();
  ASSERT_NE(area, nullptr);
  covers(area->BG_Playarea);
  ExpectAt(area->Bt_Setting, {58, 545});  // the controls where the window has them
  MainMenu* menu = MainMenu::create();
  ASSERT_NE(menu, nullptr);
  covers(menu->BG);
  LoadingScreen* loading = LoadingScreen::create();
  ASSERT_NE(loading, nullptr);
  covers(loading->BG);
  // The callback is an empty std::function, which would throw if called; the corner is only
  // created and measured here.
  ParentsCorner* corner =
      engine::createZeroFilled<ParentsCorner>(area->settings(), std::function<void()>());
  ASSERT_NE(corner, nullptr);
  covers(corner->findNamed("Corner_Shade"));
}

TEST_P(PlayAreaLayout, TouchBeganStoresTheTouchInLayerAndPanelSpace) {
  const WindowCase& w = GetParam();
  stage.Build(w.width, w.height);
  // Both coordinates are exact in binary, so the log text below can be compared digit for digit.
  // The point lies under the keys in each window, which keeps a strike from adding a second log
  // line.
  const engine::Vec2 world{300.5f, 20.25f};
  stage.Forget();
  stage.TapWorld(world);

  const PlayArea& a = *stage.area;
  ExpectAt(a.Penal_2, w.panel);  // the panel's lower-left corner follows from its picture size
  // The panel is placed by its centre, so half its picture, 568 by 182, is taken off at the
  // panel's scale. In the wide window the corner is at 640 - 639 = 1, and the touch at 300.5
  // becomes 299.5 / 1.125 = 266.2 in the panel.
  const float originX = w.panel.x - 568 * w.scaleMin;
  const float originY = w.panel.y - 182 * w.scaleMin;
  EXPECT_NEAR(a.touchPoint.x, world.x, 1e-4);
  EXPECT_NEAR(a.touchPoint.y, world.y, 1e-4);
  EXPECT_NEAR(a.panelTouchPoint.x, (world.x - originX) / w.scaleMin, 1e-3);
  EXPECT_NEAR(a.panelTouchPoint.y, (world.y - originY) / w.scaleMin, 1e-3);
  EXPECT_EQ(stage.Logs(), std::vector<std::string>{"X=300.500000 ,Y=20.250000"});
}

// The label becomes the end of the test's name, so a new row needs a unique one made of letters,
// digits or underscores.
std::string WindowLabel(const ::testing::TestParamInfo<WindowCase>& window) {
  return window.param.label;
}
// Runs both parameterized tests on all three windows, six tests in all; without it neither would
// run.
INSTANTIATE_TEST_SUITE_P(Windows, PlayAreaLayout, ::testing::ValuesIn(kWindows), WindowLabel);

std::vector<std::string> ChildNames(const engine::Node* node) {
  std::vector<std::string> names;
  for (const engine::Node* child : node->getChildren()) names.push_back(child->getName());
  return names;
}

TEST(PlayAreaBuild, DrawsInTheOrderItIsBuilt) {
  PlayAreaStage stage;
  stage.Build();
  // The settings button comes last, so it covers the four buttons folded at its position.
  EXPECT_EQ(ChildNames(stage.area),
            (std::vector<std::string>{"BG_Playarea", "Piano", "Xylophone", "Rhymes_1", "Rhymes_2",
                                      "Rhymes_3", "Penal_2", "Bt_Share", "Bt_Like", "Bt_Music",
                                      "Bt_Back", "Bt_Setting"}));
  std::vector<std::string> panel;
  // Whole groups follow one another: all Santas, then all keys, then all lights. Each light is
  // thus drawn over its key, and Penal_1 over everything else in the panel.
  for (const char* group : {"Santa_", "Key_", "Light_Key_"}) {
    for (int n = 1; n <= 11; ++n) panel.push_back(group + std::to_string(n));
  }
  panel.push_back("Penal_1");
  EXPECT_EQ(ChildNames(stage.area->Penal_2), panel);
  // Child order decides what is drawn on top only among equal z orders, so the two lists above
  // depend on this.
  for (const engine::Node* child : stage.area->getChildren()) {
    EXPECT_EQ(child->getLocalZOrder(), 0) << child->getName();
  }
}

TEST(PlayAreaBuild, StartsWithThePianoPicturesAndHiddenLights) {
  PlayAreaStage stage;
  stage.Build();
  const PlayArea& a = *stage.area;
  // Stops at 10 because key 11 has no picture of its own and borrows that of key 10, as checked
  // below.
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(PictureOf(a.KeyAt(n)), "Key_" + std::to_string(n) + ".png");
    EXPECT_EQ(PictureOf(a.SantaAt(n)), "Santa_" + std::to_string(n) + ".png");
  }
  EXPECT_EQ(PictureOf(a.Key_11), "Key_10.png");
  EXPECT_EQ(PictureOf(a.Santa_11), "Santa_11.png");
  for (int n = 1; n <= 11; ++n) {
    EXPECT_EQ(PictureOf(a.LightAt(n)), "Ligth.png");
    EXPECT_FALSE(a.LightAt(n)->isVisible()) << n;
    EXPECT_TRUE(a.KeyAt(n)->isVisible()) << n;  // key 11 too, until an instrument switch
    EXPECT_TRUE(a.SantaAt(n)->isVisible()) << n;
  }
  EXPECT_TRUE(a.Penal_1->isVisible());
  // Bt_Music is left out because its picture depends on the stored setting, which the next test
  // covers.
  const struct {
    const engine::Sprite* sprite;
    const char* picture;
  } pictures[] = {{a.BG_Playarea, "BG_Playarea.png"},
                  {a.Penal_2, "Penal_2.png"},
                  {a.Penal_1, "Penal_1.png"},
                  {a.Piano, "piano.png"},
                  {a.Xylophone, "xylophone.png"},
                  {a.Rhymes_1, "rhymes 1_ jingle_bells.png"},
                  {a.Rhymes_2, "twinkle twinkle little star.png"},
                  {a.Rhymes_3, "Ring_a_ring_o_roses.png"},
                  {a.Bt_Share, "bt_share.png"},
                  {a.Bt_Like, "bt_like.png"},
                  {a.Bt_Back, "bt_Back.png"},
                  {a.Bt_Setting, "bt_Setting.png"}};
  for (const auto& p : pictures) {
    EXPECT_EQ(PictureOf(p.sprite), p.picture) << p.sprite->getName();
  }
  EXPECT_EQ(a.KeyAt(1)->getContentSize(),
            (engine::Size{playarea_test::kKeyWidth, playarea_test::kPianoKeyHeight}));
  EXPECT_TRUE(a.touchListener->isEnabled());
  EXPECT_EQ(a.touchPoint, (engine::Vec2{0, 0}));
  EXPECT_EQ(a.panelTouchPoint, (engine::Vec2{0, 0}));
}

TEST(PlayAreaBuild, MusicButtonFollowsTheStoredSetting) {
  const struct {
    // nullopt stands for a store with no entry; the read passes false as its default, so the
    // picture is the same as for a stored false.
    std::optional<bool> stored;
    const char* picture;
  } cases[] = {
      {true, "bt_music_on.png"}, {false, "bt_music_off.png"}, {std::nullopt, "bt_music_off.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    PlayAreaStage stage;
    stage.Build(1136, 640, c.stored);
    EXPECT_EQ(PictureOf(stage.area->Bt_Music), c.picture);
    EXPECT_EQ(stage.Count("store", {{"op", "get-bool"}, {"key", "SoundOn"}, {"default", "false"}}),
              1u);
    // Showing the button must not write the default back to the store.
    EXPECT_EQ(stage.Count("store", {{"op", "set-bool"}}), 0u);
  }
}

// Creation speaks the piano's welcome and asks for an advertisement last; the music is left
// alone.
TEST(PlayAreaBuild, CreationPlaysTheVoiceOverThenRequestsAnInterstitial) {
  PlayAreaStage stage;
  stage.Build();
  const auto calls = stage.Calls({"audio", "store", "request"});
  // Stops the test before the indexing below could run past the end: three fixed calls and the
  // closing request make at least four.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "store:get-bool:SoundOn");
  // The order matters: stopping all effects after the welcome had started would cut it off.
  EXPECT_EQ(calls[1], "audio:stop-all-effects");
  EXPECT_EQ(calls[2], "audio:play-effect:Letsenjoymusicwithpiano.mp3:false");
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"},
                                  {"file", "Letsenjoymusicwithpiano.mp3"},
                                  {"loop", "false"},
                                  {"pitch", "1"},
                                  {"pan", "0"},
                                  {"gain", "1"}}),
            1u);
  for (const char* op : {"play-music", "stop-music", "pause-music", "resume-music"}) {
    EXPECT_EQ(stage.Count("audio", {{"op", op}}), 0u) << op;
  }
  EXPECT_EQ(stage.Requests("IntertialCall"), 1u);
  EXPECT_EQ(calls.back(), "request:IntertialCall");
  EXPECT_EQ(stage.area->getNumberOfRunningActions(), 0u);
  // Nor on any sprite: every later change comes from touches.
  EXPECT_EQ(engine::Director::getInstance()->getActionManager()->size(), 0u);
  EXPECT_EQ(engine::Director::getInstance()->getScheduler()->size(), 0u);
}

TEST(PlayAreaBuild, FailedLayerInitYieldsNothingAndAsksForNothing) {
  PlayAreaStage stage;
  // The content root is set by hand because this test calls create itself instead of Build.
  stage.platform.setContentRoot(playarea_test::FixtureContentRoot());
  // Makes just the next layer initialization fail, which is the one inside the create call below.
  engine::Layer::failNextInitsForTesting(1);
  EXPECT_EQ(PlayArea::create(), nullptr);
  EXPECT_EQ(stage.Count("audio"), 0u);
  EXPECT_EQ(stage.Requests("IntertialCall"), 0u);
  EXPECT_EQ(stage.Count("store"), 0u);
  // A listener left registered here would outlive the layer whose creation failed.
  EXPECT_EQ(engine::Director::getInstance()->getEventDispatcher()->listenerCount(), 0u);
}

}  // namespace
