/*
 * Exercises the in-memory work store of a Tmat. It covers making a work's grid with GET_WORK_MEM
 * or CREATE_WORK and the limits and error texts on divisions and extents. It also covers the
 * coarse display index tables, the group operations, setting and moving heights, jig backups,
 * resizing and the bounded memo. Each test starts from a new Tmat and records any boxes with
 * ScriptedMessageBoxes where some may appear. Several tests check that a refused call leaves the
 * earlier work whole.
 */
#include "simulation/work_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/msgbox.h"
#include "tests/support/test_support.h"

namespace {

// The works here are not about memory: they are made whatever the machine has free.
const auto* const kMemory = testing::AddGlobalTestEnvironment(new testing_support::AmpleMemory);

const std::uint8_t kColor[4] = {255, 128, 0, 255};

std::unique_ptr<Tmat> new_mat() { return std::make_unique<Tmat>(); }

// Selects the slot first, because CREATE_WORK acts on the current slot; jig is passed as the sixth
// argument.
bool create(Tmat& m, int work, int nx, int ny, VEC3 lo, VEC3 hi, bool jig = false) {
  SET_WORK_NUM(m, work);
  return CREATE_WORK(m, kColor, nx, ny, true, jig, lo, hi);
}

// Divisions from 0 to 4095 are accepted. Min and max may be equal in X, but not in Z, and min
// greater than max is refused. NaN or infinity is printed as written in the message. In the last
// case max minus min is 6e38, beyond the float range, so the work is refused without a fixed text.
TEST(WorkStore, AllocationTable) {
  struct Case {
    int nx, ny;
    VEC3 lo, hi;
    bool ok;
    std::string err;  // UTF-8 source text, compared as CP932
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {10, 10, {0, 0, -5}, {10, 10, 0}, true, ""},
      {0, 10, {0, 0, -5}, {10, 10, 0}, true, ""},
      {10, 10, {5, 0, -5}, {5, 10, 0}, true, ""},    // min X = max X
      {10, 10, {0, 0, 0}, {10, 10, 0}, false, " ERR : minZ(0.000),maxZ(0.000) : Z 方向の指定が不正です。"},
      {10, 10, {2, 0, -1}, {1, 10, 0}, false, " ERR : minX(2.000),maxX(1.000) : X 方向の指定が不正です。"},
      {10, 10, {0, 3, -1}, {1, 2.5f, 0}, false, " ERR : minY(3.000),maxY(2.500) : Y 方向の指定が不正です。"},
      {4095, 1, {0, 0, -1}, {1, 1, 0}, true, ""},
      {4096, 1, {0, 0, -1}, {1, 1, 0}, false, " X 分割数(4096/max=4095)が大きすぎます。"},
      {1, 4096, {0, 0, -1}, {1, 1, 0}, false, " Y 分割数(4096/max=4095)が大きすぎます。"},
      {-1, 1, {0, 0, -1}, {1, 1, 0}, false, " X 分割数(-1/min=0)が少なすぎます。"},
      {1, -3, {0, 0, -1}, {1, 1, 0}, false, " Y 分割数(-3/min=0)が少なすぎます。"},
      {1, 1, {nan, 0, -1}, {1, 1, 0}, false, " ERR : minX(nan),maxX(1.000) : X 方向の指定が不正です。"},
      {1, 1, {0, 0, -1}, {1, inf, 0}, false, " ERR : minY(0.000),maxY(inf) : Y 方向の指定が不正です。"},
      {1, 1, {-3e38f, 0, -1}, {3e38f, 1, 0}, false, ""},  // the extent overflows
  };
  for (const Case& c : cases) {
    auto m = new_mat();
    // GET_WORK_MEM takes the slot directly and needs no SET_WORK_NUM.
    const bool ok = GET_WORK_MEM(*m, 3, c.nx, c.ny, c.lo, c.hi);
    SCOPED_TRACE(c.nx);
    EXPECT_EQ(ok, c.ok) << m->last_error();
    // in_use and any_work must both stay 0 after a refusal, so a failed call marks nothing.
    EXPECT_EQ(m->works[3].in_use, c.ok ? 1 : 0);
    EXPECT_EQ(m->any_work, c.ok ? 1 : 0);
    if (!c.ok && !c.err.empty()) {
      EXPECT_EQ(m->last_error(), c.err);
    }
    if (!c.ok) {
      EXPECT_FALSE(m->last_error().empty());
    }
    if (c.ok) {
      // The grid holds (nx + 1) x (ny + 1) points; for example 4096 x 2 points for 4095 x 1
      // divisions.
      EXPECT_EQ(m->works[3].grid.size(),
                static_cast<std::size_t>(m->works[3].nx + 1) * (m->works[3].ny + 1));
    }
  }
}

TEST(WorkStore, DegenerateExtentsAndDefaults) {
  auto m = new_mat();
  // X has 0 divisions over 2..6, so the single column sits at the midpoint, 4, with a step of 1. Y
  // has 4 divisions over 0..8, so the step is 2 and ys[3] = 6. The grid holds 1 x 5 points x 12
  // bytes = 60.
  ASSERT_TRUE(GET_WORK_MEM(*m, 0, 0, 4, {2, 0, -1}, {6, 8, 3}));
  const TWORK_DATA& a = m->works[0];
  EXPECT_EQ(a.min.x, 4.0f);  // one point wide at the midpoint
  EXPECT_EQ(a.max.x, 4.0f);
  EXPECT_EQ(a.step_x, 1.0f);
  EXPECT_EQ(a.step_y, 2.0f);
  ASSERT_EQ(a.xs.size(), 1u);
  EXPECT_EQ(a.xs[0], 4.0f);
  EXPECT_EQ(a.ys[3], 6.0f);
  EXPECT_EQ(a.top_z, 3.0f);
  EXPECT_EQ(a.bottom_z, -1.0f);
  EXPECT_EQ(a.grid_bytes, 5u * 12u);
  EXPECT_EQ(a.cutting, 1);
  EXPECT_EQ(a.visible, 1);
  EXPECT_EQ(a.jig, 0);
  EXPECT_EQ(a.group, 0);

  // Equal X bounds with 10 divisions are widened to 10 units centred on 5, which gives 0..10 with
  // a step of 1.
  ASSERT_TRUE(GET_WORK_MEM(*m, 1, 10, 2, {5, 0, -1}, {5, 8, 0}));
  EXPECT_EQ(m->works[1].min.x, 0.0f);  // widened to 10 units around X 5
  EXPECT_EQ(m->works[1].max.x, 10.0f);
  EXPECT_EQ(m->works[1].step_x, 1.0f);

  // A slot that already has a grid is refused; it is not reallocated.
  EXPECT_FALSE(GET_WORK_MEM(*m, 1, 10, 2, {5, 0, -1}, {5, 8, 0}));
  EXPECT_EQ(m->last_error(), "Get MEM ERR : work_num(=1) is Already getted memory");
}

TEST(WorkStore, DisplayIndexTables) {
  // Up to 64 divisions the display steps equal the divisions; above 64 they are capped at 64.
  // Example: n = 100 and k = 1 give index 2, since 64 x 1 / 100 truncates to 0 and 64 x 2 / 100 to
  // 1.
  for (int n : {64, 65, 100, 4095}) {
    auto m = new_mat();
    ASSERT_TRUE(GET_WORK_MEM(*m, 0, n, 3, {0, 0, -1}, {10, 10, 0}));
    const TWORK_DATA& w = m->works[0];
    SCOPED_TRACE(n);
    if (n <= 64) {
      EXPECT_EQ(w.disp_steps_x, n);
      for (int k = 0; k <= n; ++k) EXPECT_EQ(w.disp_index_x[k], k);
    } else {
      EXPECT_EQ(w.disp_steps_x, 64);
      // Each step holds the smallest lattice index i with trunc(64 i / n) = k.
      for (int k = 0; k <= 64; ++k) {
        int first = -1;
        for (int i = 0; i <= n && first < 0; ++i)
          if (64 * i / n == k) first = i;
        EXPECT_EQ(w.disp_index_x[k], first) << k;
      }
      EXPECT_EQ(w.disp_index_x[64], n);
    }
    EXPECT_EQ(w.disp_steps_y, 3);
  }
}

TEST(WorkStore, CheckWorkNumShowsItsBox) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  // Slot 40 is out of range, and slot 2 is empty in a new store; both produce the same kind of
  // box, with the calling function's name in its text.
  EXPECT_FALSE(CHANGE_GROUP_NUM(*m, 40, 1));
  EXPECT_FALSE(MOVE_Z_OF_WORK_MATRIX(*m, 2, 1.0f));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Out of Limit ERR : CHANGE_GROUP_NUM (work_num= 40 ) enabled is FALSE");
  EXPECT_EQ(boxes.shown[0].caption, "work data err");
  EXPECT_EQ(boxes.shown[0].flags, plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
  EXPECT_EQ(boxes.shown[1].text,
            "Out of Limit ERR : MOVE_Z_OF_WORK_MATRIX (work_num= 2 ) enabled is FALSE");
  EXPECT_EQ(m->last_error(), boxes.shown[1].text);

  // An out-of-range number also clears the current slot to -1; the valid range is 0 to 31.
  EXPECT_FALSE(SET_WORK_NUM(*m, 32));
  EXPECT_EQ(m->cur_work, -1);
  EXPECT_EQ(m->last_error(), "ERR : ワーク番号(x_work_num=32)の指定が範囲(0～31)外です");
}

TEST(WorkStore, GroupsVisibilityAndArea) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  ASSERT_TRUE(create(*m, 0, 2, 2, {10, 10, -5}, {20, 20, 0}));
  ASSERT_TRUE(create(*m, 1, 2, 2, {0, 0, -1}, {1, 1, 0}));
  ASSERT_TRUE(create(*m, 2, 2, 2, {0, 0, -1}, {1, 1, 0}));
  ASSERT_TRUE(create(*m, 4, 2, 2, {0, 0, -1}, {1, 1, 0}));
  CHANGE_GROUP_NUM(*m, 0, 7);
  CHANGE_GROUP_NUM(*m, 1, 7);
  CHANGE_GROUP_NUM(*m, 2, 2);
  // Get_Free_WORK_num gives the lowest empty slot, which is 3, because slots 0 to 2 are taken.
  EXPECT_EQ(Get_Max_GROUP_num(*m), 7);
  EXPECT_EQ(Get_Free_WORK_num(*m), 3);

  // Visibility applies to every work of the group; a work of group 0 changes alone.
  EXPECT_TRUE(CHANGE_VIS_MODE(*m, 0, false));  // group 7: works 0 and 1
  EXPECT_EQ(m->works[0].visible, 0);
  EXPECT_EQ(m->works[1].visible, 0);
  EXPECT_EQ(m->works[2].visible, 1);
  EXPECT_TRUE(CHANGE_CUTTING_MODE(*m, 4, false));  // group 0: only itself
  EXPECT_EQ(m->works[4].cutting, 0);
  EXPECT_EQ(m->works[2].cutting, 1);

  // Renumbering in slot order turns 7 into 1 and 2 into 2, and group 0 stays 0. The call returns
  // the new highest group.
  EXPECT_EQ(Get_GROUP_Offset(*m), 2);
  EXPECT_EQ(m->works[0].group, 1);
  EXPECT_EQ(m->works[1].group, 1);
  EXPECT_EQ(m->works[2].group, 2);
  EXPECT_EQ(m->works[4].group, 0);

  // Only work 0 spans beyond the origin's box.
  WORK_MEM_FREE(*m, 1);
  WORK_MEM_FREE(*m, 2);
  WORK_MEM_FREE(*m, 4);
  VEC3 lo, hi;
  // Work 0 spans 10..20, yet the area starts at 0 in X and Y, so the area still takes in the
  // origin.
  Get_WORK_Area(*m, lo, hi);
  EXPECT_EQ(lo.x, 0);
  EXPECT_EQ(lo.y, 0);
  EXPECT_EQ(lo.z, -5);
  EXPECT_EQ(hi.x, 20);
  EXPECT_EQ(hi.y, 20);
  EXPECT_EQ(hi.z, 0);

  ASSERT_TRUE(create(*m, 5, 2, 2, {0, 0, -1}, {1, 1, 0}));
  CHANGE_GROUP_NUM(*m, 5, 1);
  // Work 5 was given group 1, the renumbered group of work 0, so both are freed together and the
  // store becomes empty.
  EXPECT_TRUE(WORK_MEM_FREE_same_GROUP(*m, 0));
  EXPECT_FALSE(m->works[0].in_use);
  EXPECT_FALSE(m->works[5].in_use);
  EXPECT_FALSE(Check_Any_WORK(*m));
  EXPECT_EQ(m->any_work, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(WorkStore, PresetZAndCutState) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  ASSERT_TRUE(create(*m, 0, 2, 2, {0, 0, -5}, {2, 2, 0}));
  TWORK_DATA& w = m->works[0];
  // A new work is not counted as cut; the edits that follow change heights and marks below the
  // top.
  EXPECT_FALSE(Check_WORK_after_Cutted(*m, 0));
  w.grid[0].z = -4;  // a clean cut
  w.grid[0].mark = 7;
  w.grid[1].z = -4.5f;  // a collision point
  w.grid[1].mark = 8;
  w.grid[1].col[0] = 255;
  w.grid[1].col[1] = 1;
  w.grid[1].col[2] = 1;
  w.grid[1].col[3] = 9;
  w.grid[2].z = -1;
  EXPECT_TRUE(Check_WORK_after_Cutted(*m, 0));

  // The height must lie below the work's max Z, which is 0 here.
  EXPECT_FALSE(PRESET_Z_OF_WORK_MATRIX(*m, 0, 0.0f));  // not below max Z
  EXPECT_EQ(m->last_error(), "ERR : 指定 Z 値が元の最大 Z 値より大きくなっています");
  // Points below -2 are raised to -2 and get the bottom mark. The point at -1 is left at its
  // height but marked uncut, and size.z becomes 0 - (-2) = 2.
  ASSERT_TRUE(PRESET_Z_OF_WORK_MATRIX(*m, 0, -2.0f));
  EXPECT_EQ(w.min.z, -2.0f);
  EXPECT_EQ(w.bottom_z, -2.0f);
  EXPECT_EQ(w.size.z, 2.0f);
  EXPECT_EQ(w.grid[0].z, -2.0f);
  EXPECT_EQ(w.grid[0].mark, GRID_MARK_BOTTOM);
  EXPECT_EQ(w.grid[1].z, -2.0f);
  EXPECT_EQ(w.grid[1].mark, 8);  // collision points keep their line
  EXPECT_EQ(w.grid[2].z, -1.0f);
  EXPECT_EQ(w.grid[2].mark, GRID_MARK_UNCUT);

  // The reset returns every point to the top, with the work's colour and the uncut mark, so the
  // work no longer counts as cut.
  ASSERT_TRUE(REMAKE_FOR_WORK_MATRIX(*m, 0));
  EXPECT_FALSE(Check_WORK_after_Cutted(*m, 0));
  EXPECT_EQ(w.grid[1].col[2], kColor[2]);
  EXPECT_EQ(w.grid[1].mark, GRID_MARK_UNCUT);
  // Moving shifts every height with the work.
  ASSERT_TRUE(MOVE_Z_OF_WORK_MATRIX(*m, 0, 1.5f));
  EXPECT_EQ(w.top_z, 1.5f);
  EXPECT_EQ(w.grid[8].z, 1.5f);
  EXPECT_FALSE(Check_WORK_after_Cutted(*m, 0));
  EXPECT_TRUE(boxes.shown.empty());
}

// A work never becomes flat in Z: its file would be refused when read back.
TEST(WorkStore, ZChangesKeepTheWorkThick) {
  auto m = new_mat();
  // The work is only 2e-6 thick. Even 1.5e-6, below the top, is refused with the same text, and
  // min Z stays 0.
  ASSERT_TRUE(create(*m, 0, 2, 2, {0, 0, 0}, {2, 2, 2e-6f}));
  TWORK_DATA& w = m->works[0];
  EXPECT_FALSE(PRESET_Z_OF_WORK_MATRIX(*m, 0, 1.5e-6f));
  EXPECT_EQ(m->last_error(), "ERR : 指定 Z 値が元の最大 Z 値より大きくなっています");
  EXPECT_EQ(w.min.z, 0.0f);
  EXPECT_EQ(w.bottom_z, 0.0f);
  // At 100 both heights round to the same float.
  EXPECT_FALSE(MOVE_Z_OF_WORK_MATRIX(*m, 0, 100.0f));
  EXPECT_EQ(w.min.z, 0.0f);
  EXPECT_EQ(w.top_z, 2e-6f);
  EXPECT_EQ(w.grid[4].z, 2e-6f);
  // A move of -1e-6 keeps the two heights apart, so this later preset to -0.5 succeeds.
  ASSERT_TRUE(MOVE_Z_OF_WORK_MATRIX(*m, 0, -1e-6f));
  ASSERT_TRUE(PRESET_Z_OF_WORK_MATRIX(*m, 0, -0.5f));
  EXPECT_EQ(w.min.z, -0.5f);
}

TEST(WorkStore, JigResetsToItsBackup) {
  auto m = new_mat();
  ASSERT_TRUE(create(*m, 0, 3, 3, {0, 0, -5}, {3, 3, 0}));
  TWORK_DATA& w = m->works[0];
  w.grid[5].z = -3;
  w.grid[5].mark = 12;
  // The backup is taken here, with point 5 at -3 and mark 12, so a reset returns to that state and
  // not to the top.
  ASSERT_TRUE(CHANGE_WORK_to_ZIGU_MODE(*m, 0));
  EXPECT_EQ(w.jig, 1);
  EXPECT_FALSE(Check_WORK_after_Cutted(*m, 0));
  w.grid[6].z = -1;
  w.grid[5].z = -4;
  EXPECT_TRUE(Check_WORK_after_Cutted(*m, 0));
  ASSERT_TRUE(REMAKE_FOR_WORK_MATRIX(*m, 0));
  EXPECT_EQ(w.grid[5].z, -3.0f);  // back to the state at the time it became a jig
  EXPECT_EQ(w.grid[5].mark, 12);
  EXPECT_EQ(w.grid[6].z, 0.0f);
  EXPECT_FALSE(Check_WORK_after_Cutted(*m, 0));

  // Once it is a plain work again, a reset ignores the backup and returns to the top height.
  ASSERT_TRUE(CHANGE_ZIGU_to_WORK_MODE(*m, 0));
  ASSERT_TRUE(REMAKE_FOR_WORK_MATRIX(*m, 0));
  EXPECT_EQ(w.grid[5].z, 0.0f);  // a plain work resets to its top
}

TEST(WorkStore, ResizeKeepsFieldsAndFailedResizeKeepsTheWork) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  ASSERT_TRUE(create(*m, 2, 4, 4, {0, 0, -5}, {8, 8, 0}));
  TWORK_DATA& w = m->works[2];
  CHANGE_GROUP_NUM(*m, 2, 3);
  set_work_memo(w, "memo");
  w.grid[3].z = -2;
  // 5000 divisions are over the 4095 limit, so the resize fails before it changes anything: size,
  // group, memo and heights all stay.
  ASSERT_FALSE(RESIZE_WORK_MATRIX(*m, 2, 5000, 4));
  EXPECT_EQ(m->last_error(), " X 分割数(5000/max=4095)が大きすぎます。");
  EXPECT_EQ(w.in_use, 1);
  EXPECT_EQ(w.nx, 4);
  EXPECT_EQ(w.group, 3);
  EXPECT_EQ(work_memo_text(w), "memo");
  EXPECT_EQ(w.grid[3].z, -2.0f);  // the cut state stays
  EXPECT_EQ(m->any_work, 1);

  // Over 8 x 8 units, 8 x 2 divisions give steps of 1 and 4 and 9 x 3 = 27 points. Heights and
  // colours are rebuilt, while the group, memo and work colour are kept.
  ASSERT_TRUE(RESIZE_WORK_MATRIX(*m, 2, 8, 2));
  EXPECT_EQ(w.nx, 8);
  EXPECT_EQ(w.ny, 2);
  EXPECT_EQ(w.step_x, 1.0f);
  EXPECT_EQ(w.step_y, 4.0f);
  EXPECT_EQ(w.grid.size(), 27u);
  EXPECT_EQ(w.grid[3].z, 0.0f);
  EXPECT_EQ(w.grid[3].col[1], kColor[1]);
  EXPECT_EQ(w.group, 3);
  EXPECT_EQ(work_memo_text(w), "memo");
  EXPECT_EQ(w.color[0], kColor[0]);

  // A failed creation keeps the old work as well.
  SET_WORK_NUM(*m, 2);
  // Equal Z bounds are refused, and the work already in slot 2 stays as it was.
  EXPECT_FALSE(CREATE_WORK(*m, kColor, 4, 4, true, false, {0, 0, 0}, {1, 1, 0}));
  EXPECT_EQ(w.nx, 8);
  EXPECT_EQ(w.group, 3);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(WorkStore, MemoIsBounded) {
  TWORK_DATA w;
  // The memo is a 256-byte buffer; with no terminator, reading stops at the buffer's end.
  w.memo.fill('x');  // no terminator at all
  EXPECT_EQ(work_memo_text(w).size(), 256u);
  // Setting a memo keeps at most 255 bytes, which leaves room for a terminator.
  set_work_memo(w, std::string(300, 'a'));
  EXPECT_EQ(work_memo_text(w).size(), 255u);
  // A cut never splits a double-byte character.
  set_work_memo(w, std::string(254, 'a') + "治具");
  EXPECT_EQ(work_memo_text(w).size(), 254u);
}

}  // namespace
