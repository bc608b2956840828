// The thread "compute" with the game's own services in a temporary data folder: it publishes a
// real state, takes the main thread's messages, asks for a restart when the saved vsync differs
// from the window's, and on its way out saves the settings and waits for the save writer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "progress/io.hpp"
#include "progress/json_writer.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/loop/compute_thread.hpp"
#include "tessarine_compute/progress/settings_file.hpp"
#include "tessarine_compute/world/world.hpp"
#include "test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;

// Generous: the thread reads the embedded levels first, slowly under the sanitizers.
constexpr auto k_patience = 60s;

// The first published state for which `wanted` holds; fails the test after k_patience.
template <typename Wanted>
std::optional<State> wait_for(StateReader& reader, Wanted&& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto state = reader.take(); state && wanted(*state)) return std::move(*state);
    std::this_thread::sleep_for(1ms);
  }
  ADD_FAILURE() << "no such state was published";
  return std::nullopt;
}

class ComputeThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(data_home_.path());  // "error.log", if any, lands here
  }
  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  platform::test_support::ScopedDataHome data_home_;
  std::filesystem::path previous_directory_;
};

TEST_F(ComputeThreadTest, PublishesTakesMessagesAndSavesOnItsWayOut) {
  auto [publisher, reader] = platform::make_watch<State>();
  auto [handle, sender] =
      spawn_compute(false, State::create(640, 480, Fullscreen::yes), std::move(publisher),
                    std::make_shared<compute::common::MemoryClipboard>());
  ASSERT_TRUE(wait_for(reader, [](const State& state) { return state.world->levels.size() > 1; }));

  ASSERT_TRUE(sender.send(GraphicsInfo{false}));
  ASSERT_TRUE(sender.send(Resize{300, 200}));
  const auto resized = wait_for(reader, [](const State& state) { return state.width == 300; });
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->menus.settings.effects, progress::FxResolution::Low);
  EXPECT_FALSE(resized->profiles.has_value());

  // The render side goes: the thread ends without restart, after writing the first splash.
  { auto gone = std::move(reader); }
  EXPECT_FALSE(join_compute(handle));
  const progress::Profiles saved = progress::load_settings_or_defaults();
  EXPECT_TRUE(saved.last_splash.has_value());
}

TEST_F(ComputeThreadTest, ASavedVsyncOtherThanTheWindowsAsksForARestart) {
  progress::Profiles settings;
  settings.settings.vsync = true;
  std::string text;
  progress::JsonWriter writer(text);
  progress::write_json(writer, settings);
  ASSERT_TRUE(progress::write_profiles(text));

  auto [publisher, reader] = platform::make_watch<State>();
  auto [handle, sender] =
      spawn_compute(false, State::create(640, 480, Fullscreen::yes), std::move(publisher),
                    std::make_shared<compute::common::MemoryClipboard>());
  EXPECT_TRUE(join_compute(handle));
  EXPECT_FALSE(join_compute(handle));  // joined already
}

TEST(Settings, AMissingOrDamagedFileGivesTheDefaults) {
  platform::test_support::ScopedDataHome data_home;
  EXPECT_EQ(progress::load_settings_or_defaults(), progress::Profiles{});
  std::filesystem::create_directories(progress::save_dir());
  for (const char* text : {"{not json", "", "[1, 2]", "{\"vsync\": 3}"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(progress::write_profiles(text));
    EXPECT_EQ(progress::load_settings_or_defaults(), progress::Profiles{});
  }
}

}  // namespace
}  // namespace tessarine::compute::loop
