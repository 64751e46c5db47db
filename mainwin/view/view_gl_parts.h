// What the files of the 3D view (view_gl*.cpp) share: the polling and present intervals of
// long drawings, the presents held for a frame, and the sizes and numbers of the scene's texts.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mainwin/core/readout_text.h"
#include "ncdata/ncd_data.h"
#include "simulation/gl/gl_stat.h"
#include "tooling/core/disp_status.h"

namespace view_parts {

constexpr double kPollBlocks = 1000;
constexpr std::uint32_t kPresentMs = 400;
// A full drawing of the panel runs the path for this long, then goes on at the next turn of
// the event loop. The slices after its first add their lines to the kept path and its layer
// without a frame; a frame shows the grown picture once this long has passed since the last
// one (as a drawing in one piece shows its picture so far), and when the path is whole. Each
// frame costs a software renderer some 20 ms of CPU time at 1280 x 1000.
constexpr std::uint32_t kPathSliceMs = 30;
constexpr std::uint32_t kGrowFrameMs = kPresentMs;
// While a command holds the program busy, a growing drawing looks again this much later.
constexpr int kBusyLookAgainMs = 50;
// Freed memory goes back to the system after a whole drawing that kept this many more vertices
// (the interpreter's and the layer's work over a big path leaves free blocks in the heap).
constexpr std::size_t kTrimVertices = 500000;
// ... and after one whose kept path gave back this much room that a bigger path left.
constexpr std::size_t kTrimBytes = std::size_t{1} << 20;
// A full drawing waits for the renderer after this many more vertices. Lines that come faster
// than a threaded software renderer draws them pile up in its queue, and the memory the queue
// took stays with the context for good (7-10 MB after a 1,000,000-line path on Mesa's
// llvmpipe); much more often than this, the waits cost CPU time.
constexpr std::size_t kSettleVertices = 50000;
constexpr double kAxisFactor = 2;   // axis figure: this many times the axis size setting, in pixels
constexpr double kDimFactor = 0.7;  // dimension texts: this part of the dimension height, in pixels

// The slot's presents held for a scope: a frame and its read-out show together.
struct PresentsHeld {
  Tgl_func& gl;
  int id;
  PresentsHeld(Tgl_func& g, int i) : gl(g), id(i) { gl.hold_presents(id); }
  ~PresentsHeld() { gl.release_presents(id); }
  PresentsHeld(const PresentsHeld&) = delete;
  PresentsHeld& operator=(const PresentsHeld&) = delete;
};

inline bool error_status(std::uint16_t st) { return (st & NCD_ST_ERROR) && st != NCD_ST_ERROR; }

inline double axis_pixels(const Tdisp_status& d) { return kAxisFactor * std::max(1.0f, d.XYZ_ORG_height); }
inline double dim_pixels(const Tdisp_status& d) { return kDimFactor * std::max(1.0f, d.dim_height); }

using ::num3;

}  // namespace view_parts
