// The Steam layer over its backend, and the null backend the game runs with. Compute thread.
#include "tessarine_compute/online/steam.hpp"

#include <algorithm>
#include <utility>

#include "limits.hpp"
#include "platform/log.hpp"
#include "platform/unicode_text.hpp"

namespace tessarine::compute::online::steam {

namespace {

using translation::Language;

struct SteamLanguage {
  std::string_view name;
  Language language;
};

// Steam's game-language names of the interface languages.
constexpr std::array<SteamLanguage, translation::k_language_count> k_steam_languages = {{
    {"english", Language::En},
    {"russian", Language::Ru},
    {"german", Language::De},
    {"french", Language::Fr},
    {"schinese", Language::ZhCn},
    {"tchinese", Language::ZhTw},
    {"dutch", Language::Nl},
    {"swedish", Language::Sv},
    {"polish", Language::Pl},
    {"brazilian", Language::PtBr},
    {"portuguese", Language::Pt},
    {"italian", Language::It},
    {"greek", Language::El},
}};

// A language the table lacks would stand as a blank name for English.
constexpr bool follows_the_language_table() {
  // Comparing each language with its index also catches swapped rows: with french before german,
  // index 2 would hold Fr where De is expected, and the build would stop.
  for (std::size_t i = 0; i < k_steam_languages.size(); ++i) {
    if (k_steam_languages[i].name.empty() ||
        k_steam_languages[i].language != static_cast<Language>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(follows_the_language_table(), "one Steam name a language, in the table's order");

// Persona names come as bytes; what is not UTF-8 in them is replaced.
std::string valid_utf8(std::string_view bytes) {
  return platform::encode_utf8(platform::decode_utf8(bytes));
}

// Its start fails, so init yields a Steam that is not running and the functions below return
// before asking it for anything. The negative friend count would in any case make the loop in
// friends run zero times.
class NullBackend final : public Backend {
 public:
  bool start() override { return false; }
  void shut_down() override {}
  void request_current_stats() override {}
  std::uint64_t user_steam_id() override { return 0; }
  std::string persona_name() override { return {}; }
  int friend_count(int /*flags*/) override { return -1; }
  std::uint64_t friend_by_index(int /*index*/, int /*flags*/) override { return 0; }
  std::string friend_persona_name(std::uint64_t /*steam_id*/) override { return {}; }
  std::string current_game_language() override { return {}; }
  void run_frame() override {}
  std::optional<Callback> next_callback() override { return std::nullopt; }
  void fetch_api_call_result(const Callback& /*callback*/) override {}
  void free_last_callback() override {}
  bool set_achievement(std::string_view /*id*/) override { return false; }
  bool store_stats() override { return false; }
};

}  // namespace

// The match is exact and case-sensitive, so "German" finds nothing; an unknown name gives no
// language rather than a default.
std::optional<Language> language_of_steam_name(std::string_view name) {
  const auto found = std::find_if(k_steam_languages.begin(), k_steam_languages.end(),
                                  [&](const SteamLanguage& entry) { return entry.name == name; });
  if (found == k_steam_languages.end()) return std::nullopt;
  return found->language;
}

std::unique_ptr<Backend> make_null_backend() {
  return std::make_unique<NullBackend>();
}

// Started::yes makes this object responsible for shutting the backend down; with Started::no the
// backend is owned but never shut down.
Steam::Steam(std::unique_ptr<Backend> backend, Started started)
    : backend_(std::move(backend)), running_(started == Started::yes) {}

// Clearing the source's running flag leaves one owner of the shutdown. The source's backend is
// null afterwards, and the flag also keeps its destructor from touching it.
Steam::Steam(Steam&& other) noexcept
    : backend_(std::move(other.backend_)),
      running_(std::exchange(other.running_, false)),
      stored_achievements_(std::move(other.stored_achievements_)),
      retry_after_(other.retry_after_) {}

Steam& Steam::operator=(Steam&& other) noexcept {
  if (this != &other) {
    // The current backend must be shut down before it is replaced, because its pointer is lost on
    // the next line. The self-assignment check above keeps an object from shutting down its own
    // session.
    release();
    backend_ = std::move(other.backend_);
    running_ = std::exchange(other.running_, false);
    stored_achievements_ = std::move(other.stored_achievements_);
    retry_after_ = other.retry_after_;
  }
  return *this;
}

Steam::~Steam() {
  release();
}

// The flag makes a second call harmless and guards the null backend of a moved-from object.
void Steam::release() noexcept {
  if (running_) backend_->shut_down();
  running_ = false;
}

// The order within the loop matters: a completed call's result is fetched while its callback is
// still held, and each callback is freed before the next is requested.
void Steam::pump_callbacks() {
  backend_->run_frame();
  while (const auto callback = backend_->next_callback()) {
    if (callback->api_call_completed) backend_->fetch_api_call_result(*callback);
    backend_->free_last_callback();
  }
}

// A failed start is not fatal: the caller gets a Steam that is not running, on which the queries
// return empty results. Stats are requested only once the backend has started.
Steam init(std::unique_ptr<Backend> backend) {
  if (!backend->start()) {
    platform::logger(k_steam_log)->warn("{}", k_init_failed);
    return Steam(std::move(backend), Steam::Started::no);
  }
  backend->request_current_stats();
  return Steam(std::move(backend), Steam::Started::yes);
}

Steam init() {
  return init(make_null_backend());
}

std::optional<Persona> persona(Steam& steam) {
  if (!steam.running_) return std::nullopt;
  const std::uint64_t id = steam.backend_->user_steam_id();
  return Persona{id, valid_utf8(steam.backend_->persona_name())};
}

FriendNames friends(Steam& steam) {
  FriendNames list;
  if (!steam.running_) return list;
  Backend& backend = *steam.backend_;
  const int count = backend.friend_count(k_immediate_friends);
  // A zero or negative count skips the loop and leaves the list empty.
  for (int index = 0; index < count; ++index) {
    const std::uint64_t id = backend.friend_by_index(index, k_immediate_friends);
    // A repeated id keeps the later name.
    list.insert_or_assign(std::to_string(id), valid_utf8(backend.friend_persona_name(id)));
  }
  return list;
}

std::optional<Language> game_language(Steam& steam) {
  if (!steam.running_) return std::nullopt;
  return language_of_steam_name(steam.backend_->current_game_language());
}

// True means failure: some achievement was refused. The search stops at the first refusal, so if
// the second of three is refused, the third is not tried in this call.
bool set_achievements(std::span<const Achievement> achievements, Backend& backend) {
  return std::ranges::any_of(achievements, [&](Achievement achievement) {
    return !backend.set_achievement(achievement_id(achievement));
  });
}

void sync_achievements(Steam& steam, std::span<const Achievement> earned,
                       std::chrono::steady_clock::time_point now) {
  if (!steam.running_) return;
  // Callbacks are pumped before the early returns, so they keep being handled when there is
  // nothing new to store or a retry is still waiting.
  steam.pump_callbacks();
  // The comparison depends on order, so the same achievements in another order are stored again.
  // With nothing earned and nothing stored, the lists are equal and no store is made.
  if (std::ranges::equal(earned, steam.stored_achievements_)) return;
  if (steam.retry_after_ && now < *steam.retry_after_) return;
  // If setting fails, store_stats is not called. Either failure starts the wait, and the stored
  // list stays as it was, so the whole earned list is set again after the interval.
  if (set_achievements(earned, *steam.backend_) || !steam.backend_->store_stats()) {
    steam.retry_after_ = now + k_achievement_retry_interval;
    return;
  }
  // The list is remembered only after both steps succeed; remembering it earlier would make the
  // comparison above hide a failed store.
  steam.stored_achievements_.assign(earned.begin(), earned.end());
  steam.retry_after_.reset();
}

}  // namespace tessarine::compute::online::steam
