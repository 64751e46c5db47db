/*
 * Implements the listing pop-up's commands as closures in the command table, each holding the
 * session and UI by reference. The listing's selection lives in NCD_EDIT_LIST fields; it is copied
 * into a VLM_selection, changed by the selection rules, and written back before the listing
 * redraws. Insertions go into the program before the current line, then refresh the status, tool
 * definitions, listing and panel. A partial deletion goes through the temporary file and a reload,
 * while deleting every line empties the program in place.
 */
#include "mainwin/core/view_tool.h"
#include "mainwin/core/popup_commands.h"

#include <algorithm>

#include "common/debug_log.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/menu_commands.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "ncdata/ncd_run.h"
#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"

namespace {

// The number box's result is compared with this value, and any other result is inserted as a dummy
// tool number.
constexpr int kCancelled = 2147483647;

// sel_fixed becomes the anchor. put_selection does the reverse, so the selection rules work on a
// value that is then written back whole.
VLM_selection selection_of(const NCD_EDIT_LIST& l) {
  VLM_selection sel;
  sel.start = l.sel_start;
  sel.end = l.sel_end;
  sel.anchor = l.sel_fixed;
  return sel;
}

void put_selection(NCD_EDIT_LIST& l, const VLM_selection& sel) {
  l.sel_start = sel.start;
  l.sel_end = sel.end;
  l.sel_fixed = sel.anchor;
}

void clear_selection(NCD_EDIT_LIST& l) { put_selection(l, VLM_selection{}); }

}  // namespace

// A listing without an edit list leaves nothing to clear or redraw.
void clear_listing_selection(TVLM_ui& ui) {
  NCD_EDIT_LIST* l = ui.listing().edit_list();
  if (!l) return;
  clear_selection(*l);
  Redraw_NCD_list(*l);
}

bool insert_before_current(TSession& s, TVLM_ui& ui, const std::string& text) {
  NCD_DATA& d = s.nc();
  // Empty text returns before the program is touched, so no edit flag is set.
  if (text.empty()) return false;
  // The current line is clamped to 0..line_count. For example, cur_line 12 in a 10-line program
  // inserts at 10, which appends. A negative line_count counts as 0.
  const int at = std::clamp(d.pos.cur_line, 0, std::max(d.line_count, 0));
  // Insert_NCD_text returns the number of lines added. Zero or less means the store took nothing,
  // and its buf_msg, when set, explains why.
  const int added = Insert_NCD_text(d, text.data(), at, text.size());
  if (added <= 0) {
    if (!d.buf_msg.empty())
      plat::message_box(d.buf_msg, "", plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
    return false;
  }
  s.file.edited = true;
  set_NCD_status(s, ui);
  set_TOOL_defs(s);
  // Moves to the line after the inserted block, capped at the last line index. For example, 3
  // lines inserted at 4 go to 7, and 2 lines appended at 10 (now 12 lines) go to 11.
  Goto_NCD_line(d, std::min(at + added, d.line_count - 1));
  ui.listing().listing_refresh();
  ui.panel().panel_refresh();
  return true;
}

// With no tool change yet the box opens blank; otherwise it offers the next number, e.g. t_cur 3
// offers "4".
std::string dummy_tool_offer(const TSession& s) {
  const NCD_DATA& d = s.nc();
  if (d.exec.tool_changes <= 0) return {};
  return std::to_string(d.exec.t_cur + 1);
}

bool insert_dummy_tool(TSession& s, TVLM_ui& ui, int tool) {
  // The trailing LF makes the dummy text one whole line for the insert.
  return insert_before_current(s, ui, dummy_tool_line(tool) + "\n");
}

bool delete_lines(TSession& s, TVLM_ui& ui, int first, int last) {
  NCD_DATA& d = s.nc();
  // A reversed range is swapped and then clamped to 1..line_count. For example, (8,3) on 5 lines
  // becomes 3..5, and a range lying wholly outside ends with false.
  if (first > last) std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, d.line_count);
  if (first > last) return false;
  if (first == 1 && last == d.line_count) {
    // Every line: the program is left empty where it is, as deleting its rows one by one
    // leaves it (a reload would find nothing to read). From the end, nothing moves.
    ui.listing().listing_enable(false);
    for (int n = last - 1; n >= 0; --n) Delete_NCD_line(d, n);
    s.file.edited = true;
    Run_all_NCD(d, 0);
    set_TOOL_defs(s);
    // No blocks remain, so the drawing range marks are zeroed before the listing and panel reset.
    d.pos.mark_first = d.pos.mark_last = 0;
    ui.listing().listing_reset();
    ui.listing().listing_enable(true);
    ui.listing().listing_refresh();
    ui.panel().panel_reset();
    set_NCD_status(s, ui);
    ui.view().draw_data(2);
    return true;
  }
  // Failure here returns before anything is written, and the program stays as it was.
  if (!save_to_TMP(s, 2, first, last)) return false;
  std::string err;
  // The range is passed 0-based. On failure reload_pending is cleared so no reload follows, and
  // the message converts the path and error text to CP932.
  if (!save_NCD_text(s, TMP_file(s), true, &err, first - 1, last - 1)) {
    s.file.reload_pending = false;
    plat::message_box("ERR: " + plat::native_path_to_cp932(TMP_file(s).native()) +
                          " を保存できませんでした。\r\n" + plat::utf8_to_cp932(err),
                      "", plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
    return false;
  }
  return reload_from_TMP(s, ui);
}

// Every closure captures s and ui by reference, so both must outlive the table.
void register_popup_commands(TVLM_command_table& t, TSession& s, TVLM_ui& ui) {
  using H = VLM_handler;
  // The drawing range's start and end both take the current block count, and reset uses
  // total_blocks.
  t.add(H::list_popup, 1, [&] {
    NCD_DATA& d = s.nc();
    set_range_start(d.pos.block_count, d.pos.mark_first, d.pos.mark_last);
  });
  t.add(H::list_popup, 2, [&] {
    NCD_DATA& d = s.nc();
    set_range_end(d.pos.block_count, d.pos.mark_first, d.pos.mark_last);
  });
  t.add(H::list_popup, 3, [&] {
    NCD_DATA& d = s.nc();
    reset_range(d.pos.total_blocks, d.pos.mark_first, d.pos.mark_last);
  });
  // The view is shifted by the negated tool position, and the camera is pulled back by half the
  // viewport's third entry times base_scale and zoom. For example, 800, 0.1 and 1 give -40.
  // Without a GL view nothing happens.
  t.add(H::list_popup, 4, [&] {
    TGL_VIEW* v = ui.view().gl_view();
    if (!v) return;
    const NCD_POINT& p = s.nc().exec.cur;
    v->centre_shift[0] = static_cast<float>(-p.x);
    v->centre_shift[1] = static_cast<float>(-p.y);
    v->centre_shift[2] = static_cast<float>(-p.z);
    v->first_shift[0] = 0;
    v->first_shift[1] = 0;
    v->first_shift[2] = -0.5f * static_cast<float>(v->viewport[2]) * v->base_scale * v->zoom;
  });
  t.add(H::list_popup, 5, [&] {
    const int n = ui.dialogs().input_number("ダミーの工具番号を指定してください。", dummy_tool_offer(s));
    if (n != kCancelled) insert_dummy_tool(s, ui, n);
  });
  // An unavailable or empty clipboard does nothing. Text with characters that Shift-JIS cannot
  // hold is refused with a message instead of being inserted changed.
  t.add(H::list_popup, 8, [&] {
    std::string text;
    bool lossless = true;
    if (!ui.dialogs().clipboard_text(text, lossless) || text.empty()) return;
    if (!lossless) {
      plat::message_box("クリップボードの文字に Shift-JIS で表せない文字があるため挿入できません。", "",
                        plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
      return;
    }
    insert_before_current(s, ui, text);
  });
  // The edit list is looked up at each call rather than once at registration.
  auto listing = [&ui]() { return ui.listing().edit_list(); };
  // A row without a line number (0) cannot start a selection.
  t.add(H::list_popup, 10, [&s, &ui, listing] {
    NCD_EDIT_LIST* l = listing();
    if (!l || s.menu.popup_row_line <= 0) return;
    VLM_selection sel = selection_of(*l);
    selection_start(sel, s.menu.popup_row_line);
    put_selection(*l, sel);
    Redraw_NCD_list(*l);
  });
  // Ending needs a start already set (sel_start above 0).
  t.add(H::list_popup, 19, [&s, &ui, listing] {
    NCD_EDIT_LIST* l = listing();
    if (!l || s.menu.popup_row_line <= 0 || l->sel_start <= 0) return;
    VLM_selection sel = selection_of(*l);
    selection_end_lock(sel, s.menu.popup_row_line);
    put_selection(*l, sel);
    Redraw_NCD_list(*l);
  });
  // Deletion follows OK only. The selection is cleared afterwards whatever delete_lines returned.
  t.add(H::list_popup, 11, [&s, &ui, listing] {
    NCD_EDIT_LIST* l = listing();
    int first = 0, last = 0;
    if (!l || !selected_range(selection_of(*l), s.menu.popup_row_line, first, last)) return;
    const int a = plat::message_box(delete_question(first, last), "選択範囲を削除",
                                    plat::MB_OKCANCEL | plat::MB_ICONINFORMATION | plat::MB_SYSTEMMODAL);
    if (a != plat::IDOK) return;
    delete_lines(s, ui, first, last);
    clear_selection(*l);
    Redraw_NCD_list(*l);
  });
  t.add(H::list_popup, 12, [&ui] { clear_listing_selection(ui); });
  // A fresh selection covers every line, and the frame is repainted as well as the listing.
  t.add(H::list_popup, 13, [&s, &ui, listing] {
    NCD_EDIT_LIST* l = listing();
    if (!l) return;
    VLM_selection sel;
    select_all(sel, s.nc().line_count);
    put_selection(*l, sel);
    Redraw_NCD_list(*l);
    ui.frame().repaint();
  });
  t.add(H::list_popup, 14, [&s, &ui, listing] {
    NCD_EDIT_LIST* l = listing();
    int first = 0, last = 0;
    if (!l || !selected_range(selection_of(*l), s.menu.popup_row_line, first, last)) return;
    const NCD_DATA& d = s.nc();
    last = std::min(last, d.line_count);
    std::vector<std::string> lines;
    // last is capped to line_count again, and the store is read 0-based, so line n comes from
    // index n-1. The selection is cleared once copied.
    for (int n = first; n <= last; ++n) lines.emplace_back(get_NCD_line_view(d, n - 1));
    ui.dialogs().set_clipboard_text(clipboard_text(lines));
    clear_selection(*l);
    Redraw_NCD_list(*l);
  });
}
