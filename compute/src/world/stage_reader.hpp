// The stage reader behind LevelStage::parse, for callers that read many stage texts in a row
// (the level document): it keeps its working buffers from one text to the next, and hands out
// stages whose tiles are not shared yet, so a level can still move them into place. One reader
// serves one thread.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/read_error.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::world {

// A stage read from its text, its parts still owned by the reader's caller.
struct StageDraft {
  TileMap tiles;
  std::map<char32_t, GridPos> label_tiles;
  std::string design_hash;
  BotStart bot_initial;
};

// The shared-parts stage of a draft, with the draft's tiles as they are now.
[[nodiscard]] LevelStage share_draft(StageDraft draft);

// The token rows of a stage text: each row's tokens (its runs of characters that are not
// Unicode white space) viewed in the text they were read from, rows flat one after the other,
// with whether each token is a tile (not ".").
struct TokenRows {
  std::vector<std::string_view> tokens;
  std::vector<unsigned char> is_tile;      // one entry per token
  std::vector<std::size_t> row_starts{0};  // row r is tokens [row_starts[r], row_starts[r + 1])

  [[nodiscard]] std::size_t row_count() const { return row_starts.size() - 1; }
  [[nodiscard]] std::size_t row_size(std::size_t row) const {
    return row_starts[row + 1] - row_starts[row];
  }
};

// Reads stage texts as LevelStage::parse does, reusing its buffers between texts.
class StageReader {
 public:
  // The stage of `text`, or the error LevelStage::parse gives for it.
  [[nodiscard]] std::expected<StageDraft, ReadError> read(std::string_view text);

 private:
  std::string normalised_;
  std::string recoded_;  // the normalised text encoded again when it is not UTF-8
  TokenRows rows_;
  std::vector<TriangleTile> tiles_[2];  // the tiles built with each parity
  std::vector<char32_t> off_switches_;
  std::vector<std::size_t> column_starts_;  // where each column's tiles begin in map order
  std::vector<std::size_t> map_order_;      // tile indices in grid-position order
};

}  // namespace tessarine::compute::world
