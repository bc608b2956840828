// The knowledge check of a traced stage run: replays what the robot's answers proved about the
// stage, and finds every move onto ground they had not proved to be floor. A program that passes
// it never guessed: each step and each throw went where its readings so far left no doubt. Pure;
// any thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runner/level_runner.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::runner {

// The moves of a traced stage run (`StageRunReport::robot`) onto places that the answers before
// each move did not prove to hold floor, one line each: "step from (1, 2) onto (1, 3)" or
// "throw from (0, 0) onto (0, 2)", in the order they happened; empty when every move was proved.
// Standing on a launcher commits the robot to its landing, since after the step onto it only
// calls of up to 355 time units (a turn, a scan), then a step off, leave it before it throws: so
// a move onto a launcher also needs its landing, or a way off it (the side ahead, or the side a
// left turn faces), proved before the move.
//
// What counts as proof: the robot's start and every tile it has stood on hold floor; a scan
// answering -1 shows a gap ahead and one answering a kind shows floor (-999 shows nothing); a
// neighbour count or three-tile detector answer fixes how many of its three places hold floor;
// a location store's answer, once the robot has learnt which place has that location number,
// shows that place to be floor. A place is proved floor when no layout that agrees with all of
// that leaves it without floor.
[[nodiscard]] std::vector<std::string> unproven_moves(const world::LevelStage& stage,
                                                      std::span<const RobotTraceEntry> trace);

}  // namespace tessarine::compute::runner
