#include "engine/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "engine/Observer.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the engine's observer and keeps warnings in order of arrival, so a test can tell
// the warning of a first store from that of a second by index.
class WarningRecorder : public engine::EngineObserver {
 public:
  void onWarning(const std::string& text) override { warnings.push_back(text); }
  // Log lines are dropped, so they can't disturb the warning counts.
  void onLog(const std::string&) override {}
  std::vector<std::string> warnings;
};

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pmp-filestore-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "store.txt").string();
    engine::setObserver(&recorder_);
  }
  void TearDown() override {
    engine::setObserver(nullptr);
    fs::remove_all(dir_);
  }
  void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string read() const { return read(path_); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string path_;
  WarningRecorder recorder_;
};

TEST_F(FileStoreTest, MissingFileIsAnEmptyStoreWithoutWarning) {
  engine::FileStore store(path_);
  EXPECT_TRUE(store.values().empty());
  // Asking with both defaults shows that the key is absent: a stored value would give the same
  // answer twice.
  EXPECT_TRUE(store.getBoolForKey("SoundOn", true));
  EXPECT_FALSE(store.getBoolForKey("SoundOn", false));
  EXPECT_TRUE(recorder_.warnings.empty());
  EXPECT_FALSE(fs::exists(path_));  // nothing is written until a flush
}

TEST_F(FileStoreTest, FlushWritesAReadableFileThatTheNextStoreReads) {
  {
    engine::FileStore store(path_);
    store.setBoolForKey("SoundOn", true);
    store.setBoolForKey("Seen", false);
    store.flush();
    EXPECT_TRUE(store.lastFlushSucceeded());
  }
  // The whole text is compared, so the format is fixed here: header, keys in sorted order (Seen
  // comes before SoundOn although it was set later), then the end mark. Changing any of these
  // breaks files already written.
  EXPECT_EQ(read(), "# pocket-melody-parade store 1\nSeen=false\nSoundOn=true\n# end\n");
  // A flush that succeeded leaves no temporary file beside the store.
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  engine::FileStore again(path_);
  EXPECT_TRUE(again.getBoolForKey("SoundOn", false));
  EXPECT_FALSE(again.getBoolForKey("Seen", true));
  EXPECT_TRUE(recorder_.warnings.empty());
}

TEST_F(FileStoreTest, NumbersAreKeptBesideTruthValuesAndReadOnlyAsNumbers) {
  {
    engine::FileStore store(path_);
    store.setBoolForKey("SoundOn", true);
    store.setFloatForKey("Volume", 0.7f);
    store.flush();
  }
  // 0.7f has no exact binary form, yet it must be written as the short 0.7 and not as a longer run
  // of digits.
  EXPECT_EQ(read(), "# pocket-melody-parade store 1\nSoundOn=true\nVolume=0.7\n# end\n");
  engine::FileStore again(path_);
  EXPECT_TRUE(recorder_.warnings.empty());
  // Exact equality is intended: the text written has to read back to the very same float.
  EXPECT_EQ(again.getFloatForKey("Volume", 0.0f), 0.7f);
  // A key read as the other kind than it holds reads as absent.
  EXPECT_TRUE(again.getBoolForKey("Volume", true));
  EXPECT_FALSE(again.getBoolForKey("Volume", false));
  EXPECT_EQ(again.getFloatForKey("SoundOn", 0.25f), 0.25f);
}

TEST_F(FileStoreTest, KeysWithAnyCharactersSurviveARoundTrip) {
  // These keys hold the characters the format itself uses: the equals sign, the percent sign of
  // escapes, the # of notes, and line breaks. Outer spaces and bytes beyond ASCII must survive
  // too.
  const std::vector<std::string> keys = {"a=b",       "50%",  "#start",  "line\nbreak",
                                         "tab\there", "über", " spaced "};
  {
    engine::FileStore store(path_);
    for (std::size_t i = 0; i < keys.size(); ++i) store.setBoolForKey(keys[i], i % 2 == 0);
    store.flush();
  }
  engine::FileStore again(path_);
  EXPECT_TRUE(recorder_.warnings.empty()) << recorder_.warnings.front();
  ASSERT_EQ(again.values().size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The default is the opposite of the stored value, so a lost key fails. For i = 0 true was
    // stored and the default is false; for i = 1 it is the other way round.
    EXPECT_EQ(again.getBoolForKey(keys[i], i % 2 != 0), i % 2 == 0) << keys[i];
  }
}

TEST_F(FileStoreTest, AHandMendedFileWithNotesBlankLinesAndCrLfReads) {
  write(
      "# pocket-melody-parade store 1\r\n# music off for the night\r\n\r\nSoundOn=false\r\n# "
      "end\r\n");
  engine::FileStore store(path_);
  EXPECT_TRUE(recorder_.warnings.empty());
  EXPECT_FALSE(store.getBoolForKey("SoundOn", true));
  // One value means that neither the note nor the blank line became a key.
  EXPECT_EQ(store.values().size(), 1u);
}

// One damaged file. The name becomes part of the test's name, so it must be made of letters and
// digits; the bytes are a std::string so that they can contain zeros.
struct BadFile {
  const char* name;
  std::string bytes;
  const char* fault;  // part of the warning
};

class DamagedFileTest : public FileStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedFileTest, ReadsAsEmptyWithOneWarningAndTheNextFlushRepairsIt) {
  write(GetParam().bytes);
  engine::FileStore store(path_);
  EXPECT_TRUE(store.values().empty());
  EXPECT_FALSE(store.getBoolForKey("SoundOn", false));
  // An assertion, because the checks below index the first warning.
  ASSERT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_NE(recorder_.warnings[0].find(path_), std::string::npos) << recorder_.warnings[0];
  EXPECT_NE(recorder_.warnings[0].find(GetParam().fault), std::string::npos)
      << recorder_.warnings[0];

  // The warning says where the old file will be; it stays in place until a flush replaces it.
  EXPECT_NE(recorder_.warnings[0].find("kept as " + path_ + ".bad"), std::string::npos)
      << recorder_.warnings[0];
  // Building the store on a damaged file must not alter it; the move aside waits for the flush.
  EXPECT_EQ(read(), GetParam().bytes);
  store.setBoolForKey("SoundOn", true);
  store.flush();
  EXPECT_TRUE(store.lastFlushSucceeded());
  std::ifstream aside(path_ + ".bad", std::ios::binary);
  std::stringstream kept;
  kept << aside.rdbuf();
  EXPECT_EQ(kept.str(), GetParam().bytes);
  engine::FileStore repaired(path_);
  // Still one warning, so the repaired file was read without complaint.
  EXPECT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_TRUE(repaired.getBoolForKey("SoundOn", false));
  // A second flush does not move the good file aside.
  repaired.flush();
  std::ifstream again(path_ + ".bad", std::ios::binary);
  std::stringstream stillKept;
  stillKept << again.rdbuf();
  // Had the second flush moved the current file aside, this copy would now hold SoundOn=true
  // instead of the damaged bytes.
  EXPECT_EQ(stillKept.str(), GetParam().bytes);
}

const std::string kHead = "# pocket-melody-parade store 1\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFileTest,
    ::testing::Values(
        BadFile{"Empty", "", "empty"}, BadFile{"CutMidLine", kHead + "SoundOn=tr", "truncated"},
        BadFile{"CutAtLineEnd", kHead + "SoundOn=true\n", "no \"# end\""},
        BadFile{"HeaderOnlyCut", "# pocket-melody", "truncated"},
        BadFile{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary"},
        BadFile{"Foreign", "[settings]\nSoundOn=1\n", "not a store file"},
        BadFile{"OtherVersion", "# pocket-melody-parade store 7\n# end\n", "unsupported"},
        BadFile{"NoEquals", kHead + "SoundOn\n# end\n", "line 2: not a key=value"},
        BadFile{"EmptyKey", kHead + "=true\n# end\n", "line 2: empty key"},
        BadFile{"BadEscape", kHead + "Sound%4=true\n# end\n", "escape"},
        BadFile{"Repeated", kHead + "A=true\nA=false\n# end\n", "line 3: the key is repeated"},
        BadFile{"TextAfterEnd", kHead + "A=true\n# end\nB=true\n", "after the \"# end\""},
        BadFile{"TooLarge", kHead + std::string(std::size_t{1} << 20, '#') + "\n# end\n",
                "too large"}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

TEST_F(FileStoreTest, AFolderInPlaceOfTheFileIsAWarningNotACrash) {
  fs::create_directory(path_);
  engine::FileStore store(path_);
  EXPECT_TRUE(store.values().empty());
  ASSERT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_NE(recorder_.warnings[0].find("cannot be read"), std::string::npos);
}

// A flush that cannot write (its folder gone) says so once, however often it is tried, leaves
// the old file as it was and keeps the values for the next try, which succeeds once it can.
TEST_F(FileStoreTest, AFailedWriteWarnsOnceAndLeavesTheOldFileAsItWas) {
  fs::create_directory(dir_ / "settings");
  const std::string path = (dir_ / "settings" / "store.txt").string();
  std::ofstream(path, std::ios::binary) << kHead << "SoundOn=false\n# end\n";
  engine::FileStore store(path);
  fs::rename(dir_ / "settings", dir_ / "away");
  store.setBoolForKey("SoundOn", true);
  store.flush();
  store.flush();
  EXPECT_FALSE(store.lastFlushSucceeded());
  ASSERT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_NE(recorder_.warnings[0].find("unchanged"), std::string::npos);
  EXPECT_TRUE(store.getBoolForKey("SoundOn", false));  // kept for the next try
  EXPECT_EQ(fs::directory_iterator(dir_ / "away")->path().filename(), "store.txt");
  EXPECT_FALSE(
      engine::FileStore((dir_ / "away" / "store.txt").string()).getBoolForKey("SoundOn", true));

  fs::rename(dir_ / "away", dir_ / "settings");
  store.flush();
  EXPECT_TRUE(store.lastFlushSucceeded());
  EXPECT_TRUE(engine::FileStore(path).getBoolForKey("SoundOn", false));
  EXPECT_EQ(recorder_.warnings.size(), 1u);
}

// Whatever stands where an older build put its temporary file, a link to another file or a
// folder, is left alone: the flush writes the store, never through the link, and says nothing.
TEST_F(FileStoreTest, ALinkOrAFolderNamedLikeTheTemporaryFileIsLeftAlone) {
  const std::string victim = (dir_ / "victim.txt").string();
  std::ofstream(victim, std::ios::binary) << "someone else's file\n";
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a folder");
    const std::string tmp = path_ + ".tmp";
    if (link) {
      fs::create_symlink(victim, tmp);
    } else {
      fs::create_directory(tmp);
    }
    {
      engine::FileStore store(path_);
      store.setBoolForKey("SoundOn", link);
      store.flush();
      store.flush();
      EXPECT_TRUE(store.lastFlushSucceeded());
    }
    EXPECT_EQ(engine::FileStore(path_).getBoolForKey("SoundOn", !link), link);
    EXPECT_FALSE(fs::is_symlink(path_));
    EXPECT_EQ(link ? fs::is_symlink(tmp) : fs::is_directory(tmp), true);
    EXPECT_EQ(read(victim), "someone else's file\n");
    EXPECT_TRUE(recorder_.warnings.empty()) << recorder_.warnings.front();
    // Nothing of the flush is left beside the store.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 3u);  // the store, the victim, and what stands at .tmp
    fs::remove(tmp);
  }
}

// A value that cannot be read costs that key alone, with one warning: every other choice the
// file holds is read.
TEST_F(FileStoreTest, AValueThatCannotBeReadCostsOnlyItsKey) {
  for (const char* bad : {"yes", "1e999", "nan", "inf", "-inf", "0,7"}) {
    SCOPED_TRACE(bad);
    recorder_.warnings.clear();
    write(kHead + "ParentGate=true\nVolume=" + bad + "\nSoundOn=false\n# end\n");
    engine::FileStore store(path_);
    EXPECT_TRUE(store.getBoolForKey("ParentGate", false));
    EXPECT_FALSE(store.getBoolForKey("SoundOn", true));
    EXPECT_EQ(store.getFloatForKey("Volume", 0.25f), 0.25f);
    EXPECT_EQ(store.values().size(), 2u);
    ASSERT_EQ(recorder_.warnings.size(), 1u);
    EXPECT_NE(recorder_.warnings[0].find("line 3: the value of \"Volume\""), std::string::npos)
        << recorder_.warnings[0];
  }
}

// The store writes only what it reads back: every finite float, the largest too, round-trips;
// infinities and NaN are refused at the call with a warning, and the key keeps what it held.
TEST_F(FileStoreTest, OnlyNumbersThatReadBackAreWritten) {
  const float largest = std::numeric_limits<float>::max();
  {
    engine::FileStore store(path_);
    store.setFloatForKey("Largest", largest);
    store.setFloatForKey("Smallest", -std::numeric_limits<float>::denorm_min());
    store.setFloatForKey("Volume", 0.5f);
    for (const float bad :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
      store.setFloatForKey("Volume", bad);
    }
    EXPECT_EQ(store.getFloatForKey("Volume", 0.0f), 0.5f);
    EXPECT_EQ(recorder_.warnings.size(), 3u);
    store.flush();
  }
  recorder_.warnings.clear();
  engine::FileStore again(path_);
  EXPECT_TRUE(recorder_.warnings.empty()) << recorder_.warnings.front();
  EXPECT_EQ(again.getFloatForKey("Largest", 0.0f), largest);
  EXPECT_EQ(again.getFloatForKey("Smallest", 0.0f), -std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(again.getFloatForKey("Volume", 0.0f), 0.5f);
}

// A host that set a comma-decimal locale changes nothing: the file is written and read with a
// point, as on every other machine.
TEST_F(FileStoreTest, TheFileIsTheSameInEveryLocale) {
  const pmp::test::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no comma-decimal locale could be had";
  {
    engine::FileStore store(path_);
    store.setFloatForKey("Volume", 0.7f);
    store.flush();
  }
  EXPECT_EQ(read(), kHead + "Volume=0.7\n# end\n");
  engine::FileStore again(path_);
  EXPECT_EQ(again.getFloatForKey("Volume", 0.0f), 0.7f);
  EXPECT_TRUE(recorder_.warnings.empty());
}

TEST_F(FileStoreTest, AFolderThatDoesNotExistIsAWarningOnFlush) {
  engine::FileStore store((dir_ / "missing" / "store.txt").string());
  store.setBoolForKey("SoundOn", true);
  store.flush();
  EXPECT_FALSE(store.lastFlushSucceeded());
  // The single warning covers both steps: a store whose file is absent is built silently, and the
  // flush reports the failure once.
  EXPECT_EQ(recorder_.warnings.size(), 1u);
}

}  // namespace

namespace {

// A store given as a symbolic link (settings kept in a dotfiles folder): the flush writes the
// file the link names, and the link stays a link.
TEST_F(FileStoreTest, ALinkedStoreUpdatesTheLinkedFileAndKeepsTheLink) {
  fs::create_directory(dir_ / "dotfiles");
  const std::string target = (dir_ / "dotfiles" / "pocket-melody").string();
  std::ofstream(target, std::ios::binary) << kHead << "SoundOn=false\n# end\n";
  // The link text is relative, so it resolves against the folder holding the link, not the working
  // directory of the test.
  fs::create_symlink("dotfiles/pocket-melody", path_);
  {
    engine::FileStore store(path_);
    EXPECT_FALSE(store.getBoolForKey("SoundOn", true));
    store.setBoolForKey("SoundOn", true);
    store.flush();
    EXPECT_TRUE(store.lastFlushSucceeded());
  }
  EXPECT_TRUE(fs::is_symlink(path_));
  // Opened by the target's own path, which shows that the value landed in the linked file.
  engine::FileStore again(target);
  EXPECT_TRUE(again.getBoolForKey("SoundOn", false));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  EXPECT_TRUE(recorder_.warnings.empty());
}

// A link to a file that is not there yet: the first flush creates it where the link points.
TEST_F(FileStoreTest, ALinkToAMissingFileCreatesItThere) {
  const std::string target = (dir_ / "elsewhere.txt").string();
  fs::create_symlink(target, path_);
  engine::FileStore store(path_);
  store.setBoolForKey("SoundOn", true);
  store.flush();
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_TRUE(engine::FileStore(path_).getBoolForKey("SoundOn", false));
}

// Links that lead round in a loop name no file: the store is refused with one warning that says
// so, nothing is read, and no flush replaces a link with a plain file.
TEST_F(FileStoreTest, ALoopOfLinksIsRefusedAndLeftAsItIs) {
  const std::string other = (dir_ / "other").string();
  fs::create_symlink(other, path_);
  fs::create_symlink(path_, other);
  engine::FileStore store(path_);
  ASSERT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_NE(recorder_.warnings[0].find("loop"), std::string::npos) << recorder_.warnings[0];
  store.setBoolForKey("SoundOn", true);
  EXPECT_TRUE(store.getBoolForKey("SoundOn", false));  // for this run
  store.flush();
  EXPECT_FALSE(store.lastFlushSucceeded());
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_TRUE(fs::is_symlink(other));
  // The refused flush reports failure through its result and adds no second warning.
  EXPECT_EQ(recorder_.warnings.size(), 1u);
}

// The one copy kept aside is the first damaged file: a second one does not replace it.
TEST_F(FileStoreTest, ASecondDamagedFileLeavesTheFirstKeptAside) {
  write("first damage\n");
  engine::FileStore first(path_);
  // Nothing was set, yet this flush still replaces the damaged file and moves it aside. The second
  // store's warning depends on that copy being there.
  first.flush();
  write("second damage\n");
  engine::FileStore second(path_);
  ASSERT_EQ(recorder_.warnings.size(), 2u);
  EXPECT_NE(recorder_.warnings[1].find("still holds the first damaged file"), std::string::npos)
      << recorder_.warnings[1];
  second.setBoolForKey("SoundOn", true);
  second.flush();
  EXPECT_TRUE(second.lastFlushSucceeded());
  std::ifstream aside(path_ + ".bad", std::ios::binary);
  std::stringstream kept;
  kept << aside.rdbuf();
  EXPECT_EQ(kept.str(), "first damage\n");
  EXPECT_TRUE(engine::FileStore(path_).getBoolForKey("SoundOn", false));
}

// A killed run can leave its temporary file: the next start removes it and reads the store.
TEST_F(FileStoreTest, ATemporaryFileLeftByAKilledRunIsRemovedAtStart) {
  write(kHead + "SoundOn=true\n# end\n");
  std::ofstream(path_ + ".tmp", std::ios::binary) << kHead << "SoundOn=fa";
  std::ofstream(path_ + ".tmp.a1B2c3", std::ios::binary) << kHead << "SoundOn=fa";
  std::ofstream(path_ + ".tmp.notes", std::ios::binary) << "not ours";  // not a flush's name
  // Left a while ago, as a killed run leaves them (one made this instant may be a flush of
  // another toy's about to lock it).
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const char* left : {".tmp", ".tmp.a1B2c3", ".tmp.notes"}) {
    fs::last_write_time(path_ + left, past);
  }
  engine::FileStore store(path_);
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  EXPECT_FALSE(fs::exists(path_ + ".tmp.a1B2c3"));
  EXPECT_TRUE(fs::exists(path_ + ".tmp.notes"));
  EXPECT_TRUE(store.getBoolForKey("SoundOn", false));
  EXPECT_TRUE(recorder_.warnings.empty());
}

// Two toys on one store: one flushing again and again while others start on it (each start
// clears what killed runs left). No flush of the first may lose its temporary to a start, and
// every start finds the file.
TEST_F(FileStoreTest, ATemporaryAnotherToyIsWritingIsLeftAloneByAStart) {
  engine::FileStore writer(path_);
  writer.setFloatForKey("Count", 0.0f);
  writer.flush();
  ASSERT_TRUE(writer.lastFlushSucceeded());
  constexpr int kStarters = 6;
  constexpr int kStartsEach = 500;
  std::vector<pid_t> starters;
  for (int i = 0; i < kStarters; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int missing = 0;
      for (int n = 0; n < kStartsEach; ++n) {
        engine::FileStore started(path_);
        if (started.values().count("Count") == 0) ++missing;
      }
      ::_exit(missing == 0 ? 0 : 1);
    }
    starters.push_back(pid);
  }
  int lost = 0;
  int flushes = 0;
  std::vector<int> statuses(starters.size(), -1);
  const auto reap = [&](bool wait) {
    bool running = false;
    for (std::size_t i = 0; i < starters.size(); ++i) {
      if (statuses[i] != -1) continue;
      int status = 0;
      if (::waitpid(starters[i], &status, wait ? 0 : WNOHANG) == starters[i]) {
        statuses[i] = status;
      } else {
        running = true;
      }
    }
    return running;
  };
  for (; flushes < 400 || (flushes < 20000 && reap(false)); ++flushes) {
    writer.setFloatForKey("Count", static_cast<float>(flushes));
    writer.flush();
    if (!writer.lastFlushSucceeded()) ++lost;
  }
  reap(true);
  for (const int status : statuses) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a start found no store";
  }
  EXPECT_EQ(lost, 0) << "of " << flushes << " flushes";
  EXPECT_TRUE(recorder_.warnings.empty()) << recorder_.warnings.front();
  engine::FileStore after(path_);
  EXPECT_EQ(after.getFloatForKey("Count", -1.0f), static_cast<float>(flushes - 1));
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << entry.path() << " was left behind";
  }
}

}  // namespace
