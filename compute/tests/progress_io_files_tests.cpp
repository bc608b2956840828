// The save files without the writer thread: gzip members (a bomb refused at its first piece),
// the rotation to the previous copy, loading the three slots from folders in every state they
// can be found in, the files that do not read copied aside and told in the error log (hostile
// slot files, names that are no plain file, settings with bad values or none; a file that stays
// told once, a sparse one copied with its holes), copies that never replace one another, the
// slots held when a backup cannot be made, and a writer killed at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "progress/gzip.hpp"
#include "progress/io.hpp"
#include "progress/migrate/migrate.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/settings_file.hpp"
#include "test_support.hpp"

namespace tessarine::compute::progress {
namespace {

namespace fs = std::filesystem;

using platform::test_support::read_file;

// Writes the raw bytes straight under the given name, making missing parent folders and cutting
// off what the file held. This goes round write_save, so no previous copy is rotated and a test
// can plant damaged files. The length comes from the view, so zero bytes inside it are written
// too.
void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A current profile told apart by its world speed.
std::string profile_json(std::int32_t marker, std::size_t levels = 0) {
  // The marker travels in preferred_world_speed, which a test reads back after loading to learn
  // which file a profile came from. The tests take markers other than 1, because a slot that
  // starts anew shows speed 1 and the two could not be told apart.
  Progress progress = Progress::create();
  progress.preferred_world_speed = marker;
  for (std::size_t index = 0; index < levels; ++index) {
    LevelProgress level;
    level.id = "l" + std::to_string(index);
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < 40; ++line) {
      lines.push_back("robo_forward() # line " + std::to_string(line * index));
    }
    level.solutions.emplace(robo_api::CodeableKind::Robot,
                            std::make_shared<const std::vector<std::string>>(std::move(lines)));
    progress.levels.push_back(std::move(level));
  }
  return progress_to_json(progress);
}

// The settings file's text with the given volumes.
std::string settings_json(std::uint32_t sound_vol, std::uint32_t music_vol = Volumes{}.music) {
  Profiles settings;
  settings.settings.volumes.sound = sound_vol;
  settings.settings.volumes.music = music_vol;
  return profiles_to_json(settings);
}

// Finds plain files only, so a folder or FIFO that was moved aside under such a name is left out;
// copies_in finds those too. A folder that does not exist gives an empty list, because the
// iterator reports through the error code instead of throwing. The result is sorted, since
// directory order is unspecified.
std::vector<fs::path> backups_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    if (entry.path().string().ends_with(".save.backup") && entry.is_regular_file()) {
      found.push_back(entry.path());
    }
  }
  std::ranges::sort(found);
  return found;
}

// The copies put aside in `folder` whose names begin with `stem` and a dash and end with
// `ending`, of any kind of file.
std::vector<fs::path> copies_in(const fs::path& folder, const std::string& stem,
                                std::string_view ending = ".save.backup") {
  std::vector<fs::path> found;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    const std::string name = entry.path().filename().string();
    // The dash after the stem keeps the groups apart: stem "0" takes "0-<time>.save.backup" but
    // not "old-0-<time>.save.backup", which belongs to stem "old-0". A name ending in ".tmp" does
    // not match the ending.
    if (name.starts_with(stem + "-") && name.ends_with(ending)) found.push_back(entry.path());
  }
  std::ranges::sort(found);
  return found;
}

// The lines of a text file, without their line breaks.
std::vector<std::string> lines_of(const fs::path& path) {
  // A file that does not exist gives no lines, so a test may ask for the error log before anything
  // was written to it. A last line without a line break still counts as one.
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Points the save folder at a new temporary folder and records the save files' log lines.
class SaveFilesTest : public testing::Test {
 protected:
  // The save folder itself is not created here, as loading from a place without one is among the
  // tested states. The working directory must be remembered before it is changed, or TearDown
  // would have nothing to go back to.
  void SetUp() override {
    base_ = data_home_.path();
    folder_ = base_ / "tessarine";
    previous_directory_ = fs::current_path();
    fs::current_path(base_);  // "error.log" lands here
    // The sink keeps the last 16 messages and drops older ones. The fixture holds a share of it,
    // so TearDown can find this very sink among the logger's sinks and take it out again.
    log_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    platform::logger(k_io_log_target)->sinks().push_back(log_);
  }

  // Runs before the members are destroyed, so the process has already left the temporary folder
  // when data_home_ goes. Without the erase the sink would stay on the logger and gather the
  // messages of later tests as well.
  void TearDown() override {
    auto& sinks = platform::logger(k_io_log_target)->sinks();
    std::erase(sinks, log_);
    fs::current_path(previous_directory_);
  }

  [[nodiscard]] std::vector<std::string> log_lines() const { return log_->last_formatted(); }

  // The entries of "error.log" (which lands in the base folder), one a line.
  [[nodiscard]] std::vector<std::string> error_log() const { return lines_of(base_ / "error.log"); }

  platform::test_support::ScopedDataHome data_home_;
  fs::path base_;
  fs::path folder_;
  fs::path previous_directory_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_;
};

// ---- gzip ----

TEST(GzipTest, WritesTheFixedHeaderAndReadsItBack) {
  std::string text;
  for (int line = 0; line < 20000; ++line)
    text += "line " + std::to_string(line * 7919 % 1000) + "\n";
  const std::string packed = gzip_compress(text);
  // The explicit length is needed because the header holds zero bytes: built from the literal
  // alone, the string would end after three characters.
  const std::string header("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  EXPECT_EQ(packed.substr(0, 10), header);
  EXPECT_EQ(gzip_decompress(packed).value(), text);
  EXPECT_EQ(gzip_decompress(gzip_compress("")).value(), "");
}

TEST(GzipTest, ReadsMembersWithOtherHeaders) {
  // A member with a file name, a time and the Unix system byte, as other tools write them.
  z_stream stream{};
  // To zlib, 15 is the window size in bits and the added 16 asks for a gzip wrapper instead of its
  // own. deflateSetHeader below works only on such a stream, and only before the first call of
  // deflate.
  ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  char name[] = "profile.json";
  gz_header header{};
  header.time = 1600000000;
  header.os = 3;
  header.name = reinterpret_cast<Bytef*>(name);
  ASSERT_EQ(deflateSetHeader(&stream, &header), Z_OK);
  std::string text = "{\"a\":1}";
  std::string out(256, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(text.data());
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One call must finish the stream, which it can because the 256 bytes of output have ample room
  // for this short text. Z_STREAM_END confirms that the trailer was written as well.
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts the unused zero bytes behind the member, so that the reader gets the member alone. The
  // total has to be read before deflateEnd releases the stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  EXPECT_EQ(gzip_decompress(out).value(), text);
}

TEST(GzipTest, RefusesDamagedStreams) {
  const std::string packed = gzip_compress("some profile text, long enough to deflate");
  // In order: no gzip header at all, no bytes, a trailer short of three of its eight bytes, the
  // ten header bytes with only two bytes of data, and a changed checksum. The last one hits the
  // third byte of the CRC, which lies at size - 8 to size - 5, so the text inflates whole and only
  // the check can refuse it.
  for (const std::string& damaged :
       {std::string("plain text"), std::string(), packed.substr(0, packed.size() - 3),
        packed.substr(0, 12), std::string(packed).replace(packed.size() - 6, 1, "\x01")}) {
    EXPECT_FALSE(gzip_decompress(damaged).has_value()) << damaged.size();
  }
}

// A gzip member of `length` zero bytes, made a mebibyte at a time: a bomb, as small as deflate
// makes it.
std::string zero_bomb(std::size_t length) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zeros(std::size_t{1} << 20, '\0');
  std::string out;
  std::array<char, 64 * 1024> buffer{};
  // Whole blocks are fed, so a length that is no multiple of a mebibyte is rounded up to the next
  // one. The block that reaches the length is the last and is given with Z_FINISH, which makes
  // deflate close the member.
  for (std::size_t given = 0; given < length; given += zeros.size()) {
    const bool last = given + zeros.size() >= length;
    // The same block of zeros serves every turn. The pointer and the count must be set anew each
    // time, because deflate moves them along as it consumes the input.
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    int status = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return out;
}

TEST(ReadSave, AGzipBombOfZeroBytesFailsAtTheFirstPieceItInflates) {
  // More than the bound lets through: without a look at the text, all of it up to the bound
  // would be inflated first.
  const std::string bomb = zero_bomb(k_max_decompressed_bytes + (std::size_t{1} << 20));
  // Counts the compressed bytes that read_save has pulled so far. It is the test's measure of how
  // early the reading stopped.
  std::size_t handed = 0;
  const auto save = read_save([&](std::span<char> buffer) -> std::expected<std::size_t, SaveError> {
    // Hands out as much as fits the buffer or is left of the bomb. Once everything is handed out
    // the size is 0, which is how the source tells its end.
    const std::size_t size = std::min(buffer.size(), bomb.size() - handed);
    std::copy_n(bomb.data() + handed, size, buffer.data());
    handed += size;
    return size;
  });
  ASSERT_FALSE(save.has_value());
  EXPECT_EQ(save.error().message, "decompressed save is not JSON text (control character 0x00)");
  // The whole bomb is larger than what was asked for: the failure must come before more than one
  // input buffer's worth of compressed bytes has been taken. A reader that inflated up to its
  // bound first would fail here even if it ended with an error.
  EXPECT_LE(handed, k_gzip_buffer_bytes) << "of " << bomb.size() << " bytes";
}

TEST(GzipTest, Utf8Check) {
  for (const std::string_view good : {"", "abc", "\u00E9\u20AC\U0001F600"}) {
    EXPECT_TRUE(is_utf8(good)) << good;
  }
  // One sample for each way to be wrong: a lead byte without its follower, an overlong form of
  // "/", a surrogate (U+D800), a value above U+10FFFF and a byte that UTF-8 does not use at all.
  for (const std::string_view bad :
       {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(is_utf8(bad));
  }
}

// ---- Writing ----

TEST_F(SaveFilesTest, FolderAndNames) {
  EXPECT_EQ(save_dir(), folder_);
  EXPECT_EQ(slot_path(2), folder_ / "2.save");
  EXPECT_EQ(old_slot_path(1), folder_ / "old-1.save");
  EXPECT_THROW((void)slot_path(3), platform::FatalError);
  EXPECT_THROW((void)old_slot_path(3), platform::FatalError);
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(save_dir(), fs::path("./"));
  if (home) ::setenv("HOME", home, 1);
}

TEST_F(SaveFilesTest, RewritesKeepThePreviousFileAsTheOldCopy) {
  // The slot is empty at this first write, so there is nothing to rotate and no old copy appears.
  // The second write moves the bytes of the first to the old name unchanged, after which the slot
  // reads as 6 and the old copy as 5.
  ASSERT_TRUE(write_save(1, profile_json(5)).has_value());
  EXPECT_FALSE(fs::exists(old_slot_path(1)));
  const std::string first = read_file(slot_path(1));
  EXPECT_EQ(first.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10));
  ASSERT_TRUE(write_save(1, profile_json(6)).has_value());
  EXPECT_EQ(read_file(old_slot_path(1)), first);
  EXPECT_EQ(load_save(1, slot_path(1)).value().preferred_world_speed, 6);
  EXPECT_EQ(load_save(1, old_slot_path(1)).value().preferred_world_speed, 5);
  ASSERT_TRUE(write_profiles("{\"x\":1}").has_value());
  EXPECT_EQ(read_file(folder_ / "profiles.json"), "{\"x\":1}");
  for (const auto& entry : fs::directory_iterator(folder_)) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

TEST_F(SaveFilesTest, AFailedCopyLeavesThePreviousCopyAloneAndStillWritesTheSlot) {
  ASSERT_TRUE(write_save(1, profile_json(5)).has_value());
  fs::remove(old_slot_path(1));
  // A folder under the old copy's name makes the rotation fail, as a file cannot take its place.
  // The slot itself can still be written.
  fs::create_directories(old_slot_path(1));
  const auto written = write_save(1, profile_json(6));
  ASSERT_TRUE(written.has_value()) << written.error().message;
  // The result has two levels: the outer one tells whether the slot was written, and previous_copy
  // inside a success carries the error of the rotation. A caller that looks only at the outer one
  // does not learn that the older save was not kept.
  ASSERT_TRUE(written->previous_copy.has_value());
  EXPECT_NE(written->previous_copy->message.find("(os error "), std::string::npos)
      << written->previous_copy->message;
  EXPECT_EQ(load_save(1, slot_path(1)).value().preferred_world_speed, 6);
  EXPECT_TRUE(fs::is_directory(old_slot_path(1)));
}

TEST_F(SaveFilesTest, BackupsCopyTheSlotFileAndNeverReplaceOneAnother) {
  EXPECT_TRUE(backup_save(0).has_value());  // nothing to copy
  EXPECT_TRUE(backups_in(base_).empty());
  write_bytes(slot_path(0), "first");
  ASSERT_TRUE(backup_save(0).has_value());
  write_bytes(slot_path(0), "second");
  ASSERT_TRUE(backup_save(0).has_value());
  // Two within one second each keep a name of their own.
  const auto found = backups_in(folder_);
  ASSERT_EQ(found.size(), 2u);
  std::vector<std::string> contents = {read_file(found[0]), read_file(found[1])};
  // The contents are sorted because the order of names need not be the order of writing. Of two
  // names with the same time, one going on with "-2" sorts ahead of one going on with
  // ".save.backup", since a dash is below a dot.
  std::ranges::sort(contents);
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(found[0].filename().string().starts_with("0-"));
  EXPECT_EQ(read_file(slot_path(0)), "second");
}

// Every name a copy of slot 0 could take in the next seconds holds an earlier copy.
void fill_copy_names(const fs::path& folder, std::string_view bytes) {
  const UtcDateTime now = UtcDateTime::now();
  // Takes 31 names, from one second before now to 29 seconds after it. The caller must reach its
  // copy within that window, and the second before covers a clock that steps back slightly.
  for (std::int64_t second = -1; second < 30; ++second) {
    write_bytes(folder / ("0-" + format_file_time({now.seconds + second, 0}) + ".save.backup"),
                bytes);
  }
}

TEST_F(SaveFilesTest, ACopyAsideTakesTheNextFreeNameAndLeavesAnEarlierCopyAlone) {
  fill_copy_names(folder_, "earlier");
  write_bytes(slot_path(0), "damaged");
  const auto kept = keep_aside(slot_path(0), "0", "save");
  ASSERT_TRUE(kept.has_value()) << kept.error().located();
  // Whichever second the copy falls in, its plain name is taken, so the first free one carries the
  // suffix "-2". The loop below then shows that none of the names already taken was written over.
  EXPECT_TRUE(kept->filename().string().ends_with("-2.save.backup")) << *kept;
  EXPECT_EQ(read_file(*kept), "damaged");
  for (const fs::path& copy : copies_in(folder_, "0")) {
    if (copy != *kept) {
      EXPECT_EQ(read_file(copy), "earlier") << copy;
    }
  }
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
}

// ---- Loading ----

// Which files of a slot a load copies aside.
enum class KeptAside : std::uint8_t { None, SlotFile, PreviousCopy, Both };

// The backups and kept arrays differ for a file that did read but came from an old version: it is
// backed up before its slot may be rewritten, yet it does not count as kept aside.
// OldVersionIsMigratedAndBackedUp is that case.
struct LoadCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // name in the folder, bytes
  std::array<std::int32_t, 3> speeds;                      // 1: a new profile
  std::array<bool, 3> backups;    // a backup of the slot file as it is now exists
  std::array<KeptAside, 3> kept;  // which files that did not read lie copied aside
  std::array<bool, 3> told;       // an error log line names the slot
  std::uint32_t sound_vol = Volumes{}.sound;
  bool settings_kept = false;  // the settings file lies copied aside
};

class LoadAllProfilesTest : public SaveFilesTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadAllProfilesTest, FallsBackSlotBySlotKeepingAsideWhatDidNotRead) {
  const LoadCase& item = GetParam();
  // Remembers what was planted, so a copy is compared with the original bytes and not with
  // whatever lies under the name after the load.
  std::map<std::string, std::string> bytes_of;
  for (const auto& [name, bytes] : item.files) {
    write_bytes(folder_ / name, bytes);
    bytes_of[name] = bytes;
  }
  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.settings.volumes.sound, item.sound_vol);
  ASSERT_EQ(loaded.profiles.size(), 3u);
  const auto backups = backups_in(folder_);
  const auto lines = error_log();
  for (std::uint64_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const std::string number = std::to_string(slot);
    const Progress& progress = loaded.profiles[slot];
    EXPECT_EQ(progress.preferred_world_speed, item.speeds[slot]);
    // Holds for slots of every origin: loaded, migrated from an older version or started anew. A
    // profile in memory is at the current version whatever its file said.
    EXPECT_EQ(progress.version, 10u);
    EXPECT_FALSE(is_slot_held(slot));
    const bool backed_up = std::ranges::any_of(backups, [&](const fs::path& path) {
      return path.filename().string().starts_with(number + "-") &&
             read_file(path) == read_file(slot_path(slot));
    });
    EXPECT_EQ(backed_up, item.backups[slot]);
    // Each file that did not read lies beside the saves, byte for byte.
    const KeptAside kept = item.kept[slot];
    const bool slot_kept = kept == KeptAside::SlotFile || kept == KeptAside::Both;
    const bool old_kept = kept == KeptAside::PreviousCopy || kept == KeptAside::Both;
    const auto slot_copies = copies_in(folder_, number);
    const auto old_copies = copies_in(folder_, "old-" + number);
    EXPECT_EQ(old_copies.size(), old_kept ? 1u : 0u);
    if (old_kept && old_copies.size() == 1) {
      EXPECT_EQ(read_file(old_copies[0]), bytes_of["old-" + number + ".save"]);
    }
    // Copies are counted only for a slot file that did not read. A migrated slot also has a copy
    // with the same kind of name, which the check of backed_up above covers.
    if (slot_kept) {
      ASSERT_EQ(slot_copies.size(), 1u);
      EXPECT_EQ(read_file(slot_copies[0]), bytes_of[number + ".save"]);
    }
    // What the title tells: whether the profile is one save older or starts anew.
    const SavesKeptAside told_as = !slot_kept && !old_kept               ? SavesKeptAside::None
                                   : progress.preferred_world_speed != 1 ? SavesKeptAside::Newest
                                   : kept == KeptAside::Both             ? SavesKeptAside::Both
                                                                         : SavesKeptAside::OnlySave;
    // Speed 1 stands for a slot that started anew. In DamagedWithGoodOldCopy slot 1 loads speed 8
    // with its slot file kept, which gives Newest; in BothDamaged slot 0 has speed 1 and both
    // files kept, which gives Both; MissingWithDamagedOldCopy has speed 1 and one file kept, which
    // gives OnlySave.
    EXPECT_EQ(saves_kept_aside(slot), told_as);
    const std::string words = "Error reading profile-" + number + ":";
    const auto told = std::ranges::count_if(
        lines, [&](const std::string& line) { return line.find(words) != std::string::npos; });
    // Exactly one line is expected per troubled slot, even in BothDamaged, where two files of slot
    // 0 failed. The same words must also have reached the logger, which the check of `warned`
    // below looks for.
    EXPECT_EQ(told, item.told[slot] ? 1 : 0);
    const bool warned = std::ranges::any_of(log_lines(), [&](const std::string& line) {
      return line.find(words) != std::string::npos;
    });
    EXPECT_EQ(warned, item.told[slot]);
  }
  EXPECT_EQ(copies_in(folder_, "profiles", ".json.backup").size(), item.settings_kept ? 1u : 0u);
  // Loading only reads when there is nothing to keep aside: a first start does not leave an empty
  // save folder behind.
  if (item.files.empty()) {
    EXPECT_FALSE(fs::exists(folder_));
  }
}

std::string fixture(std::string_view name) {
  return read_file(fs::path(TESSARINE_SAVE_FIXTURES) / name);
}

std::vector<LoadCase> load_cases() {
  // The two good files differ only in their speed, so a case that mixes them shows which file
  // ended up in which slot.
  const std::string good_7 = gzip_compress(profile_json(7));
  const std::string good_8 = gzip_compress(profile_json(8));
  const std::string old_version = gzip_compress(fixture("unversioned.json"));
  using enum KeptAside;
  // The values follow the order of LoadCase's members. An array given as {} is filled with zeros,
  // which reads as false, or as None, for the three slots; a short case thus expects no backup, no
  // copy and no line. The trailing sound volume and settings_kept are left out where their
  // defaults hold.
  return {
      {"EmptyFolder", {}, {1, 1, 1}, {}, {}, {}},
      {"AllGood",
       {{"0.save", good_7},
        {"1.save", good_8},
        {"2.save", good_7},
        {"profiles.json", settings_json(123)}},
       {7, 8, 7},
       {},
       {},
       {},
       123},
      {"PlainTextWithoutOldCopy",
       {{"0.save", "not gzip"}},
       {1, 1, 1},
       {true, false, false},
       {SlotFile, None, None},
       {true, false, false}},
      {"DamagedWithGoodOldCopy",
       {{"1.save", "not gzip"}, {"old-1.save", good_8}},
       {1, 8, 1},
       {false, true, false},
       {None, SlotFile, None},
       {false, true, false}},
      {"MissingWithDamagedOldCopy",
       {{"old-2.save", "not gzip"}},
       {1, 1, 1},
       {},
       {None, None, PreviousCopy},
       {false, false, true}},
      {"BothDamaged",
       {{"0.save", "not gzip"}, {"old-0.save", "nor this"}},
       {1, 1, 1},
       {true, false, false},
       {Both, None, None},
       {true, false, false}},
      {"DamagedJsonInside",
       {{"2.save", gzip_compress("{\"version\":10")}},
       {1, 1, 1},
       {false, false, true},
       {None, None, SlotFile},
       {false, false, true}},
      {"NotUtf8Inside",
       {{"2.save", gzip_compress("\"\xFF\"")}},
       {1, 1, 1},
       {false, false, true},
       {None, None, SlotFile},
       {false, false, true}},
      {"OldVersionIsMigratedAndBackedUp",
       {{"0.save", old_version}},
       {2, 1, 1},
       {true, false, false},
       {},
       {}},
      {"DamagedSettingsGiveDefaults",
       {{"profiles.json", "{"}, {"0.save", good_7}},
       {7, 1, 1},
       {},
       {},
       {},
       Volumes{}.sound,
       true},
  };
}

// The case's name becomes part of the test's name, so it must be unique within the list and made
// of letters and digits, as GoogleTest requires. The other two suites in here name their tests the
// same way.
INSTANTIATE_TEST_SUITE_P(Folders, LoadAllProfilesTest, testing::ValuesIn(load_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// A slot file the game cannot read, beside a previous copy it can.
struct HostileSlotFile {
  std::string name;
  // Gets the path instead of supplying bytes, because a FIFO or a folder has to be made under the
  // name itself. The folder around it must exist already.
  std::function<void(const fs::path& slot_file)> make;
  // Searched for as a part of the line, so it may stop before wording that comes from a parser, as
  // "could not be read (" does for the deeply nested text.
  std::string why;    // how the error log line says why it did not read
  bool plain = true;  // a plain file, copied aside; anything else is moved aside
};

// A current profile's text with `from` replaced by `to`.
std::string profile_json_with(std::string_view from, std::string_view to) {
  std::string text = profile_json(9);
  // Replaces the first match only. A pattern that is not there fails the test at this point, as
  // the unchanged profile would read well and the hostile case would test nothing.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class HostileSlotFileTest : public SaveFilesTest,
                            public testing::WithParamInterface<HostileSlotFile> {};

TEST_P(HostileSlotFileTest, IsKeptAsideToldAndNeverOverwrittenWhileThePreviousCopyLoads) {
  const HostileSlotFile& item = GetParam();
  const std::string previous = gzip_compress(profile_json(5));
  // The previous copy has to be written first: this also creates the save folder, without which
  // the mkfifo of the Fifo case would fail.
  write_bytes(old_slot_path(0), previous);
  item.make(slot_path(0));
  // Only a plain file is read here. Opening a FIFO that has no writer would block the test for
  // good.
  const std::string hostile = item.plain ? read_file(slot_path(0)) : std::string();

  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.profiles[0].preferred_world_speed, 5);  // one save older
  EXPECT_EQ(saves_kept_aside(0), SavesKeptAside::Newest);
  EXPECT_FALSE(is_slot_held(0));
  const auto copies = copies_in(folder_, "0");
  ASSERT_EQ(copies.size(), 1u);
  const fs::path copy = copies[0];
  if (item.plain) {
    EXPECT_EQ(read_file(copy), hostile);
  } else {
    // symlink_status asks about the name itself without opening what lies there. A FIFO or a
    // folder has no bytes to copy, so the name must be free after the load and the thing itself
    // must lie under the copy's name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(slot_path(0)))) << "moved, not copied";
    EXPECT_FALSE(fs::is_regular_file(copy));
  }
  // One line: which file, why, where its copy is and what the slot took instead.
  const auto lines = error_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Error reading profile-0: " + quoted(slot_path(0)) + " " + item.why),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("; it is kept as " + quoted(copy) +
                          "; the previous copy, one save older, was loaded from " +
                          quoted(old_slot_path(0))),
            std::string::npos)
      << lines[0];

  // Saving goes on, and never touches the copy; the good previous copy survives the first save.
  ASSERT_TRUE(write_save(0, profile_json(6)).has_value());
  // The slot file on disk was the unreadable one, so this save must not rotate it over the good
  // previous copy. The next save finds a good file in the slot and rotates that: the old copy then
  // holds 6 and the slot 7.
  EXPECT_EQ(read_file(old_slot_path(0)), previous);
  ASSERT_TRUE(write_save(0, profile_json(7)).has_value());
  EXPECT_EQ(load_save(0, old_slot_path(0)).value().preferred_world_speed, 6);
  EXPECT_EQ(load_save(0, slot_path(0)).value().preferred_world_speed, 7);
  EXPECT_EQ(copies_in(folder_, "0"), copies);
  if (item.plain) {
    EXPECT_EQ(read_file(copy), hostile);
  }
}

std::vector<HostileSlotFile> hostile_slot_files() {
  const auto bytes = [](std::string content) {
    // The content is captured by value because the function is stored in the test parameter and
    // runs long after this list was built.
    return [content](const fs::path& path) { write_bytes(path, content); };
  };
  const std::string good = gzip_compress(profile_json(8));
  // The number 99999999999999999999 exceeds even an unsigned 64-bit integer, whose largest value
  // is about 1.8e19, so it fails while it is read. The 100000 open brackets check that deep
  // nesting ends in an error rather than in an exhausted stack. CutInHalf keeps a valid gzip
  // header and fails only when the data runs out.
  return {
      {"NewerVersion", bytes(gzip_compress(profile_json_with("\"version\":10", "\"version\":11"))),
       "was written by a newer version of the game (save version 11; this game reads save "
       "versions up to 10)"},
      {"CutInHalf", bytes(good.substr(0, good.size() / 2)),
       "could not be read (unexpected end of file)"},
      {"OutOfRangeNumber",
       bytes(gzip_compress(profile_json_with("\"preferred_world_speed\":9",
                                             "\"preferred_world_speed\":99999999999999999999"))),
       "could not be read (invalid value: integer `99999999999999999999`"},
      {"NestedDeep", bytes(gzip_compress(std::string(100000, '['))), "could not be read ("},
      {"NotGzip", bytes("plain text"), "could not be read (invalid gzip data"},
      {"Fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "could not be read (not a plain file but a FIFO)", false},
      {"Folder", [](const fs::path& path) { fs::create_directories(path / "inside"); },
       "could not be read (not a plain file but a folder)", false},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSlotFileTest, testing::ValuesIn(hostile_slot_files()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(SaveFilesTest, AnUnreadableSlotFileThatStaysIsCopiedAsideAndToldOnceUntilItChanges) {
  const std::string newer = gzip_compress(profile_json_with("\"version\":10", "\"version\":11"));
  write_bytes(slot_path(1), newer);
  // The starts build on one another, so copies and lines are totals and not additions. The
  // appended "x" makes new content and with it a second copy and a second line. Emptying the log
  // takes both lines away, and the next start writes one again but finds its copy already there,
  // hence 2 copies and 1 line.
  const struct {
    std::string name;
    std::string append;      // added to the slot file before the start
    bool clear_log = false;  // the player empties the error log before the start
    std::size_t copies;      // copies aside after the start
    std::size_t lines;       // entries in the error log after the start
  } starts[] = {
      {"the first start", "", false, 1, 1},
      {"a second start over the same file", "", false, 1, 1},
      {"a third one", "", false, 1, 1},
      {"a start over a file that changed", "x", false, 2, 2},
      {"a start after the player emptied the error log", "", true, 2, 1},
      {"and the start after", "", false, 2, 1},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    // The old content is read into a string before write_bytes opens the file, which would
    // otherwise have emptied it already.
    if (!start.append.empty()) write_bytes(slot_path(1), read_file(slot_path(1)) + start.append);
    if (start.clear_log) write_bytes(base_ / "error.log", "");
    const Profiles loaded = load_all_profiles();
    // Holds at each start, also at those that add no line: what the player is told on the title
    // does not depend on whether the error log already has its entry. There is no previous copy
    // here, so the slot starts anew.
    EXPECT_EQ(saves_kept_aside(1), SavesKeptAside::OnlySave);
    const auto copies = copies_in(folder_, "1");
    ASSERT_EQ(copies.size(), start.copies);
    // The log's last line names the copy that holds the file as it is now.
    const auto lines = error_log();
    ASSERT_EQ(lines.size(), start.lines);
    const auto same = std::ranges::find_if(
        copies, [](const fs::path& copy) { return read_file(copy) == read_file(slot_path(1)); });
    ASSERT_NE(same, copies.end());
    EXPECT_NE(lines.back().find("it is kept as " + quoted(*same)), std::string::npos)
        << lines.back();
  }
}

TEST_F(SaveFilesTest, ASparseSlotFileIsCopiedAsideWithItsHolesAndReadsTheSame) {
  // Data at the start, in the middle and none at the end: a file of 4 MiB that takes a few
  // blocks, as one grown by a seek past its end.
  constexpr off_t k_length = off_t{4} << 20;
  // The last piece begins three bytes past the 2 MiB mark, so data that does not start on a
  // block's boundary must come out at the right place too.
  const std::vector<std::pair<off_t, std::string>> data = {
      {0, "not gzip at all"}, {off_t{1} << 20, "in the middle"}, {(off_t{2} << 20) + 3, "x"}};
  fs::create_directories(folder_);
  {
    const int fd = ::open(slot_path(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const auto& [at, bytes] : data) {
      // Writing past the end leaves the range before it unwritten, which a file system that
      // supports holes does not allocate. The ftruncate below stretches the file to 4 MiB in the
      // same way, so it ends in a hole.
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    }
    ASSERT_EQ(::ftruncate(fd, k_length), 0);
    ::close(fd);
  }
  const auto allocated = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // On Linux st_blocks counts units of 512 bytes, whatever the block size of the file system is.
    return static_cast<off_t>(info.st_blocks) * 512;
  };
  // The bound lies between the two outcomes: three short pieces take a few blocks, while a copy
  // with its holes written out would take the full 4 MiB. If the original already exceeds the
  // bound, the comparison says nothing and the test is skipped.
  constexpr off_t k_few_blocks = off_t{1} << 20;
  if (allocated(slot_path(0)) >= k_few_blocks) {
    GTEST_SKIP() << "the file system of " << folder_ << " keeps no holes";
  }

  (void)load_all_profiles();
  const auto copies = copies_in(folder_, "0");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(fs::file_size(copies[0]), static_cast<std::uintmax_t>(k_length));
  EXPECT_EQ(read_file(copies[0]), read_file(slot_path(0)));
  EXPECT_LT(allocated(copies[0]), k_few_blocks) << "the holes were written out as zeros";

  // Later starts over the file tell it apart from its copy by content, holes or not.
  const auto write_at = [&](off_t at, std::string_view bytes) {
    // Opened without O_TRUNC, so only the given bytes change and the rest of the file stays, holes
    // included.
    const int fd = ::open(slot_path(0).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  // The changes add up from one start to the next. Zeros written into a hole change the allocated
  // blocks but not what is read, so no new copy is made. The "y" past 3 MiB and the "0" at offset
  // 1, which turns "not" into "n0t", change the content, and each adds one copy.
  const struct {
    std::string name;
    std::function<void()> change;
    std::size_t copies;
  } starts[] = {
      {"the same file", [] {}, 1},
      {"zeros written into a hole", [&] { write_at(off_t{1} << 19, std::string(4096, '\0')); }, 1},
      {"a byte in a hole", [&] { write_at((off_t{3} << 20) + 5, "y"); }, 2},
      {"a byte of the data", [&] { write_at(1, "0"); }, 3},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    start.change();
    (void)load_all_profiles();
    const auto now = copies_in(folder_, "0");
    EXPECT_EQ(now.size(), start.copies);
    EXPECT_TRUE(std::ranges::any_of(
        now, [](const fs::path& copy) { return read_file(copy) == read_file(slot_path(0)); }));
  }
}

// A settings file and what the game keeps of it.
struct SettingsCase {
  // The text goes into the file as it is; the members after it are the values expected once it was
  // loaded, be they read from the text or defaults.
  std::string name;
  std::string text;
  bool fullscreen;
  std::uint32_t sound_vol;
  std::uint32_t music_vol;
  std::uint64_t current_profile;
  std::vector<std::string> named;  // what the error log line must hold; none: no line
  bool kept_aside = false;         // the file lies copied aside
  std::uint32_t ui_scale = Settings{}.ui_scale;
};

class SettingsFileTest : public SaveFilesTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileTest, KeepsEveryValueThatReadsAndTellsWhatItDefaulted) {
  const SettingsCase& item = GetParam();
  const fs::path path = folder_ / "profiles.json";
  write_bytes(path, item.text);
  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.settings.fullscreen, item.fullscreen);
  EXPECT_EQ(loaded.settings.volumes.sound, item.sound_vol);
  EXPECT_EQ(loaded.settings.volumes.music, item.music_vol);
  EXPECT_EQ(loaded.settings.ui_scale, item.ui_scale);
  EXPECT_EQ(loaded.current_profile, item.current_profile);
  // The program entry keeps the same, silently.
  const Profiles entry = load_settings_or_defaults();
  EXPECT_EQ(entry.settings, loaded.settings);

  // The log is read after both loads, so a size of 1 below also shows that the second load, by
  // load_settings_or_defaults, added nothing.
  const auto lines = error_log();
  if (item.named.empty()) {
    // The front of the list is evaluated only if the expectation fails, which means there is at
    // least one line.
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error reading settings: " + quoted(path)), std::string::npos)
        << lines[0];
    for (const std::string& words : item.named) {
      EXPECT_NE(lines[0].find(words), std::string::npos) << words << " in " << lines[0];
    }
  }
  const auto copies = copies_in(folder_, "profiles", ".json.backup");
  // An assertion and not an expectation, because the checks below take the first copy.
  ASSERT_EQ(copies.size(), item.kept_aside ? 1u : 0u);
  if (item.kept_aside) {
    EXPECT_NE(lines[0].find("it is kept as " + quoted(copies[0])), std::string::npos) << lines[0];
    EXPECT_EQ(read_file(copies[0]), item.text);
  }
  // Rewriting the file leaves the copy as it is.
  ASSERT_TRUE(write_profiles(profiles_to_json(loaded)).has_value());
  EXPECT_EQ(copies_in(folder_, "profiles", ".json.backup"), copies);
  if (item.kept_aside) {
    EXPECT_EQ(read_file(copies[0]), item.text);
  }
}

// Two kinds of trouble are told apart. In a text that parses, a bad value costs only its own key,
// the line names it and no copy is made. A text that does not parse is copied aside; what was read
// before the fault stays, as in CutShort, which keeps fullscreen false and music 5.
std::vector<SettingsCase> settings_cases() {
  const Volumes defaults;
  // 4294967296 is 2^32, one more than a 32-bit unsigned value holds. Profile 7 does not exist
  // among slots 0 to 2 and gives 0. A key given twice takes neither value: sound_vol 5 and 6 end
  // in the default. The length 12 in Binary is needed because that text begins with a zero byte.
  return {
      {"Good",
       R"({"fullscreen":false,"sound_vol":5,"music_vol":123,"current_profile":2})",
       false,
       5,
       123,
       2,
       {}},
      {"OneBadValue",
       R"({"fullscreen":false,"sound_vol":-1,"music_vol":123,"current_profile":1})",
       false,
       defaults.sound,
       123,
       1,
       {"has bad values, set to their defaults: sound_vol: invalid value: integer `-1`, "
        "expected u32; every other setting was kept"}},
      {"UiScaleKept",
       R"({"fullscreen":false,"sound_vol":5,"music_vol":123,"ui_scale":1325,"current_profile":2})",
       false,
       5,
       123,
       2,
       {},
       false,
       1325},
      {"UiScaleOutOfRange",
       R"({"fullscreen":false,"sound_vol":5,"ui_scale":4294967296,"current_profile":1})",
       false,
       5,
       defaults.music,
       1,
       {"has bad values, set to their defaults: ui_scale: invalid value: integer `4294967296`",
        "every other setting was kept"}},
      {"UiScaleNotANumber",
       R"({"fullscreen":true,"music_vol":9,"ui_scale":"1.2","current_profile":2})",
       true,
       defaults.sound,
       9,
       2,
       {"ui_scale: invalid type", "every other setting was kept"}},
      {"SeveralBadValues",
       R"({"fullscreen":"no","sound_vol":7,"music_vol":1.5,"current_profile":7,"vsync":true})",
       true,
       7,
       defaults.music,
       0,
       {"fullscreen: invalid type", "music_vol: ", "current_profile: 7 names no profile slot"}},
      {"KeyGivenTwice",
       R"({"fullscreen":false,"sound_vol":5,"sound_vol":6,"current_profile":0})",
       false,
       defaults.sound,
       defaults.music,
       0,
       {"sound_vol: given more than once"}},
      {"RequiredKeysMissing",
       R"({"music_vol":9})",
       true,
       defaults.sound,
       9,
       0,
       {"fullscreen: missing", "current_profile: missing"}},
      {"NotJson",
       "this is no settings file",
       true,
       defaults.sound,
       defaults.music,
       0,
       {"could not be read (", "every setting is at its default"},
       true},
      {"Binary",
       std::string("\x00\xFF\xFE\x01settings", 12),
       true,
       defaults.sound,
       defaults.music,
       0,
       {"could not be read (stream did not contain valid UTF-8)"},
       true},
      {"CutShort",
       R"({"fullscreen":false,"music_vol":5,"sound_)",
       false,
       defaults.sound,
       5,
       0,
       {"could not be read (EOF while parsing", "the settings read before the fault were kept"},
       true},
  };
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingsFileTest, testing::ValuesIn(settings_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(SaveFilesTest, ASettingsNameThatIsNoPlainFileIsMovedAsideNotWaitedOn) {
  fs::create_directories(folder_);
  const fs::path path = folder_ / "profiles.json";
  // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. A
  // load that opened the name like a plain file would hang the game at its start.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.settings, Profiles{}.settings);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  const auto copies = copies_in(folder_, "profiles", ".json.backup");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(fs::is_fifo(copies[0]));
  const auto lines = error_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("could not be read (not a plain file but a FIFO)"), std::string::npos)
      << lines[0];
  // With the FIFO out of the way the name is free again, so the settings can be written and read
  // as on any other day.
  ASSERT_TRUE(write_profiles(profiles_to_json(loaded)).has_value());
  EXPECT_TRUE(load_profiles().has_value());
}

TEST_F(SaveFilesTest, SettingsAloneAreReadByTheProgramEntry) {
  EXPECT_TRUE(load_profiles().error().not_found);
  const std::string settings = settings_json(Volumes{}.sound, 5);
  // White space after the JSON value is accepted, while the "x" further down makes the whole text
  // fail: the parser must reach the end of the file and not just the end of the first value.
  write_bytes(folder_ / "profiles.json", settings + "\n ");
  EXPECT_EQ(load_profiles().value().settings.volumes.music, 5u);
  write_bytes(folder_ / "profiles.json", settings + " x");
  EXPECT_FALSE(load_profiles().has_value());
}

// The temporary file of every backup the next seconds could make is a folder, so backups fail.
void block_backups(const fs::path& folder, std::uint64_t slot) {
  const UtcDateTime now = UtcDateTime::now();
  // The same 31 seconds as in fill_copy_names, but here the name with ".tmp" is taken by a folder.
  // A backup that goes through that temporary name cannot open it as a file, so it fails instead
  // of choosing another name.
  for (std::int64_t second = -1; second < 30; ++second) {
    fs::create_directories(folder /
                           (std::to_string(slot) + "-" +
                            format_file_time({now.seconds + second, 0}) + ".save.backup.tmp"));
  }
}

TEST_F(SaveFilesTest, MigratedProfileIsKeptAndItsFileHeldWhenNoBackupCanBeMade) {
  const std::string old_version = gzip_compress(fixture("unversioned.json"));
  write_bytes(slot_path(0), old_version);
  block_backups(folder_, 0);
  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.profiles[0].current_level_id, "4c71");
  // The old file is the only copy of the profile in its original version. As no backup of it could
  // be made, the slot is held and refuses writes, though the migrated profile is in memory and can
  // be played.
  EXPECT_TRUE(is_slot_held(0));
  EXPECT_FALSE(is_slot_held(1));
  const auto written = write_save(0, profile_json(9));
  ASSERT_FALSE(written.has_value());
  // The kind tells a refusal from a write that was tried and failed. The checks after it show that
  // the refused write touched neither the slot file nor the old copy.
  EXPECT_EQ(written.error().kind, SaveErrorKind::Held);
  EXPECT_EQ(read_file(slot_path(0)), old_version);
  EXPECT_FALSE(fs::exists(old_slot_path(0)));
}

TEST_F(SaveFilesTest, UnreadableFileIsHeldWhenNoBackupCanBeMade) {
  write_bytes(slot_path(1), "damaged");
  block_backups(folder_, 1);
  const Profiles loaded = load_all_profiles();
  EXPECT_EQ(loaded.profiles[1].preferred_world_speed, 1);
  EXPECT_TRUE(is_slot_held(1));
  EXPECT_FALSE(write_save(1, profile_json(9)).has_value());
  EXPECT_EQ(read_file(slot_path(1)), "damaged");
  // Once a backup can be made, the next load lets the slot be written again.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    // The blocking folders are empty, so remove can delete them. The damaged slot file is no
    // folder and stays for the next load, which can now copy it aside.
    if (entry.is_directory()) fs::remove(entry.path());
  }
  (void)load_all_profiles();
  EXPECT_FALSE(is_slot_held(1));
  EXPECT_TRUE(write_save(1, profile_json(9)).has_value());
}

// ---- A writer killed at random moments ----

// Runs in the forked child: writes numbered jobs until killed, telling the parent each number
// once its job is complete. Uses no thread and leaves only by being killed.
[[noreturn]] void write_until_killed(std::int32_t first, int report_fd) {
  const std::string text = profile_json(1, 150);
  const std::string needle = "\"preferred_world_speed\":1,";
  // The position is looked up once and reused, since each job starts from a fresh copy of the same
  // text. Only the number changes from job to job, so the profile need not be serialized again.
  const std::size_t at = text.find(needle);
  // The child leaves through _exit, which runs none of the exit handlers and destructors inherited
  // from the test process. The codes 2 to 5 name the step that failed, and the parent prints them.
  if (at == std::string::npos) ::_exit(2);
  for (std::int32_t job = first;; ++job) {
    std::string json = text;
    json.replace(at, needle.size(), "\"preferred_world_speed\":" + std::to_string(job) + ",");
    if (!write_save(0, json)) ::_exit(3);
    if (!write_profiles(settings_json(static_cast<std::uint32_t>(job)))) ::_exit(4);
    // The number is sent after both files are written, so the parent may rely on every number it
    // receives. Four bytes are well below the size up to which a pipe writes in one piece, so a
    // kill cannot leave half a number.
    if (::write(report_fd, &job, sizeof job) != sizeof job) ::_exit(5);
  }
}

TEST_F(SaveFilesTest, AKilledWriterLosesNothingButItsUnfinishedJob) {
  constexpr int k_rounds = 40;                 // a few seconds in all, sanitizers included
  constexpr int k_longest_run_micros = 30000;  // several jobs' worth
  // The fixed seed repeats the sequence of delays in every run. Where in a job a kill lands still
  // depends on the scheduling.
  std::mt19937 random(20240601);
  std::optional<std::int32_t> on_disk;  // the profile the slot held after the last round
  for (int round = 0; round < k_rounds; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Gives each round its own range: 100000 upward in the first, 200000 upward in the second. The
    // run of at most 30 ms ends far below 100000 jobs, so a number found on disk also tells its
    // round, and none equals the 1 of a new profile.
    const std::int32_t first = (round + 1) * 100000;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      write_until_killed(first, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    ::usleep(static_cast<useconds_t>(random() % k_longest_run_micros));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by the signal. If it ended by itself, one of its writes failed, and
    // the exit code says which.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
    std::optional<std::int32_t> completed;
    // The numbers stay in the pipe after the child's death. Reading ends because the parent closed
    // its own writing end and the child's went with it; with a writing end still open, the last
    // read would wait for good.
    std::int32_t job = 0;
    while (::read(pipe_fds[0], &job, sizeof job) == sizeof job) completed = job;
    ::close(pipe_fds[0]);

    // The slot file and the settings file are never torn: each is the old or the new one whole.
    if (fs::exists(slot_path(0))) {
      EXPECT_TRUE(load_save(0, slot_path(0)).has_value()) << round;
    }
    if (fs::exists(folder_ / "profiles.json")) {
      EXPECT_TRUE(load_profiles().has_value()) << round;
    }
    const Profiles loaded = load_all_profiles();
    const std::int32_t speed = loaded.profiles[0].preferred_world_speed;
    // A new profile's speed means the slot held nothing, which can happen only until the first job
    // has got through.
    const std::optional<std::int32_t> found =
        speed == 1 ? std::nullopt : std::optional<std::int32_t>(speed);
    if (completed) {
      // If 100004 was the last number received, the kill came after that report and before the
      // next one. The slot then holds 100004, or 100005 if the following job had already replaced
      // it.
      EXPECT_TRUE(found == *completed || found == *completed + 1) << round << ": " << speed;
      // Checked on its own, because a job writes the slot before the settings: a kill between the
      // two leaves the slot one job ahead of the settings file.
      EXPECT_TRUE(loaded.settings.volumes.sound == static_cast<std::uint32_t>(*completed) ||
                  loaded.settings.volumes.sound == static_cast<std::uint32_t>(*completed + 1));
    } else {
      // No job was reported, so the slot is as the last round left it, or already holds the first
      // job, killed before its report. In the first round on_disk is empty and stands for a new
      // profile.
      EXPECT_TRUE(found == on_disk || found == first) << round << ": " << speed;
    }
    // An interrupted write must not look like damage to the load: it neither logs anything nor
    // sets a copy aside.
    EXPECT_TRUE(log_lines().empty());
    EXPECT_TRUE(backups_in(folder_).empty());
    // Carried into the next round, where it is the expected state if that round's child is killed
    // before it replaces the slot file.
    on_disk = found;
  }
}

}  // namespace
}  // namespace tessarine::compute::progress
