/*
 * Backs a stay-on-top list window with a model of checkable rows of two sorts: a search's hits
 * come first, held as one FIND_HITS with a parallel vector of check flags, and ordinary entries
 * follow, each with its own text, kind, value and check flag. Every row lookup sends rows below
 * hit_count() into the hits and subtracts hit_count() for the rest. The window keeps the pixel
 * width of the widest text in its item delegate, which pads each row's size hint to that width,
 * and after each fill it widens itself to fit. A double click checks the row and, by the entry's
 * kind, asks the host to jump to a block counter or to a line text, then raises the main window.
 */
#include "mainwin/memo_window_1.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "mainwin/dialog_place.h"
#include "platform/qt/qtext.h"

int TMemoModel::rowCount(const QModelIndex& parent) const {
  // A list model has rows only under the invisible root, so any valid parent gets none.
  return parent.isValid() ? 0 : size();
}

std::string TMemoModel::text(int row) const {
  // Rows 0 to hit_count()-1 are hits; the rest index entries_, so with 3 hits row 4 reads
  // entries_[1].
  if (row < hit_count()) return hits_.row(static_cast<size_t>(row));
  return entries_[static_cast<size_t>(row - hit_count())].text;
}

bool TMemoModel::checked(int row) const {
  if (row < hit_count()) return hit_checked_[static_cast<size_t>(row)];
  return entries_[static_cast<size_t>(row - hit_count())].checked;
}

TMemoModel::Entry TMemoModel::entry(int row) const {
  // A hit becomes an Error entry with value 0, so a double click on it jumps by the line number
  // its text begins with.
  if (row < hit_count()) return {text(row), MEMO_KIND::Error, 0, checked(row)};
  return entries_[static_cast<size_t>(row - hit_count())];
}

QVariant TMemoModel::data(const QModelIndex& index, int role) const {
  // An index past size() can be stale after a clear, so it gets an empty QVariant rather than an
  // out-of-range read.
  if (!index.isValid() || index.row() >= size()) return {};
  if (role == Qt::DisplayRole) return plat::to_qstring(text(index.row()));
  if (role == Qt::CheckStateRole) return checked(index.row()) ? Qt::Checked : Qt::Unchecked;
  return {};
}

Qt::ItemFlags TMemoModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool TMemoModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= size()) return false;
  // Only Qt::Checked sets the flag; Qt::PartiallyChecked or any other value clears it.
  const bool on = value.toInt() == Qt::Checked;
  if (index.row() < hit_count())
    hit_checked_[static_cast<size_t>(index.row())] = on;
  else
    entries_[static_cast<size_t>(index.row() - hit_count())].checked = on;
  // Only the check role changed, so views repaint just this row's box.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

void TMemoModel::append(std::vector<Entry> entries) {
  // An empty batch would give beginInsertRows a last row below its first, so nothing is announced.
  if (entries.empty()) return;
  const int first = size();
  // With 5 rows and 3 new entries, rows 5 to 7 are announced before they exist, as Qt requires.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(entries.size()) - 1);
  entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
  endInsertRows();
}

void TMemoModel::set_hits(FIND_HITS hits) {
  // A reset instead of row inserts, because a search can bring many hits and the old entries go as
  // well.
  beginResetModel();
  entries_.clear();
  // The flags are sized from hits before the move, since hits is left empty afterwards.
  hit_checked_.assign(hits.size(), false);
  hits_ = std::move(hits);
  endResetModel();
}

void TMemoModel::clear() {
  beginResetModel();
  entries_.clear();
  hits_ = FIND_HITS();
  hit_checked_.clear();
  // A large hit list's flag storage is released, not just emptied.
  hit_checked_.shrink_to_fit();
  endResetModel();
}

// Goes through setData so views get the same dataChanged signal as for a click on the box.
void TMemoModel::set_checked(int row) { setData(index(row), Qt::Checked, Qt::CheckStateRole); }

// The list gives every entry the size of the first (entries are many): that size has the width
// of the widest text, so no entry is cut and the list scrolls sideways to the end of each.
class TMemoWidestDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    // Pads by the gap to the widest text: a default hint 40 pixels wide for a 30-pixel text, with
    // widest at 120, becomes 130.
    const int own = o.fontMetrics.horizontalAdvance(i.data(Qt::DisplayRole).toString());
    s.rwidth() += std::max(0, widest - own);
    return s;
  }
  int widest = 0;  // pixels of the widest text
};

Tmemo_win::Tmemo_win(MEMO_WIN_HOST* host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), host_(host), model_(new TMemoModel(this)) {
  setWindowTitle(plat::to_qstring("エラー表示ウィンドウ"));
  setObjectName(QStringLiteral("memo_win"));
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(2);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 0);
  auto* label = new QLabel(plat::to_qstring("↓ ダブルクリックで指定行にジャンプ"), this);
  Button2 = new QPushButton(plat::to_qstring("クリップボードにコピー"), this);
  Button3 = new QPushButton(plat::to_qstring("クリア"), this);
  Button1 = new QPushButton(plat::to_qstring("閉じる"), this);
  bar->addWidget(label);
  bar->addStretch(1);
  bar->addWidget(Button2);
  bar->addWidget(Button3);
  bar->addWidget(Button1);
  top->addLayout(bar);
  memo1 = new QListView(this);
  memo1->setObjectName(QStringLiteral("memo1"));
  memo1->setModel(model_);
  // With uniform sizes the view measures only the first row, which is why the delegate pads every
  // row to the widest width.
  memo1->setUniformItemSizes(true);
  memo1->setSelectionMode(QAbstractItemView::SingleSelection);
  memo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A fixed-pitch font is what lets set_hits measure only the longest texts.
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  memo1->setFont(f);
  widest_ = new TMemoWidestDelegate(memo1);
  memo1->setItemDelegate(widest_);
  top->addWidget(memo1, 1);
  connect(memo1, &QListView::doubleClicked, this, [this] { Memo1DblClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  resize(std::max(520, sizeHint().width()), 300);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    move(a.center() - QPoint(width() / 2, height() / 2));
  }
}

void Tmemo_win::Add_memo_win_line(const std::string& text, int n) {
  add_entries({TMemoModel::Entry{text, MEMO_KIND::Pick, n, false}});
}

void Tmemo_win::add_error_line(const std::string& text) {
  add_entries({TMemoModel::Entry{text, MEMO_KIND::Error, 0, false}});
}

void Tmemo_win::add_note(const std::string& text) {
  add_entries({TMemoModel::Entry{text, MEMO_KIND::Note, 0, false}});
}

void Tmemo_win::add_entries(std::vector<TMemoModel::Entry> entries) {
  const QFontMetrics fm(memo1->font());
  for (const TMemoModel::Entry& e : entries)
    widest_->widest = std::max(widest_->widest, fm.horizontalAdvance(plat::to_qstring(e.text)));
  // Measuring before the append means the first row's hint already has the new width when
  // fit_widest asks for it.
  model_->append(std::move(entries));
  fit_widest();
}

void Tmemo_win::set_hits(FIND_HITS hits) {
  // Clearing first drops the old entries and starts widest at 0 for the new hits.
  clear_entries();
  // The texts are CP932 in a fixed-pitch font, where a text's width follows its bytes: the
  // widest rows are among the longest, and only those are measured.
  constexpr std::size_t kMeasured = 64;
  // With the greater-than comparator the heap is a min-heap, so front() is the shortest of the
  // kept rows.
  std::vector<std::pair<std::size_t, std::size_t>> longest;  // (bytes, hit), shortest first
  auto shorter = [](const auto& a, const auto& b) { return a.first > b.first; };
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::size_t n = hits.row_size(i);
    // Once 64 rows are kept, a row no longer than the shortest of them cannot be among the widest
    // and is skipped.
    if (longest.size() == kMeasured && n <= longest.front().first) continue;
    longest.emplace_back(n, i);
    std::push_heap(longest.begin(), longest.end(), shorter);
    // The 65th row pushes the shortest out, so the heap stays at kMeasured.
    if (longest.size() > kMeasured) {
      std::pop_heap(longest.begin(), longest.end(), shorter);
      longest.pop_back();
    }
  }
  const QFontMetrics fm(memo1->font());
  for (const auto& l : longest)
    widest_->widest = std::max(widest_->widest, fm.horizontalAdvance(plat::to_qstring(hits.row(l.second))));
  // The hits move into the model only after measuring, since the move leaves hits empty.
  model_->set_hits(std::move(hits));
  fit_widest();
}

void Tmemo_win::fit_widest() {
  // An empty list has no row 0 to measure.
  if (model_->size() == 0) return;
  // Activating the layout first makes memo1->width() the list's current width, not a stale one.
  if (layout()) layout()->activate();
  // The list's room for the widest entry beside its frame and its vertical scroll bar (every
  // row has the size of the first, which is as wide as the widest).
  const int list = memo1->sizeHintForIndex(model_->index(0)).width() + 2 * memo1->frameWidth() +
                   memo1->verticalScrollBar()->sizeHint().width();
  widen_on_screen(this, list - memo1->width());
}

void Tmemo_win::clear_entries() {
  widest_->widest = 0;
  model_->clear();
}

void Tmemo_win::Memo1DblClick() {
  const QModelIndex i = memo1->currentIndex();
  // A current index without a selection is skipped, so only a row the user selected acts.
  if (!i.isValid() || !memo1->selectionModel()->isSelected(i)) return;
  model_->set_checked(i.row());
  const TMemoModel::Entry e = model_->entry(i.row());
  // With no host the row is still checked, but nothing jumps.
  if (!host_) return;
  switch (e.kind) {
    case MEMO_KIND::Pick: host_->jump_to_line_step(e.value); break;
    case MEMO_KIND::Error: host_->jump_to_line_text(e.text); break;
    // A note returns before activate_main, so the main window is not raised for it.
    case MEMO_KIND::Note: return;
  }
  host_->activate_main();
}

void Tmemo_win::Button2Click() {
  std::string all;
  for (int i = 0; i < model_->size(); ++i) {
    // Every text, hits first, ends with a newline, the last one included.
    all += model_->entry(i).text;
    all += '\n';
  }
  QApplication::clipboard()->setText(plat::to_qstring(all));
}
