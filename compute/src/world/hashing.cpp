// BLAKE2s and XxHash64 over the system libraries. Any thread; each hasher belongs to one.
#include "world/hashing.hpp"

#include <blake2.h>
#define XXH_STATIC_LINKING_ONLY  // the state lives inside our own object
#include <fmt/format.h>
#include <xxhash.h>

#include <array>

#include "platform/fatal.hpp"

namespace tessarine::compute::world {

// The size sits beside the library state so that copying a State carries both, and digest() knows
// how many bytes to ask for.
struct Blake2s::State {
  blake2s_state state{};
  std::size_t digest_size = 0;
};

Blake2s::Blake2s(std::size_t digest_size) : state_(std::make_unique<State>()) {
  if (digest_size == 0 || digest_size > k_max_digest_size) {
    platform::fatal(fmt::format("BLAKE2s digest size {} out of range", digest_size));
  }
  state_->digest_size = digest_size;
  if (blake2s_init(&state_->state, digest_size) != 0) {
    platform::fatal("BLAKE2s initialisation failed");
  }
}

// Copies the state itself, so the two hashers go on independently. As no move operations are
// declared, moving a hasher copies it too, and state_ is not left null.
Blake2s::Blake2s(const Blake2s& other) : state_(std::make_unique<State>(*other.state_)) {}

Blake2s& Blake2s::operator=(const Blake2s& other) {
  *state_ = *other.state_;
  return *this;
}

// Defined here because unique_ptr needs the complete State to delete it.
Blake2s::~Blake2s() = default;

// Piece boundaries leave no trace: "ab" followed by "c" gives the digest of "abc".
void Blake2s::update(std::string_view bytes) {
  blake2s_update(&state_->state, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void Blake2s::update(std::span<const std::uint8_t> bytes) {
  blake2s_update(&state_->state, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> Blake2s::digest() const {
  // Finalising consumes the state, so a copy is finalised and the hasher stays usable.
  State finishing = *state_;
  std::vector<std::uint8_t> out(finishing.digest_size);
  if (blake2s_final(&finishing.state, out.data(), out.size()) != 0) {
    platform::fatal("BLAKE2s finalisation failed");
  }
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (std::uint8_t byte : bytes) {
    // High half first: 0x2F becomes "2f".
    out.push_back(k_digits[byte >> 4]);
    out.push_back(k_digits[byte & 0x0F]);
  }
  return out;
}

std::string blake2s_hex(std::string_view bytes) {
  // One call without a hasher object: stage texts are hashed by the hundred at every start.
  std::array<std::uint8_t, Blake2s::k_max_digest_size> digest{};
  // The null key with length 0 selects the unkeyed form, so the result matches a default Blake2s
  // fed the same bytes.
  if (blake2s(digest.data(), bytes.data(), nullptr, digest.size(), bytes.size(), 0) != 0) {
    platform::fatal("BLAKE2s hashing failed");
  }
  return to_hex(digest);
}

struct XxHash64::State {
  XXH64_state_t state{};
};

XxHash64::XxHash64(std::uint64_t seed) : state_(std::make_unique<State>()) {
  XXH64_reset(&state_->state, seed);
}

XxHash64::XxHash64(const XxHash64& other) : state_(std::make_unique<State>()) {
  XXH64_copyState(&state_->state, &other.state_->state);
}

// Overwrites the state already owned, so nothing is allocated.
XxHash64& XxHash64::operator=(const XxHash64& other) {
  XXH64_copyState(&state_->state, &other.state_->state);
  return *this;
}

XxHash64::~XxHash64() = default;

void XxHash64::update(std::string_view bytes) {
  XXH64_update(&state_->state, bytes.data(), bytes.size());
}

// Unlike the BLAKE2s finalisation this leaves the state as it was, so no copy is needed and more
// bytes may follow.
std::uint64_t XxHash64::digest() const {
  return XXH64_digest(&state_->state);
}

}  // namespace tessarine::compute::world
