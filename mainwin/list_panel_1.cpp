// The NC data record first: Qt's "slots" keyword would meet its field of that name.
#include "ncdata/ncd_data.h"
#include "ncdata/ncd_run.h"

#include "mainwin/list_panel_1.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QValidator>
#include <algorithm>

#include "platform/core/cp932.h"
#include "platform/qt/qtext.h"

namespace {

// The rows' "ＭＳ ゴシック": the fixed-pitch IPAGothic.
QFont row_font(int height) {
  QFont f(QStringLiteral("IPAGothic"));
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  f.setPixelSize(std::abs(height));
  return f;
}

qsizetype common_prefix(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

qsizetype common_suffix(const QString& a, const QString& b, qsizetype prefix) {
  const qsizetype n = std::min(a.size(), b.size()) - prefix;
  qsizetype i = 0;
  while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
  return i;
}

// The listing's scroll bar. Its handle follows the simulation at every frame of a play: a
// move of the handle paints again only where the handle was and where it is now, not the
// whole bar (its groove does not depend on the position).
class TListScrollBar : public TScrollBarEx {
 public:
  using TScrollBarEx::TScrollBarEx;

 protected:
  void sliderChange(SliderChange change) override {
    // The ends may show the arrows differently: there the whole bar is painted.
    if (change != SliderValueChange || value() == minimum() || value() == maximum() ||
        painted_.isEmpty())
      return TScrollBarEx::sliderChange(change);
    const QRect now = handle();
    if (now == painted_) return;
    // The style draws the handle's edges a little outside its rectangle.
    const int m = std::min(width(), height());
    update(painted_.united(now).adjusted(-m, -m, m, m));
  }
  void paintEvent(QPaintEvent* e) override {
    TScrollBarEx::paintEvent(e);
    painted_ = handle();
  }
  void resizeEvent(QResizeEvent* e) override {
    TScrollBarEx::resizeEvent(e);
    painted_ = QRect();
  }
  void changeEvent(QEvent* e) override {
    TScrollBarEx::changeEvent(e);
    painted_ = QRect();
  }

 private:
  QRect handle() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  }
  QRect painted_;  // the handle where it was painted last; empty: paint the whole bar
};

}  // namespace

// Typing and pasting: the prefix stays, a character that CP932 cannot hold is refused, and
// a row grows no longer than NCD_LIST_TEXT_MAX bytes.
class TNcdRowValidator : public QValidator {
 public:
  explicit TNcdRowValidator(TNcdRow* row) : QValidator(row), row_(row) {}
  State validate(QString& input, int&) const override {
    // The edit is already in the row's text here: compare with the text before it.
    const QString& old = row_->accepted_;
    if (input == old || input == row_->shown_) return Acceptable;
    if (input.left(NCD_LIST_PREFIX) != old.left(NCD_LIST_PREFIX)) return Invalid;
    const qsizetype p = common_prefix(old, input);
    const qsizetype s = common_suffix(old, input, p);
    const QString added = input.mid(p, input.size() - p - s);
    bool lossless = true;
    const std::string added_bytes = plat::from_qstring(added, &lossless);
    if (!lossless) return Invalid;
    const int old_len = static_cast<int>(plat::from_qstring(old).size());
    const QString removed = old.mid(p, old.size() - p - s);
    const int new_len =
        old_len - static_cast<int>(plat::from_qstring(removed).size()) + static_cast<int>(added_bytes.size());
    if (new_len > NCD_LIST_TEXT_MAX && new_len > old_len) return Invalid;
    return Acceptable;
  }

 private:
  TNcdRow* row_;
};

// ---- TNcdRow --------------------------------------------------------------------------------

TNcdRow::TNcdRow(TListPanel* panel, int index, QWidget* parent)
    : TEditEx(parent), panel_(panel), index_(index) {
  setObjectName(QStringLiteral("L") + QString::number(index));
  setProperty("Tag", index);
  setFrame(false);
  setTextMargins(0, 0, 0, 0);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::ArrowCursor);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setValidator(new TNcdRowValidator(this));
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  // The selection stays visible without the focus.
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
  setPalette(pal);
  setText(QStringLiteral("L") + QString::number(index));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    accepted_ = t;
    fit_width();
  });
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] { keep_after_prefix(); });
  connect(this, &QLineEdit::selectionChanged, this, [this] { keep_after_prefix(); });
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (NCD_EDIT_LIST* l = panel_->list()) EditList_Change(*l, index_);
  });
}

std::vector<int> TNcdRow::byte_offsets(const QString& s) {
  std::vector<int> off;
  off.reserve(static_cast<size_t>(s.size()) + 1);
  int at = 0;
  for (qsizetype i = 0; i < s.size();) {
    const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    const int len = static_cast<int>(plat::from_qstring(s.mid(i, n)).size());
    for (qsizetype k = 0; k < n; ++k) off.push_back(at);
    at += len;
    i += n;
  }
  off.push_back(at);
  return off;
}

void TNcdRow::fit_width() {
  int w = panel_->row_width();
  // A row that paints its text itself shows that one, not the edit's older text.
  const QString t = painted_only_ ? shown_ : text();
  if (!panel_->fits_unmeasured(t)) w = std::max(w, fontMetrics().horizontalAdvance(t) + caret_margins());
  if (w != width()) resize(w, height());
}

void TNcdRow::set_bytes(const std::string& text) {
  if (painted_only_ && text == bytes_) return;
  // A row filled again with what it shows is neither laid out nor painted again; only what a
  // fill resets is put back (the caret at the end; the caller clears the selection).
  if (!painted_only_ && text == bytes_ && !isModified() && !isUndoAvailable() &&
      !isRedoAvailable() && isReadOnly() == text.empty() && this->text() == shown_) {
    if (cursorPosition() != shown_.size()) setCursorPosition(static_cast<int>(shown_.size()));
    return;
  }
  bytes_ = text;
  shown_.clear();
  offsets_.clear();
  offsets_.reserve(text.size() + 1);
  // ASCII (most NC text) stands for itself: unit i is byte i.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    shown_ = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) offsets_.push_back(static_cast<int>(i));
  }
  // Else character by character, so that each unit knows the bytes it came from.
  for (size_t i = 0; !ascii && i < text.size();) {
    const size_t n = std::max<size_t>(1, plat::sjis_char_len(text, i));
    const QString c = plat::to_qstring(std::string_view(text).substr(i, n));
    for (qsizetype k = 0; k < c.size(); ++k) offsets_.push_back(static_cast<int>(i));
    shown_ += c;
    i += n;
  }
  offsets_.push_back(static_cast<int>(text.size()));
  // A disabled row (the listing is off while the simulation plays) cannot be edited, selected
  // or focused: a plain text is painted by the row itself, and the edit takes it when the row
  // is enabled again or asked for its caret, its selection or the focus. The rows follow the
  // simulation at every frame of a play; the edit's own layout of each text and its signals
  // cost several times the painting.
  if (!isEnabled() && panel_->paints_plain(shown_)) {
    painted_only_ = true;
    if (width() != panel_->row_width()) resize(panel_->row_width(), height());
    update();
    return;
  }
  painted_only_ = false;
  setReadOnly(text.empty());
  setText(shown_);
  setModified(false);
  // The edit may hold this text from before the painted ones: its change never came.
  fit_width();
}

void TNcdRow::take_text() {
  if (!painted_only_) return;
  painted_only_ = false;
  setReadOnly(bytes_.empty());
  setText(shown_);
  setModified(false);
  fit_width();
}

void TNcdRow::changeEvent(QEvent* e) {
  TEditEx::changeEvent(e);
  if (e->type() == QEvent::EnabledChange && isEnabled()) take_text();
}

void TNcdRow::paintEvent(QPaintEvent* e) {
  if (!painted_only_) return TEditEx::paintEvent(e);
  QPainter p(this);
  panel_->paint_plain(this, p, shown_);
}

std::string TNcdRow::bytes() const {
  if (painted_only_) return bytes_;
  const QString cur = text();
  if (cur == shown_) return bytes_;
  // The unchanged start and end keep their bytes; only what the user changed is converted.
  qsizetype p = common_prefix(shown_, cur);
  while (p > 0 && offsets_[static_cast<size_t>(p)] == offsets_[static_cast<size_t>(p - 1)]) --p;
  qsizetype s = common_suffix(shown_, cur, p);
  auto start_of = [&](qsizetype unit) { return offsets_[static_cast<size_t>(unit)]; };
  while (s > 0) {
    const qsizetype u = shown_.size() - s;
    if (u == 0 || start_of(u) != start_of(u - 1)) break;
    --s;
  }
  const int head = start_of(p);
  const int tail = start_of(shown_.size() - s);
  return bytes_.substr(0, static_cast<size_t>(head)) +
         plat::from_qstring(cur.mid(p, cur.size() - p - s)) + bytes_.substr(static_cast<size_t>(tail));
}

int TNcdRow::caret_bytes() const {
  if (painted_only_) return static_cast<int>(bytes_.size());  // the caret of a fill: at the end
  const int c = cursorPosition();
  if (text() == shown_) return offsets_[static_cast<size_t>(std::clamp<qsizetype>(c, 0, shown_.size()))];
  const std::vector<int> off = byte_offsets(text());
  return off[static_cast<size_t>(std::clamp<qsizetype>(c, 0, text().size()))];
}

void TNcdRow::set_caret_bytes(int column) {
  take_text();
  const std::vector<int> off = text() == shown_ ? offsets_ : byte_offsets(text());
  qsizetype unit = 0;
  while (unit + 1 < static_cast<qsizetype>(off.size()) && off[static_cast<size_t>(unit)] < column) ++unit;
  setCursorPosition(static_cast<int>(unit));
}

void TNcdRow::keep_after_prefix() {
  if (clamping_ || text().isEmpty()) return;
  const int prefix = NCD_LIST_PREFIX;
  clamping_ = true;
  if (hasSelectedText()) {
    const int start = selectionStart();
    const int end = selectionEnd();
    if (start < prefix) {
      const bool caret_at_start = cursorPosition() == start;
      if (end <= prefix) setCursorPosition(prefix);
      else if (caret_at_start) setSelection(end, prefix - end);
      else setSelection(prefix, end - prefix);
    }
  } else if (cursorPosition() < prefix) {
    setCursorPosition(std::min<int>(prefix, static_cast<int>(text().size())));
  }
  clamping_ = false;
}

bool TNcdRow::event(QEvent* e) {
  // The window's shortcuts win over the row's own keys (Ctrl+Y, Ctrl+Home, Ctrl+End ...).
  if (e->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(e);
    const QKeySequence seq(ke->keyCombination());
    for (QAction* a : window()->findChildren<QAction*>()) {
      if (a->isEnabled() && a->shortcuts().contains(seq)) {
        e->ignore();
        return true;
      }
    }
  }
  return TEditEx::event(e);
}

void TNcdRow::keyPressEvent(QKeyEvent* e) {
  NCD_EDIT_LIST* l = panel_->list();
  if (!l) return TEditEx::keyPressEvent(e);
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  int down = 0, press = 0;
  switch (e->key()) {
    case Qt::Key_PageUp: down = NCD_KEY_PGUP; break;
    case Qt::Key_PageDown: down = NCD_KEY_PGDN; break;
    case Qt::Key_Left: down = NCD_KEY_LEFT; break;
    case Qt::Key_Up: down = NCD_KEY_UP; break;
    case Qt::Key_Down: down = NCD_KEY_DOWN; break;
    case Qt::Key_Delete: down = NCD_KEY_DELETE; break;
    case Qt::Key_Backspace: press = NCD_KEY_BACK; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: press = NCD_KEY_ENTER; break;
    case Qt::Key_Y:
      if (ctrl) press = NCD_KEY_CTRL_Y;
      break;
    default: break;
  }
  if (down && EditList_KeyDown(*l, index_, down, caret_bytes())) return;
  if (press && EditList_KeyPress(*l, index_, press, caret_bytes())) return;
  // Enter never reaches a dialog from here.
  if (press == NCD_KEY_ENTER) return;
  QLineEdit::keyPressEvent(e);
}

void TNcdRow::mousePressEvent(QMouseEvent* e) {
  TEditEx::mousePressEvent(e);
  if (NCD_EDIT_LIST* l = panel_->list())
    EditList_MouseDown(*l, index_, e->button() == Qt::RightButton, caret_bytes());
}

void TNcdRow::mouseMoveEvent(QMouseEvent* e) {
  // A drag never extends into the line-number column.
  if (e->buttons() & Qt::LeftButton) {
    const int edge = panel_->list() ? panel_->list()->prefix_x : 0;
    const QPointF pos = e->position();
    if (pos.x() < 0) return;
    if (pos.x() <= edge) {
      QMouseEvent moved(e->type(), QPointF(edge, 0), e->scenePosition(), e->globalPosition(),
                        e->button(), e->buttons(), e->modifiers());
      TEditEx::mouseMoveEvent(&moved);
    } else {
      TEditEx::mouseMoveEvent(e);
    }
  } else {
    TEditEx::mouseMoveEvent(e);
  }
  if (NCD_EDIT_LIST* l = panel_->list()) EditList_MouseMove(*l, index_);
}

void TNcdRow::focusInEvent(QFocusEvent* e) {
  TEditEx::focusInEvent(e);
  if (NCD_EDIT_LIST* l = panel_->list()) EditList_Enter(*l, index_);
}

void TNcdRow::focusOutEvent(QFocusEvent* e) {
  TEditEx::focusOutEvent(e);
  if (NCD_EDIT_LIST* l = panel_->list()) EditList_Exit(*l, index_);
}

void TNcdRow::contextMenuEvent(QContextMenuEvent* e) {
  if (panel_->on_popup) panel_->on_popup(index_, e->globalPos());
  e->accept();
}

// No select-all at the first show.
void TNcdRow::showEvent(QShowEvent* e) { QLineEdit::showEvent(e); }

// ---- TListPanel ---------------------------------------------------------------------------

TListPanel::TListPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("EditList_pnl"));
  scb1_ = new QWidget(this);
  scb1_->setObjectName(QStringLiteral("SCB1"));
  scb1_->setAutoFillBackground(true);
  QPalette pal = scb1_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  scb1_->setPalette(pal);
  scr_bar_ = new TListScrollBar(Qt::Vertical, this);
  scr_bar_->setObjectName(QStringLiteral("scr_bar"));
  scr_bar_->SetParams(0, 0, 2, 1);
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i) {
    auto* r = new TNcdRow(this, i, scb1_);
    r->setFont(row_font(-12));
    rows_[static_cast<size_t>(i)] = r;
  }
  rows_[NCD_LIST_ROW_COUNT - 1]->hide();
  connect(scr_bar_, &TScrollBarEx::Change, this, [this] { scr_barScroll(); });
  setMinimumWidth(120);
}

void TListPanel::attach(NCD_EDIT_LIST* list) {
  list_ = list;
  if (list_) {
    fit_chars_ = 0;  // measured again in the new font
    for (TNcdRow* r : rows_) r->setFont(row_font(list_->font_height));
    EditList_pnlResize();
  }
}

std::string TListPanel::row_text(int i) { return row(i)->bytes(); }
void TListPanel::set_row(int i, const std::string& text) {
  TNcdRow* r = row(i);
  r->set_bytes(text);
  r->deselect();
}
bool TListPanel::row_modified(int i) { return row(i)->isModified(); }
void TListPanel::clear_row_modified(int i) { row(i)->setModified(false); }
void TListPanel::select_after_prefix(int i, bool on) {
  TNcdRow* r = row(i);
  if (on) r->take_text();
  if (on && r->text().size() > NCD_LIST_PREFIX)
    r->setSelection(NCD_LIST_PREFIX, static_cast<int>(r->text().size()) - NCD_LIST_PREFIX);
  else
    r->deselect();
}
bool TListPanel::row_has_selection(int i) { return row(i)->hasSelectedText(); }
int TListPanel::row_caret(int i) { return row(i)->caret_bytes(); }
void TListPanel::set_row_caret(int i, int column) { row(i)->set_caret_bytes(column); }
void TListPanel::focus_row(int i) {
  row(i)->take_text();
  if (!row(i)->hasFocus()) row(i)->setFocus(Qt::OtherFocusReason);
}
// The window's focus widget, which it keeps while a box of its own (the number box of a
// jump) has the input: the row it gives the focus back to follows the current line.
bool TListPanel::rows_have_focus() {
  QWidget* f = window()->focusWidget();
  return f && f->parentWidget() == scb1_;
}
void TListPanel::enable_rows(bool on) {
  for (TNcdRow* r : rows_) r->setEnabled(on);
}

bool TListPanel::fits_unmeasured(const QString& text) const {
  if (text.size() > fit_chars_) return false;
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

void TListPanel::paint_plain(TNcdRow* row, QPainter& p, const QString& text) {
  // What the edit paints of a row without caret or selection: its panel, then the text from
  // the start of the contents, centred in the font's height.
  QStyleOptionFrame panel;
  row->panel_option(&panel);
  const QColor base = row->palette().color(QPalette::Base);
  // (Each row has a palette of its own, all alike.)
  if (!panel_kind_.known || row->size() != panel_kind_.size ||
      row->isEnabled() != panel_kind_.enabled || !(row->palette() == panel_kind_.palette)) {
    panel_kind_ = PanelKind{row->size(), row->palette(), row->isEnabled(), false, true};
    QImage img(row->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter ip(&img);
      row->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &ip, row);
    }
    const QRgb fill = base.rgba();
    panel_kind_.plain = base.alpha() == 255;
    for (int y = 0; y < img.height() && panel_kind_.plain; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      panel_kind_.plain = std::all_of(line, line + img.width(), [fill](QRgb c) { return c == fill; });
    }
  }
  if (panel_kind_.plain)
    p.fillRect(row->rect(), base);
  else
    row->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, row);
  const QRect r = row->style()
                      ->subElementRect(QStyle::SE_LineEditContents, &panel, row)
                      .marginsRemoved(row->textMargins());
  p.setClipRect(r);
  const QFontMetrics fm = row->fontMetrics();
  const QPoint at(r.x() + 2, r.y() + (r.height() - fm.height() + 1) / 2 + fm.ascent());
  p.setPen(row->palette().color(QPalette::Text));
  if (glyphs_.empty() || text.isEmpty()) {
    p.drawText(at, text);
    return;
  }
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  for (QChar c : text) {
    const auto k = static_cast<size_t>(c.unicode() - 0x20);
    glyphs.push_back(glyphs_[k]);
    positions.push_back(QPointF(x, 0));
    x += advances_[k];
  }
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  p.drawGlyphRun(at, run);
}

void TListPanel::layout_rows(int prefix_length, int& row_height, int& prefix_x) {
  const QFontMetrics fm(rows_[0]->font());
  row_height = fm.height() + 3;
  row_width_ = fm.horizontalAdvance(QString(140, u'A'));
  // Rows of printable ASCII up to this length need no measuring to fit: the widest such
  // character times the length, with the caret and margins that fit_width adds and two
  // characters to spare, stays within the row width.
  int widest = 1;
  for (char16_t c = 0x20; c < 0x7f; ++c) widest = std::max(widest, fm.horizontalAdvance(QChar(c)));
  fit_chars_ = std::max(0, (row_width_ - rows_[0]->caret_margins()) / widest - 2);
  QString ascii;
  for (char16_t c = 0x20; c < 0x7f; ++c) ascii += QChar(c);
  plain_height_ = fm.boundingRect(ascii).height() <= fm.height();
  // The glyphs one after the other, where the font's own layout of the printable characters
  // (twice over, every pair) puts them just so.
  glyphs_.clear();
  advances_.clear();
  raw_ = QRawFont::fromFont(rows_[0]->font());
  if (raw_.isValid()) {
    const QList<quint32> g = raw_.glyphIndexesForString(ascii);
    const QList<QPointF> a = raw_.advancesForGlyphIndexes(g, QRawFont::SeparateAdvances);
    qreal sum = 0;
    for (const QPointF& v : a) sum += v.x();
    const bool all = g.size() == ascii.size() && a.size() == g.size() &&
                     std::none_of(g.begin(), g.end(), [](quint32 i) { return i == 0; });
    if (all && qFuzzyCompare(2 * sum, QFontMetricsF(rows_[0]->font()).horizontalAdvance(ascii + ascii))) {
      glyphs_.assign(g.begin(), g.end());
      for (const QPointF& v : a) advances_.push_back(v.x());
    }
  }
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i) {
    TNcdRow* r = rows_[static_cast<size_t>(i)];
    r->setGeometry(0, (row_height - 1) * i, row_width_, row_height);
    r->fit_width();
  }
  const QMargins m = rows_[0]->textMargins();
  prefix_x = m.left() + 2 + fm.horizontalAdvance(QString(prefix_length, u'0'));
}

void TListPanel::set_scroll(int position, int maximum) { scr_bar_->SetParams(position, 0, maximum, 1); }
int TListPanel::scroll_position() { return scr_bar_->Position(); }

void TListPanel::EditList_pnlResize() {
  const int sb = scr_bar_->sizeHint().width();
  scr_bar_->setGeometry(width() - sb, 0, sb, height());
  scb1_->setGeometry(0, 0, std::max(0, width() - sb - 4), height());
  if (!list_) return;
  list_->panel_height = scb1_->height();
  Setup_NCD_list(*list_);
  Redraw_NCD_list(*list_);
}

void TListPanel::scr_barScroll() {
  if (list_) ::scr_barScroll(*list_, scr_bar_->Position());
}

void TListPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  EditList_pnlResize();
}

// ---- TVelmorListing -----------------------------------------------------------------------

// What the store asks of the main window: clearing resets the listing's scroll bar and
// selection; the tool table does not exist yet.
class TVelmorListing::StoreHost : public NCD_HOST {
 public:
  explicit StoreHost(TVelmorListing& owner) : owner_(owner) {}
  void ncd_cleared(NCD_DATA&) override {
    if (owner_.list_) Clear_NCD_list(*owner_.list_);
  }

 private:
  TVelmorListing& owner_;
};

TVelmorListing::TVelmorListing(QWidget* parent)
    : data_(std::make_unique<NCD_DATA>()), d_(data_.get()),
      store_host_(std::make_unique<StoreHost>(*this)) {
  data_->set_host(store_host_.get());
  Create_NCD(*data_);
  panel_ = new TListPanel(parent);
  list_ = std::make_unique<NCD_EDIT_LIST>(*data_, *panel_, this);
  list_->font_height = -12;
  panel_->attach(list_.get());
}

TVelmorListing::TVelmorListing(QWidget* parent, NCD_DATA& data, NCD_LIST_HOST& host)
    : d_(&data) {
  panel_ = new TListPanel(parent);
  list_ = std::make_unique<NCD_EDIT_LIST>(data, *panel_, &host);
  list_->font_height = -12;
  panel_->attach(list_.get());
}

TVelmorListing::~TVelmorListing() {
  if (panel_) panel_->attach(nullptr);
  list_.reset();
  if (data_) Free_NCD(*data_);
}

void TVelmorListing::set_NCD_status() {
  if (on_status) on_status();
}

void TVelmorListing::repaint() {
  if (panel_ && panel_->window()) panel_->window()->update();
}

// ---- TVLM_listing_ui ------------------------------------------------------------------------

void TVelmorListing::listing_enable(bool on) { Enable_NCD_list(*list_, on); }

void TVelmorListing::listing_reset() { Clear_NCD_list(*list_); }

void TVelmorListing::listing_refresh() {
  Set_NCD_list_range(*list_);
  Redraw_NCD_list(*list_);
}

void TVelmorListing::listing_focus_current() {
  const NCD_EDIT_LIST& l = *list_;
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i)
    if (!l.shown[static_cast<size_t>(i)].empty() &&
        get_edit_line_no(l, l.shown[static_cast<size_t>(i)], false) == d_->pos.cur_line) {
      // The window takes the input back from the box that asked for the jump.
      if (!panel_->isActiveWindow()) panel_->activateWindow();
      panel_->focus_row(i);
      return;
    }
}

void TVelmorListing::commit_listing() { Commit_NCD_list(*list_); }

void TVelmorListing::set_list_font(int height) {
  list_->font_height = height;
  panel_->attach(list_.get());
}
