// Tokens of the kestrel language: construction, display forms, descriptions, matching and
// hashing. Plain values, any thread.
#include "kestrel_lang/token.hpp"

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/fatal.hpp"

namespace kestrel {
namespace {

// Keeps the fixed facts of each token kind in a static table, interns names, and turns tokens into
// text, descriptions and hashes. An Ident packs a pointer to a reference-counted Text and a
// borrowed bit into one word: Ident(text) and shared() produce counted names, while
// IdentTable::get lends names that are valid only while something else keeps the Text alive. A
// Token pairs its kind with a 64-bit scalar and an Ident, and its accessors check the kind before
// they decode either. The display, matching and hash functions switch on the kind first, so they
// ask only for the payload that kind has.
struct KindInfo {
  std::string_view name;
  std::string_view text;
  TokenDescription description;
};

// ORDER: indexed by TokenKind, generated from the same table.
constexpr KindInfo k_kind_info[] = {
#define KESTREL_TOKEN_INFO(name, text, description) {#name, text, TokenDescription::description},
    KESTREL_TOKEN_KINDS(KESTREL_TOKEN_INFO)
#undef KESTREL_TOKEN_INFO
};
// Checks the number of rows only; their order matches because both come from KESTREL_TOKEN_KINDS.
static_assert(std::size(k_kind_info) == k_token_kind_count);

// There is no range check, so `kind` must be a real enumerator; a stray cast value would read past
// the table.
const KindInfo& info(TokenKind kind) {
  return k_kind_info[static_cast<std::size_t>(kind)];
}

bool is_assignable_operator(TokenKind kind) {
  return kind == TokenKind::Add || kind == TokenKind::Sub || kind == TokenKind::Mul ||
         kind == TokenKind::Div;
}

// Being noreturn, it lets the accessors below decode their payload right after the check, with no
// error path of their own.
[[noreturn]] void wrong_payload(std::string_view wanted, TokenKind actual) {
  tessarine::platform::fatal(
      fmt::format("token payload of {} asked of a {} token", wanted, token_kind_name(actual)));
}

// Folds `value` into `seed` so that differing kinds and payloads spread over the whole range.
std::size_t combine(std::size_t seed, std::size_t value) {
  // The added constant keeps zeros from cancelling out: seed 0 with value 0 gives the constant
  // itself, not 0.
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

Ident::Ident(std::string_view text)
    : bits_(reinterpret_cast<std::uintptr_t>(new Text{.text = std::string(text)})) {}

void Ident::release(Text* text) noexcept {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
  // acquire-release order makes the other owners' earlier accesses happen before the delete.
  if (text->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete text;
}

// An Ident without text yields a shared static empty string, so the returned reference is valid in
// that case too; otherwise it lives as long as the Text.
const std::string& Ident::str() const {
  static const std::string empty;
  return bits_ != 0 ? text()->text : empty;
}

Ident Ident::shared() const {
  Ident copy;
  if (bits_ == 0) return copy;
  // Relaxed is enough: the Text is already kept alive for this Ident, and the increment publishes
  // no other data.
  text()->references.fetch_add(1, std::memory_order_relaxed);
  // The pointer is stored without the borrowed bit, so the copy of a borrowed name owns a count of
  // its own.
  copy.bits_ = reinterpret_cast<std::uintptr_t>(text());
  return copy;
}

namespace {

// The bytes at `bytes` as one number, for `size` of 1 to 8, without reading past them.
std::uint64_t load_up_to_8(const char* bytes, std::size_t size) {
  // Two four-byte reads cover every size from 4 to 8: for size 5 they take bytes 0 to 3 and 1 to
  // 4.
  if (size >= 4) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + size - 4, 4);  // overlaps `low` below 8 bytes
    return low | (std::uint64_t{high} << 32);
  }
  const auto byte = [bytes](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])};
  };
  // Covers each byte of sizes 1 to 3, repeating some: size 2 reads bytes 0, 1, 1. "a" and "aa"
  // therefore give the same word, so callers must bring in the size separately.
  return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Needs eight readable bytes. memcpy allows any alignment, and the word follows the machine's byte
// order.
std::uint64_t load_8(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return word;
}

// A hash of a name eight bytes at a time, well mixed in its low bits, which pick the place. The
// last bytes are read as one word, overlapping the ones before, so a short name takes one step.
std::uint64_t name_hash(std::string_view text) {
  constexpr std::uint64_t k_spread = 0x9e3779b97f4a7c15ULL;
  constexpr std::uint64_t k_mix = 0xbf58476d1ce4e5b9ULL;
  const std::size_t size = text.size();
  // Starting from the size tells apart names whose loaded words agree, such as "a" and "aa".
  std::uint64_t hash = (size + 1) * k_spread;
  const char* bytes = text.data();
  if (size > 8) {
    // Stops while 1 to 8 bytes remain for the last read: size 16 takes one step here and then
    // bytes 8 to 15; size 9 takes one step and then bytes 1 to 8.
    for (std::size_t done = 0; done + 8 < size; done += 8) {
      hash = (hash ^ load_8(bytes + done)) * k_mix;
      // A multiplication carries only upwards, so the high bits are folded down before the next
      // word comes in.
      hash ^= hash >> 31;
    }
    hash = (hash ^ load_8(bytes + size - 8)) * k_mix;
  } else if (size > 0) {
    hash = (hash ^ load_up_to_8(bytes, size)) * k_mix;
  }
  // A word's last bytes reach only the high bits of its product: fold them down and mix again,
  // so that names differing only at their ends (walk_1, walk_2) get different places.
  hash ^= hash >> 32;
  hash *= k_mix;
  return hash ^ (hash >> 29);
}

// Whether the `size` bytes at `a` and `b` are equal; inline word compares for the short names
// that make up most of a program.
bool same_bytes(const char* a, const char* b, std::size_t size) {
  if (size > 16) return std::memcmp(a, b, size) == 0;
  // Two overlapping words cover 9 to 16 bytes: for size 12, bytes 0 to 7 and 4 to 11.
  if (size > 8) {
    return load_8(a) == load_8(b) && load_8(a + size - 8) == load_8(b + size - 8);
  }
  // Size 0 must be settled first, because load_up_to_8 reads at least one byte.
  return size == 0 || load_up_to_8(a, size) == load_up_to_8(b, size);
}

}  // namespace

// Gives up the table's one count per Text. Names taken with shared() live on; borrowed ones must
// not be used afterwards.
IdentTable::~IdentTable() {
  for (std::size_t i = 0; i < size_; ++i) {
    if (slots_[i].text != nullptr) Ident::release(slots_[i].text);
  }
}

Ident IdentTable::get(std::string_view text) {
  // Growing before the search keeps at least half the slots empty, so the probe below always meets
  // an empty one. It also gives an empty table its first slots, without which the mask would wrap
  // around.
  if ((used_ + 1) * 2 > size_) grow();
  const auto hash = static_cast<std::uint32_t>(name_hash(text));
  // Works as a remainder only while size_ is a power of two, which k_first_size must be and
  // doubling preserves.
  const std::size_t mask = size_ - 1;
  std::size_t index = hash & mask;
  while (slots_[index].text != nullptr) {
    // Comparing the stored hash first spares most collisions in the probe a look at the text.
    if (slots_[index].hash == hash) {
      const std::string& held = slots_[index].text->text;
      if (held.size() == text.size() && same_bytes(held.data(), text.data(), text.size())) break;
    }
    index = (index + 1) & mask;
  }
  Slot& slot = slots_[index];
  if (slot.text == nullptr) {
    slot = Slot{new Ident::Text{.text = std::string(text)}, hash};
    ++used_;
  }
  Ident borrowed;
  borrowed.bits_ = reinterpret_cast<std::uintptr_t>(slot.text) | Ident::k_borrowed_bit;
  return borrowed;
}

void IdentTable::grow() {
  const std::size_t old_size = size_;
  // Only the slots move; each Text stays at its address, so names already lent out remain valid.
  std::unique_ptr<Slot[]> old = std::exchange(slots_, nullptr);
  size_ = old_size == 0 ? k_first_size : old_size * 2;
  slots_ = std::make_unique<Slot[]>(size_);
  const std::size_t mask = size_ - 1;
  for (std::size_t i = 0; i < old_size; ++i) {
    if (old[i].text == nullptr) continue;
    // The stored hash places the entry again without reading its text, and no equality check is
    // needed because the old entries are distinct.
    std::size_t index = old[i].hash & mask;
    while (slots_[index].text != nullptr) index = (index + 1) & mask;
    slots_[index] = old[i];
  }
}

std::string_view token_kind_name(TokenKind kind) {
  return info(kind).name;
}

void Token::built_without_payload(TokenKind kind) {
  tessarine::platform::fatal(
      fmt::format("token kind {} built without its payload", token_kind_name(kind)));
}

Token Token::id(std::string_view text) {
  return Token(TokenKind::Id, 0, Ident(text));
}

// A borrowed name is replaced by a counted one, so the result may outlive the table that lent it.
Token Token::shared() const {
  if (!ident_.borrowed()) return *this;
  return Token(kind_, scalar_, ident_.shared());
}

// The operator's kind travels in the scalar, from which op_assign_operator casts it back.
Token Token::op_assign(TokenKind op) {
  if (!is_assignable_operator(op)) {
    tessarine::platform::fatal(fmt::format(
        "OpAssign over {}: only Add, Sub, Mul and Div combine with '='", token_kind_name(op)));
  }
  return Token(TokenKind::OpAssign, static_cast<std::uint64_t>(op), Ident());
}

std::int32_t Token::num_value() const {
  if (kind_ != TokenKind::Num) wrong_payload("Num", kind_);
  // Only the low 32 bits count, read as two's complement: 0xFFFFFFFB becomes -5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(scalar_));
}

const Ident& Token::id_text() const {
  if (kind_ != TokenKind::Id) wrong_payload("Id", kind_);
  return ident_;
}

TokenKind Token::op_assign_operator() const {
  if (kind_ != TokenKind::OpAssign) wrong_payload("OpAssign", kind_);
  return static_cast<TokenKind>(scalar_);
}

std::uint64_t Token::indent_level() const {
  if (kind_ != TokenKind::Indent) wrong_payload("Indent", kind_);
  return scalar_;
}

std::string to_string(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Num:
      return fmt::to_string(token.num_value());
    case TokenKind::Id:
      return token.id_text().str();
    case TokenKind::OpAssign:
      return fmt::format("{}=", info(token.op_assign_operator()).text);
    case TokenKind::Indent:
      return fmt::format("'    '*{}", token.indent_level());
    default:
      return std::string(info(token.kind()).text);
  }
}

std::string describe_token(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Num:
      return fmt::format("number `{}`", token.num_value());
    case TokenKind::Id:
      return fmt::format("id `{}`", token.id_text().view());
    case TokenKind::Eol:
      return "end-of-line";
    case TokenKind::Eof:
      return "end-of-file";
    case TokenKind::Indent:
      return "indent " + to_string(token);
    default:
      break;
  }
  // OpAssign arrives here too and is described by its own row in the table, while its text comes
  // from the operator it holds.
  switch (info(token.kind()).description) {
    case TokenDescription::Operator:
      return fmt::format("operator `{}`", to_string(token));
    case TokenDescription::Keyword:
      return fmt::format("keyword `{}`", to_string(token));
    case TokenDescription::Quoted:
    case TokenDescription::Own:
      break;
  }
  return fmt::format("`{}`", to_string(token));
}

// Apart from OpAssign, payloads are ignored: an expected Id matches an Id of any name.
bool tokens_match(const Token& expected, const Token& actual) {
  if (expected.kind() != actual.kind()) return false;
  if (expected.kind() == TokenKind::OpAssign) {
    return expected.op_assign_operator() == actual.op_assign_operator();
  }
  return true;
}

}  // namespace kestrel

std::size_t std::hash<kestrel::Token>::operator()(const kestrel::Token& token) const noexcept {
  using kestrel::TokenKind;
  // Starting from the kind keeps equal payloads of different kinds apart, such as Num 1 and Indent
  // 1.
  std::size_t seed = static_cast<std::size_t>(token.kind());
  switch (token.kind()) {
    case TokenKind::Num:
      return kestrel::combine(seed, std::hash<std::int32_t>{}(token.num_value()));
    case TokenKind::Id:
      return kestrel::combine(seed, std::hash<kestrel::Ident>{}(token.id_text()));
    case TokenKind::OpAssign:
      return kestrel::combine(seed, static_cast<std::size_t>(token.op_assign_operator()));
    case TokenKind::Indent:
      return kestrel::combine(seed, std::hash<std::uint64_t>{}(token.indent_level()));
    default:
      return kestrel::combine(seed, 0);
  }
}
