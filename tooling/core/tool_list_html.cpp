/*
 * Exports the tool list as HTML pages and JPEG pictures into a folder on the desktop named after
 * the NC program. output_TOOL_LIST_HTML builds the index page, and in path mode also a page per
 * card, a menu and a frameset, taking pictures from the host. Writer puts each file into Staging's
 * hidden work folder and records its name in the result. Staging swaps the finished folder into
 * place on commit; when the export returns early, its destructor removes the work folder and sets
 * the host's caption. html_escape and the cached head and sheet-row strings give the text all
 * pages share.
 */
#include "tooling/core/tool_list_html.h"

#include <system_error>

#include "common/debug_log.h"
#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/msgbox.h"

namespace fs = std::filesystem;

namespace {

const char* const CRLF = "\r\n";
const char* const TABLE = "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 BGCOLOR=GRAY>";
const char* const DIV_PRE = "<DIV STYLE=\"float:left;display: block;\"><PRE>";

std::string pre_div(const std::string& text) { return DIV_PRE + text + "</PRE></DIV>"; }

// The texts of one card as the pages show them.
struct Card_html {
  std::string title, name_text, picture_cell;
};

// The image name uses the card index n, matching the P_TL_n.jpg written by the export loop. The
// cells are the option sizes plus 8 dots.
Card_html card_html(const TLIST_ITEMS& it, int n, const TTOOL_LIST_options& o) {
  Card_html c;
  c.title = html_escape(it.title);
  c.name_text = "<B>" + html_escape(it.name) + "</B>";
  if (o.print_at_data) c.name_text += CRLF + html_escape(it.text);
  if (o.print_at_tool) {
    // The returned cell leaves the text TD open; callers close it with "</TD></TR>".
    c.picture_cell = "<TD BGCOLOR=WHITE WIDTH=" + std::to_string(o.pic_w + 8) +
                     " HEIGHT=" + std::to_string(o.pic_h + 8) + " VALIGN=CENTER>" + CRLF +
                     "<IMG SRC=\"P_TL_" + std::to_string(n) + ".jpg\">" + CRLF +
                     "</TD><TD BGCOLOR=WHITE WIDTH=" + std::to_string(o.text_w + 8) +
                     " VALIGN=TOP>";
  } else {
    // Without tool pictures a single cell spans both columns.
    c.picture_cell = "<TD BGCOLOR=WHITE VALIGN=TOP COLSPAN=2>";
  }
  return c;
}

class Writer {
 public:
  // Writes into `folder`; a failure names the file in `shown`, where the export goes.
  Writer(fs::path folder, fs::path shown, Ttool_list_html_result& r)
      : folder_(std::move(folder)), shown_(std::move(shown)), r_(r) {}
  // A page is a line list: one CR LF after its last line.
  bool page(const std::string& name, const std::string& text) {
    return file(name, text + CRLF);
  }
  bool file(const std::string& name, const std::string& bytes) {
    const fs::path target = folder_ / name;
    std::string err;
    // A failed file is not recorded, and its box names the final location, not the hidden work
    // folder.
    if (!plat::write_file_replacing(target, bytes, &err)) {
      plat::message_box("ファイルを書き込めませんでした。\r\n" +
                            plat::native_path_to_cp932((shown_ / name).native()) + "\r\n" +
                            plat::utf8_to_cp932(err),
                        "HTML 出力エラー", plat::MB_OK | plat::MB_ICONSTOP);
      return false;
    }
    r_.files.push_back(name);
    return true;
  }

 private:
  fs::path folder_, shown_;
  Ttool_list_html_result& r_;
};

void error_box(const std::string& text, const fs::path& path) {
  plat::message_box(text + "\r\n" + plat::native_path_to_cp932(path.native()), "HTML 出力エラー",
                    plat::MB_OK | plat::MB_ICONSTOP);
}

// The export is made in a hidden folder beside its folder and takes the folder's place only
// when it is complete: an export stopped or failed on the way leaves no file of its own and
// an earlier export there whole.
class Staging {
 public:
  // For a folder "Foo" the work and old folders are ".Foo.vlm-export" and ".Foo.vlm-old" beside
  // it.
  Staging(const fs::path& folder, Ttool_list_html_host& host)
      : folder_(folder), host_(host),
        work_(folder.parent_path() / ("." + folder.filename().string() + ".vlm-export")),
        old_(folder.parent_path() / ("." + folder.filename().string() + ".vlm-old")) {}
  ~Staging() {
    std::error_code ec;
    // The work folder is removed in any case; after a commit it no longer exists, so this does
    // nothing.
    fs::remove_all(work_, ec);
    if (done_) return;
    host_.set_caption(host_.stop_asked() ? "html データの出力を中断しました"
                                         : "html データの出力に失敗しました");
  }
  const fs::path& folder() const { return work_; }
  // A new empty folder to write into.
  bool open() {
    std::error_code ec;
    fs::remove_all(work_, ec);
    // An existing file that is not a folder blocks the export.
    if (fs::exists(folder_, ec) && !fs::is_directory(folder_, ec)) return false;
    return fs::create_directories(work_, ec) && fs::is_directory(work_, ec);
  }
  // The complete export in the folder's place; the earlier one goes only once it is there.
  // What the folder holds besides the files of this export moves along.
  bool commit() {
    std::error_code ec;
    fs::remove_all(old_, ec);
    const bool had = fs::exists(folder_, ec);
    std::vector<fs::path> moved;  // the user's own files, carried into the new export
    if (had) {
      std::vector<fs::path> names;
      // The names are gathered before any rename, so the iteration never sees the folder change.
      for (const auto& e : fs::directory_iterator(folder_, ec)) names.push_back(e.path().filename());
      for (const fs::path& n : names) {
        std::error_code one;
        // Entries named like this export's files stay behind in the old folder and are deleted
        // with it.
        if (fs::exists(work_ / n, one)) continue;
        fs::rename(folder_ / n, work_ / n, one);
        if (!one) moved.push_back(n);
      }
      fs::rename(folder_, old_, ec);
      // The old folder could not be moved aside: the user's files go back and the earlier export
      // stays in place.
      if (ec) return give_back(moved);
    }
    fs::rename(work_, folder_, ec);
    if (ec) {
      std::error_code back;
      // The new folder did not take the place: the earlier folder is put back before the user's
      // files return.
      if (had) fs::rename(old_, folder_, back);
      return give_back(moved);
    }
    // The earlier export is deleted only once the new one is in place.
    fs::remove_all(old_, ec);
    done_ = true;
    return true;
  }

 private:
  // The user's files go back into the folder before the hidden one is removed; always false.
  bool give_back(const std::vector<fs::path>& moved) {
    for (const fs::path& n : moved) {
      std::error_code ec;
      // Rename errors are ignored; a file that cannot move back is removed with the work folder.
      fs::rename(work_ / n, folder_ / n, ec);
    }
    return false;
  }

  fs::path folder_;
  Ttool_list_html_host& host_;
  fs::path work_, old_;
  bool done_ = false;
};

}  // namespace

std::string html_escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    switch (const char c = s[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // The pages end every line with CR LF, also the lines of the texts they show.
      case '\r':
        out += CRLF;
        if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        break;
      case '\n': out += CRLF; break;
      default: out += c;
    }
  }
  return out;
}

const std::string& tool_list_html_head() {
  // Built once. Each line ends in CR LF, so the final empty entry leaves a blank line after the
  // head.
  static const std::string head = [] {
    const char* const lines[] = {
        "<HTML>",
        "<HEAD>",
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">",
        "<META HTTP-EQUIV=\"Content-Style-Type\" CONTENT=\"text/css\">",
        "<TITLE>VLM_HTML</TITLE>",
        "<STYLE TYPE=\"text/css\">",
        "<!--",
        "BODY{ ",
        "  font-family : \"ＭＳ ゴシック\";",
        "}",
        "DIV,TD,PRE { line-height:1.2em; } ",
        "--> ",
        "</STYLE>",
        "</HEAD>",
        "",
    };
    std::string s;
    for (const char* l : lines) s += std::string(l) + CRLF;
    return s;
  }();
  return head;
}

const std::string& tool_list_html_sheet_row() {
  static const std::string row = [] {
    // The table tag is left open so each use adds its own WIDTH and closing ">".
    const std::string table = "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 BGCOLOR=GRAY";
    const std::string tr = "<TR BGCOLOR=WHITE VALIGN=TOP>";
    auto td = [](const char* width, const std::string& text) {
      return std::string("<TD") + (width ? std::string(" WIDTH=") + width : std::string()) +
             ">" + text + "</TD>";
    };
    std::string s = "<TR><TD BGCOLOR=WHITE VALIGN=TOP COLSPAN=2>";
    s += CRLF;
    s += table + " WIDTH=\"95%\">" + tr + td("\"30%\"", "プロジェクト No.<BR><BR>") +
         td("\"30%\"", "顧客名<BR><BR>") + td("\"30%\"", "工作機械名<BR><BR>") + "</TR></TABLE>";
    s += CRLF;
    s += table + " WIDTH=\"90%\">" + tr + td("\"10%\"", "項目") + td("\"25%\"", "日付") +
         td("\"15%\"", "") + td("\"35%\"", "担当者名") + td("\"15%\"", "印") + "</TR>";
    const char* rows[4][2] = {{"作成日　", "CAM 担当者　"},
                              {"確認日①", "確認担当者①"},
                              {"加工日　", "CAM 担当者　"},
                              {"確認日②", "確認担当者②"}};
    for (const auto& r : rows) {
      s += CRLF;
      s += tr + td(nullptr, r[0]) + td(nullptr, "") + td(nullptr, "") + td(nullptr, r[1]) +
           td(nullptr, "") + "</TR>";
    }
    s += "</TABLE>";
    s += CRLF;
    s += table + " WIDTH=\"90%\" STYLE=\"margin-top:3px\">" + tr + td(nullptr, "") +
         td(nullptr, "材質") + td(nullptr, "   巾(X)   x   奥行(Y)   x   厚さ (Z) ") +
         td(nullptr, "個数") + td(nullptr, "印") + "</TR>";
    s += CRLF;
    s += tr + td(nullptr, "ワーク") + td(nullptr, "") + td(nullptr, "") + td(nullptr, "") +
         td(nullptr, "") + "</TR></TABLE>";
    s += CRLF;
    s += "</TD></TR>";
    return s;
  }();
  return row;
}

fs::path tool_list_html_folder(const fs::path& desktop, const std::string& nc_file_name) {
  // A "\" may be the second byte of a character ("ソ", "表"): the walk goes by characters.
  std::string stem(plat::sjis_file_name(nc_file_name));
  // The last extension goes: "a.b.nc" gives "a.b", and ".nc" gives "", which becomes no_name.
  const auto dot = stem.rfind('.');  // "." is never a second byte
  if (dot != std::string::npos) stem.erase(dot);
  if (stem.empty()) return desktop / "no_name";
  return desktop / fs::path(plat::cp932_to_utf8(stem));
}

Ttool_list_html_result output_TOOL_LIST_HTML(const TTOOL_LIST_model& m,
                                             const TTOOL_LIST_options& o,
                                             const TTOOL_LIST_program& p,
                                             const fs::path& desktop, const std::string& stamp,
                                             Ttool_list_html_host& host) {
  Ttool_list_html_result r;
  // With no cards nothing is created and no box is shown.
  if (m.items.empty()) return r;
  // Path mode is a program list in use order with path printing checked.
  const bool path_mode = !m.library && m.use_order && o.print_at_path;
  // The question comes before anything is created: Cancel leaves nothing behind.
  if (path_mode && host.cutting_on()) {
    if (plat::message_box("全てのワークを初期状態に戻していいですか？", "INFORMATION Message",
                          plat::MB_OKCANCEL | plat::MB_ICONQUESTION) != plat::IDOK)
      return r;
  }
  // The program's file names the folder as the file system spells it, also where CP932
  // cannot hold a character of its name.
  r.folder = p.nc_file.has_stem() ? desktop / p.nc_file.stem()
                                  : tool_list_html_folder(desktop, p.nc_file_name);
  // From here every early return runs Staging's destructor, which removes the partial export and
  // sets the stopped or failed caption.
  Staging staging(r.folder, host);
  if (!staging.open()) {
    error_box("フォルダを作成できませんでした。", r.folder);
    return r;
  }
  Writer w(staging.folder(), r.folder, r);
  if (path_mode) host.before_path_pictures();

  const std::string& head = tool_list_html_head();
  std::string menu = head + "<BR>" + CRLF + html_escape(p.nc_file_name) + "<BR>" + CRLF +
                     "<BR>" + CRLF + "<A HREF=\"P_TOP.htm\" target=doc>P_TOP</A><BR>" + CRLF +
                     "<BR>";
  std::string top = head + TABLE + CRLF + "<TR><TD BGCOLOR=WHITE VALIGN=TOP COLSPAN=2>" +
                    "<DIV ALIGN=RIGHT>" + html_escape(m.classification) + "</DIV>" +
                    pre_div(html_escape(m.header)) + "</TD></TR>";
  if (o.iso9000) top += tool_list_html_sheet_row();

  const int path_w = o.text_w + o.pic_w;
  // The path pictures are 4:3: text_w 200 and pic_w 120 give 320 by 240.
  const int path_h = path_w * 3 / 4;
  if (path_mode) {
    // The whole program on the works at their start, as the question said: not on what an
    // earlier export or play left cut.
    if (host.cutting_on()) host.reset_works();
    deb_log("P_TOP.jpg を出力しています");
    std::string jpeg;
    if (!host.path_picture(-1, path_w, path_h, stamp, jpeg)) return r;
    // A stop request is checked after each picture; returning abandons the staged files.
    if (!w.file("P_CL_TOP.jpg", jpeg) || host.stop_asked()) return r;
    deb_log("P_TOP.jpg を出力しました");
    top += "<TR><TD BGCOLOR=WHITE COLSPAN=2><IMG SRC=\"P_CL_TOP.jpg\"></TD></TR>";
  }

  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const TLIST_ITEMS& it = m.items[i];
    const int n = static_cast<int>(i);
    const std::string ns = std::to_string(n);
    // Outside path mode only set tools get a row. n stays the card index, so file numbers may
    // skip.
    if (!path_mode && it.set <= 0) continue;
    if (path_mode) {
      if (host.cutting_on()) host.reset_works();
      deb_log("P_" + ns + ".jpg を出力しています");
      std::string jpeg;
      if (!host.path_picture(it.use, path_w, path_h, stamp, jpeg)) return r;
      if (!w.file("P_CL_" + ns + ".jpg", jpeg) || host.stop_asked()) return r;
      deb_log("P_CL_" + ns + ".jpg を出力しました");
    }
    // Every listed card's tool picture is written, even when print_at_tool is off and no page
    // shows it. The drawing flag is on only for set tools.
    if (!w.file("P_TL_" + ns + ".jpg",
                host.tool_picture(it, o.pic_w, o.pic_h, it.set > 0 && o.print_at_tool)))
      return r;
    deb_log("P_TL_" + ns + ".jpg を出力しました");
    menu += "<A HREF=\"P_" + ns + ".htm\" target=doc>P_" + ns + "</A><BR>";
    const Card_html c = card_html(it, n, o);
    if (path_mode) {
      const std::string page =
          head + TABLE + CRLF + "<TR>" + c.picture_cell + CRLF + "<DIV ALIGN=RIGHT>" +
          html_escape(m.classification) + "</DIV>" + pre_div(c.title) + CRLF +
          pre_div(c.name_text) + CRLF + "</TD></TR>" + CRLF +
          "<TR><TD COLSPAN=2  BGCOLOR=WHITE>" + CRLF + "<IMG SRC=\"P_CL_" + ns + ".jpg\">" +
          CRLF + "</TD></TR></TABLE>" + CRLF + "</BODY>" + CRLF + "</HTML>";
      if (!w.page("P_" + ns + ".htm", page)) return r;
      deb_log("P_" + ns + ".htm を出力しました");
    }
    // Each card also becomes a row of the top page, marked by an HTML comment with its title and
    // name.
    top += CRLF + std::string("<!-- ") + html_escape(it.title + it.name) + " -->" + CRLF +
           "<TR>" + c.picture_cell + CRLF + pre_div(c.title) + CRLF + pre_div(c.name_text) +
           CRLF + "</TD></TR>";
  }

  if (path_mode) {
    menu += "</BODY>\r\n</HTML>";
    if (!w.page("P_MENU.htm", menu)) return r;
    deb_log("P_MENU.htm を出力しました");
    top += "</TABLE>\r\n</BODY>\r\n</HTML>";
    if (!w.page("P_TOP.htm", top)) return r;
    deb_log("P_TOP.htm を出力しました");
    const std::string index =
        "<FRAMESET cols=\"120,*\">\r\n"
        "<FRAME src=\"./P_MENU.htm\" NAME=\"menu\"  marginheight=5 marginwidth=5>\r\n"
        "<FRAME src=\"./P_TOP.htm\" NAME=\"doc\">\r\n"
        "</FRAMESET>\r\n";
    // The frameset already ends in CR LF, so it is written as a file, not as a page.
    if (!w.file("index.htm", index)) return r;
  } else {
    top += "</TABLE>\r\n</BODY>\r\n</HTML>";
    if (!w.page("index.htm", top)) return r;
  }
  // A failed commit leaves the earlier export in place and the result unfinished.
  if (!staging.commit()) {
    error_box("出力フォルダを置き換えられませんでした。", r.folder);
    return r;
  }
  deb_log("index.htm を出力しました");
  deb_log(" html データの出力は終了しました");
  host.set_caption("html データの出力は終了しました");
  r.finished = true;
  plat::message_box("HTML 出力は終了しました。", "INFORMATION Message",
                    plat::MB_OK | plat::MB_ICONINFORMATION);
  return r;
}
