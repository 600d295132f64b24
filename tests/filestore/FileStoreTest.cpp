/*
 * Checks how a key-value store kept in a text file reads, writes and recovers, using real files.
 * Each test gets its own temporary folder and installs a recorder as the engine's observer, so
 * what the store reports can be counted and searched. A test usually puts bytes or links on disk,
 * builds a store on that path, changes values in memory, flushes, and then looks at the raw bytes
 * or builds a second store to see what reached the disk. Order matters: a store reads its file
 * when it is built, so the disk has to be set up first.
 */
#include "engine/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The observer is global state. It is set after the folder exists and cleared before the fixture,
// which owns the recorder, is destroyed.
class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pmp-filestore-XXXXXX").string();
    // mkdtemp replaces the trailing X characters inside the string itself, so the pattern holds
    // the real folder name only after this call. The assertion stops the test before a path is
    // built from a folder that was not made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "store.txt").string();
    engine::setObserver(&recorder_);
  }
  void TearDown() override {
    // Cleared first, so the engine is not left with a pointer to a recorder that is about to go
    // away.
    engine::setObserver(nullptr);
    fs::remove_all(dir_);
  }
  // The stream is a temporary: it closes at the end of the statement, so the bytes are in the file
  // before a store opens it. Binary mode keeps CR LF and zero bytes as given.
  void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  // Returns the exact bytes on disk, following a link if there is one. A file that can't be opened
  // gives an empty string, not a failure.
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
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

// The Binary case passes its length, 16, because the text has zero bytes inside and would
// otherwise be cut at the first. TooLarge uses 1,048,576 # characters, which form an ordinary
// note, so size is its one fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFileTest,
    ::testing::Values(
        BadFile{"Empty", "", "empty"}, BadFile{"CutMidLine", kHead + "SoundOn=tr", "truncated"},
        BadFile{"CutAtLineEnd", kHead + "SoundOn=true\n", "no \"# end\""},
        BadFile{"HeaderOnlyCut", "# pocket-melody", "truncated"},
        BadFile{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary"},
        BadFile{"Foreign", "[settings]\nSoundOn=1\n", "not a store file"},
        BadFile{"OtherVersion", "# pocket-melody-parade store 7\n# end\n", "unsupported"},
        BadFile{"BadValue", kHead + "SoundOn=yes\n# end\n", "line 2: the value"},
        BadFile{"NumberOutOfRange", kHead + "Volume=1e999\n# end\n", "line 2: the value"},
        BadFile{"NotANumber", kHead + "Volume=nan\n# end\n", "line 2: the value"},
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

TEST_F(FileStoreTest, AFailedWriteWarnsAndLeavesTheOldFileAsItWas) {
  write(kHead + "SoundOn=false\n# end\n");
  const std::string before = read();
  // Built before the obstacle is put in place, because a store clears a leftover temporary file
  // when it starts.
  engine::FileStore store(path_);
  // Something that cannot be opened for writing stands where the new file goes.
  fs::create_directory(path_ + ".tmp");
  store.setBoolForKey("SoundOn", true);
  store.flush();
  EXPECT_FALSE(store.lastFlushSucceeded());
  ASSERT_EQ(recorder_.warnings.size(), 1u);
  EXPECT_NE(recorder_.warnings[0].find("unchanged"), std::string::npos);
  EXPECT_EQ(read(), before);
  EXPECT_TRUE(store.getBoolForKey("SoundOn", false));  // kept for the next try

  fs::remove(path_ + ".tmp");
  // No value is set again: the retry must write the change that the failed flush kept in memory.
  store.flush();
  EXPECT_TRUE(store.lastFlushSucceeded());
  EXPECT_TRUE(engine::FileStore(path_).getBoolForKey("SoundOn", false));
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
  // The leftover is cut in the middle of a value and disagrees with the store, so reading true
  // below proves that the complete file was used.
  std::ofstream(path_ + ".tmp", std::ios::binary) << kHead << "SoundOn=fa";
  engine::FileStore store(path_);
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  EXPECT_TRUE(store.getBoolForKey("SoundOn", false));
  EXPECT_TRUE(recorder_.warnings.empty());
}

}  // namespace
