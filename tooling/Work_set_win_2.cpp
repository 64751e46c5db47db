/*
 * Builds and runs the work settings window: work and group combos, a grid of line edits indexed by
 * WSE tag, radio pairs and check boxes for kind, visibility, cutting and display switches, and
 * buttons that create, load, delete, regroup, reset and save works. Edits, radios, check boxes and
 * buttons each carry an integer tag and funnel into one handler per kind, which changes the shared
 * store through rules_ or the work functions, then refills the combos with Set_WORK_combo,
 * refreshes the fields with Show_WORK_values and asks the host to redraw through
 * Redraw_velmor_gpnl. remembered_ holds the text last put in each edit, so unchanged text is
 * ignored and rejected text is put back. filling_, committing_ and rules_.busy() keep handlers
 * from running while the window refills its fields or shows a box. File choices go through a
 * dialogs object, either the caller's or one the window owns.
 */
#include "tooling/Work_set_win_2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>

#include "platform/qt/file_dialog.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/widgets/text_room.h"
#include "common/widgets/path_field.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tooling/color_panel.h"
#include "simulation/work_cells.h"
#include "tooling/select_color_1.h"
#include "simulation/work_file.h"
#include "tooling/select_work_size_1.h"
#include "tooling/shown_numbers.h"

namespace {

// Converts the window's literal captions and messages with plat::to_qstring.
QString q(const char* cp932) { return plat::to_qstring(cp932); }

// Object names in WSE tag order; build gives ed_[t] the name at index t, so index 13 is the work
// colour and 16 the lattice colour, as the colour panel tags expect.
constexpr const char* kEditNames[WSE_COUNT] = {
    "ED_minX",  "ED_minY",  "ED_minZ",  "ED_maxX",  "ED_maxY",       "ED_maxZ",
    "ED_centerX", "ED_centerY", "ED_sizeX", "ED_sizeY", "ED_sizeZ",  "ED_matX",
    "ED_matY",  "ED_WORK_COLOR", "ED_WORK_MEMO", "ed_mat_offsetZ", "ED_MAT_COLOR"};

// What the boxes call each edit: its row and column in the window.
constexpr const char* kEditCaptions[WSE_COUNT] = {
    "最小 X", "最小 Y", "最小 Z", "最大 X", "最大 Y", "最大 Z", "中心 X", "中心 Y", "サイズ X",
    "サイズ Y", "サイズ Z", "格子数 X", "格子数 Y", "色", "メモ", "格子 off-Z", "格子の色"};

// Always offered; choose_wok_file adds "*" when all_files is set.
constexpr const char* kWokFilter = "VLM WORK files (*.wok *.WOK)";

// Shown read-only in Memo1, whose height is set for these four lines.
constexpr const char* kHelp =
    "・数値は入力後 Enter かほかの欄へ移ると設定されます。\n"
    "・↑↓キーで入力欄を移動します。\n"
    "・計測モードでは Ctrl + 矢印キーで格子カーソルが動きます。\n"
    "・冶具、グループ化したワーク、加工後のワークはサイズや格子数を変更できません。";


// Any text that is not a whole number from 0 to 63 counts as code 0: "12" gives 12, "70", "abc"
// and "" give 0.
int code_of(const QLineEdit* e) {
  bool ok = false;
  const int v = e->text().toInt(&ok);
  return ok && v >= 0 && v <= 63 ? v : 0;
}

}  // namespace

// ---- dialogs on screen -----------------------------------------------------------------------

bool TWork_set_qt_dialogs::choose_preset(const std::filesystem::path& file,
                                         const TWork_path_extents& ext, TWork_preset& out) {
  // Returns false on any close other than Accepted, leaving out untouched.
  Tselect_work_size dlg(file, ext, parent_);
  if (dlg.exec() != QDialog::Accepted) return false;
  out = dlg.chosen();
  return true;
}

// Opens in the process's current directory; in save mode any name is allowed, in open mode only an
// existing file. Returns false on cancel or when nothing is selected, leaving out untouched.
bool choose_wok_file(QWidget* parent, bool save, const std::string& title, const std::string& offered,
                     bool all_files, std::filesystem::path& out) {
  QFileDialog dlg(parent, q(title.c_str()));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  plat::japanese_columns(dlg);
  dlg.setDirectory(plat::path_to_qstring(std::filesystem::current_path()));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A file that exists is asked about once, by the save itself.
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  // A typed name without an extension gets ".wok" added.
  dlg.setDefaultSuffix(QStringLiteral("wok"));
  QStringList filters{q(kWokFilter)};
  if (all_files) filters << QStringLiteral("*");
  dlg.setNameFilters(filters);
  if (!offered.empty()) dlg.selectFile(kept_text_to_qstring(offered));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  // Only the first selected file is used.
  out = plat::qstring_to_path(dlg.selectedFiles().front());
  return true;
}

bool TWork_set_qt_dialogs::choose_work_file(bool save, const std::string& title,
                                            const std::string& file_name,
                                            std::filesystem::path& out) {
  // Work files are offered with the "*" filter as well.
  return choose_wok_file(parent_, save, title, file_name, true, out);
}


// ---- the window ------------------------------------------------------------------------------

TWorkSetWin::TWorkSetWin(Ttooling_host& host, Twork_set_dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      host_(host),
      own_dialogs_(dialogs ? nullptr : std::make_unique<TWork_set_qt_dialogs>(this)),
      dialogs_(dialogs ? *dialogs : *own_dialogs_),
      rules_(host.work_store(), host.disp_status()) {
  // dialogs_ refers to the caller's dialogs when given, otherwise to own_dialogs_, created only
  // then with this window as parent.
  setObjectName(QStringLiteral("WorkSetWin"));
  setWindowTitle(q("ワークの設定＆操作"));
  // Every widget and connection exists after this, before anything reads ed_ or the combos.
  build();
}

// The widgets are children of the window; own_dialogs_, when made, is freed by its unique_ptr.
TWorkSetWin::~TWorkSetWin() = default;

void TWorkSetWin::build() {
  // Three bands top to bottom: work and group selection, the value grid beside the switches, then
  // the buttons, help memo and Close; all signals are connected after the widgets exist.
  auto* top = new QVBoxLayout(this);
  // Work and group.
  auto* sel = new QHBoxLayout;
  Combo_work_num = new QComboBox(this);
  Combo_work_num->setObjectName(QStringLiteral("Combo_work_num"));
  Combo_work_num->setMinimumWidth(130);
  auto* up1 = new QToolButton(this);
  up1->setObjectName(QStringLiteral("UpDown1_up"));
  up1->setArrowType(Qt::UpArrow);
  auto* down1 = new QToolButton(this);
  down1->setObjectName(QStringLiteral("UpDown1_down"));
  down1->setArrowType(Qt::DownArrow);
  Combo_Group_num = new QComboBox(this);
  Combo_Group_num->setObjectName(QStringLiteral("Combo_Group_num"));
  Combo_Group_num->setMinimumWidth(90);
  auto* b5 = new QPushButton(q("← このワークを新規グループに設定"), this);
  b5->setObjectName(QStringLiteral("BTN_05_NEW_GROUP"));
  sel->addWidget(new QLabel(q("ワーク番号"), this));
  sel->addWidget(Combo_work_num);
  sel->addWidget(up1);
  sel->addWidget(down1);
  sel->addSpacing(12);
  sel->addWidget(new QLabel(q("グループ"), this));
  sel->addWidget(Combo_Group_num);
  sel->addWidget(b5);
  sel->addStretch(1);
  top->addLayout(sel);

  for (int t = 0; t < WSE_COUNT; ++t) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(kEditNames[t]));
    // The tag lets eventFilter find the edit's neighbours for Up and Down.
    e->setProperty("Tag", t);
    e->setMinimumWidth(80);
    e->installEventFilter(this);
    // editingFinished comes on Return and on losing focus, so leaving a field commits it as Enter
    // does.
    connect(e, &QLineEdit::editingFinished, this, [this, t] { ED_minXExit(t); });
    ed_[t] = e;
  }
  ED_pitchX = new QLineEdit(this);
  ED_pitchX->setObjectName(QStringLiteral("ED_pitchX"));
  ED_pitchY = new QLineEdit(this);
  ED_pitchY->setObjectName(QStringLiteral("ED_pitchY"));
  ED_KEISOKU_VIEW = new QLineEdit(this);
  ED_KEISOKU_VIEW->setObjectName(QStringLiteral("ED_KEISOKU_VIEW"));
  // These three only display results and take no tag, filter or commit.
  for (QLineEdit* e : {ED_pitchX, ED_pitchY, ED_KEISOKU_VIEW}) e->setReadOnly(true);

  // Bounds, sizes and lattice.
  auto* mid = new QHBoxLayout;
  // Row 0 holds the axis heads, then min, max, centre (X and Y only), size, lattice count, pitch,
  // colour and memo.
  auto* grid = new QGridLayout;
  const char* heads[3] = {"X", "Y", "Z"};
  for (int c = 0; c < 3; ++c)
    grid->addWidget(new QLabel(q(heads[c]), this), 0, c + 1, Qt::AlignCenter);
  const char* rows[6] = {"最小", "最大", "中心", "サイズ", "格子数", "ピッチ"};
  for (int r = 0; r < 6; ++r) grid->addWidget(new QLabel(q(rows[r]), this), r + 1, 0);
  for (int c = 0; c < 3; ++c) {
    // Relies on the X, Y and Z tags of min, max and size following one another, as kEditNames
    // lists them.
    grid->addWidget(ed_[WSE_minX + c], 1, c + 1);
    grid->addWidget(ed_[WSE_maxX + c], 2, c + 1);
    grid->addWidget(ed_[WSE_sizeX + c], 4, c + 1);
  }
  grid->addWidget(ed_[WSE_centerX], 3, 1);
  grid->addWidget(ed_[WSE_centerY], 3, 2);
  grid->addWidget(ed_[WSE_matX], 5, 1);
  grid->addWidget(ed_[WSE_matY], 5, 2);
  grid->addWidget(ED_pitchX, 6, 1);
  grid->addWidget(ED_pitchY, 6, 2);
  grid->addWidget(new QLabel(q("色"), this), 7, 0);
  grid->addWidget(ed_[WSE_WORK_COLOR], 7, 1);
  PNL_WORK_COLOR = new QPushButton(this);
  PNL_WORK_COLOR->setObjectName(QStringLiteral("PNL_WORK_COLOR"));
  PNL_WORK_COLOR->setFixedSize(40, 22);
  grid->addWidget(PNL_WORK_COLOR, 7, 2);
  grid->addWidget(new QLabel(q("メモ"), this), 8, 0);
  grid->addWidget(ed_[WSE_WORK_MEMO], 8, 1, 1, 3);
  grid->setRowStretch(9, 1);  // the rows stay together at the top beside the taller switches
  mid->addLayout(grid, 3);

  // Kind, visibility and cutting.
  auto* kinds = new QVBoxLayout;
  // Each pair sits in its own group box with a QButtonGroup, so its two buttons exclude each
  // other; both send their tag to chk_CUTTING_ONClick, 1 and 2 for kind, 3 and 4 for visibility, 5
  // and 6 for cutting.
  auto radio_pair = [&](QRadioButton*& a, const char* na, const char* ca, int ta,
                        QRadioButton*& b, const char* nb, const char* cb, int tb) {
    auto* box = new QGroupBox(this);
    auto* l = new QHBoxLayout(box);
    a = new QRadioButton(q(ca), box);
    a->setObjectName(QString::fromLatin1(na));
    b = new QRadioButton(q(cb), box);
    b->setObjectName(QString::fromLatin1(nb));
    l->addWidget(a);
    l->addWidget(b);
    auto* g = new QButtonGroup(box);
    g->addButton(a);
    g->addButton(b);
    connect(a, &QRadioButton::clicked, this, [this, ta] { chk_CUTTING_ONClick(ta); });
    connect(b, &QRadioButton::clicked, this, [this, tb] { chk_CUTTING_ONClick(tb); });
    kinds->addWidget(box);
  };
  radio_pair(chk_WORK_IS, "chk_WORK_IS", "ワーク", 1, chk_ZIGU_IS, "chk_ZIGU_IS", "冶具", 2);
  radio_pair(chk_VIS_parts, "chk_VIS_parts", "表示", 3, chk_INVIS_parts, "chk_INVIS_parts",
             "不表示", 4);
  radio_pair(chk_CUTTING_ON, "chk_CUTTING_ON", "加工対象に含める", 5, chk_CUTTING_OFF,
             "chk_CUTTING_OFF", "加工対象から外す", 6);
  // Check boxes share the same handler with tags 7, 8, 9 and 11.
  auto check = [&](QCheckBox*& c, const char* name, const char* caption, int tag) {
    c = new QCheckBox(q(caption), this);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::clicked, this, [this, tag] { chk_CUTTING_ONClick(tag); });
    kinds->addWidget(c);
  };
  check(chk_SeeTh_mode, "chk_SeeTh_mode", "半透明", 7);
  check(chk_MatrixLine, "chk_MatrixLine", "計測モード", 8);
  check(chk_HighDetail, "chk_HighDetail", "詳細表示", 9);
  check(chk_manual_cut_mode, "chk_manual_cut_mode", "工具を移動", 11);
  auto* off = new QHBoxLayout;
  off->addWidget(new QLabel(q("格子 off-Z"), this));
  off->addWidget(ed_[WSE_mat_offsetZ]);
  // Up and down step the lattice Z offset through UpDown1Click with tag 2.
  auto* up2 = new QToolButton(this);
  up2->setObjectName(QStringLiteral("UpDown2_up"));
  up2->setArrowType(Qt::UpArrow);
  auto* down2 = new QToolButton(this);
  down2->setObjectName(QStringLiteral("UpDown2_down"));
  down2->setArrowType(Qt::DownArrow);
  off->addWidget(up2);
  off->addWidget(down2);
  kinds->addLayout(off);
  auto* mc = new QHBoxLayout;
  mc->addWidget(new QLabel(q("格子の色→"), this));
  mc->addWidget(ed_[WSE_MAT_COLOR]);
  PNL_MAT_COLOR = new QPushButton(this);
  PNL_MAT_COLOR->setObjectName(QStringLiteral("PNL_MAT_COLOR"));
  PNL_MAT_COLOR->setFixedSize(40, 22);
  mc->addWidget(PNL_MAT_COLOR);
  kinds->addLayout(mc);
  kinds->addWidget(ED_KEISOKU_VIEW);
  kinds->addStretch(1);
  mid->addLayout(kinds, 2);
  top->addLayout(mid);

  // Buttons.
  auto* btns = new QGridLayout;
  // Every button goes to BTN_01_NEW_WORKClick with its tag, so the switch there decides what it
  // does.
  auto button = [&](int tag, const char* name, const char* caption) {
    auto* b = new QPushButton(q(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("Tag", tag);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, tag] { BTN_01_NEW_WORKClick(tag); });
    return b;
  };
  btns->addWidget(button(1, "BTN_01_NEW_WORK", "新規ワークを生成"), 0, 0);
  btns->addWidget(button(2, "BTN_02_LOAD_WORK", "ワークの追加読み込み"), 0, 1);
  btns->addWidget(button(3, "BTN_03_WORK_DELETE", "このワークを削除"), 1, 0);
  btns->addWidget(button(4, "BTN_04_ALL_DELETE", "全てのワークを削除"), 1, 1);
  // Kept as a member because Show_WORK_values enables it only for a work that qualifies for a
  // reset.
  BTN_06_RESET_WORK_PARAM = button(6, "BTN_06_RESET_WORK_PARAM", "ワークを未加工の状態に戻す");
  btns->addWidget(BTN_06_RESET_WORK_PARAM, 2, 0, 1, 2);
  auto* save = new QGroupBox(q(" ワークの保存関係  "), this);
  auto* sl = new QVBoxLayout(save);
  sl->addWidget(button(8, "BTN_08_SAVE_THIS_WORK", "このワークのみ保存"));
  sl->addWidget(button(9, "BTN_09_SAVE_THIS_GROUPS_WORK", "現在のグループ番号のみ保存"));
  sl->addWidget(button(10, "BTN_10_SAVE_ALL_WORKS", "全てのワークを保存する"));
  btns->addWidget(save, 0, 2, 3, 1);
  auto* memo = new QPlainTextEdit(q(kHelp), this);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setReadOnly(true);
  memo->setFixedHeight(std::max(78, text_lines_height(*memo, 4)));  // the four lines of help
  top->addLayout(btns);
  top->addWidget(memo);
  auto* close_row = new QHBoxLayout;
  close_row->addStretch(1);
  close_row->addWidget(button(7, "BTN_07_CLOSE_WIN", "閉じる"));
  top->addLayout(close_row);
  // The new group button reuses the same handler with tag 5.
  connect(b5, &QPushButton::clicked, this, [this] { BTN_01_NEW_WORKClick(5); });

  // For the work number, the up arrow moves to the previous combo entry and down to the next; for
  // the offset, up adds 0.5.
  connect(up1, &QToolButton::clicked, this, [this] { UpDown1Click(1, false); });
  connect(down1, &QToolButton::clicked, this, [this] { UpDown1Click(1, true); });
  connect(up2, &QToolButton::clicked, this, [this] { UpDown1Click(2, true); });
  connect(down2, &QToolButton::clicked, this, [this] { UpDown1Click(2, false); });
  // activated is emitted only when the user chooses an item, so setCurrentIndex in Set_WORK_combo
  // does not come back here.
  connect(Combo_work_num, &QComboBox::activated, this, [this] {
    Show_WORK_values(Get_current_WORK_num());
    Redraw_velmor_gpnl(Get_current_WORK_num());
  });
  // Moves the current work into the chosen group, doing nothing while busy or when either combo is
  // empty.
  connect(Combo_Group_num, &QComboBox::activated, this, [this] {
    const int w = Get_current_WORK_num();
    const int g = Get_current_GROUP_num();
    if (rules_.busy() || w < 0 || g < 0) return;
    CHANGE_GROUP_NUM(mat(), w, g);
    Set_WORK_combo(w);
    Redraw_velmor_gpnl(w);
  });
  // Tags 13 and 16 are the indices of the work colour and lattice colour edits.
  connect(PNL_WORK_COLOR, &QPushButton::clicked, this, [this] { PNL_WORK_COLORClick(13); });
  connect(PNL_MAT_COLOR, &QPushButton::clicked, this, [this] { PNL_WORK_COLORClick(16); });
}

// Text and remembered_ are set together, so text the window puts in an edit is never taken as a
// user change.
void TWorkSetWin::set_edit(int tag, const std::string& cp932) {
  ed_[tag]->setText(plat::to_qstring(cp932));
  remembered_[tag] = cp932;
}

// -1 when the combo is empty; otherwise the item's data, which is the work slot.
int TWorkSetWin::Get_current_WORK_num() const {
  if (Combo_work_num->currentIndex() < 0) return -1;
  return Combo_work_num->currentData().toInt();
}

int TWorkSetWin::Get_current_GROUP_num() const {
  if (Combo_Group_num->currentIndex() < 0) return -1;
  return Combo_Group_num->currentData().toInt();
}

// filling_ makes the edit and switch handlers ignore anything that fires while the combos are
// rebuilt.
void TWorkSetWin::Set_WORK_combo(int work) {
  filling_ = true;
  Combo_Group_num->clear();
  for (const auto& [g, text] : group_combo_items(mat()))
    Combo_Group_num->addItem(plat::to_qstring(text), g);
  // The first group is a placeholder; Show_WORK_values selects the work's own group.
  Combo_Group_num->setCurrentIndex(0);
  set_edit(WSE_WORK_COLOR, "1");
  Combo_work_num->clear();
  int pick = -1;
  for (const auto& [slot, text] : work_combo_items(mat())) {
    Combo_work_num->addItem(plat::to_qstring(text), slot);
    // pick is the row holding the requested slot; when the slot is absent, -1 after a delete for
    // example, the first row is taken.
    if (slot == work) pick = Combo_work_num->count() - 1;
  }
  if (Combo_work_num->count() > 0) Combo_work_num->setCurrentIndex(pick < 0 ? 0 : pick);
  filling_ = false;
  // Runs after filling_ is cleared and shows whichever work ended up selected.
  Show_WORK_values(Get_current_WORK_num());
}

void TWorkSetWin::show_colors() {
  // Panels are painted from the edit texts, so text outside 0 to 63 paints code 0.
  paint_color_panel(PNL_WORK_COLOR, code_of(ed_[WSE_WORK_COLOR]));
  paint_color_panel(PNL_MAT_COLOR, code_of(ed_[WSE_MAT_COLOR]));
}

// Edit texts come from rules_ for any work number, including one with no work; pitch, radios and
// group are set only for a work in use.
void TWorkSetWin::Show_WORK_values(int work) {
  const auto t = rules_.edit_texts(work);
  for (int i = 0; i < WSE_COUNT; ++i) set_edit(i, t[i]);
  const bool has = work >= 0 && work < WORK_MAX && mat().works[work].in_use;
  if (has) {
    const TWORK_DATA& w = mat().works[work];
    // Pitch is the span divided by the lattice count, formatted by pitch_text.
    ED_pitchX->setText(plat::to_qstring(pitch_text(w.max.x - w.min.x, w.nx)));
    ED_pitchY->setText(plat::to_qstring(pitch_text(w.max.y - w.min.y, w.ny)));
    (w.jig ? chk_ZIGU_IS : chk_WORK_IS)->setChecked(true);
    (w.visible ? chk_VIS_parts : chk_INVIS_parts)->setChecked(true);
    (w.cutting ? chk_CUTTING_ON : chk_CUTTING_OFF)->setChecked(true);
    // Leaves the group combo where it was when no item holds the work's group.
    for (int i = 0; i < Combo_Group_num->count(); ++i)
      if (Combo_Group_num->itemData(i).toInt() == w.group) Combo_Group_num->setCurrentIndex(i);
  } else {
    ED_pitchX->setText(QStringLiteral("2"));
    ED_pitchY->setText(QStringLiteral("2"));
  }
  const bool sizes = rules_.size_edits_enabled(work);
  // Size and lattice edits need a work in use; when rules_ disables sizes, only size Z stays open.
  for (int tag : {WSE_sizeX, WSE_sizeY, WSE_sizeZ, WSE_matX, WSE_matY})
    ed_[tag]->setEnabled(has && (sizes || tag == WSE_sizeZ));
  // Enabled only when Check_WORK_after_Cutted accepts the work.
  BTN_06_RESET_WORK_PARAM->setEnabled(has && Check_WORK_after_Cutted(mat(), work));
  show_colors();
  last_shown_ = work;
}

// work -2 redraws without touching any mark; otherwise every mark is cleared and the selected work
// marked 4 in manual cut mode, else 2 in see-through mode, else 1, so manual cut wins when both
// are on.
void TWorkSetWin::Redraw_velmor_gpnl(int work) {
  Tmat& m = mat();
  if (work != -2) {
    for (TWORK_DATA& w : m.works) w.sel_mark = 0;
    if (work >= 0 && Check_WORK_num(m, work, "Redraw_velmor_gpnl")) {
      const Tdisp_status& d = disp();
      m.works[work].sel_mark = d.WSW_MANUAL_CUTMODE ? 4 : d.WSW_SEETH_MODE ? 2 : 1;
    }
  }
  // Drawn with 24 in every case, including -2 and no work.
  host_.draw_data(24);
}

// Puts the radios to their first choices, the check boxes to the stored display switches and the
// edits to rules_'s defaults, with pitch 2.
void TWorkSetWin::Reset_WORK_SET_fields() {
  chk_WORK_IS->setChecked(true);
  chk_VIS_parts->setChecked(true);
  chk_CUTTING_ON->setChecked(true);
  const Tdisp_status& d = disp();
  chk_SeeTh_mode->setChecked(d.WSW_SEETH_MODE);
  chk_HighDetail->setChecked(d.WSW_HighDetail);
  chk_MatrixLine->setChecked(d.WSW_MatrixLine);
  chk_manual_cut_mode->setChecked(d.WSW_MANUAL_CUTMODE);
  rules_.reset_offset_from_switches();
  const auto t = rules_.default_texts();
  for (int i = 0; i < WSE_COUNT; ++i) set_edit(i, t[i]);
  ED_pitchX->setText(QStringLiteral("2"));
  ED_pitchY->setText(QStringLiteral("2"));
  show_colors();
}

// Commits one edit when its text differs from remembered_; a rejected or unconvertible text is
// replaced by the remembered one.
void TWorkSetWin::ED_minXExit(int tag) {
  if (filling_ || committing_ || rules_.busy()) return;
  bool lossless = true;
  const std::string text = plat::from_qstring(ed_[tag]->text(), &lossless);
  if (text == remembered_[tag]) return;
  const int work = Get_current_WORK_num();
  // The lattice offset and lattice colour are window settings and commit without a work; every
  // other edit needs both a work and a group selected.
  const bool window_switch = tag == WSE_mat_offsetZ || tag == WSE_MAT_COLOR;
  if (!window_switch && (work < 0 || Get_current_GROUP_num() < 0)) return;
  if (!lossless) {
    // A box takes the focus from the edit, which can emit editingFinished again; committing_ keeps
    // that from re-entering.
    committing_ = true;
    plat::message_box("この文字は使えません", "数値エラー", plat::MB_OK | plat::MB_SYSTEMMODAL);
    committing_ = false;
    set_edit(tag, remembered_[tag]);
    return;
  }
  committing_ = true;
  // rules_ decides whether the text is taken; the store changes only when it returns true.
  const bool taken = rules_.commit(work, tag, text);
  committing_ = false;
  if (!taken) {
    set_edit(tag, remembered_[tag]);
    return;
  }
  remembered_[tag] = text;
  // A value the work does not keep as typed (rounded to the grid, a float's digits) is said
  // once the window shows the work.
  TShown_numbers typed;
  // Records the typed text before the refill below rewrites the edit, so say_corrections can
  // compare it with what the window then shows.
  typed.add(kEditCaptions[tag], ed_[tag], text);
  // Window settings only repaint the colour panels; a work edit refills the whole window from the
  // store.
  if (window_switch) {
    show_colors();
  } else {
    Set_WORK_combo(work);
  }
  Redraw_velmor_gpnl(work);
  committing_ = true;
  typed.say_corrections("ワークの設定＆操作");
  committing_ = false;
}

void TWorkSetWin::UpDown1Click(int tag, bool up) {
  if (rules_.busy()) return;
  if (tag == 2) {
    // Steps the stored offset by 0.5, for example 1.25 up gives 1.75, then commits it through
    // ED_minXExit as if typed.
    const float v = rules_.offset_z() + (up ? 0.5f : -0.5f);
    ed_[WSE_mat_offsetZ]->setText(plat::to_qstring(Round3_to_text(v)));
    ED_minXExit(WSE_mat_offsetZ);
    return;
  }
  // Stops at either end of the combo instead of wrapping.
  const int i = Combo_work_num->currentIndex() + (up ? 1 : -1);
  if (i < 0 || i >= Combo_work_num->count()) return;
  Combo_work_num->setCurrentIndex(i);
  Show_WORK_values(Get_current_WORK_num());
  Redraw_velmor_gpnl(Get_current_WORK_num());
}

void TWorkSetWin::chk_CUTTING_ONClick(int tag) {
  if (rules_.busy() || filling_) return;
  Tmat& m = mat();
  Tdisp_status& d = disp();
  const int w = Get_current_WORK_num();
  // Tags 7, 8, 9 and 11 are display switches kept in the display status and work without a
  // selected work; tag 9 also sets SIM_HIGH_DETAIL.
  switch (tag) {
    case 7:
      d.WSW_SEETH_MODE = chk_SeeTh_mode->isChecked();
      Redraw_velmor_gpnl(w);
      return;
    case 8:
      d.WSW_MatrixLine = chk_MatrixLine->isChecked();
      Redraw_velmor_gpnl(w);
      return;
    case 9:
      d.WSW_HighDetail = d.SIM_HIGH_DETAIL = chk_HighDetail->isChecked();
      Show_WORK_values(w);
      return;
    case 11:
      d.WSW_MANUAL_CUTMODE = chk_manual_cut_mode->isChecked();
      // Switching manual cut mode resets the offset from the switches before the fields are shown
      // again.
      rules_.reset_offset_from_switches();
      Show_WORK_values(w);
      Redraw_velmor_gpnl(w);
      return;
  }
  // Tags 1 to 6 change the selected work and need one.
  if (w < 0) return;
  bool ok = true;
  switch (tag) {
    case 1: ok = CHANGE_ZIGU_to_WORK_MODE(m, w); break;
    case 2:
      // A jig is left as it is; only a failed conversion raises a box with the store's last error.
      ok = m.works[w].jig || CHANGE_WORK_to_ZIGU_MODE(m, w);
      if (!ok) plat::message_box(m.last_error(), "数値エラー", plat::MB_OK | plat::MB_SYSTEMMODAL);
      break;
    case 3: ok = CHANGE_VIS_MODE(m, w, true); break;
    case 4: ok = CHANGE_VIS_MODE(m, w, false); break;
    case 5: ok = CHANGE_CUTTING_MODE(m, w, true); break;
    case 6: ok = CHANGE_CUTTING_MODE(m, w, false); break;
  }
  (void)ok;
  // Refilled whatever the outcome, so the radios show the store's state rather than the click.
  Set_WORK_combo(w);
  Redraw_velmor_gpnl(w);
}

void TWorkSetWin::PNL_WORK_COLORClick(int tag) {
  if (rules_.busy()) return;
  QLineEdit* e = ed_[tag];
  const int start = code_of(e);
  QPushButton* panel = tag == WSE_WORK_COLOR ? PNL_WORK_COLOR : PNL_MAT_COLOR;
  // The picker shows each code in the edit and its panel while the user picks; Cancel puts
  // the start code back there. Only OK commits.
  const std::optional<int> code = default_color_chooser().choose_color(
      start,
      [e, panel](int c) {
        // Blocks the edit's signals while each preview code is set.
        const QSignalBlocker b(e);
        e->setText(QString::number(c));
        paint_color_panel(panel, c);
      },
      this);
  if (code) {
    // OK writes the code and commits it as typed text; choosing the start code again commits
    // nothing, since it matches remembered_.
    e->setText(QString::number(*code));
    ED_minXExit(tag);
  }
  // Repaints both panels from the edit texts whatever the picker returned.
  show_colors();
}

void TWorkSetWin::BTN_01_NEW_WORKClick(int tag) {
  if (rules_.busy()) return;
  Tmat& m = mat();
  const int w = Get_current_WORK_num();
  // Cancel is the default button; only OK returns true.
  auto ask = [](const char* text) {
    return plat::message_box(text, "INFORMATION Message",
                             plat::MB_OKCANCEL | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2 |
                                 plat::MB_SYSTEMMODAL) == plat::IDOK;
  };
  switch (tag) {
    case 1: {
      // A slot below zero means nothing was created and the window is left as it was.
      const int slot = rules_.Create_new_WORK(host_.config_folder(), ext_, dialogs_);
      if (slot >= 0) {
        Set_WORK_combo(slot);
        Redraw_velmor_gpnl(slot);
      }
      return;
    }
    case 2: {
      std::filesystem::path file;
      if (!dialogs_.choose_work_file(false, "VLM WORK データの読み込み", "", file)) return;
      int first = -1;
      // On success the first work the file loaded is selected.
      if (LOAD_WORK_DATA(m, file, true, first) && first >= 0) {
        Set_WORK_combo(first);
        Redraw_velmor_gpnl(first);
      }
      return;
    }
    case 3:
      if (w < 0 || !ask("現在のワークデータを削除していいですか？")) return;
      // Freed through WORK_MEM_FREE_same_GROUP; the combos then fall back to their first entry.
      WORK_MEM_FREE_same_GROUP(m, w);
      Set_WORK_combo(-1);
      Redraw_velmor_gpnl(-1);
      return;
    case 4:
      if (!ask("全てのワークデータを削除していいですか？")) return;
      WORK_MEM_FREE_ALL(m);
      Set_WORK_combo(-1);
      // Deleting every work also returns the fields and switches to their defaults.
      Reset_WORK_SET_fields();
      Redraw_velmor_gpnl(-1);
      return;
    case 5:
      if (w < 0) return;
      // The new group is one above the highest, for example 4 when the highest is 3.
      CHANGE_GROUP_NUM(m, w, Get_Max_GROUP_num(m) + 1);
      Set_WORK_combo(w);
      Redraw_velmor_gpnl(w);
      return;
    case 6:
      if (w < 0) return;
      REMAKE_FOR_WORK_MATRIX(m, w);
      Show_WORK_values(w);
      Redraw_velmor_gpnl(w);
      return;
    // Hiding runs hideEvent, which clears the marks and tells the host.
    case 7: hide(); return;
    case 8:
    case 9:
    case 10: {
      // Saving one work or its group needs a current work; saving all does not.
      if (w < 0 && tag != 10) return;
      static const char* const titles[3] = {"VLM WORK データ(１ヶのみ)の保存",
                                            "VLM WORK グループデータの保存",
                                            "VLM WORK 全データの保存"};
      std::filesystem::path file;
      // The group save offers no file name; the other two offer work_file_name_.
      const std::string name = tag == 9 ? std::string() : work_file_name_;
      if (!dialogs_.choose_work_file(true, titles[tag - 8], name, file)) return;
      // Mode 1 saves one work, 2 its group and 0 every work; titles is indexed by tag - 8.
      const int mode = tag == 8 ? 1 : tag == 9 ? 2 : 0;
      SAVE_WORK_DATA(m, file, mode, w);
      return;
    }
  }
}

// Works only in measure mode with manual cut off; returns true only when the cursor moved to a new
// cell.
bool TWorkSetWin::move_cursor(int dx, int dy) {
  const Tdisp_status& d = disp();
  if (!d.WSW_MatrixLine || d.WSW_MANUAL_CUTMODE) return false;
  Tmat& m = mat();
  const int w = Get_current_WORK_num();
  if (w < 0 || !m.works[w].in_use) return false;
  TPICK_CELL& p = m.pick;
  // A cursor left on another work starts again at cell (0, 0) of this one.
  if (p.work != w) {
    p.work = w;
    p.ix = p.iy = 0;
  }
  const int ix = p.ix, iy = p.iy;
  // A failed move or one that stays on the same cell, at the lattice edge for example, returns
  // without a redraw.
  if (!MOVE_PICK_POINT(m, dx, dy) || (p.ix == ix && p.iy == iy)) return false;
  host_.draw_data(24);
  char buf[160];
  // Shown with three decimals, for example "( 1.000 , 2.500 , 0.000)".
  std::snprintf(buf, sizeof buf, "( %.3f , %.3f , %.3f)", p.x, p.y, p.z);
  show_measured_point(buf);
  return true;
}

// The point is shown both in the read-only edit and in the window title.
void TWorkSetWin::show_measured_point(const std::string& point) {
  ED_KEISOKU_VIEW->setText(plat::to_qstring(point));
  setWindowTitle(q("計測モード ") + plat::to_qstring(point));
}

void TWorkSetWin::show_note(const std::string& text) {
  if (auto* memo = findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
    memo->setPlainText(plat::to_qstring(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Only key presses on editable tagged edits are handled here; everything else goes on to QWidget.
bool TWorkSetWin::eventFilter(QObject* o, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress) {
    auto* e = qobject_cast<QLineEdit*>(o);
    const auto* k = static_cast<QKeyEvent*>(ev);
    if (e && !e->isReadOnly()) {
      const int tag = e->property("Tag").toInt();
      // Ctrl with an arrow moves the lattice cursor, Up raising y, and the key is consumed even
      // when nothing moves; other Ctrl keys go on to the edit.
      if (k->modifiers() & Qt::ControlModifier) {
        int dx = 0, dy = 0;
        switch (k->key()) {
          case Qt::Key_Left: dx = -1; break;
          case Qt::Key_Right: dx = 1; break;
          case Qt::Key_Up: dy = 1; break;
          case Qt::Key_Down: dy = -1; break;
          default: return false;
        }
        move_cursor(dx, dy);
        return true;
      }
      // Up and Down move the focus by tag to the nearest enabled edit, skipping disabled ones;
      // from size X with size Y disabled, Down lands on size Z. The key is consumed even at either
      // end.
      if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
        const int next = tag + (k->key() == Qt::Key_Up ? -1 : 1);
        for (int t = next; t >= 0 && t < WSE_COUNT; t += k->key() == Qt::Key_Up ? -1 : 1) {
          if (ed_[t]->isEnabled()) {
            ed_[t]->setFocus();
            break;
          }
        }
        return true;
      }
    }
  }
  return QWidget::eventFilter(o, ev);
}

bool TWorkSetWin::event(QEvent* ev) {
  // FormActivate: back in front, the window shows the selected work as the store now has it
  // (the main window may have cut or moved it meanwhile) and has it drawn again.
  if (ev->type() == QEvent::WindowActivate && isVisible() && !filling_ && !committing_ &&
      !rules_.busy()) {
    const int w = Get_current_WORK_num();
    Show_WORK_values(w);
    Redraw_velmor_gpnl(w);
  }
  return QWidget::event(ev);
}

void TWorkSetWin::showEvent(QShowEvent* ev) {
  QWidget::showEvent(ev);
  // Fields are reset first, so the selected work's own texts from Set_WORK_combo replace the
  // defaults.
  Reset_WORK_SET_fields();
  Set_WORK_combo(Get_current_WORK_num());
  // -2 redraws without clearing the existing marks.
  Redraw_velmor_gpnl(-2);
}

void TWorkSetWin::hideEvent(QHideEvent* ev) {
  QWidget::hideEvent(ev);
  if (ev->spontaneous() && isVisible()) return;  // minimised with its owner
  // Clears every work's mark, value and see-through state, forgets the shown work and tells the
  // host the window is done.
  for (TWORK_DATA& w : mat().works) {
    w.sel_mark = 0;
    w.sel_value = 0;
    w.see_through = 0;
  }
  last_shown_ = -1;
  host_.end_WORK_SET();
}
