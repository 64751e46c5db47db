/*
 * Checks that emf_from_canvas turns a drawn canvas into a well-formed EMF byte stream, and covers
 * the preview picture's output file names, colours, title and frame. EmfFile walks the records in
 * order and checks each record size. It also tracks which object handles are still live, and
 * collects the 32-bit polylines and the wide-character texts. The picture tests then compare what
 * EmfFile read against the canvas primitives the same picture produced. The layout tests drive
 * Draw_preview directly and inspect the primitive list, with no EMF involved.
 */
#include "tooling/core/emf_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/cp932.h"
#include "simulation/tool_codes.h"
#include "tooling/core/preview_picture.h"

namespace {

// Reads four bytes little-endian by shifting from the highest byte down. For example, bytes 01 02
// 03 04 at `at` give 0x04030201. The caller must leave four readable bytes at `at`.
std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
// The same four bytes reinterpreted as two's complement, so 0xFFFFFFFF reads as -1.
std::int32_t i32(const std::string& b, std::size_t at) {
  return static_cast<std::int32_t>(u32(b, at));
}

// The type is the record's first word, `at` is its byte offset in the file, and `size` is its
// declared length, header included.
struct Record {
  std::uint32_t type;
  std::size_t at, size;
};

// A structural reader: the records in order, with every check a player makes.
struct EmfFile {
  // Every accepted record in file order, so the header and EOF positions can be checked.
  std::vector<Record> records;
  std::vector<std::vector<TG2_ipoint>> polylines;
  std::vector<std::string> texts;  // UTF-8
  std::set<std::uint32_t> live;    // created, not yet deleted
  std::string error;

  // Stops at the first bad size and keeps the records read so far. A tail shorter than one 8-byte
  // record header is reported as trailing bytes, not as a bad record.
  explicit EmfFile(const std::string& b) {
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
      const Record r{u32(b, at), at, u32(b, at + 4)};
      // A size under 8 could never advance past the header, and one that runs past the end would
      // read out of bounds. Either ends the walk.
      if (r.size < 8 || r.size % 4 != 0 || at + r.size > b.size()) {
        error = "bad record size at " + std::to_string(at);
        return;
      }
      records.push_back(r);
      read(b, r);
      at += r.size;
    }
    if (at != b.size()) error = "trailing bytes";
  }

  // Record types not listed fall through, and only their size is checked. Any error here is kept,
  // but the walk goes on.
  void read(const std::string& b, const Record& r) {
    switch (r.type) {
      case 38: case 39: case 82: {  // pen, brush, font
        const std::uint32_t ih = u32(b, r.at + 8);
        if (!live.insert(ih).second) error = "handle created twice";
        break;
      }
      case 37: {  // select
        const std::uint32_t ih = u32(b, r.at + 8);
        // A handle with the top bit set may be selected without being created. Every other
        // selected handle must still be live.
        if (!(ih & 0x80000000u) && !live.count(ih)) error = "selected handle not created";
        break;
      }
      case 40:
        if (!live.erase(u32(b, r.at + 8))) error = "deleted handle not created";
        break;
      case 4: {  // polyline, 32-bit points
        std::vector<TG2_ipoint> pts;
        // The point count sits at offset 24 and the points start at 28, 8 bytes apiece. For
        // example, the second point's y is at 28 + 8 + 4 = 40.
        const std::uint32_t n = u32(b, r.at + 24);
        for (std::uint32_t i = 0; i < n; ++i)
          pts.push_back({i32(b, r.at + 28 + 8 * i), i32(b, r.at + 32 + 8 * i)});
        polylines.push_back(pts);
        break;
      }
      case 84: {  // ExtTextOutW
        // The character count is at offset 44, and the string's offset, counted from the record's
        // start, is at 48. Each unit is two little-endian bytes.
        const std::uint32_t n = u32(b, r.at + 44), off = u32(b, r.at + 48);
        std::string utf8;
        for (std::uint32_t i = 0; i < n; ++i) {
          const unsigned c = static_cast<unsigned char>(b[r.at + off + 2 * i]) |
                             static_cast<unsigned char>(b[r.at + off + 2 * i + 1]) << 8;
          // Basic plane only, enough for the texts here.
          if (c < 0x80) {
            utf8 += static_cast<char>(c);
          } else if (c < 0x800) {
            // A two-byte UTF-8 form: φ, U+03C6, becomes 0xCF 0x86.
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        texts.push_back(utf8);
        break;
      }
      default: break;
    }
  }
};

// Builds a tool picture with print_at_data on and a CP932 NC name. The comment lines and the kind
// text are derived after the tool and holder defaults are set, so they reflect category 3 and
// number 5.
TPreview_picture tool_picture() {
  TPreview_picture pic;
  pic.mode = 0;
  pic.nc_name = "/tmp/加工１.NC";
  pic.print_at_data = true;
  pic.date_text = "2026/12/09 07:43";
  set_default_TOOL(pic.tool);
  pic.tool.T_category = 3;
  pic.tool.T_number = 5;
  set_default_HOLDER(pic.holder);
  make_TOOL_comment_lines(pic.tool, pic.holder);
  get_TOOL_kind_text(pic.tool);
  return pic;
}

}  // namespace

TEST(EmfWriter, ThePreviewPictureAsRecords) {
  const TPreview_picture pic = tool_picture();
  TG2 g;
  TG2_canvas c;
  Draw_preview(g, c, pic, 400, false, 300);
  // The 400x300 size must match the one given to Draw_preview for the bounds and reference device
  // checks below.
  const std::string emf = emf_from_canvas(c, 400, 300);
  ASSERT_FALSE(emf.empty());
  const EmfFile f(emf);
  ASSERT_EQ(f.error, "");
  ASSERT_GE(f.records.size(), 3u);
  // Header: signature, version, sizes and counts.
  EXPECT_EQ(f.records.front().type, 1u);
  EXPECT_EQ(u32(emf, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(u32(emf, 44), 0x10000u);
  // The header's total byte count must equal the whole stream, and its record count must equal the
  // number of records the walk found.
  EXPECT_EQ(u32(emf, 48), emf.size());
  EXPECT_EQ(u32(emf, 52), f.records.size());
  EXPECT_EQ(i32(emf, 16), 399);          // inclusive bounds
  EXPECT_EQ(i32(emf, 20), 299);
  EXPECT_EQ(i32(emf, 72), 400);          // reference device: the picture
  EXPECT_EQ(i32(emf, 76), 300);
  EXPECT_EQ(f.records.back().type, 14u);  // EOF last
  // Every created pen, brush and font must have been deleted by the end.
  EXPECT_TRUE(f.live.empty()) << f.live.size() << " objects left";
  // The polylines are the list's, moved down by the title.
  std::vector<std::vector<TG2_ipoint>> want;
  TG2_ipoint origin;
  // The writer is expected to apply the most recent translate itself. For example, a translate to
  // (0,10) makes the point (5,5) appear as (5,15) in the EMF.
  for (const TG2_prim& p : c.prims()) {
    if (p.kind == TG2_prim::Kind::translate) origin = p.a;
    if (p.kind != TG2_prim::Kind::polyline) continue;
    std::vector<TG2_ipoint> q;
    for (TG2_ipoint x : p.points) q.push_back({x.x + origin.x, x.y + origin.y});
    want.push_back(q);
  }
  ASSERT_GT(want.size(), 10u);
  EXPECT_EQ(f.polylines, want);
  // Title and footer, converted from CP932.
  ASSERT_EQ(f.texts.size(), 2u);
  EXPECT_EQ(f.texts[0], plat::cp932_to_utf8("加工１.NC , T= 5 , " + pic.tool.name));
  EXPECT_EQ(f.texts[1], "2026/12/09 07:43 (400x300) print by velmor");
}

// Draws one fill, five polylines each with a different pen style, and one pixel, then checks the
// pen records in order.
TEST(EmfWriter, PenStylesAndFills) {
  TG2_canvas c;
  c.fill_rect({0, 0}, {10, 10}, 0x0000FF);
  const TG2_pen_style styles[] = {TG2_pen_style::solid, TG2_pen_style::dash, TG2_pen_style::dot,
                                  TG2_pen_style::dash_dot, TG2_pen_style::dash_dot_dot};
  for (TG2_pen_style s : styles) {
    // Each set_pen is expected to emit its own pen record, giving five in all.
    c.set_pen({s, 3, 0x00FF00});
    c.polyline({{-5, -5}, {100000, 5}});  // off the canvas: 32-bit points
  }
  c.set_pixel({4, 4}, 0xFF0000);
  const std::string emf = emf_from_canvas(c, 20, 20);
  const EmfFile f(emf);
  ASSERT_EQ(f.error, "");
  std::vector<std::uint32_t> pen_styles, pen_widths;
  int rects = 0, pixels = 0;
  for (const Record& r : f.records) {
    if (r.type == 38) {
      pen_styles.push_back(u32(emf, r.at + 12));
      pen_widths.push_back(u32(emf, r.at + 16));
    }
    rects += r.type == 43;
    pixels += r.type == 15;
  }
  EXPECT_EQ(pen_styles, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  // Only the solid pen keeps the requested width of 3. The dashed and dotted styles are expected
  // with width 1.
  EXPECT_EQ(pen_widths, (std::vector<std::uint32_t>{3, 1, 1, 1, 1}));
  // Types 43 and 15 are each expected once, matching the single fill_rect and set_pixel.
  EXPECT_EQ(rects, 1);
  EXPECT_EQ(pixels, 1);
  ASSERT_EQ(f.polylines.size(), 5u);
  EXPECT_EQ(f.polylines[0][1].x, 100000);
  EXPECT_TRUE(f.live.empty());
}

TEST(PreviewPicture, OutputNames) {
  struct Case {
    int mode;
    const char* nc;  // native (UTF-8)
    const char* ext;
    const char* want;
  };
  const Case cases[] = {
      {0, "/home/u/SAMPLE01.NC", ".bmp", "SAMPLE01-T5.bmp"},
      {3, "/nc/A.B.NC", ".dxf", "A.B-T5.dxf"},
      {-1, "/home/u/SAMPLE01.NC", ".bmp", "SAMPLE01.bmp"},
      {-1, "/home/u/PROG", ".jpg", "PROG.jpg"},
      {0, "", ".bmp", "no-name-T5.bmp"},
      {-1, "", ".bmp", "no-name.bmp"},
      {-1, "/x/\xE3\x82\xBD.NC", ".jpg", "\xE3\x82\xBD.jpg"},  // "so", whose CP932 has 0x5C
      {0, "/x/caf\xC3\xA9.NC", ".bmp", "caf\xC3\xA9-T5.bmp"},  // outside Shift-JIS: kept whole
      {-1, "/x/\xED\x95\x9C.NC", ".jpg", "\xED\x95\x9C.jpg"},  // a Korean syllable
  };
  // Mode -1 drops the "-T5" suffix and an empty name becomes "no-name". Only the last extension is
  // stripped, so "A.B.NC" keeps "A.B", and a name with no extension is kept whole.
  for (const Case& k : cases)
    EXPECT_EQ(preview_output_file(k.mode, k.nc, 5, k.ext), std::filesystem::path(k.want)) << k.nc;
}

// Background code 2 gets white text and code 9 black. The white choice or a forced print drawing
// replaces the background with code 63 and black text.
TEST(PreviewPicture, ColoursTitleAndFrame) {
  struct Case {
    const char* what;
    int back;
    bool white, force;
    int want_back;
    std::uint32_t want_text;
  };
  const Case cases[] = {
      {"dark background: white text", 2, false, false, 2, 0xFFFFFF},
      {"code div 8 odd: black text", 9, false, false, 9, 0x000000},
      {"white choice", 2, true, false, 63, 0x000000},
      {"print drawing", 2, false, true, 63, 0x000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TPreview_picture pic;
    pic.nc_name = "/a/b/PROG.NC";
    pic.back_color = k.back;
    pic.white = k.white;
    TG2 g;
    TG2_canvas c;
    Draw_preview(g, c, pic, 200, k.force, 150);
    ASSERT_EQ(c.prims().front().kind, TG2_prim::Kind::fill_rect);
    EXPECT_EQ(c.prims().front().color, color_code_to_TColor(k.want_back));
    // The background fill's far corner lies one past the canvas on each axis: 201,151 for a
    // 200x150 canvas.
    EXPECT_EQ(c.prims().front().b, (TG2_ipoint{201, 151}));
    std::vector<const TG2_prim*> texts;
    for (const TG2_prim& p : c.prims())
      if (p.kind == TG2_prim::Kind::text) texts.push_back(&p);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "PROG.NC");
    EXPECT_EQ(texts[0]->color, k.want_text);
    EXPECT_EQ(texts[1]->text, "(200x150) print by velmor");
    EXPECT_EQ(texts[1]->align, TG2_align::right);
    const TG2_prim& frame = c.prims().back();
    // The frame, drawn last, leaves 21 pixels above and below: from y 21 to 150 - 21 = 129, across
    // x 0 to 199.
    EXPECT_EQ(frame.points, (std::vector<TG2_ipoint>{{0, 21}, {0, 129}, {199, 129}, {199, 21}, {0, 21}}));
  }
}
