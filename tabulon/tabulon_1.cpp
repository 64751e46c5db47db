/*
 * Builds the converter's main window in code: a definition box, number fields, two folder groups
 * with their switches and buttons, two buttons, a read-only log and two menus. Every button, menu
 * item and the definition box carries a Tag property, and MainMenuClick looks that Tag up in
 * kCommands to run one handler. The window is also the TTabulon_view that its TTB_setup member
 * calls back into for the log, the caption, the box's list and the fields. Settings come from the
 * INI file at the first show and go back to it at close, and the set-up list is read right after
 * the INI. A drop is accepted at once and converted later from the event loop under a busy guard,
 * while a short-lived application-wide event filter notes any close asked for meanwhile.
 */
#include "tabulon/tabulon_1.h"

#include <QAction>
#include <QApplication>
#include <QWindow>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <algorithm>
#include <tuple>
#include <system_error>

#include "common/ats_func.h"
#include "common/debug_log.h"
#include "common/widgets/ctrls_ex.h"
#include "common/widgets/path_field.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/app.h"
#include "platform/qt/dropped_files.h"
#include "platform/qt/qtext.h"
#include "tabulon/core/ex_func_tabulon.h"
#include "tabulon/core/tb_ini.h"
#include "tabulon/core/tb_text.h"
#include "tabulon/deb_1.h"
#include "tabulon/file_choosers.h"
#include "tabulon/select_editor_1.h"

namespace fs = std::filesystem;

// The title set by the constructor and again at the start of each drop, which removes the caption
// an earlier conversion left.
const char* const TTabulon_main::kCaption = "Tabulon Version 1.01 ";
// The one INI section that every key of load_ini and save_ini is read from and written to.
const char* const TTabulon_main::kSection = "TB_option";

namespace {

// Property names: kTag holds the command number that tag_of reads, and kHint holds the raw path
// bytes of a set-up menu item.
const char kTag[] = "Tag";
const char kHint[] = "Hint";

QString q(const std::string& s) { return plat::to_qstring(s); }

void set_tag(QObject* o, int tag) { o->setProperty(kTag, tag); }

// A null sender, or an object without the property, gives 0, which no row of kCommands has, so
// MainMenuClick then does nothing.
int tag_of(QObject* o) { return o ? o->property(kTag).toInt() : 0; }

// The object with its component name.
template <class T>
T* named(T* o, const char* name) {
  // The names are plain ASCII literals, so Latin-1 keeps them exact, and a lookup by name must use
  // these same strings.
  o->setObjectName(QString::fromLatin1(name));
  return o;
}

}  // namespace

// The builders must run before build_menus and connect_controls, because those take pointers to
// the widgets the builders create.
TTabulon_main::TTabulon_main(QWidget* parent) : QMainWindow(parent) {
  // FormCreate
  setObjectName(QStringLiteral("Tabulon_main"));
  // Both dialogs are children of the window, so Qt deletes them with it.
  select_editor = named(new Tselect_editor(this), "select_editor");
  deb = named(new Tdeb(this), "deb");
  setAcceptDrops(true);
  {
    // named after the executable
    std::error_code ec;
    // The error_code overload does not throw, and any failure falls back to "tabulon.ini"; an
    // executable at /opt/x/tb2, for example, gives tb2.ini in the data folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    ini_path = plat::data_folder() /
               (!ec && exe.has_filename() ? exe.stem().string() + ".ini" : "tabulon.ini");
  }
  set_caption(kCaption);
  // start_velmor looks for its programs in this folder.
  program_folder = plat::executable_folder();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setSpacing(4);
  build_definition_row(column);
  build_number_rows(column);
  build_folder_groups(column);
  build_buttons(column);
  build_log(column);
  setCentralWidget(central);
  // The fields pass drops on to the window.
  for (QWidget* w : central->findChildren<QWidget*>()) w->setAcceptDrops(false);
  build_menus();
  // This comes last because it connects to COMBO_TB->lineEdit() and to every button, all of which
  // must exist by then.
  connect_controls();

  // The start text is trimmed and made native before the chooser opens; a cancel gives an empty
  // QString and so "", which the choose_* handlers take as no change. As a public std::function it
  // can be replaced, and its callers check that it is set.
  select_folder = [this](const std::string& start) -> std::string {
    const QString d = choose_folder(this, plat::path_to_qstring(native_path(tb_trim(start))));
    return d.isEmpty() ? std::string() : path_store_text(plat::qstring_to_path(d));
  };
  // The designed size is a wish: the layout's minimum, where every text shows whole, is the
  // floor of this and of every later size.
  layout()->activate();
  resize(kDesignedWidth, kDesignedHeight);
  // The check boxes start unchecked, so this greys both folder groups until load_ini sets the
  // boxes.
  chk_Onum_NCD_SAVEClick();
}

// ---- the builders --------------------------------------------------------------------------

namespace {

QLabel* label(const char* name, const char* text) {
  return named(new QLabel(q(text)), name);
}

// An edit for a number: its room is that of a long number in its own font.
TEditEx* number_edit(const char* name) {
  auto* e = named(new TEditEx, name);
  const QMargins m = e->textMargins();
  // The room is the width of the sample text plus the text margins, two frame widths and 4 pixels
  // of slack; a 60-pixel sample with no margins and 1-pixel frames gives 66.
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")) +
                     m.left() + m.right() + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4);
  return e;
}

}  // namespace

void TTabulon_main::build_definition_row(QBoxLayout* column) {
  COMBO_TB = named(new QComboBox, "COMBO_TB");
  // The box is editable, but NoInsert keeps typed names out of the list, so combo_items_ and the
  // list's rows stay index for index.
  COMBO_TB->setEditable(true);
  COMBO_TB->setInsertPolicy(QComboBox::NoInsert);
  // Tag 1001 routes the box's events to select_definition through MainMenuClick.
  set_tag(COMBO_TB, 1001);
  // A first text only: load_ini replaces it with the INI's text at the first show.
  set_combo_text(" CAM-1");
  auto* row = new QHBoxLayout;
  row->addWidget(label("Label2", "変換設定ファイル"));
  row->addWidget(COMBO_TB, 1);
  column->addLayout(row);
}

void TTabulon_main::build_number_rows(QBoxLayout* column) {
  D_ext = number_edit("D_ext");
  D_O_num = number_edit("D_O_num");
  // It shows the O-number of the definition and then the one a drop found; a conversion
  // takes its O-number from those, never from this field, so nothing typed here is kept.
  D_O_num->setReadOnly(true);
  auto* names = new QHBoxLayout;
  names->addWidget(label("Label4", "拡張子"));
  names->addWidget(D_ext, 1);
  names->addSpacing(8);
  names->addWidget(label("Label3", "出力O番号"));
  names->addWidget(D_O_num, 1);
  column->addLayout(names);

  D_START_X = number_edit("D_START_X");
  D_START_Y = number_edit("D_START_Y");
  D_START_Z = number_edit("D_START_Z");
  auto* start = new QHBoxLayout;
  // Each row pairs a label's object name and text with its edit; the loop places the label and
  // then the edit, which takes stretch 1.
  const std::tuple<const char*, const char*, TEditEx*> axes[] = {
      {"Label11", "開始位置 Ｘ ", D_START_X},
      {"Label10", "開始位置 Ｙ ", D_START_Y},
      {"Label12", "開始位置 Ｚ ", D_START_Z}};
  for (const auto& [name, text, edit] : axes) {
    start->addWidget(label(name, text));
    start->addWidget(edit, 1);
  }
  column->addLayout(start);
}

void TTabulon_main::build_folder_groups(QBoxLayout* column) {
  // a switch, its folder label with two buttons, and the folder field
  auto group = [&](const char* check_name, const char* check, const char* label_name,
                   const char* text, std::pair<const char*, const char*> first,
                   std::pair<const char*, const char*> second, QCheckBox*& chk, QLabel*& lab,
                   QPushButton*& a, QPushButton*& b, QLineEdit*& field, const char* field_name) {
    chk = named(new QCheckBox(q(check)), check_name);
    column->addWidget(chk);
    lab = label(label_name, text);
    a = named(new QPushButton(q(first.second)), first.first);
    b = named(new QPushButton(q(second.second)), second.first);
    auto* row = new QHBoxLayout;
    row->addWidget(lab);
    row->addStretch(1);
    row->addWidget(a);
    row->addWidget(b);
    column->addLayout(row);
    field = named(new QLineEdit, field_name);
    column->addWidget(field);
  };
  group("chk_Onum_NCD_SAVE", "最初のO番号をファイル名にしてNCデータを出力する", "Label7",
        "O番号NCデータの出力先フォルダ", {"Btn_9002", "フォルダを開く"},
        {"Btn_9003", "フォルダ選択"}, chk_Onum_NCD_SAVE, Label7, Btn_9002, Btn_9003,
        D_ncd_output_dir, "D_ncd_output_dir");
  group("D_chk_vlm_exe", "Drop 後にVLMで表示 ( VLM用のＮＣデータを出力する )", "Label1",
        "VLMチェックデータの出力先フォルダ", {"Btn_9004", "フォルダ選択"},
        {"Btn_9005", "フォルダを開く"}, D_chk_vlm_exe, Label1, Btn_9004, Btn_9005, D_vlm_chk_dir,
        "D_vlm_chk_dir");
}

void TTabulon_main::build_buttons(QBoxLayout* column) {
  // The Tags of these buttons are set in connect_controls, not here.
  btn_9001 = named(new QPushButton(q("画面クリア")), "btn_9001");
  Btn_9006 = named(new QPushButton(q("設定の再読込")), "Btn_9006");
  auto* row = new QHBoxLayout;
  row->addWidget(btn_9001, 1);
  row->addWidget(Btn_9006, 1);
  column->addLayout(row);
}

void TTabulon_main::build_log(QBoxLayout* column) {
  RichEdit1 = named(new QTextEdit, "RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setAcceptDrops(false);
  // The minimum height and stretch 1 give the log all spare height when the window grows.
  RichEdit1->setMinimumHeight(80);
  column->addWidget(RichEdit1, 1);
}

void TTabulon_main::build_menus() {
  QMenu* file = menuBar()->addMenu(q("ファイル(&F)"));
  N1 = named(file->addAction(q("エディタの設定(&E)")), "N1");
  // Tag 11 runs edit_editor_choice.
  set_tag(N1, 11);
  connect(N1, &QAction::triggered, this, [this] { MainMenuClick(N1); });
  menu_settei = named(menuBar()->addMenu(q("設定ファイル関係(&S)")), "menu_settei");
  // The menu before any set-up is read: the default Tag 21 opens the hint file, resolved against
  // setup_folder, and the Tag 22 item with its empty hint opens setup_folder itself.
  add_settei_menu("0_TB_setup.txt の編集(&0)", "0_TB_setup.txt");
  add_settei_menu("(open the above file's folder)", "", 22);
}

void TTabulon_main::connect_controls() {
  const std::pair<QPushButton*, int> buttons[] = {{btn_9001, 9001}, {Btn_9002, 9002},
                                                  {Btn_9003, 9003}, {Btn_9004, 9004},
                                                  {Btn_9005, 9005}, {Btn_9006, 9006}};
  for (auto [b, tag] : buttons) {
    set_tag(b, tag);
    // Each click passes its own button as sender, so MainMenuClick reads that button's Tag.
    connect(b, &QPushButton::clicked, this, [this, b] { MainMenuClick(b); });
  }
  connect(COMBO_TB, &QComboBox::activated, this, [this](int index) {
    // The chosen name is taken from combo_items_ and not from the shown QString, so the stored
    // string keeps its exact bytes.
    if (index >= 0 && index < static_cast<int>(combo_items_.size()))
      combo_text_ = combo_items_[static_cast<std::size_t>(index)];
    MainMenuClick(COMBO_TB);
  });
  connect(COMBO_TB, &QComboBox::editTextChanged, this, [this](const QString& t) {
    // The text is stored only when it differs from the stored one's conversion, so a text that
    // converts to the same QString keeps its original bytes.
    if (plat::to_qstring(combo_text_) != t) combo_text_ = plat::from_qstring(t);
  });
  // A typed name takes effect when the typing ends; one that no definition has gives way to
  // the first definition, so that the box shows the definition a drop converts with.
  connect(COMBO_TB->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    const TTB_DATA* d = setup.current();
    // The names are compared trimmed, so " CAM-1 " matches a definition named "CAM-1", and no
    // reselection happens.
    if (!d || tb_trim(d->name) != tb_trim(combo_text_)) MainMenuClick(COMBO_TB);
  });
  connect(chk_Onum_NCD_SAVE, &QCheckBox::clicked, this, &TTabulon_main::chk_Onum_NCD_SAVEClick);
  // Both boxes share the handler, which restyles both groups from their current state.
  connect(D_chk_vlm_exe, &QCheckBox::clicked, this, &TTabulon_main::chk_Onum_NCD_SAVEClick);
}

TTabulon_main::~TTabulon_main() = default;

// ---- the view --------------------------------------------------------------------------------

void TTabulon_main::append_log(const std::string& text, bool emph) {
  // Escaping comes first so that the text cannot add markup. Only "\r\n" pairs become breaks, and
  // spaces become &nbsp; so that leading indents survive HTML's whitespace collapsing; "  a" shows
  // two spaces.
  QString t = q(text).toHtmlEscaped();
  t.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  t.replace(QStringLiteral(" "), QStringLiteral("&nbsp;"));
  if (emph) t = QStringLiteral("<span style=\"color:#ff0000; font-weight:bold\">") + t +
                QStringLiteral("</span>");
  else t = QStringLiteral("<span style=\"color:#000000\">") + t + QStringLiteral("</span>");
  // append adds a new paragraph, so an empty text gives a blank line.
  RichEdit1->append(t);
}

void TTabulon_main::clear_display() {
  RichEdit1->clear();
  // The trace of the debug window is cleared together with the log.
  deb->clear_trace();
  append_log("★ NCデータをここに DRAG & DROP してください", true);
  append_log("", false);
}

void TTabulon_main::log_line(const std::string& text) { append_log(text, false); }

void TTabulon_main::log_emph(const std::string& text) {
  // Each emphasized line follows a blank line.
  append_log("", false);
  append_log(text, true);
}

void TTabulon_main::trace_line(const std::string& text) { deb->trace_line(text); }

void TTabulon_main::set_caption(const std::string& text) {
  caption_ = text;
  setWindowTitle(q(text));
}

void TTabulon_main::combo_clear() {
  // Clearing the QComboBox also blanks its edit text, so the stored text is put back afterwards.
  const std::string kept = combo_text_;
  combo_items_.clear();
  COMBO_TB->clear();
  set_combo_text(kept);
}

void TTabulon_main::combo_add(const std::string& item) {
  combo_items_.push_back(item);
  COMBO_TB->addItem(q(item));
  // Setting the text again lets the list's index follow it once a matching item has been added.
  set_combo_text(combo_text_);
}

void TTabulon_main::set_combo_text(const std::string& text) {
  combo_text_ = text;
  // Signals are blocked so that setting the index and text fires neither activated nor
  // editTextChanged, which keeps combo_text_ exactly as given and starts no MainMenuClick.
  const QSignalBlocker block(COMBO_TB);
  // The list's choice follows the text: else the box, when left, takes the text for a new
  // choice and chooses the definition again.
  const int index = COMBO_TB->findText(q(text));
  if (index >= 0) COMBO_TB->setCurrentIndex(index);
  COMBO_TB->setEditText(q(text));
}

QLineEdit* TTabulon_main::edit_of(TB_field f) {
  switch (f) {
    case TB_field::D_ext: return D_ext;
    case TB_field::D_O_num: return D_O_num;
    case TB_field::D_START_X: return D_START_X;
    case TB_field::D_START_Y: return D_START_Y;
    case TB_field::D_START_Z: return D_START_Z;
    case TB_field::D_ncd_output_dir: return D_ncd_output_dir;
    case TB_field::D_vlm_chk_dir: return D_vlm_chk_dir;
  }
  // Reached only for a value outside the enumerators, since the switch returns for each of them.
  return D_ext;
}

namespace {
bool is_folder_field(TB_field f) {
  return f == TB_field::D_ncd_output_dir || f == TB_field::D_vlm_chk_dir;
}
}  // namespace

std::string TTabulon_main::field(TB_field f) {
  // a folder is kept as the file system names it
  return is_folder_field(f) ? field_path_text(edit_of(f)->text())
                            : plat::from_qstring(edit_of(f)->text());
}

void TTabulon_main::set_field(TB_field f, const std::string& text) {
  // Folder fields go through path_field_text, the counterpart of the field_path_text that field
  // uses to read them.
  edit_of(f)->setText(is_folder_field(f) ? path_field_text(text) : q(text));
}

bool TTabulon_main::checked(TB_check c) {
  // Any value other than chk_Onum_NCD_SAVE reads the VLM check box.
  return c == TB_check::chk_Onum_NCD_SAVE ? chk_Onum_NCD_SAVE->isChecked()
                                          : D_chk_vlm_exe->isChecked();
}

// ---- the form -----------------------------------------------------------------------------

void TTabulon_main::showEvent(QShowEvent* ev) {
  QMainWindow::showEvent(ev);
  // The set-up runs only at the first show; a later show, such as a restore, only calls the base.
  if (shown_) return;
  shown_ = true;
  // load_ini runs first, so the box text and the fields from the INI are already set when the
  // set-up list is read.
  load_ini();
  clear_display();
  setup_folder = path_text(plat::data_folder());
  // Later code appends file names directly to setup_folder, as in setup_folder + "0_TB_setup.txt",
  // so it must end in a separator.
  if (!tb_ends_in_separator(setup_folder)) setup_folder += '/';
  setup.setup_folder = setup_folder;
  setup.reload_TB_setup(setup_folder + "0_TB_setup.txt");
}

void TTabulon_main::closeEvent(QCloseEvent* ev) {
  // The settings are saved at every close, and the close is always accepted.
  save_ini();
  ev->accept();
}

bool TTabulon_main::eventFilter(QObject* obj, QEvent* ev) {
  // The filter is installed only around conv_NCD_file in drop_files. It notes a Close aimed at
  // this window or its QWindow while the program is busy, and it passes the event on unchanged.
  if (ev->type() == QEvent::Close && plat::busy() && (obj == this || obj == windowHandle()))
    close_asked_ = true;
  return QMainWindow::eventFilter(obj, ev);
}

void TTabulon_main::chk_Onum_NCD_SAVEClick() {
  struct Group {
    QCheckBox* chk;
    QLabel* label;
    QPushButton* a;
    QPushButton* b;
    QLineEdit* field;
  };
  // The order of the two buttons does not matter here, because the label, both buttons and the
  // field all get the same enabled state.
  const Group groups[] = {{chk_Onum_NCD_SAVE, Label7, Btn_9003, Btn_9002, D_ncd_output_dir},
                          {D_chk_vlm_exe, Label1, Btn_9004, Btn_9005, D_vlm_chk_dir}};
  // An unchecked group shows its check text and its field's background in silver; a checked one
  // takes both colours back from the window's palette.
  const QColor silver(192, 192, 192);
  for (const auto& g : groups) {
    const bool on = g.chk->isChecked();
    QPalette cp = g.chk->palette();
    cp.setColor(QPalette::WindowText, on ? palette().color(QPalette::WindowText) : silver);
    g.chk->setPalette(cp);
    for (QWidget* w : std::initializer_list<QWidget*>{g.label, g.a, g.b, g.field}) w->setEnabled(on);
    QPalette fp = g.field->palette();
    fp.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : silver);
    g.field->setPalette(fp);
  }
}

// ---- INI ------------------------------------------------------------------------------------

void TTabulon_main::load_ini() {
  TTB_ini ini;
  // Loading with defaults in rd: a missing key yields its default, so an absent or empty INI gives
  // the designed layout.
  ini.load(ini_path);
  auto rd = [&](const char* key, const char* def) { return ini.read(kSection, key, def); };
  // Only text that is_integer_text accepts is converted; anything else returns false and the
  // current value stays.
  auto as_int = [](const std::string& s, int& v) {
    if (!is_integer_text(s, false)) return false;
    v = std::stoi(s);
    return true;
  };
  QPoint p = pos();
  QSize sz = size();
  int v = 0;
  if (as_int(rd("M_TOP", "100"), v)) p.setY(v);
  if (as_int(rd("M_LEFT", "100"), v)) p.setX(v);
  // An empty default leaves the width and height as the constructor set them.
  if (as_int(rd("M_WIDTH", ""), v)) sz.setWidth(v);
  if (as_int(rd("M_HEIGHT", ""), v)) sz.setHeight(v);
  // A damaged or foreign value must not put the window off the screen, nor make it too
  // large or too small to use: the designed size stands in for a size that is no size.
  plat::place_on_screen(this, p.x(), p.y(), sz.width(), sz.height(), kDesignedWidth,
                        kDesignedHeight);
  select_editor->Edit1->setText(q(rd("M_EDIT_TEXT", "")));
  // Only an integer value of 1 selects RB_1; a missing, malformed or other value selects RB_0.
  // setChecked does not emit clicked, so each Click handler is called directly.
  if (as_int(rd("M_EDIT_RADIO", ""), v) && v == 1) {
    select_editor->RB_1->setChecked(true);
    select_editor->RB_1Click();
  } else {
    select_editor->RB_0->setChecked(true);
    select_editor->RB_0Click();
  }
  set_combo_text(rd("D_combo_TB_text", ""));
  set_field(TB_field::D_O_num, rd("D_O_num", ""));
  set_field(TB_field::D_ext, rd("D_ext", ".NCD"));
  for (auto [key, f] : {std::pair{"D_vlm_chk_dir", TB_field::D_vlm_chk_dir},
                        std::pair{"D_ncd_output_dir", TB_field::D_ncd_output_dir}}) {
    const std::string dir = rd(key, "");
    std::error_code ec;
    // A stored folder that no longer exists loads as empty, and the error_code overload keeps a
    // failing check from throwing.
    set_field(f, !dir.empty() && fs::is_directory(native_path(dir), ec) ? dir : "");
  }
  set_field(TB_field::D_START_X, rd("D_start_X", "0"));
  set_field(TB_field::D_START_Y, rd("D_start_Y", "0"));
  set_field(TB_field::D_START_Z, rd("D_start_Z", "100."));
  // Only the exact text "1" checks a box.
  D_chk_vlm_exe->setChecked(rd("D_chk_vlm_exe", "0") == "1");
  chk_Onum_NCD_SAVE->setChecked(rd("D_chk_Onum_NCD_SAVE", "0") == "1");
  // The setChecked calls do not emit clicked, so the groups are restyled here.
  chk_Onum_NCD_SAVEClick();
}

void TTabulon_main::save_ini() {
  TTB_ini ini;
  // The file is loaded before writing, so the content that these keys do not cover can be kept
  // when it is saved.
  ini.load(ini_path);
  auto wr = [&](const char* key, const std::string& v) { ini.write(kSection, key, v); };
  wr("M_TOP", std::to_string(y()));
  wr("M_LEFT", std::to_string(x()));
  wr("M_WIDTH", std::to_string(width()));
  wr("M_HEIGHT", std::to_string(height()));
  wr("M_EDIT_RADIO", select_editor->RB_0->isChecked() ? "0" : "1");
  wr("M_EDIT_TEXT", plat::from_qstring(select_editor->Edit1->text()));
  wr("D_combo_TB_text", combo_text_);
  wr("D_O_num", field(TB_field::D_O_num));
  wr("D_ext", field(TB_field::D_ext));
  wr("D_ncd_output_dir", field(TB_field::D_ncd_output_dir));
  wr("D_vlm_chk_dir", field(TB_field::D_vlm_chk_dir));
  wr("D_start_X", field(TB_field::D_START_X));
  wr("D_start_Y", field(TB_field::D_START_Y));
  wr("D_start_Z", field(TB_field::D_START_Z));
  wr("D_chk_vlm_exe", D_chk_vlm_exe->isChecked() ? "1" : "0");
  wr("D_chk_Onum_NCD_SAVE", chk_Onum_NCD_SAVE->isChecked() ? "1" : "0");
  std::string err;
  // A failed save is only written to the debug log, with the error text converted to CP932, and
  // the close still goes on.
  if (!ini.save(ini_path, &err))
    deb_log("◆◆◆ ERR : TTabulon_main.save_ini; " + path_text(ini_path) + " : " +
            plat::utf8_to_cp932(err));
}

// ---- menus ----------------------------------------------------------------------------------

void TTabulon_main::add_settei_menu(const std::string& caption, const std::string& hint, int tag) {
  QAction* a = menu_settei->addAction(q(caption));
  a->setProperty(kHint, QByteArray::fromStdString(hint));
  // The hint is stored on every item, but only a Tag 22 item or one with a non-empty hint is
  // connected; an empty-hint Tag 21 item is inert text.
  if (tag == 22 || !hint.empty()) {
    set_tag(a, tag);
    connect(a, &QAction::triggered, this, [this, a] { MainMenuClick(a); });
  }
}

void TTabulon_main::make_settei_menu() {
  // The menu is rebuilt whole from setup.tb_data each time the definitions change.
  menu_settei->clear();
  for (const TTB_DATA& d : setup.tb_data) {
    add_settei_menu("編集: " + d.name, d.folder + d.file_name);
    // The bound k + 1 < size leaves out the last tool file: with 3 files, k runs 0 and 1, and with
    // one file or none, no item is added.
    for (std::size_t k = 0; k + 1 < d.tool_files.size(); ++k)
      add_settei_menu("【 工具データ → " + d.tool_files[k] + " 】",
                      full_path_base(d.tool_files[k], d.folder));
    for (const auto& f : d.add_ncd)
      add_settei_menu("【 追加ＮＣＤ → " + f + " 】", full_path_base(f, d.folder));
    menu_settei->addSeparator();
  }
  menu_settei->addSeparator();
  add_settei_menu("編集: 0_TB_setup.txt (読込ファイル設定)", "0_TB_setup.txt");
  // Unlike the first menu, this folder item carries setup_folder as its hint.
  add_settei_menu("(open the above file's folder)", setup_folder, 22);
  menu_settei->addSeparator();
}

void TTabulon_main::open_with_editor(const std::string& file) {
  const fs::path target = native_path(file);
  // With RB_1 and an existing program file, that program is started on the file. With RB_1 and an
  // empty or missing program, and always with RB_0, the desktop's default opens the file.
  if (select_editor->RB_1->isChecked()) {
    const fs::path program = plat::qstring_to_path(select_editor->Edit1->text());
    std::error_code ec;
    if (!program.empty() && fs::is_regular_file(program, ec)) {
      if (!plat::start_program(program, {target.string()}))
        log_emph(" ERR : " + tb_path_text(program) + " を起動できませんでした");
      return;
    }
  }
  if (!plat::open_with_desktop(target)) log_emph(" ERR : " + tb_path_text(target) + " を開けませんでした");
}

// One row per Tag, each unique; MainMenuClick scans the rows in order and runs the first match.
const TTabulon_main::CommandRow TTabulon_main::kCommands[] = {
    {11, &TTabulon_main::edit_editor_choice},    {21, &TTabulon_main::open_settei_file},
    {22, &TTabulon_main::open_settei_folder},    {1001, &TTabulon_main::select_definition},
    {9001, &TTabulon_main::clear_log},           {9002, &TTabulon_main::open_output_folder},
    {9003, &TTabulon_main::choose_output_folder}, {9004, &TTabulon_main::choose_check_folder},
    {9005, &TTabulon_main::open_check_folder},   {9006, &TTabulon_main::reload_setup},
};

bool TTabulon_main::has_command(int tag) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [tag](const CommandRow& row) { return row.tag == tag; });
}

void TTabulon_main::MainMenuClick(QObject* sender) {
  const int tag = tag_of(sender);
  // An unknown Tag matches no row and is ignored.
  for (const CommandRow& row : kCommands)
    if (row.tag == tag) return (this->*row.run)(sender);
}

namespace {

// The folder of a field, or the desktop when the field is empty.
// A folder that is gone is said in the log instead.
void open_folder(TTabulon_main& w, const std::string& dir) {
  std::error_code ec;
  // An empty field opens the desktop, and a field naming a folder that is missing only logs an
  // error.
  if (!dir.empty() && !fs::is_directory(native_path(dir), ec)) {
    // Text that holds native bytes goes through path_text first, so that the log shows it
    // readably.
    const std::string shown = holds_native_bytes(dir) ? path_text(native_path(dir)) : dir;
    w.log_emph(" ERR : " + shown + "\r\n" + " のフォルダがありませんでした");
    return;
  }
  plat::open_with_desktop(dir.empty() ? plat::desktop_folder() : native_path(dir));
}

// The hint travels as a QByteArray, so the std::string comes back byte for byte, and an item
// without a hint gives "".
std::string hint_of(QObject* item) { return item->property(kHint).toByteArray().toStdString(); }

}  // namespace

void TTabulon_main::edit_editor_choice(QObject*) {
  // The dialog is placed near the cursor, and the radio choice and program text are saved before
  // exec, so that a cancel can put them back.
  select_editor->move(QCursor::pos() + QPoint(20, 20));
  const bool rb1 = select_editor->RB_1->isChecked();
  const QString edit = select_editor->Edit1->text();
  if (select_editor->exec() == QDialog::Accepted) return;
  (rb1 ? select_editor->RB_1 : select_editor->RB_0)->setChecked(true);
  if (rb1) select_editor->RB_1Click();
  else select_editor->RB_0Click();
  select_editor->Edit1->setText(edit);
}

void TTabulon_main::open_settei_file(QObject* item) {
  // The hint is resolved against setup_folder; a file that is not found is logged and not opened.
  const std::string file = full_path_cur(hint_of(item), setup_folder);
  const fs::path target = native_path(file);
  std::error_code ec;
  if (!fs::exists(target, ec)) {
    log_emph(" ERR : " + tb_path_text(target) + " が見つかりませんでした");
    return;
  }
  open_with_editor(file);
}

void TTabulon_main::open_settei_folder(QObject* item) {
  const std::string hint = hint_of(item);
  // An empty hint opens setup_folder.
  plat::open_with_desktop(native_path(hint.empty() ? setup_folder : hint));
}

void TTabulon_main::select_definition(QObject*) {
  setup.select_TB_data_or_first(combo_text_, true);
}

void TTabulon_main::clear_log(QObject*) { clear_display(); }

void TTabulon_main::open_output_folder(QObject*) {
  open_folder(*this, tb_trim(field(TB_field::D_ncd_output_dir)));
}

void TTabulon_main::choose_output_folder(QObject*) {
  // An unset chooser, or a cancel that returns "", leaves the field unchanged.
  const std::string d = select_folder ? select_folder(field(TB_field::D_ncd_output_dir)) : std::string();
  if (!d.empty()) set_field(TB_field::D_ncd_output_dir, d);
}

void TTabulon_main::choose_check_folder(QObject*) {
  const std::string d = select_folder ? select_folder(field(TB_field::D_vlm_chk_dir)) : std::string();
  if (!d.empty()) set_field(TB_field::D_vlm_chk_dir, d);
}

void TTabulon_main::open_check_folder(QObject*) {
  open_folder(*this, tb_trim(field(TB_field::D_vlm_chk_dir)));
}

void TTabulon_main::reload_setup(QObject*) {
  deb->clear_trace();
  // The text is kept before clear_display, because it may be needed for the box once the list is
  // read again.
  const std::string kept = combo_text_;
  clear_display();
  // The success line is logged only when reload_TB_setup returns true.
  if (setup.reload_TB_setup(setup_folder + "0_TB_setup.txt"))
    log_line("TB 設定データの再読み込みをしました。");
  // the box shows the definition in use (the first one when the kept name is gone)
  if (const TTB_DATA* d = setup.current()) set_combo_text(" " + tb_trim(d->name) + " ");
  else set_combo_text(" " + tb_trim(kept) + " ");
}

// ---- drop -----------------------------------------------------------------------------------

void TTabulon_main::dragEnterEvent(QDragEnterEvent* ev) {
  // Only drags that carry URLs are accepted; any other drag is refused, so no drop follows.
  if (ev->mimeData()->hasUrls()) ev->acceptProposedAction();
}

void TTabulon_main::dropEvent(QDropEvent* ev) {
  std::vector<fs::path> files = plat::dropped_files(*ev->mimeData());
  ev->acceptProposedAction();
  // The drag's source (a file manager) keeps the keyboard: the window takes it, so that an
  // Escape pressed while the files are converted reaches it.
  if (!isActiveWindow()) activateWindow();
  // Dropped while a conversion runs: not converted, neither in it nor after it.
  if (plat::busy()) return;
  // The drop ends here and the files are converted from the event loop just after: the drag's
  // source waits for the drop to end, and would be held while they are converted or a box asks.
  convert_when_idle(std::move(files));
}

void TTabulon_main::convert_when_idle(std::vector<fs::path> files) {
  // The count goes up when a drop is queued and down when its conversion starts, so drop_waiting()
  // is true in between.
  ++drops_waiting_;
  plat::run_when_idle(this, [this, files = std::move(files)] {
    --drops_waiting_;
    drop_files(files);
  });
}

void TTabulon_main::drop_files(const std::vector<fs::path>& files) {
  // An empty list does nothing and takes no busy state.
  if (files.empty()) return;
  plat::BusyGuard busy;
  // The guard releases the busy state when it leaves scope, at each return below.
  if (!busy.acquired()) return;  // a conversion is running
  clear_display();
  // A new drop: the caption of an earlier, interrupted conversion goes.
  set_caption(kCaption);
  log_line("Drop File(s)");
  // Only the first file is converted, and the others are listed as left out.
  const fs::path& file = files.front();
  const std::string name = tb_path_text(file);
  log_line(name);
  if (files.size() > 1) {
    // one file is converted a drop
    log_line("");
    log_line(" 警告 : " + std::to_string(files.size()) +
             " 個のファイルがドロップされました。最初のファイルだけを変換します。");
    log_line("        変換しないファイル :");
    for (std::size_t k = 1; k < files.size(); ++k) log_line("          " + tb_path_text(files[k]));
  }
  std::error_code ec;
  // status with an error_code does not throw. A missing path is not a regular file, and exists
  // tells a directory apart from a missing path, so each gets its own message.
  const fs::file_status st = fs::status(file, ec);
  if (!fs::is_regular_file(st)) {
    const std::string msg = fs::exists(st) ? " ERR : " + name + " はファイルではありません"
                                           : " ERR : " + name + " が見つかりませんでした";
    trace_line(msg);
    log_emph(msg);
    return;
  }
  const std::string ext = field(TB_field::D_ext);
  if (ext.empty()) {
    log_emph("エラー : NCD の拡張子の設定が無効です");
    return;
  }
  // Only one-byte ASCII letters are raised, stepping by Shift-JIS character length, so the second
  // byte of a two-byte character is never changed; ".ncd" becomes ".NCD".
  auto upper = [](std::string s) {
    for (std::size_t i = 0; i < s.size(); i += plat::sjis_char_len(s, i))
      if (plat::sjis_char_len(s, i) == 1 && s[i] >= 'a' && s[i] <= 'z')
        s[i] = static_cast<char>(s[i] - 32);
    return s;
  };
  const std::string base = tb_path_text(file.filename());
  // A file that already ends in the output extension is refused, whatever its case: with ".NCD"
  // set, "part.ncd" is rejected.
  if (base.size() >= ext.size() && upper(base.substr(base.size() - ext.size())) == upper(ext)) {
    log_emph("ファイル名が無効です！");
    return;
  }
  log_line("");
  // Ahead of the program's own filter, which holds back a close while the program is busy.
  close_asked_ = false;
  // The filter covers the whole application, but only for the length of the conversion.
  qApp->installEventFilter(this);
  // check_file is passed in here, and the start of velmor below reads it.
  const bool done = conv_NCD_file(setup, file, combo_text_, check_file);
  qApp->removeEventFilter(this);
  // The close is queued, so it runs from the event loop after this function has returned and the
  // busy guard has let go.
  if (close_asked_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  // velmor starts only after a completed conversion, with its box checked and a check file named.
  if (done && D_chk_vlm_exe->isChecked() && !check_file.empty()) start_velmor();
}

void TTabulon_main::start_velmor() {
  // "velmor" is tried before "velmor_free" in program_folder, and the first regular file found is
  // used. If it fails to start, this is logged and shown in a box.
  for (const char* name : {"velmor", "velmor_free"}) {
    std::error_code ec;
    const fs::path program = program_folder / name;
    if (fs::is_regular_file(program, ec)) {
      if (!plat::start_program(program, {check_file.string()})) {
        // there, but not to be run (copied without leave to run it, or for another system)
        const std::string said = tb_path_text(program) + " を起動できませんでした";
        log_emph(" ERR : " + said);
        plat::message_box(said + "。", "Info", plat::MB_OK | plat::MB_ICONERROR | plat::MB_SYSTEMMODAL);
      }
      return;
    }
  }
  // Reached only when neither program is a regular file in program_folder.
  plat::message_box("velmor or velmor_free not found in same dir", "Info",
                    plat::MB_OK | plat::MB_ICONERROR | plat::MB_SYSTEMMODAL);
}
