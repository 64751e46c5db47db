// The rules of the tool settings window that need no window: which size fields a tool kind
// shows and how their labels read, the drawing line width, colour stepping, the tool-number
// scroll bar, the comment-line memo and taking a picked tool into the current slot. No Qt.
#pragma once
#include <string>
#include <vector>

#include "simulation/tool_records.h"

struct TKind_fields {
  bool panel = true;  // the size panel pnl2 (hidden for kind 0)
  bool diam = false, cornerR = false, kakudo = false, chk_area = false;
  const char* radius_label = "Ball-Ｒ";
  const char* edge_label = "カッターの刃(有効)長";
};
// The fields of a kind; a kind outside 0..20 gives those of kind 0.
TKind_fields kind_fields(int kind);

// The window's colour controls by Tag: the edit, its colour panel and, for the tool's and the
// holders' colours, the up-down and the "設定" button (null where there is none), with the
// caption of the row.
struct TCutter_color_names {
  int tag;
  const char* ed;
  const char* cp;
  const char* ud;
  const char* cb;
  const char* caption;
};
inline constexpr TCutter_color_names CUTTER_COLOR_NAMES[] = {
    {1, "ED_COL_H", "CP_H", "UD_COL_H", "CB_H", "ホルダー"},
    {2, "ED_COL_H2", "CP_H2", "UD_COL_H2", "CB_H2", "第２ホルダー"},
    {3, "ED_COL_L", "CP_L", "UD_COL_L", "CB_L", "シャンク"},
    {4, "ED_COL_BL", "CP_BL", "UD_COL_BL", "CB_BL", "刃"},
    {5, "ED_COL_BACK", "CP_BACK", nullptr, nullptr, "背景色"},
    {6, "ED_COL_DIM", "CP_DIM", nullptr, nullptr, "寸法線の色"},
};

// "図の線幅": rounded half away from zero, then limited to 1..20 (NaN gives 1).
int zu_line_width(double v);
// A colour code stepped by +1 or -1, wrapping 63 to 0 and 0 to 63.
int step_color_code(int code, int delta);
// The tool-number scroll bar counts from the last item: position = count - index - 1.
int updown_position(int count, int index);
int updown_index(int count, int position);
// An item index outside 0..count-1 becomes 0.
int valid_slot_index(int count, int index);

// The memo of the current tool: in a magazine file the three lines of name, tool and holder;
// for the NC program's table the slot's two description texts, LF turned into CR LF.
std::vector<std::string> cutter_memo_lines(const TTTOOL_HOLDER_tmp& slot, const TTOOL& tool,
                                           const THOLDER& holder, bool magazine_file);

// A tool picked from a list replaces the current one but keeps its tool number (also as the
// holder's number). Kind 0 changes nothing; returns whether it was taken.
bool take_picked_tool(const TTTOOL_HOLDER_tmp& picked, TTOOL& tool, THOLDER& holder);

// The tool-number selector's item texts ("%3d" of each slot's tool number).
std::vector<std::string> tool_number_items(const TTOOL_HOLDER_tmp& m);
