/*
 * Adapts the session (s_) and the main window (ui_) to what the tooling windows ask for: file
 * names, display settings, renders, the program's per-tool records and its NC outputs.
 * list_TOOL_segments stores the cut-out's tool lines in cut_out_defs_. show_output_text then moves
 * them into s_.output_source, so the calls run in that order. output_source, set by
 * remember_output_source, decides which path, comments and tool lines the output text is later
 * given. Without it, the current program's own values are used.
 */
#include "mainwin/core/tooling_host_adapter.h"

#include <cstdlib>
#include <utility>

#include "common/ats_func.h"
#include "mainwin/core/copy_outs.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "mainwin/core/startup.h"
#include "mainwin/core/tool_table.h"
#include "tooling/core/tool_list.h"
#include "mainwin/core/work_setting_commands.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "simulation/tool_codes.h"

std::string TVLM_tooling_host::nc_file_name() const {
  // An empty path gives an empty name.
  if (s_.file.path.empty()) return {};
  return plat::native_path_to_cp932(s_.file.path.native());
}

std::string TVLM_tooling_host::file_line() const { return s_.file.status; }

int TVLM_tooling_host::back_color() const { return s_.disp.BACK_color; }

bool TVLM_tooling_host::busy() const { return plat::busy(); }

std::shared_ptr<const TG2_picture> TVLM_tooling_host::render_view(int width, int height, bool white) {
  return ui_.view().render_view(width, height, white);
}

bool TVLM_tooling_host::program_tools(TTOOL_HOLDER_tmp& m) {
  // The program runs after every load and edit, so its per-tool records are the current ones.
  const NCD_DATA& d = s_.nc();
  // Records come from the last run. Having none while the program has lines is an error; an empty
  // program passes.
  if (d.run.stats.empty() && d.line_count > 0) {
    show_system_err(s_, "kougu_list_up で工具情報にエラーがありました(M6_MAX=0)");
    return false;
  }
  // A copy, so set_TOOL_defs leaves the session's own tool lines as they are; its messages go into
  // the session log.
  std::vector<std::string> defs = s_.tool_defs;
  set_TOOL_defs(program_tool_changes(d), defs, m, &s_.log_list);
  std::vector<std::string> errors;
  fill_tool_listing(d.run.stats, run_timed_at_F100(d), m, errors);
  // Listing errors are shown, but the call still returns true.
  for (const std::string& e : errors) show_system_err(s_, e);
  return true;
}

const NCD_DATA* TVLM_tooling_host::program() const { return &s_.nc(); }

const Tdisp_status* TVLM_tooling_host::disp() const { return &s_.disp; }

bool TVLM_tooling_host::draw_ZU_of_TOOL(int seg, int width, int height, bool white,
                                        std::shared_ptr<const TG2_picture>& out) {
  return ui_.view().draw_ZU_of_TOOL(seg, width, height, white, out);
}

// Any nonzero cutting mode counts as on.
bool TVLM_tooling_host::cutting_on() const { return s_.disp.SIM_CUTTING_MODE != 0; }

// Rebuilds every work matrix, then redraws fully (draw_data 4).
void TVLM_tooling_host::reset_works() {
  REMAKE_ALL_WORK_MATRIX(*s_.mat);
  ui_.view().draw_data(4);
}

bool TVLM_tooling_host::frame_geometry(int& left, int& top, int& width, int& height) const {
  return ui_.frame().frame_geometry(left, top, width, height);
}

Tmat& TVLM_tooling_host::work_store() { return *s_.mat; }

Tdisp_status& TVLM_tooling_host::disp_status() { return s_.disp; }

std::filesystem::path TVLM_tooling_host::config_folder() const { return s_.config_folder; }

void TVLM_tooling_host::draw_data(int mode) { ui_.view().draw_data(mode); }

void TVLM_tooling_host::end_WORK_SET() { ui_.panel().end_WORK_SET(); }

void TVLM_tooling_host::preview_display(const Tdisp_status* copy) {
  // Null: the live settings are applied as they stand.
  if (!copy) {
    apply_EXTRA_SETUP(s_, ui_);
    return;
  }
  // The copy is on view only while the view redraws; the main window's own settings come
  // back however that ends.
  struct Restore {
    Tdisp_status& live;
    Tdisp_status own;
    ~Restore() {
      live = std::move(own);
      update_disp_colors(live);
    }
  } restore{s_.disp, s_.disp};
  s_.disp = *copy;
  apply_EXTRA_SETUP(s_, ui_);
}

// ---- the NC outputs --------------------------------------------------------------------------
namespace {

std::vector<std::string> to_vector(const TText_lines& l) {
  std::vector<std::string> v;
  v.reserve(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) v.emplace_back(l.line(i));
  return v;
}

// The number of a code text ("05", "D05"); -1 for an empty or unreadable one.
int code_number(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || (t.front() >= 'A' && t.front() <= 'Z'))) t.remove_prefix(1);
  // Leading spaces and capital letters are dropped first: "D05" becomes "05", giving 5; "" and "D"
  // give -1.
  if (t.empty() || !is_integer_text(t, false)) return -1;
  return std::atoi(std::string(t).c_str());
}

}  // namespace

bool TVLM_tooling_host::TDH_dialog(TTOOL_TDH_request& r) { return ui_.dialogs().TDH_dialog(r); }

bool TVLM_tooling_host::list_TOOL_segments(int use, const TTOOL_TDH_codes& codes, bool no_name,
                                           std::vector<std::string>& out) {
  NCD_DATA& d = s_.nc();
  // use indexes run.stats; out of range gives false and leaves out unchanged.
  if (use < 0 || use >= static_cast<int>(d.run.stats.size())) return false;
  const NCD_TOOL_STAT& rec = d.run.stats[static_cast<std::size_t>(use)];
  std::string D, H;
  tool_use_DH_codes(rec, D, H);
  // Only what differs from the use's own codes is a new code.
  const int new_T = codes.T != rec.tool ? codes.T : -1;
  const int d_new = code_number(codes.D), h_new = code_number(codes.H);
  const int new_D = d_new >= 0 && d_new != code_number(D) ? d_new : -1;
  const int new_H = h_new >= 0 && h_new != code_number(H) ? h_new : -1;
  std::string name;
  // The copy's tool file holds the tool under the number the copy calls.
  std::vector<std::string> tool_lines;
  auto m = std::make_unique<TTOOL_HOLDER_tmp>();
  std::vector<std::string> defs = s_.tool_defs;
  set_TOOL_defs(program_tool_changes(d), defs, *m, nullptr);
  // Takes the first slot holding the use's tool. A slot of kind TOOL_KIND_NONE gives only the
  // name, and the holder number follows the tool number.
  for (int i = 0; i < m->used(); ++i) {
    const TTTOOL_HOLDER_tmp& slot = m->slot[static_cast<std::size_t>(i)];
    if (slot.T_number != rec.tool) continue;
    if (!no_name) name = slot.tool.name;
    if (slot.tool.T_category == TOOL_KIND_NONE) break;
    TTOOL t = slot.tool;
    THOLDER h = slot.holder;
    t.T_number = new_T >= 0 ? new_T : rec.tool;
    h.H_number = t.T_number;
    if (make_TOOL_comment_lines(t, h)) tool_lines = {t.name_line, t.tool_line, h.holder_line};
    break;
  }
  TText_lines lines;
  // On failure, out and cut_out_defs_ keep their earlier values.
  if (!::list_TOOL_segments(d, lines, use, name, new_H, new_D, new_T)) return false;
  out = to_vector(lines);
  // Kept until show_output_text, even when empty.
  cut_out_defs_ = std::move(tool_lines);
  return true;
}

bool TVLM_tooling_host::tool_check_dialog(const TTOOL_check_request& r, Tdisp_status& params) {
  return ui_.dialogs().tool_check_dialog(r, params);
}

// Always true; the check's parameters come from the given display settings.
bool TVLM_tooling_host::make_TOOL_check_NCD(const Tdisp_status& ds, std::vector<std::string>& out) {
  const TTOOL_CHECK_PARAMS p = tool_check_params_of(ds);
  // The magazine of the program's tool changes and tool-definition lines.
  auto m = std::make_unique<TTOOL_HOLDER_tmp>();
  std::vector<std::string> defs = s_.tool_defs;
  set_TOOL_defs(program_tool_changes(s_.nc()), defs, *m, nullptr);
  TText_lines lines;
  ::make_TOOL_check_NCD(s_.nc(), *m, lines, p);
  out = to_vector(lines);
  return true;
}

void TVLM_tooling_host::show_output_text(const std::vector<std::string>& v,
                                         const std::string& caption) {
  TText_lines lines;
  for (const std::string& l : v) lines.add(l);
  ui_.dialogs().show_output(lines, caption);
  // A cut-out's text is saved with its own tool lines; any other output with the program's.
  if (cut_out_defs_ && s_.output_source) {
    s_.output_source->tool_defs = std::move(*cut_out_defs_);
    s_.output_source->own_tools = true;
  }
  cut_out_defs_.reset();
}

std::vector<std::string> file_comment_lines(const NCD_DATA& d) {
  const NCD_FILE_COMMENTS& c = d.comments;
  std::vector<std::string> v;
  // Only the comments present, in the order origin, source, output.
  if (c.origin_given) v.push_back(c.origin_comment);
  if (c.source_given) v.push_back(c.source_comment);
  if (c.output_given) v.push_back(c.output_comment);
  return v;
}

void remember_output_source(TSession& s) {
  // A snapshot that later output reads use in place of the live path, comments and tool lines.
  s.output_source = TSession::TOutput_source{s.file.path, file_comment_lines(s.nc()), s.tool_defs};
}

std::filesystem::path TVLM_tooling_host::nc_path() const { return s_.file.path; }

std::filesystem::path TVLM_tooling_host::output_nc_path() const {
  // Without a snapshot, the current file is used.
  return s_.output_source ? s_.output_source->nc : s_.file.path;
}

std::vector<std::string> TVLM_tooling_host::nc_comment_lines() const {
  return s_.output_source ? s_.output_source->comments : file_comment_lines(s_.nc());
}

std::vector<std::string> TVLM_tooling_host::tool_def_lines() const {
  if (!s_.output_source) return s_.tool_defs;
  const TSession::TOutput_source& o = *s_.output_source;
  // While the program is still the one the text was made from, its tools as they are now
  // (set up again since, perhaps); a cut-out keeps its own.
  if (!o.own_tools && o.nc == s_.file.path) return s_.tool_defs;
  return o.tool_defs;
}

std::filesystem::path TVLM_tooling_host::free_numbered_name(const std::filesystem::path& f) const {
  return get_free_numbered_name(f);
}

std::filesystem::path TVLM_tooling_host::open_tool_file(int mode) { return ui_.dialogs().open_file_dialog(mode); }
