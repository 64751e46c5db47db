#include "tooling/core/tool_list_html.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <map>
#include <set>
#include <sys/resource.h>

#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "simulation/tool_codes.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Three cards: a set tool whose name holds the HTML characters, an unset one, a set one.
struct Fixture {
  TTOOL_HOLDER_tmp mag;
  TTOOL_LIST_model m;
  TTOOL_LIST_options o;
  TTOOL_LIST_program p;
  Fixture() {
    mag.count = 3;
    const char* names[3] = {"<R&D>-->", "未設定", "φ8 ボール"};
    const int kinds[3] = {1, 0, 2};
    for (int k = 0; k < 3; ++k) {
      TTTOOL_HOLDER_tmp& s = mag.slot[k];
      set_default_TOOL(s.tool);
      set_default_HOLDER(s.holder);
      s.tool.T_number = k;
      s.tool.T_category = kinds[k];
      s.tool.name = names[k];
      s.tool_name = names[k];
      s.list_head = "(" + std::to_string(k) + ") T0" + std::to_string(k) + " :";
      s.list_body = "切削長 10 mm\nT" + std::to_string(k) + "M06";
    }
    m.magazine = &mag;
    o.invis_noitem = false;
    o.print_at_data = true;
    p.nc_file_name = "SAMPLE01.NC";
    p.has_path = true;
    for (int t : {0, 2}) {
      TTOOL_LIST_use u;
      u.tool = t;
      u.texts = "T" + std::to_string(t) + "M06\n";
      p.uses.push_back(u);
    }
  }
  void build() {
    TTOOL_LIST_metrics met;
    met.width = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    make_TOOL_LIST_items(m, o, p, met);
  }
};

class FakePictures : public Ttool_list_html_host {
 public:
  std::string tool_picture(const TLIST_ITEMS& it, int w, int h, bool draw) override {
    tools.push_back(it.slot);
    return "TL" + std::to_string(it.slot) + " " + std::to_string(w) + "x" + std::to_string(h) +
           (draw ? " drawn" : " blank");
  }
  bool path_picture(int seg, int w, int h, const std::string& stamp, std::string& jpeg) override {
    if (++paths == abort_at) return false;
    stop = paths == escape_at;
    segs.push_back(seg);
    jpeg = "CL" + std::to_string(seg) + " " + std::to_string(w) + "x" + std::to_string(h) +
           " " + stamp;
    return true;
  }
  bool stop_asked() override { return stop; }
  bool cutting_on() override { return cutting; }
  void reset_works() override { ++resets; }
  void before_path_pictures() override { ++moved; }
  void set_caption(const std::string& text) override { caption = text; }
  std::string caption;
  bool cutting = false, stop = false;
  int escape_at = 0, abort_at = 0, paths = 0, resets = 0, moved = 0;
  std::vector<int> tools, segs;
};

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) s.insert(e.path().filename().string());
  return s;
}

// Compares a page with its golden file; VLM_WRITE_GOLDEN=1 writes the golden file instead.
void expect_golden(const fs::path& page, const std::string& golden) {
  const fs::path g = testing_support::data_file(golden);
  const std::string bytes = testing_support::read_file(page);
  if (std::getenv("VLM_WRITE_GOLDEN")) {
    fs::create_directories(g.parent_path());
    testing_support::write_file(g, bytes);
  }
  EXPECT_EQ(bytes, testing_support::read_file(g)) << golden;
}

// Every SRC="..." and HREF="..." of the folder's pages names a file of the folder, and no
// comment holds a "<" or ">" of data (a name ending a comment early).
void expect_links_and_comments_sound(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".htm") continue;
    const std::string page = testing_support::read_file(e.path());
    const std::string name = e.path().filename().string();
    for (const std::string key : {"SRC=\"", "HREF=\"", "src=\""}) {
      for (std::size_t at = page.find(key); at != std::string::npos;
           at = page.find(key, at + 1)) {
        const std::size_t b = at + key.size();
        std::string target = page.substr(b, page.find('"', b) - b);
        if (target.rfind("./", 0) == 0) target.erase(0, 2);
        EXPECT_TRUE(fs::exists(dir / target)) << name << " -> " << target;
      }
    }
    const std::size_t style_end = page.find("</STYLE>");
    for (std::size_t at = page.find("<!-- ", style_end); at != std::string::npos;
         at = page.find("<!-- ", at + 1)) {
      const std::size_t end = page.find(" -->", at);
      ASSERT_NE(end, std::string::npos) << name;
      const std::string inner = page.substr(at + 5, end - at - 5);
      EXPECT_EQ(inner.find_first_of("<>"), std::string::npos) << name << ": " << inner;
    }
  }
}

}  // namespace

TEST(ToolListHtml, EscapesTheHtmlCharactersOnly) {
  EXPECT_EQ(html_escape("<R&D>-->"), "&lt;R&amp;D&gt;--&gt;");
  EXPECT_EQ(html_escape("φ8 ボール \"x\""), "φ8 ボール \"x\"");
  EXPECT_EQ(html_escape("a\nb\r\nc\rd\r"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(tool_list_html_folder("/d", "SAMPLE01.NC"), fs::path("/d/SAMPLE01"));
  EXPECT_EQ(tool_list_html_folder("/d", ""), fs::path("/d/no_name"));
}

// The folder is named after the program's name without its folder and extension, found by
// characters: kanji and kana whose second byte is a "\" are no separators.
TEST(ToolListHtml, TheFolderKeepsJapaneseNamesWhole) {
  struct Case {
    std::string nc;  // CP932, as the main window hands it
    const char8_t* folder;
  };
  const Case cases[] = {
      {"ソース.nc", u8"ソース"},
      {"表.nc", u8"表"},
      {"能力.NC", u8"能力"},
      {"十", u8"十"},
      {"テスト.NC", u8"テスト"},
      {"/home/u/ソース/表.NC", u8"表"},
      {"C:\\data\\能力.nc", u8"能力"},
      {"/home/u/十.a.NC", u8"十.a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::cp932_to_utf8(c.nc));
    EXPECT_EQ(tool_list_html_folder("/d", c.nc), fs::path("/d") / fs::path(c.folder));
  }
}

TEST(ToolListHtml, SinglePageOfThreeCards) {
  TempDir desk;
  Fixture f;
  f.o.iso9000 = true;
  f.build();
  ASSERT_EQ(f.m.items.size(), 3u);
  FakePictures pics;
  plat::ScriptedMessageBoxes boxes;
  const Ttool_list_html_result r =
      output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "by velmor print 2026/12/10 14:00", pics);
  ASSERT_TRUE(r.finished);
  const fs::path dir = desk / "SAMPLE01";
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"P_TL_0.jpg", "P_TL_2.jpg", "index.htm"}));
  EXPECT_EQ(pics.tools, (std::vector<int>{0, 2}));
  EXPECT_EQ(testing_support::read_file(dir / "P_TL_2.jpg"), "TL2 120x58 drawn");
  expect_golden(dir / "index.htm", "tool_list_html/single/index.htm");
  expect_links_and_comments_sound(dir);
  const std::string page = testing_support::read_file(dir / "index.htm");
  EXPECT_EQ(page.find("<R&D>"), std::string::npos);
  EXPECT_NE(page.find("<!-- (0) T00 :&lt;R&amp;D&gt;--&gt; -->"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 9), "</HTML>\r\n");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "HTML 出力は終了しました。");
  EXPECT_EQ(boxes.shown[0].caption, "INFORMATION Message");
}

TEST(ToolListHtml, PathModeOfTwoUses) {
  TempDir desk;
  Fixture f;
  f.o.use_turn = true;
  f.o.print_at_path = true;
  f.build();
  ASSERT_EQ(f.m.items.size(), 2u);
  FakePictures pics;
  pics.cutting = true;
  plat::ScriptedMessageBoxes boxes;
  boxes.answer(plat::IDOK);
  const Ttool_list_html_result r =
      output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "by velmor print 2026/12/10 14:00", pics);
  ASSERT_TRUE(r.finished);
  const fs::path dir = desk / "SAMPLE01";
  EXPECT_EQ(files_in(dir),
            (std::set<std::string>{"P_CL_TOP.jpg", "P_CL_0.jpg", "P_CL_1.jpg", "P_TL_0.jpg",
                                   "P_TL_1.jpg", "P_0.htm", "P_1.htm", "P_MENU.htm", "P_TOP.htm",
                                   "index.htm"}));
  EXPECT_EQ(pics.segs, (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(pics.resets, 3);  // before every path picture, the whole program's too
  EXPECT_EQ(pics.moved, 1);
  EXPECT_EQ(testing_support::read_file(dir / "P_CL_TOP.jpg"),
            "CL-1 320x240 by velmor print 2026/12/10 14:00");
  for (const char* page : {"index.htm", "P_MENU.htm", "P_TOP.htm", "P_0.htm", "P_1.htm"})
    expect_golden(dir / page, std::string("tool_list_html/path/") + page);
  expect_links_and_comments_sound(dir);
  EXPECT_EQ(testing_support::read_file(dir / "index.htm"),
            "<FRAMESET cols=\"120,*\">\r\n"
            "<FRAME src=\"./P_MENU.htm\" NAME=\"menu\"  marginheight=5 marginwidth=5>\r\n"
            "<FRAME src=\"./P_TOP.htm\" NAME=\"doc\">\r\n"
            "</FRAMESET>\r\n");
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "全てのワークを初期状態に戻していいですか？");
}

// An export stopped or failed on the way writes nothing where the export goes: the earlier
// export in the folder stays whole, and no folder of its own is left beside it.
TEST(ToolListHtml, AStoppedOrFailedExportLeavesTheEarlierOneWhole) {
  struct Case {
    const char* what;
    bool cutting;
    int answer;
    int escape_at;  // the picture run that Escape ends early
    int abort_at;   // the picture run that the cutting engine aborts
    bool empty_list;
    bool disk_full;  // files may grow to 20 bytes only
    const char* caption;
  };
  const Case cases[] = {
      {"cancel", true, plat::IDCANCEL, 0, 0, false, false, ""},
      {"empty list", false, plat::IDOK, 0, 0, true, false, ""},
      {"escape at the second picture", false, plat::IDOK, 2, 0, false, false,
       "html データの出力を中断しました"},
      {"abort at the second picture", false, plat::IDOK, 0, 2, false, false,
       "html データの出力に失敗しました"},
      {"disk full", false, plat::IDOK, 0, 0, false, true, "html データの出力に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir desk;
    const fs::path dir = desk / "SAMPLE01";
    std::map<std::string, std::string> earlier;
    {  // a complete export of the same program, and a note of the user's beside its files
      Fixture f;
      f.o.use_turn = true;
      f.o.print_at_path = true;
      f.build();
      FakePictures pics;
      plat::ScriptedMessageBoxes boxes;
      ASSERT_TRUE(output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "old", pics).finished);
      testing_support::write_file(dir / "memo.txt", "mine");
      for (const std::string& n : files_in(dir)) earlier[n] = testing_support::read_file(dir / n);
    }
    Fixture f;
    f.o.use_turn = true;
    f.o.print_at_path = true;
    if (c.empty_list) f.p.uses.clear();
    f.build();
    FakePictures pics;
    pics.cutting = c.cutting;
    pics.escape_at = c.escape_at;
    pics.abort_at = c.abort_at;
    plat::ScriptedMessageBoxes boxes;
    boxes.answer(c.answer);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    if (c.disk_full) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = was;
      small.rlim_cur = 20;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const Ttool_list_html_result r = output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "new", pics);
    setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_FALSE(r.finished);
    std::map<std::string, std::string> now;
    for (const std::string& n : files_in(dir)) now[n] = testing_support::read_file(dir / n);
    EXPECT_EQ(now, earlier);
    EXPECT_EQ(files_in(desk.path()), std::set<std::string>{"SAMPLE01"});
    EXPECT_EQ(pics.caption, c.caption);
    if (c.disk_full) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_NE(boxes.shown[0].text.find("SAMPLE01/P_0.htm"), std::string::npos)
          << boxes.shown[0].text;
    } else if (c.answer != plat::IDCANCEL) {
      EXPECT_TRUE(boxes.shown.empty());
    }
  }
}

// A failed write names the file in its folder as the folder is named on the disk: a program
// named in UTF-8, or in Shift-JIS bytes (copied from a Windows system).
TEST(ToolListHtml, AFailedWriteNamesItsFileWhole) {
  struct Case {
    std::string stem;   // the program's name on the disk
    std::string shown;  // as the box shows it (CP932)
  };
  const Case cases[] = {
      {"\xE5\xB7\xA5\xE5\x85\xB7", "\x8D\x48\x8B\xEF"},  // 工具 in UTF-8
      {"\x8D\x48\x8B\xEF", "\x8D\x48\x8B\xEF"},                  // 工具 in Shift-JIS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TempDir desk;
    Fixture f;
    f.p.nc_file = desk / (c.stem + ".NC");
    f.build();
    FakePictures pics;
    plat::ScriptedMessageBoxes boxes;
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 20;  // the disk takes 20 bytes a file
    setrlimit(RLIMIT_FSIZE, &small);
    const Ttool_list_html_result r = output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "", pics);
    setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_FALSE(r.finished);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("/" + c.shown + "/"), std::string::npos)
        << boxes.shown[0].text;
  }
}

// A complete export takes the earlier one's place; what the folder held besides the
// export's files stays.
TEST(ToolListHtml, ACompleteExportReplacesTheEarlierOne) {
  TempDir desk;
  const fs::path dir = desk / "SAMPLE01";
  fs::create_directories(dir);
  testing_support::write_file(dir / "memo.txt", "mine");
  testing_support::write_file(dir / "index.htm", "old");
  Fixture f;
  f.build();
  FakePictures pics;
  plat::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(output_TOOL_LIST_HTML(f.m, f.o, f.p, desk.path(), "", pics).finished);
  EXPECT_EQ(testing_support::read_file(dir / "memo.txt"), "mine");
  EXPECT_NE(testing_support::read_file(dir / "index.htm"), "old");
  EXPECT_EQ(files_in(desk.path()), std::set<std::string>{"SAMPLE01"});
}
