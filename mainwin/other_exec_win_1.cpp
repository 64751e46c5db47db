/*
 * Builds a dialog that assembles an external command: an editable combo box holds the program and
 * its history, three radio buttons choose what argument follows it, and a status bar previews the
 * whole line. Each edit of the combo text and each click on a choice rebuild the preview through
 * Set_other_exec_command, which also widens the dialog to fit it. choose_file is a replaceable
 * callback that defaults to a Qt file dialog. The Run button merges the current command into the
 * history and accepts, and the caller then reads command(), argument() or command_line(), where
 * argument() hands the chosen index with tmp_path and nc_path to other_exec_argument.
 */
#include "mainwin/other_exec_win_1.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>

#include "platform/qt/file_dialog.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "mainwin/core/dialog_state.h"
#include "mainwin/core/small_dialogs.h"
#include "mainwin/dialog_place.h"
#include "platform/core/msgbox.h"
#include "common/widgets/path_field.h"
#include "platform/qt/qtext.h"

using plat::to_qstring;

namespace {
// The status bar's room around its message (its margins and the message's indent).
constexpr int kMessageMargins = 20;

// A cancelled dialog or an empty selection gives an empty path, which Button1Click takes as no
// choice.
std::filesystem::path choose_program(QWidget* owner) {
  QFileDialog dlg(owner, to_qstring("実行ファイルの選択"));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  plat::japanese_columns(dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return plat::qstring_to_path(dlg.selectedFiles().front());
}
}  // namespace

Tother_exec_win::Tother_exec_win(QWidget* parent) : QDialog(parent) {
  setObjectName(u"other_exec_win"_qs);
  setWindowTitle(to_qstring("外部プログラムの実行"));
  // A plain callback, so another picker can stand in for the file dialog.
  choose_file = choose_program;

  exec_name = new QComboBox(this);
  exec_name->setObjectName(u"exec_name"_qs);
  exec_name->setEditable(true);
  // Typed text is never added to the list; Button2Click is the only place that rebuilds it.
  exec_name->setInsertPolicy(QComboBox::NoInsert);
  exec_name->setMaxVisibleItems(10);

  rg1 = new QGroupBox(this);
  rg1->setObjectName(u"rg1"_qs);
  rg1_items = new QButtonGroup(this);
  auto* rg_lay = new QVBoxLayout(rg1);
  const char* items[] = {"付加データなし", "VLMで表示しているデータ", "元のファイルを指定"};
  // The button ids 0 to 2 are the indices that item_index returns and set_item_index accepts.
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(to_qstring(items[i]), rg1);
    r->setObjectName(u"rg1_"_qs + QString::number(i));
    rg1_items->addButton(r, i);
    rg_lay->addWidget(r);
  }
  rg1_items->button(0)->setChecked(true);

  Button1 = new QPushButton(to_qstring("実行ファイルの選択"), this);
  Button1->setObjectName(u"Button1"_qs);
  // Without auto-default no button becomes the default through focus, so Enter in the combo box
  // neither runs the command nor opens the picker.
  Button1->setAutoDefault(false);
  Button2 = new QPushButton(to_qstring("実行"), this);
  Button2->setObjectName(u"Button2"_qs);
  Button2->setAutoDefault(false);
  Button3 = new QPushButton(to_qstring("キャンセル"), this);
  Button3->setObjectName(u"Button3"_qs);
  Button3->setAutoDefault(false);
  auto* caption = new QLabel(to_qstring("( ↓ 実行するコマンド列 )"), this);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(u"StatusBar1"_qs);
  StatusBar1->setSizeGripEnabled(false);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* middle = new QHBoxLayout;
  middle->addWidget(rg1, 1);
  middle->addLayout(buttons);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 0);
  lay->addWidget(exec_name);  // left 2, client width - 4
  lay->addLayout(middle);
  lay->addWidget(caption);
  lay->addWidget(StatusBar1);

  connect(Button1, &QPushButton::clicked, this, &Tother_exec_win::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tother_exec_win::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
  connect(rg1_items, &QButtonGroup::idClicked, this, [this] { Set_other_exec_command(); });
  connect(exec_name, &QComboBox::editTextChanged, this, [this] { Set_other_exec_command(); });
  resize(sizeHint().expandedTo(QSize(440, 0)));
  centre_on_screen(this);
}

// checkedId() is -1 when no button is checked; that counts as choice 0.
int Tother_exec_win::item_index() const { return std::max(0, rg1_items->checkedId()); }

void Tother_exec_win::set_item_index(int i) {
  // An index outside 0 to 2, such as one from old settings, falls back to choice 0.
  if (i < 0 || i > 2) i = 0;
  rg1_items->button(i)->setChecked(true);
  Set_other_exec_command();
}

std::vector<std::string> Tother_exec_win::exec_items() const {
  std::vector<std::string> v;
  for (int i = 0; i < exec_name->count(); ++i) v.push_back(field_path_text(exec_name->itemText(i)));
  return v;
}

void Tother_exec_win::set_exec_items(const std::vector<std::string>& items) {
  // clear() also wipes the edit text, so the typed text is kept and restored; empty history items
  // are dropped.
  const QString text = exec_name->currentText();
  exec_name->clear();
  for (const auto& s : items)
    if (!s.empty()) exec_name->addItem(kept_text_to_qstring(s));
  exec_name->setEditText(text);
}

// A program whose path CP932 cannot hold is kept as the file system names it.
std::string Tother_exec_win::command() const { return field_path_text(exec_name->currentText()); }

std::string Tother_exec_win::argument() const {
  return other_exec_argument(item_index(), tmp_path, nc_path);
}

std::string Tother_exec_win::command_line() const {
  return other_exec_command_line(command(), argument());
}

void Tother_exec_win::Set_other_exec_command() {
  const QString arg = kept_text_to_qstring(argument());
  // The program text, then the argument in quotes: an argument of a b gives prog "a b", and an
  // empty argument leaves a trailing blank.
  const QString line = exec_name->currentText() + (arg.isEmpty() ? u" "_qs : u" \""_qs + arg + u'"');
  StatusBar1->showMessage(line);
  // The window widens, within the screen, until the command line shows whole.
  if (layout()) layout()->activate();
  // The widening is the message's width plus kMessageMargins minus the bar's current width.
  widen_on_screen(this, StatusBar1->fontMetrics().horizontalAdvance(line) + kMessageMargins -
                            StatusBar1->width());
}

void Tother_exec_win::Button1Click() {
  const std::filesystem::path chosen = choose_file ? choose_file(this) : std::filesystem::path();
  if (chosen.empty()) return;
  // A path with blanks is quoted: the command is split like a command line.
  QString text = plat::path_to_qstring(chosen);
  // Example: C:\My Tools\x.exe becomes "C:\My Tools\x.exe", while a path without blanks stays
  // bare.
  if (text.contains(u' ')) text = u'"' + text + u'"';
  exec_name->setEditText(text);
}

void Tother_exec_win::Button2Click() {
  // Saved before the rebuild, because clear() empties the edit text.
  const QString text = exec_name->currentText();
  const std::string cp = command();
  std::vector<std::string> items = exec_items();
  update_history(items, cp, kProgramHistoryIgnoresCase);
  // With signals blocked, clearing and refilling do not rebuild the preview at each step; it is
  // rebuilt once afterwards.
  exec_name->blockSignals(true);
  exec_name->clear();
  for (const auto& s : items) exec_name->addItem(kept_text_to_qstring(s));
  // An empty text selects no item, so the box stays empty rather than showing the first entry.
  exec_name->setCurrentIndex(text.isEmpty() ? -1 : 0);
  exec_name->setEditText(text);
  exec_name->blockSignals(false);
  Set_other_exec_command();
  accept();
}
