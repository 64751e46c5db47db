// The moves of one interpreter step as the 3D view draws, picks and cuts them: the step seam
// (ncdata/ncd_moves.h) turned into a PathMove with the feed, tool colour and the compensated
// segments of the block. No Qt, no GL here.
#pragma once
#include "mainwin/core/path_emit.h"
#include "ncdata/ncd_data.h"
#include "ncdata/ncd_moves.h"
#include "ncdata/ncd_run.h"

struct Tmat;

// The move of the step the interpreter just made (`moves` from get_NCD_step_moves). Under
// cutter compensation the programmed move is the block's own, the compensated moves its
// segments. Canned-cycle sub-moves are cycle moves: dwells and stops draw nothing, rapid
// sub-moves are drawn as rapid and the others as feed.
PathMove path_move_of_step(const NCD_DATA& d, const NCD_STEP_MOVES& moves);

// Cuts the works along the moves of the step: straight moves through the linear cutter
// (move kind 0 rapid, 1 feed), arcs through the arc cutter of their plane. Cutting ignores
// the path display switches, so a hidden rapid still cuts. False when the abort flag of the
// works is set afterwards.
bool cut_PATH_only(Tmat& m, const NCD_STEP_MOVES& moves);

// One block of the interpreter (STEP_NCD sub-move by sub-move, so each sub-move of a canned
// cycle is seen), handing the moves of every step to `each`. True ("ended") as STEP_NCD.
// Inside a canned cycle's block it runs the rest of that block.
template <class Each>
bool path_step_block(NCD_DATA& d, Each&& each) {
  NCD_STEP_MOVES m;
  for (;;) {
    const bool ended = STEP_NCD(d, true);
    get_NCD_step_moves(d, m);
    each(m);
    if (ended || NCD_cycle_sub_steps(d) == 0) return ended;
  }
}

// Where a drawn step of the view stops in a canned cycle's block: a single step after every
// sub-move; a step to the next stop once the block is done (or at its first sub-move), and
// at each positioning, approach to R, feed to the bottom and return, so that a peck cycle's
// pecks go by in one step.
inline bool path_step_stops(const NCD_DATA& d, bool single) {
  if (single || NCD_cycle_sub_steps(d) < 2) return true;
  const int k = d.exec.cyc.kind;
  return (k >= 51 && k <= 54) || (k >= 91 && k <= 94);
}

// A drawn step of the view: sub-moves up to the next stop (path_step_stops), the moves of
// each handed to `each`; outside a canned cycle one block. True ("ended") as STEP_NCD.
template <class Each>
bool path_step_to_stop(NCD_DATA& d, bool single, Each&& each) {
  NCD_STEP_MOVES m;
  for (;;) {
    const bool ended = STEP_NCD(d, true);
    get_NCD_step_moves(d, m);
    each(m);
    if (ended || path_step_stops(d, single)) return ended;
  }
}

// The sub-moves the simulation has made of the canned cycle's block it stands in, stepped
// again from the start of that block, each handed to `each`; the interpreter is back where
// it was afterwards. Nothing when it stands after a whole block. Uses save area A.
template <class Each>
void path_cycle_sub_moves(NCD_DATA& d, Each&& each) {
  const int made = NCD_cycle_sub_steps(d);
  if (made == 0) return;
  const int line = d.pos.cur_line;
  const int before = d.pos.block_count;
  Save_NCD_pos_A(d);
  Goto_NCD_step(d, before + 1, false);
  NCD_STEP_MOVES m;
  if (d.pos.block_count == before && NCD_cycle_sub_steps(d) == 0) {
    for (int k = 0; k < made; ++k) {
      const bool ended = STEP_NCD(d, true);
      get_NCD_step_moves(d, m);
      each(m);
      if (ended || d.pos.cur_line != line || NCD_cycle_sub_steps(d) == 0) break;
    }
  }
  Load_NCD_pos_A(d);
}
