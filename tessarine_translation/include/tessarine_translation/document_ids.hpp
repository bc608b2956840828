// Ids of the game's documents: colony letters, primer pages, company texts and function
// documentation. The level document names them by kebab-case texts, read with `from_str`.
// Plain values, any thread.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tessarine::translation {

// Colony letters: member name and id text.
// ORDER: the value is the position in this table; the level document and saves rely on it.
#define TESSARINE_COLONY_IDS(X)          \
  X(PrimerIntro, "primer-intro")         \
  X(Pathfinders, "pathfinders")          \
  X(ScansUnreliable, "scans-unreliable") \
  X(Power, "power")                      \
  X(Pause, "pause")                      \
  X(DataStore, "data-store")             \
  X(IHaveAPlan, "i-have-a-plan")         \
  X(PauseFun, "pause-fun")               \
  X(MushroomsAgain, "mushrooms-again")   \
  X(Direction, "direction")              \
  X(Direction2, "direction-2")           \
  X(Orientation, "orientation")          \
  X(HotAir, "hot-air")                   \
  X(FatalityReport, "fatality-report")   \
  X(Launch, "launch")                    \
  X(FallingApart, "falling-apart")       \
  X(Distress, "distress")                \
  X(ProtoProbe, "proto-probe")           \
  X(Vault, "vault")

// Primer pages: member name and id text.
// ORDER: the value is the position in this table.
#define TESSARINE_PRIMER_IDS(X)      \
  X(Loops, "loops")                  \
  X(Comments, "comments")            \
  X(Conditionals, "conditionals")    \
  X(Variables, "variables")          \
  X(Conditionals2, "conditionals-2") \
  X(Is, "is")                        \
  X(Comparison, "comparison")        \
  X(Conditionals3, "conditionals-3") \
  X(ElseIf, "else-if")               \
  X(Scope, "scope")                  \
  X(Loops2, "loops-2")               \
  X(Loops3, "loops-3")               \
  X(Fun, "fun")                      \
  X(FunB, "fun-b")                   \
  X(Fun2, "fun-2")                   \
  X(Bool, "bool")                    \
  X(Seq, "seq")                      \
  X(SeqB, "seq-b")                   \
  X(LoopSeq, "loop-seq")             \
  X(Fun3, "fun-3")                   \
  X(DotCall, "dot-call")

// Company texts: member name and id text.
// ORDER: the value is the position in this table.
#define TESSARINE_COMPANY_IDS(X)  \
  X(Await, "c-await")             \
  X(Receiving, "c-receiving")     \
  X(Ack, "c-ack")                 \
  X(Arrive, "c-arrive")           \
  X(Underground, "c-underground") \
  X(Lower, "c-lower")             \
  X(Final, "c-final")             \
  X(Promotion, "c-promotion")

// Function documentation: pages (the first 20) and one-line summaries (the rest).
// ORDER: the value is the position in this table.
#define TESSARINE_FUNCTION_DOC_IDS(X)           \
  X(LeftForward, "left-forward")                \
  X(Scan, "scan")                               \
  X(ScanU1, "scan-u1")                          \
  X(ScanU2, "scan-u2")                          \
  X(ScanU3, "scan-u3")                          \
  X(ScanU4, "scan-u4")                          \
  X(Use, "use")                                 \
  X(UseU1, "use-u1")                            \
  X(UseU2, "use-u2")                            \
  X(UseU3, "use-u3")                            \
  X(UseU4, "use-u4")                            \
  X(ForwardLocation, "forward-location")        \
  X(Location, "location")                       \
  X(DetectAdjacent, "detect-adjacent")          \
  X(Detect3, "detect-3")                        \
  X(Detect3L, "detect-3l")                      \
  X(Probo, "probo")                             \
  X(ProboScanU1, "probo-scan-u1")               \
  X(Transmit, "transmit")                       \
  X(ProboUse, "probo-use")                      \
  X(ShortLeft, "s-left")                        \
  X(ShortForward, "s-forward")                  \
  X(ShortScan, "s-scan")                        \
  X(ShortScanU1, "s-scan-u1")                   \
  X(ShortScanU2, "s-scan-u2")                   \
  X(ShortScanU3, "s-scan-u3")                   \
  X(ShortScanU4, "s-scan-u4")                   \
  X(ShortUse, "s-use")                          \
  X(ShortUseU2, "s-use-u2")                     \
  X(ShortUseU3, "s-use-u3")                     \
  X(ShortUseU4, "s-use-u4")                     \
  X(ShortDetectAdjacent, "s-detect-adjacent")   \
  X(ShortLocation, "s-location")                \
  X(ShortForwardLocation, "s-forward-location") \
  X(ShortDetect3, "s-detect-3")                 \
  X(ShortDetect3L, "s-detect-3l")               \
  X(ShortProboLeft, "s-probo-left")             \
  X(ShortProboForward, "s-probo-forward")       \
  X(ShortProboScan, "s-probo-scan")             \
  X(ShortProboLocation, "s-probo-location")     \
  X(ShortProboUse, "s-probo-use")               \
  X(ShortTransmit, "s-transmit")                \
  X(ShortReceive, "s-receive")

#define TESSARINE_ID_ENUMERATOR(member, text) member,

// A colony letter that levels unlock.
enum class ColonyId : std::uint8_t { TESSARINE_COLONY_IDS(TESSARINE_ID_ENUMERATOR) };
// A page of the in-game primer.
enum class PrimerId : std::uint8_t { TESSARINE_PRIMER_IDS(TESSARINE_ID_ENUMERATOR) };
// A text of the company mail screen.
enum class CompanyId : std::uint8_t { TESSARINE_COMPANY_IDS(TESSARINE_ID_ENUMERATOR) };
// A function documentation page or one-line summary.
enum class FunctionDocId : std::uint8_t { TESSARINE_FUNCTION_DOC_IDS(TESSARINE_ID_ENUMERATOR) };

#undef TESSARINE_ID_ENUMERATOR

#define TESSARINE_ID_COUNT(member, text) +1
// How many members each enumeration has; the document tables are sized by them.
inline constexpr std::size_t k_colony_id_count = 0 TESSARINE_COLONY_IDS(TESSARINE_ID_COUNT);
inline constexpr std::size_t k_primer_id_count = 0 TESSARINE_PRIMER_IDS(TESSARINE_ID_COUNT);
inline constexpr std::size_t k_company_id_count = 0 TESSARINE_COMPANY_IDS(TESSARINE_ID_COUNT);
inline constexpr std::size_t k_function_doc_id_count =
    0 TESSARINE_FUNCTION_DOC_IDS(TESSARINE_ID_COUNT);
#undef TESSARINE_ID_COUNT

// The kebab-case id text, as the level document writes it ("primer-intro").
[[nodiscard]] std::string_view id_text(ColonyId id);
[[nodiscard]] std::string_view id_text(PrimerId id);
[[nodiscard]] std::string_view id_text(CompanyId id);
[[nodiscard]] std::string_view id_text(FunctionDocId id);

// The member name, for logs and test output ("PrimerIntro"); company ids have none of their own
// and log their id text.
[[nodiscard]] std::string_view debug_name(ColonyId id);
[[nodiscard]] std::string_view debug_name(PrimerId id);
[[nodiscard]] std::string_view debug_name(FunctionDocId id);

// Reads an id from its exact id text (case-sensitive, no trimming); the error is the text the
// level document parser reports.
template <class Id>
[[nodiscard]] std::expected<Id, std::string> from_str(std::string_view text);

template <>
[[nodiscard]] std::expected<ColonyId, std::string> from_str<ColonyId>(std::string_view text);
template <>
[[nodiscard]] std::expected<PrimerId, std::string> from_str<PrimerId>(std::string_view text);
template <>
[[nodiscard]] std::expected<CompanyId, std::string> from_str<CompanyId>(std::string_view text);
template <>
[[nodiscard]] std::expected<FunctionDocId, std::string> from_str<FunctionDocId>(
    std::string_view text);

}  // namespace tessarine::translation

template <>
struct fmt::formatter<tessarine::translation::ColonyId> : fmt::formatter<std::string_view> {
  auto format(tessarine::translation::ColonyId id, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessarine::translation::debug_name(id), ctx);
  }
};

template <>
struct fmt::formatter<tessarine::translation::PrimerId> : fmt::formatter<std::string_view> {
  auto format(tessarine::translation::PrimerId id, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessarine::translation::debug_name(id), ctx);
  }
};

template <>
struct fmt::formatter<tessarine::translation::FunctionDocId> : fmt::formatter<std::string_view> {
  auto format(tessarine::translation::FunctionDocId id, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessarine::translation::debug_name(id), ctx);
  }
};
