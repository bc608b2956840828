// Score-summary fetching: the summary-fetch thread with its answer readers, and the compute
// thread's handle that asks for due levels and applies the answers.
#include "tessarine_compute/online/score_summary_fetch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "limits.hpp"
#include "online/answer_text.hpp"
#include "online/summary_fetch_thread.hpp"
#include "online/upload_body.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"
#include "progress/json_value.hpp"
#include "tessarine_compute/online/network_threads.hpp"

namespace tessarine::compute::online {

namespace {

// Moves level requests and their answers between the compute thread and one network thread over
// two channels. ScoreSummaryFetcher::start makes the channels and launches
// score_summary_fetch_thread; update, called with the current level, first applies a finished
// answer and then asks for that level if it is due. The thread answers each request it takes with
// a summary or an error, and the fetcher counts on that: in_flight_ allows one request at a time
// and is cleared by a result or a disconnect. After a failure the time is noted, so the same level
// waits before it is asked for again.
constexpr std::string_view k_fetcher_log = "tessarine_compute::online::score_summary";
constexpr std::string_view k_result_log = "tessarine_compute::online";
constexpr std::string_view k_from_json_failed = "LevelStatSummaries::from_json failed";

// A text between double quotes with quotes, backslashes and control characters escaped, so a
// log line shows exactly what the text holds.
void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  // The loop has no step of its own; it relies on decode_utf8_next to move `cursor` past each
  // character.
  while (cursor < end) {
    const char32_t c = platform::decode_utf8_next(cursor, end);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          platform::append_utf8(out, c);
        }
    }
  }
  out.push_back('"');
}

// Gives a pointer into the caller's span, or null when no level has the id; it is good only while
// the levels stay where they are.
world::Level* find_level(std::span<world::Level> levels, std::string_view id) {
  const auto found = std::find_if(levels.begin(), levels.end(),
                                  [&](const world::Level& level) { return level.id == id; });
  return found == levels.end() ? nullptr : &*found;
}

// The thread's known friends: asked once, kept for the thread's life, empty after any failure.
std::vector<std::string> fetch_known_friends(HttpClient& client, const SummaryEndpoints& endpoints,
                                             const std::vector<std::string>& friend_ids) {
  // With nobody to ask about, no request goes out.
  if (friend_ids.empty()) return {};
  const auto answer =
      client.post_json(endpoints.known_friends, string_array_json(friend_ids), AnswerBody::Keep);
  if (!answer) return {};
  const auto answered = read_known_friends(*answer);
  if (!answered) return {};
  // The answer is not taken at its word: later requests send these ids on, so they are cut down to
  // the ones asked about, once each.
  std::vector<std::string> kept = keep_asked_friends(*answered, friend_ids);
  // The difference counts strange and repeated ids together: asked about a and b, an answer of a,
  // a, x keeps one and warns of two.
  if (kept.size() < answered->size()) {
    platform::logger(k_fetcher_log)
        ->warn("Known friends answer named {} ids not asked about or named twice; kept {}",
               answered->size() - kept.size(), kept.size());
  }
  return kept;
}

// The limit `summaries` goes beyond, if any.
std::optional<std::string> over_limits(const LevelStatSummaries& summaries) {
  // Checked per metric, not on their sum, and a size exactly at the limit passes. The first excess
  // found is the one reported.
  for (const LevelStatSummary* metric : {&summaries.tu, &summaries.solution, &summaries.run}) {
    if (metric->score_counts.size() > k_max_summary_buckets) {
      return fmt::format("LevelStatSummaries holds {} buckets in one score, more than {}",
                         metric->score_counts.size(), k_max_summary_buckets);
    }
  }
  if (summaries.friends.size() > k_max_summary_friends) {
    return fmt::format("LevelStatSummaries holds {} friends, more than {}",
                       summaries.friends.size(), k_max_summary_friends);
  }
  return std::nullopt;
}

ScoreSummaryFetchResult serve(HttpClient& client, const SummaryEndpoints& endpoints,
                              LevelSummariesRequest request,
                              const std::vector<std::string>& known_friends) {
  // Has to come before the body is built below, as the request arrives from the fetcher with an
  // empty friend list. `request` is taken by value so that it can be extended here.
  request.friends.insert(request.friends.end(), known_friends.begin(), known_friends.end());
  // Reads request.level at the moment of failure, so `request` must not be moved from earlier in
  // this function. The error names the level asked for, whatever the answer said.
  const auto failure = [&](std::string text) -> ScoreSummaryFetchResult {
    return ScoreSummaryFetchError{request.level, std::move(text)};
  };
  const auto answer = client.post_json(endpoints.level_summaries,
                                       level_summaries_request_json(request), AnswerBody::Keep);
  if (!answer) {
    // An answer cut off while its body was read reports the client's text alone.
    if (answer.error().kind == HttpErrorKind::AnswerTooLarge) {
      return failure(answer.error().message);
    }
    return failure(post_failure_text(endpoints.level_summaries, answer.error().message));
  }
  // The clock is read once the answer is in, so the summaries are dated from their arrival and not
  // from the request.
  auto summaries =
      read_level_summaries(endpoints.level_summaries, *answer, std::chrono::system_clock::now());
  if (!summaries) return failure(std::move(summaries.error()));
  return std::move(*summaries);
}

}  // namespace

// Both fields are quoted and escaped, so line breaks inside an error text cannot split the log
// line.
std::string ScoreSummaryFetchError::diagnostic() const {
  std::string out = "ScoreSummaryFetchError { level_id: ";
  append_quoted(out, level_id.view());
  out += ", error: ";
  append_quoted(out, error);
  out += " }";
  return out;
}

// Strict about shape: one element that is not a string refuses the whole list. Whether the ids
// were asked about is left to keep_asked_friends.
std::optional<std::vector<std::string>> read_known_friends(const HttpAnswer& answer) {
  const auto value =
      progress::JsonValue::parse(decode_answer_text(answer.body, answer.content_type));
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const progress::JsonValue& element : value->elements()) {
    const auto id = element.string();
    if (!id) return std::nullopt;
    ids.emplace_back(*id);
  }
  return ids;
}

// Keeps the order of `answered`, not of `asked`.
std::vector<std::string> keep_asked_friends(const std::vector<std::string>& answered,
                                            const std::vector<std::string>& asked) {
  // Both sets hold views into the argument vectors' strings, which outlive them; the kept ids are
  // copied out as strings.
  const std::unordered_set<std::string_view> wanted(asked.begin(), asked.end());
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> kept;
  for (const std::string& id : answered) {
    // The order of the two tests matters little to the result but keeps unasked ids out of `seen`;
    // insert reports false for a repeat.
    if (wanted.contains(id) && seen.insert(id).second) kept.push_back(id);
  }
  return kept;
}

// Checks run from the outside in: status, JSON, fields, sizes. The first to fail supplies the
// error text, and of these texts just the status one carries the URL.
std::expected<LevelStatSummaries, std::string> read_level_summaries(
    const ServiceUrl& url, const HttpAnswer& answer, std::chrono::system_clock::time_point parsed) {
  if (answer.status != 200)
    return std::unexpected(post_failure_text(url, status_text(answer.status)));
  const auto value =
      progress::JsonValue::parse(decode_answer_text(answer.body, answer.content_type));
  if (!value) return std::unexpected(value.error().message);
  auto summaries = summaries_from_json(*value, parsed);
  if (!summaries) return std::unexpected(std::string(k_from_json_failed));
  // Comes last because the sizes are known only after the summaries are built; an answer over a
  // limit is dropped whole, not trimmed.
  if (auto over = over_limits(*summaries)) return std::unexpected(std::move(*over));
  return std::move(*summaries);
}

// Has the parameters and result that the thread expects of settings.wait_in_burst, where another
// wait can stand in for it.
std::expected<LevelSummariesRequest, platform::RecvError> wait_in_burst_window(
    platform::Receiver<LevelSummariesRequest>& requests, std::chrono::milliseconds window) {
  return requests.recv_for(window);
}

void score_summary_fetch_thread(platform::Receiver<LevelSummariesRequest> requests,
                                std::vector<std::string> friend_ids,
                                platform::Sender<ScoreSummaryFetchResult> results,
                                const SummaryEndpoints& endpoints, SummaryFetchSettings settings,
                                const HttpClientFactory& make_client) {
  // Lives outside the loops, so the list outlasts each client. Unset means not asked yet; an empty
  // list means asked, with nothing to add.
  std::optional<std::vector<std::string>> known_friends;
  // Waits here between bursts with no client and so no open connection. The loop ends when recv
  // fails, as it does once the fetcher has dropped its sender.
  while (auto first = requests.recv()) {
    auto client = make_client(endpoints.timeout);
    if (!client) {
      // Answered like any failed request: the level waits for its next turn and the game goes on.
      const ScoreSummaryFetchError error{
          first->level, post_failure_text(endpoints.level_summaries, client.error().message)};
      // A result is owed even without a client: the fetcher sends no new request until one
      // arrives. A failed send means nobody is listening any more, so the thread ends.
      if (!results.send(error)) return;
      continue;
    }
    // Runs only once a client exists, so a failed build leaves the question open for the next
    // request.
    if (!known_friends) known_friends = fetch_known_friends(*client, endpoints, friend_ids);
    std::optional<LevelSummariesRequest> next = std::move(*first);
    // Requests that follow within the burst window reuse the same client and its open connections;
    // the client is dropped when the burst ends.
    while (next) {
      if (!results.send(serve(*client, endpoints, std::move(*next), *known_friends))) return;
      // A time-out and a closed channel both end the burst; the outer recv then tells them apart
      // by waiting or failing.
      auto more = settings.wait_in_burst(requests, settings.burst_window);
      // Moving the value out left the optional engaged, so without this reset the loop would serve
      // an emptied request again.
      next.reset();
      if (more) next = std::move(*more);
    }
  }
}

ScoreSummaryFetcher::ScoreSummaryFetcher(platform::Sender<LevelSummariesRequest> requests,
                                         platform::Receiver<ScoreSummaryFetchResult> results)
    : requests_(std::move(requests)), results_(std::move(results)) {}

ScoreSummaryFetcher ScoreSummaryFetcher::start(const ScoreService& service,
                                               std::vector<std::string> friend_ids,
                                               NetworkThreads& threads,
                                               SummaryFetchSettings settings) {
  const auto known_friends = service.url(Endpoint::KnownFriends);
  const auto level_summaries = service.url(Endpoint::LevelSummaries);
  // Both URLs are needed. Without them the fetcher gets no channels and no thread, and its update
  // and poll do nothing.
  if (!known_friends || !level_summaries) return {};
  init_http_clients();
  auto [request_sender, request_receiver] = platform::make_channel<LevelSummariesRequest>();
  auto [result_sender, result_receiver] = platform::make_channel<ScoreSummaryFetchResult>();
  const SummaryEndpoints endpoints{*known_friends, *level_summaries, service.timeout};
  // start takes a std::function, which needs a copyable callable; holding the channel ends through
  // shared pointers makes the lambda copyable even if they can only be moved. Endpoints, settings
  // and the client builder are captured by value because the thread runs on after this function
  // returns.
  auto started = threads.start(
      "summary-fetch",
      [requests =
           std::make_shared<platform::Receiver<LevelSummariesRequest>>(std::move(request_receiver)),
       results =
           std::make_shared<platform::Sender<ScoreSummaryFetchResult>>(std::move(result_sender)),
       friend_ids = std::move(friend_ids), endpoints, settings,
       clients = stoppable_clients(threads.stop_flag())]() mutable {
        // Empties the captured channel ends and friend list, so the body can run once only. The
        // endpoints and builder go by reference to the lambda's own copies, which live as long as
        // the call.
        score_summary_fetch_thread(std::move(*requests), std::move(friend_ids), std::move(*results),
                                   endpoints, settings, clients);
      });
  // Not fatal: the thread's channel ends go away with the unused body, so a later poll finds the
  // channel disconnected and switches the fetcher off.
  if (!started) {
    platform::logger(k_fetcher_log)->error("Score summaries are off: {}", started.error());
  }
  return {std::move(request_sender), std::move(result_receiver)};
}

// Polling comes first so that an answer taken now clears in_flight_ and the next request can go
// out in the same call. It also runs with no levels, so that a result is still taken.
void ScoreSummaryFetcher::update(std::span<world::Level> levels, std::size_t current,
                                 const world::Now& now) {
  poll(levels, now);
  if (levels.empty()) return;
  // An index out of range stands for the first level, as everywhere in the world.
  const world::Level& level = levels[current < levels.size() ? current : 0];
  // The result may be ignored: a refusal changes nothing, and the next update tries again if the
  // level is still due.
  if (due(level, now)) (void)request(level);
}

// Takes at most one result per call and never waits for one.
void ScoreSummaryFetcher::poll(std::span<world::Level> levels, const world::Now& now) {
  if (!results_) return;
  auto result = results_->try_recv();
  if (!result) {
    if (result.error() == platform::RecvError::Disconnected) {
      // The thread has ended (or never started): said once, then the fetcher asks no more.
      platform::logger(k_fetcher_log)->error("ScoreSummaryFetcher disconnected");
      // Without a receiver later polls return at once, which keeps the message above to a single
      // line; without a sender request() refuses.
      results_.reset();
      requests_.reset();
      in_flight_.reset();
    }
    return;
  }
  // Cleared for a success and a failure alike, so neither can block the next request. The old
  // value is kept for the comparison at the end.
  const std::optional<world::SharedText> requested = std::exchange(in_flight_, std::nullopt);
  if (auto* error = std::get_if<ScoreSummaryFetchError>(&*result)) {
    platform::logger(k_result_log)->warn("{}", error->diagnostic());
    record_failure(levels, error->level_id, now);
    return;
  }
  auto& summaries = std::get<LevelStatSummaries>(*result);
  // Copied first, because the summaries are moved away in the next statement and the id is needed
  // after that.
  const world::SharedText named = summaries.level_id;
  if (set_stat_summary(levels, std::move(summaries))) {
    // Forgets the earlier failure, so from here on the level's own schedule alone decides when it
    // is due.
    failed_fetches_.erase(named.str());
  } else {
    std::string quoted;
    append_quoted(quoted, named.view());
    platform::logger(k_result_log)
        ->warn("Score summary names an unknown level {}; dropped", quoted);
  }
  // An answer about another level leaves the requested one without news: it waits like after a
  // failure instead of being asked again at once.
  if (requested && *requested != named) record_failure(levels, *requested, now);
}

// Both conditions are needed. A failed request is noted in the level itself only while its summary
// is pending; for a level that already holds one, failed_fetches_ is what holds back the next
// attempt.
bool ScoreSummaryFetcher::due(const world::Level& level, const world::Now& now) const {
  if (!level.stat_summary_due(now)) return false;
  const auto failed = failed_fetches_.find(level.id.view());
  return failed == failed_fetches_.end() || level.stat_summary_due_since(failed->second, now);
}

bool ScoreSummaryFetcher::request(const world::Level& level) {
  // One request at a time: nothing is queued while an answer is outstanding, and nothing is sent
  // after close() or a disconnect.
  if (in_flight_ || !requests_) return false;
  // The friend list goes out empty; serve fills it in on the network thread, which is where the
  // known friends are kept.
  if (!requests_->send(LevelSummariesRequest{level.id, level.design_hash, {}})) return false;
  // Set after the send has succeeded, since a failed send brings no answer that would clear it.
  in_flight_ = level.id;
  return true;
}

// Drops the sender alone, which lets the thread's loop end. The receiver stays, so an answer still
// on its way can be polled.
void ScoreSummaryFetcher::close() {
  requests_.reset();
}

void ScoreSummaryFetcher::record_failure(std::span<world::Level> levels, std::string_view level_id,
                                         const world::Now& now) {
  // Has an effect just on a level whose summary is pending; the map entry below covers the others.
  mark_stat_summary_requested(levels, level_id, now.utc);
  // Ids of levels not in the span are left out, so the map gains no entries that due() would have
  // no level to look up for.
  if (find_level(levels, level_id) != nullptr)
    failed_fetches_.insert_or_assign(std::string(level_id), now.utc);
}

// Replaces whatever the level held, pending or received. False means no level has the id, and the
// levels are left untouched.
bool set_stat_summary(std::span<world::Level> levels, LevelStatSummaries summaries) {
  world::Level* level = find_level(levels, summaries.level_id);
  if (level == nullptr) return false;
  // The summaries are moved once into a shared, constant object, so copies of the level share them
  // instead of duplicating the buckets.
  level->stat_summary =
      world::StatSummaryReceived{std::make_shared<const LevelStatSummaries>(std::move(summaries))};
  return true;
}

void mark_stat_summary_requested(std::span<world::Level> levels, std::string_view level_id,
                                 world::UtcTime when) {
  world::Level* level = find_level(levels, level_id);
  if (level == nullptr) return;
  // A level that already has a summary keeps it: overwriting that state with a request time would
  // lose the scores.
  if (auto* pending = std::get_if<world::StatSummaryPending>(&level->stat_summary)) {
    pending->last_request = when;
  }
}

}  // namespace tessarine::compute::online
