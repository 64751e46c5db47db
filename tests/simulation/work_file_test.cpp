/*
 * Checks how works are saved to and loaded from work files, using a golden file and copies of it
 * altered byte by byte. Works are built in a fresh Tmat with SET_WORK_NUM and CREATE_WORK, saved
 * with SAVE_WORK_DATA and read back with LOAD_WORK_DATA. A ScriptedMessageBoxes object records
 * every box shown and gives the scripted answer to each question. The byte offsets used to edit or
 * walk a file follow one layout: the work count at byte 16, a table of 8-byte entries from byte
 * 1044, then one 340-byte record and its grid for each work. A refused load must leave the works
 * already in memory untouched.
 */
#include "simulation/work_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/core/msgbox.h"
#include "tests/support/test_support.h"

namespace {

// The works here are not about memory: they are made whatever the machine has free.
const auto* const kMemory = testing::AddGlobalTestEnvironment(new testing_support::AmpleMemory);

using testing_support::data_file;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::uint8_t kOrange[4] = {255, 128, 0, 255};
const std::uint8_t kGrey[4] = {128, 128, 128, 255};

// The Tmat is made fresh on the heap for each test, so no works or groups carry over from one test
// to the next.
std::unique_ptr<Tmat> new_mat() { return std::make_unique<Tmat>(); }

// Selects the slot before creating the work, because CREATE_WORK works on the current slot. The
// group is written straight into the field, which skips CHANGE_GROUP_NUM and its checks.
void add_work(Tmat& m, int slot, int nx, int ny, VEC3 lo, VEC3 hi, int group,
              const std::uint8_t* col = kOrange) {
  SET_WORK_NUM(m, slot);
  // An ASSERT failure here returns only from this helper, not from the calling test; the test goes
  // on with the slot left empty.
  ASSERT_TRUE(CREATE_WORK(m, col, nx, ny, true, false, lo, hi)) << m.last_error();
  m.works[slot].group = group;
}

// The works of the fixture two_works.wok: a plain work of group 3 and a jig of group 7 with a
// memo and one collision point; saved, the groups become 1 and 2.
void build_fixture_works(Tmat& m) {
  add_work(m, 0, 1, 1, {0, 0, -5}, {1, 1, 0}, 3);
  add_work(m, 1, 2, 1, {10, 0, -2}, {12, 1, 1}, 7, kGrey);
  ASSERT_TRUE(CHANGE_WORK_to_ZIGU_MODE(m, 1));
  set_work_memo(m.works[1], "治具A");
  // A 2 x 1 work has 3 x 2 = 6 points, so index 4 is inside the grid. The point is edited after
  // the work becomes a jig, so the jig's backup does not hold this edit.
  TGRID_POINT& p = m.works[1].grid[4];
  p.z = 0.5f;
  p.mark = 120;
  p.col[0] = 255;
  p.col[1] = 1;
  p.col[2] = 1;
  p.col[3] = 17;
}

TEST(WorkFile, SaveMatchesTheGoldenBytes) {
  plat::ScriptedMessageBoxes boxes;
  TempDir dir;
  auto m = new_mat();
  build_fixture_works(*m);
  const auto out = dir / "out.wok";
  // Mode 0 with work 0 writes every work in use; the bytes must match the golden file exactly,
  // which fixes the layout that the later tests edit by offset.
  ASSERT_TRUE(SAVE_WORK_DATA(*m, out, 0, 0));
  EXPECT_EQ(read_file(out), read_file(data_file("two_works.wok")));
  // Saving also renumbers the groups in memory: 3 and 7 become 1 and 2.
  EXPECT_EQ(m->works[0].group, 1);
  EXPECT_EQ(m->works[1].group, 2);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "正常に保存されました");
  EXPECT_EQ(boxes.shown[0].text, (dir / "out.wok").string() + " は正常に保存されました");
  // The directory must hold only out.wok, so any temporary file used while writing must be gone
  // once the save succeeds.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left

  // An existing file is replaced only after the question; Cancel keeps it.
  boxes.answer(plat::IDCANCEL);
  write_file(out, "old");
  // Cancel makes the save return false; the error text is set, but no box reports it, and the old
  // file keeps its content.
  EXPECT_FALSE(SAVE_WORK_DATA(*m, out, 0, 0));
  EXPECT_EQ(boxes.shown[1].text, "同名のファイルが既にありますが上書きしますか？");
  EXPECT_EQ(boxes.shown[1].caption, "Exists same file name");
  EXPECT_EQ(boxes.shown[1].flags, plat::MB_OKCANCEL | plat::MB_ICONINFORMATION |
                                      plat::MB_DEFBUTTON2 | plat::MB_SYSTEMMODAL);
  EXPECT_EQ(m->last_error(), "同名のファイルが既にありました");
  EXPECT_EQ(read_file(out), "old");
}

TEST(WorkFile, LoadReadsEveryField) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  int first = -2;
  // The load replaces the works, but the store is empty, so no question is asked and no box
  // appears.
  ASSERT_TRUE(LOAD_WORK_DATA(*m, data_file("two_works.wok"), false, first));
  // first receives the slot of the first work loaded; it starts at -2 so that a value left unset
  // would show.
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(boxes.shown.empty());
  const TWORK_DATA& a = m->works[0];
  const TWORK_DATA& b = m->works[1];
  EXPECT_EQ(a.nx, 1);
  EXPECT_EQ(a.jig, 0);
  EXPECT_EQ(a.group, 1);
  EXPECT_EQ(a.min.z, -5.0f);
  EXPECT_EQ(std::memcmp(a.color, kOrange, 4), 0);
  EXPECT_EQ(b.nx, 2);
  EXPECT_EQ(b.ny, 1);
  EXPECT_EQ(b.jig, 1);
  EXPECT_EQ(b.cutting, 1);
  EXPECT_EQ(b.visible, 1);
  EXPECT_EQ(b.group, 2);
  EXPECT_EQ(b.min.x, 10.0f);
  EXPECT_EQ(b.max.z, 1.0f);
  EXPECT_EQ(b.top_z, 1.0f);
  EXPECT_EQ(b.bottom_z, -2.0f);
  EXPECT_EQ(work_memo_text(b), "治具A");
  EXPECT_EQ(b.grid[4].z, 0.5f);
  EXPECT_EQ(b.grid[4].mark, 120);
  EXPECT_EQ(b.grid[4].col[3], 17);
  // Points not edited in the fixture read back at the top height, 1.0, with the uncut mark.
  EXPECT_EQ(b.grid[3].z, 1.0f);
  EXPECT_EQ(b.grid[3].mark, GRID_MARK_UNCUT);
  EXPECT_EQ(m->any_work, 1);
  // A loaded jig resets to its loaded state.
  m->works[1].grid[4].z = -1;
  ASSERT_TRUE(REMAKE_FOR_WORK_MATRIX(*m, 1));
  EXPECT_EQ(m->works[1].grid[4].z, 0.5f);
  EXPECT_EQ(m->works[1].grid[4].mark, 120);
}

TEST(WorkFile, SaveModesAndGroups) {
  // Each case gives a save mode, a work number and the records the file must hold. Modes 0 and 7
  // write all works, and mode 1 writes one work. Mode 2 writes the work's group, or every
  // ungrouped work given group 1. Mode 3 writes one work as a jig. Mode 4 acts like mode 2 but
  // shows no box, and for a work without a group it acts like mode 1.
  struct Case {
    int mode, work;
    std::vector<int> slots;   // works written, in order
    std::vector<int> groups;  // their group values in the file
    std::vector<int> jigs;
    int boxes;                // boxes shown
  };
  // Works in memory: slot 0 group 5, slot 1 group 9, slot 2 group 5, slot 3 no group,
  // slot 4 no group; after renumbering: 1, 2, 1, 0, 0.
  const Case cases[] = {
      {0, 0, {0, 1, 2, 3, 4}, {1, 2, 1, 0, 0}, {0, 0, 0, 0, 0}, 1},
      {1, 1, {1}, {1}, {0}, 1},
      {1, 3, {3}, {0}, {0}, 1},
      {2, 2, {0, 2}, {1, 1}, {0, 0}, 1},
      {2, 4, {3, 4}, {1, 1}, {0, 0}, 1},   // every ungrouped work, with group 1
      {3, 3, {3}, {0}, {1}, 1},
      {3, 1, {1}, {1}, {1}, 1},
      {4, 0, {0, 2}, {1, 1}, {0, 0}, 0},   // quiet
      {4, 3, {3}, {0}, {0}, 0},            // group 0: as mode 1, still quiet
      {7, 0, {0, 1, 2, 3, 4}, {1, 2, 1, 0, 0}, {0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " work " << c.work);
    plat::ScriptedMessageBoxes boxes;
    TempDir dir;
    auto m = new_mat();
    const int groups[] = {5, 9, 5, 0, 0};
    for (int i = 0; i < 5; ++i) add_work(*m, i, 1, 1, {0, 0, -1}, {1, 1, 0}, groups[i]);
    ASSERT_TRUE(SAVE_WORK_DATA(*m, dir / "w.wok", c.mode, c.work));
    EXPECT_EQ(static_cast<int>(boxes.shown.size()), c.boxes);
    const std::string bytes = read_file(dir / "w.wok");
    std::uint32_t n;
    // The count at byte 16 is copied in the machine's byte order, as the file holds it.
    std::memcpy(&n, bytes.data() + 16, 4);
    ASSERT_EQ(n, c.slots.size());
    // The records begin after the 1044-byte header and one 8-byte table entry per work. Example:
    // with five works, the first record starts at 1044 + 40 = 1084.
    std::size_t pos = 1044 + 8 * n;
    for (std::size_t k = 0; k < n; ++k) {
      const auto rec = decode_work_record(reinterpret_cast<const std::uint8_t*>(bytes.data() + pos));
      EXPECT_EQ(static_cast<int>(rec.work_num), c.slots[k]);
      EXPECT_EQ(rec.group, c.groups[k]);
      EXPECT_EQ(static_cast<int>(rec.jig), c.jigs[k]);
      // A record takes 340 bytes plus its grid. For a 1 x 1 work the grid is 4 points x 12 bytes =
      // 48, so five such works end at 1084 + 5 x 388 = 3024.
      pos += 340 + rec.grid_size;
    }
    // The records must fill the file exactly, with nothing left over after the last one.
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(m->works[1].group, 2);  // memory carries the renumbered groups
  }
}

TEST(WorkFile, NothingToSave) {
  plat::ScriptedMessageBoxes boxes;
  TempDir dir;
  auto m = new_mat();
  // Both a loud mode and the quiet mode 4 refuse an empty store and show a box. Even mode 4, which
  // is quiet on success, shows one, so two boxes are expected.
  for (int mode : {0, 4}) {
    EXPECT_FALSE(SAVE_WORK_DATA(*m, dir / "w.wok", mode, 0));
    EXPECT_EQ(m->last_error(), "ERR : 保存するワークデータがありませんでした");
  }
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].caption, "no work data");
  EXPECT_FALSE(std::filesystem::exists(dir / "w.wok"));
}

TEST(WorkFile, WriteFailureLeavesNoFile) {
  plat::ScriptedMessageBoxes boxes;
  TempDir dir;
  auto m = new_mat();
  add_work(*m, 0, 1, 1, {0, 0, -1}, {1, 1, 0}, 0);
  // The parent directory does not exist, so the file can't be opened, and nothing may be left
  // behind in the temporary directory.
  const auto target = dir / "missing" / "w.wok";
  EXPECT_FALSE(SAVE_WORK_DATA(*m, target, 0, 0));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "File write Error");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

std::string fixture() { return read_file(data_file("two_works.wok")); }
// Overwrites 4 bytes at the given offset in the machine's byte order; the caller must keep at + 4
// inside the string.
void put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); }

TEST(WorkFile, RejectedFilesChangeNothing) {
  // The second record starts after the header, the 16-byte table for two works, and the first
  // record: 1044 + 16 + 340 + 48 (the 1 x 1 work's grid of 4 points x 12 bytes) = 1448.
  const std::size_t rec1 = 1044 + 16 + 340 + 48;  // second record
  struct Case {
    const char* what;
    std::string bytes;
    std::string tail;  // end of the last error text after the file name
  };
  std::vector<Case> cases;
  {
    std::string s = fixture();
    s[3] = 'X';
    cases.push_back({"bad magic", s, " は velmor ワークデータではありません"});
  }
  cases.push_back({"short magic", "VELMOR", " は velmor ワークデータではありません"});
  {
    std::string s = fixture();
    // Byte 12 holds the header size; a value other than the expected one gives the
    // unsupported-data error, not the not-a-work-file error.
    put32(s, 12, 1000);
    cases.push_back({"header size", s, " は サポート外のワークデータです"});
  }
  {
    std::string s = fixture();
    // Each table entry holds a record size and then a grid size. The second entry's record size,
    // 341, differs from 340, and that is treated as not a work file.
    put32(s, 1044 + 8, 341);
    cases.push_back({"record size", s, " は velmor ワークデータではありません"});
  }
  // The cut falls inside the table; the second entry ends at 1044 + 16.
  cases.push_back({"table cut", fixture().substr(0, 1044 + 12),
                   " read ERR ワークデータが途中で終わっています"});
  // The fixture is 1860 bytes long: 1448 + 340 + a 2 x 1 grid of 6 x 12 = 72. Cutting 5 bytes ends
  // the file inside the last grid.
  cases.push_back({"grid cut", fixture().substr(0, 1860 - 5),
                   " read ERR ワークデータが途中で終わっています"});
  {
    std::string s = fixture();
    put32(s, 1044 + 4, 60);  // the table says 60, the record 48
    cases.push_back({"table grid size", s, " read ERR 格子データのサイズが合いませんでした"});
  }
  {
    std::string s = fixture();
    // Both the table and the record agree on 60 for the second work, yet 60 is not the size that
    // its divisions give, so the grid size is refused all the same.
    put32(s, rec1 + 4, 60);
    put32(s, 1044 + 12, 60);
    cases.push_back({"record grid size", s, " read ERR 格子データのサイズが合いませんでした"});
  }
  {
    std::string s = fixture();
    // A count whose table alone would pass the file's end must be refused as a short file.
    put32(s, 16, 0x40000000);  // a count far beyond the file
    cases.push_back({"huge count", s, " read ERR ワークデータが途中で終わっています"});
  }
  {
    // Heights that are no number, in the first work and in the last one (the first work
    // already read by then).
    std::string s = fixture();
    // The first record's grid starts at 1044 + 16 + 340, and point 3's height is the first 4 bytes
    // of its 12.
    put32(s, 1044 + 16 + 340 + 12 * 3, 0x7F800000);  // +infinity
    cases.push_back({"an infinite height", s, " read ERR 格子データに数値でない高さがあります"});
    s = fixture();
    put32(s, rec1 + 340 + 12 * 5, 0x7FC00000);  // NaN
    cases.push_back({"a height not a number", s, " read ERR 格子データに数値でない高さがあります"});
  }
  for (const Case& c : cases) {
    // Every broken file is tried both in replace mode and in append mode. In replace mode the
    // scripted OK answers the question about deleting the works, so two boxes are expected there
    // and one in append mode.
    for (bool append : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (append ? " append" : " replace"));
      plat::ScriptedMessageBoxes boxes;
      boxes.answer(plat::IDOK);  // replace the works
      TempDir dir;
      const auto file = dir / "bad.wok";
      write_file(file, c.bytes);
      auto m = new_mat();
      // The work that was there before must survive each rejected load unchanged, in slot 0, with
      // group 4 and nx 2.
      add_work(*m, 0, 2, 2, {0, 0, -1}, {1, 1, 0}, 4);
      int first = -2;
      EXPECT_FALSE(LOAD_WORK_DATA(*m, file, append, first));
      EXPECT_EQ(first, -1);
      EXPECT_EQ(m->last_error(), file.string() + c.tail);
      ASSERT_EQ(boxes.shown.size(), append ? 1u : 2u);
      EXPECT_EQ(boxes.shown.back().caption, "File read Error");
      EXPECT_EQ(boxes.shown.back().text, "ERR : " + m->last_error());
      EXPECT_EQ(m->works[0].in_use, 1);
      EXPECT_EQ(m->works[0].group, 4);
      EXPECT_EQ(m->works[0].nx, 2);
      // Slot 1 is still the lowest free slot, so no part of the rejected file was kept.
      EXPECT_EQ(Get_Free_WORK_num(*m), 1);
    }
  }
}

TEST(WorkFile, ReplaceAsksFirstAndMissingFileKeepsWorks) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  add_work(*m, 0, 2, 2, {0, 0, -1}, {1, 1, 0}, 0);
  int first = -2;
  boxes.answer(plat::IDCANCEL);
  // Cancel to the question about deleting the current works stops the load before the file is
  // read.
  EXPECT_FALSE(LOAD_WORK_DATA(*m, data_file("two_works.wok"), false, first));
  EXPECT_EQ(boxes.shown[0].text, "現在のワークデータを全て削除していいですか？");
  EXPECT_EQ(boxes.shown[0].caption, "INFORMATION Message");
  EXPECT_EQ(m->works[0].nx, 2);

  const auto missing = data_file("no_such_file.wok");
  boxes.answer(plat::IDOK);
  EXPECT_FALSE(LOAD_WORK_DATA(*m, missing, false, first));
  // The box names the file, while the stored error text does not.
  EXPECT_EQ(boxes.shown.back().text, "ERR : " + missing.string() + " が見つかりませんでした");
  EXPECT_EQ(boxes.shown.back().caption, "File not Found");
  EXPECT_EQ(m->last_error(), "ファイルが見つかりませんでした");
  EXPECT_EQ(m->works[0].in_use, 1);

  boxes.answer(plat::IDOK);
  ASSERT_TRUE(LOAD_WORK_DATA(*m, data_file("two_works.wok"), false, first));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(m->works[0].nx, 1);  // replaced
  // Only the two works of the file remain after the replace; slot 2 is empty.
  EXPECT_FALSE(m->works[2].in_use);
}

TEST(WorkFile, AppendShiftsGroupsAndStopsWhenFull) {
  plat::ScriptedMessageBoxes boxes;
  auto m = new_mat();
  // Slots 0, 1 and 3 are taken, so the appended works go to the free slots 2 and 4, and first is
  // 2.
  add_work(*m, 0, 1, 1, {0, 0, -1}, {1, 1, 0}, 8);
  add_work(*m, 1, 1, 1, {0, 0, -1}, {1, 1, 0}, 2);
  add_work(*m, 3, 1, 1, {0, 0, -1}, {1, 1, 0}, 6);
  int first = -2;
  ASSERT_TRUE(LOAD_WORK_DATA(*m, data_file("two_works.wok"), true, first));
  EXPECT_EQ(first, 2);
  // Existing groups are renumbered in slot order, so 8, 2 and 6 become 1, 2 and 3. The file's
  // groups 1 and 2 are then shifted by the highest of these.
  EXPECT_EQ(m->works[0].group, 1);
  EXPECT_EQ(m->works[1].group, 2);
  EXPECT_EQ(m->works[3].group, 3);
  EXPECT_EQ(m->works[2].group, 4);  // the file's groups 1 and 2 follow
  EXPECT_EQ(m->works[4].group, 5);
  EXPECT_EQ(m->works[4].jig, 1);
  EXPECT_TRUE(boxes.shown.empty());

  // 31 works in use: the first of the file is taken, then the store is full.
  for (int i = 5; i < 32; ++i) add_work(*m, i, 1, 1, {0, 0, -1}, {1, 1, 0}, 0);
  WORK_MEM_FREE(*m, 10);
  // Only slot 10 is free, so the first work of the file fills it and the second finds the store
  // full. The load still returns true; its error text is set and one box is shown.
  ASSERT_TRUE(LOAD_WORK_DATA(*m, data_file("two_works.wok"), true, first));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(m->works[10].nx, 1);
  const std::string name = data_file("two_works.wok").string();
  EXPECT_EQ(m->last_error(), name + " の読み込みでワークの最大数がオーバーしました");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "File read Error");
}

TEST(WorkFile, AppendedGroupNearTheIntegerLimit) {
  plat::ScriptedMessageBoxes boxes;
  TempDir dir;
  std::string s = fixture();
  // The group field sits 80 bytes into the first record.
  put32(s, 1044 + 16 + 80, 0x7fffffff);  // the first record's group
  write_file(dir / "g.wok", s);
  auto m = new_mat();
  add_work(*m, 0, 1, 1, {0, 0, -1}, {1, 1, 0}, 4);
  int first = -2;
  ASSERT_TRUE(LOAD_WORK_DATA(*m, dir / "g.wok", true, first));
  // The one existing group, 4, becomes 1, so the offset is 1. Adding 1 to the largest int would
  // overflow, so the value is kept as it is, while the second record's group 2 becomes 3.
  EXPECT_EQ(m->works[1].group, 0x7fffffff);  // stays a group of its own, never negative
  EXPECT_EQ(m->works[2].group, 3);
}

}  // namespace
