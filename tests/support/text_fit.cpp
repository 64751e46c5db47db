/*
 * Checks laid-out Qt windows for text that does not fit or is not translated, and returns one
 * readable line per fault (an empty list when all is well). Each check walks the widgets under a
 * root. It works out the size a caption needs with the widget's own font and style, and the room
 * the widget gives it. Labels and buttons are measured by their own helpers, fixed-size line edits
 * and read-only text boxes by cut_fixed_texts, and column widths of item views separately. The
 * print-dialog check combines the caption checks and also opens the properties dialog through
 * on_modal_of.
 */
#include "tests/support/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <cmath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QGroupBox>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <QWindow>

#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include <climits>

namespace testing_support {

namespace {

// need is what the text takes and room is what the widget leaves for it. A fault is either
// dimension of need exceeding room.
struct Fit {
  QSize need, room;
};

QString plain(const QString& s) {
  QString t = s;
  t.remove(QLatin1Char('&'));  // a mnemonic's ampersand is not drawn ("&&" is rare enough)
  return t;
}

// The room is the contents rect less the margin on every side, less any indent. A framed label
// with a negative indent loses half the width of an 'x'.
Fit label_fit(const QLabel& l) {
  QRect room = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
  int indent = l.indent();
  if (indent < 0 && l.frameWidth() > 0)
    indent = l.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) room.setWidth(room.width() - indent);
  // Rich text counts when it is set so, or when AutoText finds that it may be rich. A margin-free
  // document in the label's font then lays it out, wrapped to the room if the label wraps. The
  // ideal width is rounded up, so 80.2 gives 81.
  const bool rich = l.textFormat() == Qt::RichText ||
                    (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()));
  if (rich) {
    QTextDocument doc;
    doc.setDefaultFont(l.font());
    doc.setDocumentMargin(0);
    doc.setHtml(l.text());
    if (l.wordWrap()) doc.setTextWidth(room.width());
    return {QSize(static_cast<int>(doc.idealWidth() + 0.999), static_cast<int>(doc.size().height())),
            room.size()};
  }
  // Ampersands are dropped only when the label has a buddy, the case in which its text carries a
  // mnemonic.
  const QString text = l.buddy() ? plain(l.text()) : l.text();
  if (l.wordWrap()) {
    // Wrapped text is laid into the room's width with unlimited height. A word wider than the room
    // can still give a wider rect, so the width is capped and only the height can report a fault.
    const QRect r = l.fontMetrics().boundingRect(QRect(0, 0, room.width(), INT_MAX),
                                                 Qt::TextWordWrap, text);
    return {QSize(std::min(r.width(), room.width()), r.height()), room.size()};
  }
  return {l.fontMetrics().size(0, text), room.size()};
}

// The room is the style's contents rect for the button's kind: push button, check box or radio
// button. The need is the text with its mnemonic shown, plus the icon's width and 4 pixels when
// there is an icon, so a 16-wide icon adds 20.
Fit button_fit(const QAbstractButton& b) {
  QStyleOptionButton opt;
  opt.initFrom(&b);
  opt.text = b.text();
  opt.icon = b.icon();
  opt.iconSize = b.iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  int icon = 0;
  if (qobject_cast<const QCheckBox*>(&b)) contents = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(&b)) contents = QStyle::SE_RadioButtonContents;
  if (!b.icon().isNull()) icon = b.iconSize().width() + 4;
  const QRect room = b.style()->subElementRect(contents, &opt, &b);
  QSize need = b.fontMetrics().size(Qt::TextShowMnemonic, b.text());
  need.rwidth() += icon;
  return {need, room.size()};
}

// The fault line reads: name (class) "text": needs WxH, has WxH. An unnamed widget is given as
// "(no name)".
std::string describe(const QWidget& w, const QString& text, const Fit& f) {
  return (w.objectName().isEmpty() ? QStringLiteral("(no name)") : w.objectName()).toStdString() +
         " (" + w.metaObject()->className() + ") \"" + text.toStdString() + "\": needs " +
         std::to_string(f.need.width()) + "x" + std::to_string(f.need.height()) + ", has " +
         std::to_string(f.room.width()) + "x" + std::to_string(f.room.height());
}

}  // namespace

// Every widget that would be visible once root is shown gets checked, whether or not root is on
// screen. Only labels and push, check and radio buttons that have text are measured.
std::vector<std::string> clipped_captions(const QWidget& root) {
  std::vector<std::string> out;
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&root)) continue;
    Fit f;
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      text = l->text();
      if (text.isEmpty()) continue;
      f = label_fit(*l);
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      text = b->text();
      if (text.isEmpty() || !(qobject_cast<const QPushButton*>(b) || qobject_cast<const QCheckBox*>(b) ||
                              qobject_cast<const QRadioButton*>(b)))
        continue;
      f = button_fit(*b);
    } else {
      continue;
    }
    if (f.need.width() > f.room.width() || f.need.height() > f.room.height())
      out.push_back(describe(*w, text, f));
  }
  return out;
}

// Only fields of fixed size are looked at: line edits whose minimum and maximum widths are equal,
// and read-only plain text boxes of fixed height.
std::vector<std::string> cut_fixed_texts(const QWidget& root) {
  std::vector<std::string> out;
  auto name = [](const QWidget& w) {
    return (w.objectName().isEmpty() ? QStringLiteral("(no name)") : w.objectName()).toStdString() +
           " (" + w.metaObject()->className() + ")";
  };
  for (const QLineEdit* e : root.findChildren<QLineEdit*>()) {
    if (!e->isVisibleTo(&root) || e->text().isEmpty() || e->minimumWidth() != e->maximumWidth())
      continue;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QMargins tm = e->textMargins();
    // The field keeps 2 pixels beside its text on each side and the caret may stand after it.
    const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() -
                     tm.left() - tm.right() - 4 - 1;
    const int need = e->fontMetrics().horizontalAdvance(e->text());
    if (need > room)
      out.push_back(name(*e) + " \"" + e->text().toStdString() + "\": needs " + std::to_string(need) +
                    " wide, has " + std::to_string(room));
  }
  for (const QPlainTextEdit* e : root.findChildren<QPlainTextEdit*>()) {
    if (!e->isVisibleTo(&root) || !e->isReadOnly() || e->minimumHeight() != e->maximumHeight())
      continue;
    // The box's own judgement: its lines are not all in view when it can scroll down.
    if (e->verticalScrollBar()->maximum() == 0) continue;
    // The needed height sums each block's laid-out height, plus the document margin above and
    // below, rounded up. It is only reported, because the scroll bar has already decided the
    // fault.
    qreal lines = 0;
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
      lines += e->document()->documentLayout()->blockBoundingRect(b).height();
    const int need = static_cast<int>(std::ceil(lines + 2 * e->document()->documentMargin()));
    out.push_back(name(*e) + " \"" + e->document()->begin().text().toStdString() + "\"...: needs " +
                  std::to_string(need) + " high, has " + std::to_string(e->viewport()->height()));
  }
  return out;
}

namespace {

// Shown, or shown once its page of a tab or stacked widget is chosen.
bool reachable(const QWidget* w, const QWidget& root) {
  // Climbs from w up to, but not including, root, so root's own hiding is not looked at. A hidden
  // widget counts as reachable only when its parent is a stacked widget.
  for (; w && w != &root; w = w->parentWidget())
    if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
  return true;
}

}  // namespace

std::vector<std::string> english_captions(const QWidget& root) {
  // A word is two or more ASCII letters in a row, so "A4" passes. OK and PDF are allowed, and a
  // text is listed once, at its first other word.
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  std::vector<std::string> out;
  auto check = [&](const QWidget* w, const QString& text) {
    for (auto it = word.globalMatch(text); it.hasNext();) {
      const QString m = it.next().captured();
      if (m == QLatin1String("OK") || m == QLatin1String("PDF")) continue;
      out.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() +
                    "): " + text.toStdString());
      return;
    }
  };
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    if (!reachable(w, root)) continue;
    if (auto* l = qobject_cast<const QLabel*>(w)) check(w, l->text());
    else if (auto* b = qobject_cast<const QAbstractButton*>(w)) check(w, b->text());
    else if (auto* g = qobject_cast<const QGroupBox*>(w)) check(w, g->title());
    else if (auto* t = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i)) check(w, t->tabText(i));
    // Tooltips are checked for every reachable widget of any kind, so one widget can be listed
    // twice.
    if (!w->toolTip().isEmpty()) check(w, w->toolTip());
  }
  return out;
}

namespace {

// Clicks at the widget's centre, mapped into its top-level window and sent to that window's
// QWindow.
void click(QWidget* w) {
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

void add_faults(std::vector<std::string>& out, const QWidget& root, const std::string& prefix) {
  for (const auto& lines : {english_captions(root), clipped_captions(root)})
    for (const std::string& l : lines) out.push_back(prefix + l);
}

}  // namespace

// The detail list is found by the object name treeView. When it is missing or hidden, the only
// fault is "no detail list".
std::vector<std::string> clipped_file_columns(const QFileDialog& dlg) {
  auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list || !list->isVisible()) return {"no detail list"};
  return clipped_columns(*list);
}

// Column 0 is skipped. Each visible later column is a fault when its header is narrower than its
// size hint, and each of its cells is a fault when the cell is narrower than its text. An empty
// model gives "not read". The sections' total width exceeding the viewport is one more fault.
std::vector<std::string> clipped_columns(const QTreeView& view) {
  const QTreeView* list = &view;
  const QAbstractItemModel* m = list->model();
  const QModelIndex root = list->rootIndex();
  if (m->rowCount(root) == 0) return {"not read"};
  const QHeaderView* h = list->header();
  // an item view's text stands this far inside its cell on each side
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  std::vector<std::string> out;
  for (int c = 1; c < h->count(); ++c) {
    if (h->isSectionHidden(c)) continue;
    const std::string title = plat::from_qstring(m->headerData(c, Qt::Horizontal).toString());
    const std::string width = ": " + std::to_string(h->sectionSize(c)) + " < ";
    if (h->sectionSize(c) < h->sectionSizeHint(c))
      out.push_back(title + " (title)" + width + std::to_string(h->sectionSizeHint(c)));
    for (int r = 0; r < m->rowCount(root); ++r) {
      const QModelIndex i = m->index(r, c, root);
      const QString text = i.data().toString();
      // With a focus-frame margin of 2 the margin is 3, so a 60-pixel text needs 66.
      const int need = list->fontMetrics().horizontalAdvance(text) + 2 * margin;
      if (list->visualRect(i).width() < need)
        out.push_back(title + " \"" + plat::from_qstring(text) + "\"" + width + std::to_string(need));
    }
  }
  if (h->length() > list->viewport()->width())
    out.push_back("columns " + std::to_string(h->length()) + " wide in a list of " +
                  std::to_string(list->viewport()->width()));
  return out;
}

// Buttons whose caption starts with the options text are clicked first, so that what they show is
// measured as well. The watch for the next modal QDialog is set before the properties click, so
// the dialog is caught however the click opens it. That dialog's faults are prefixed and the
// dialog is rejected. If it does not appear within five seconds, the fault is "properties: not
// shown".
std::vector<std::string> print_dialog_faults(QWidget& dlg) {
  std::vector<std::string> out;
  for (QPushButton* b : dlg.findChildren<QPushButton*>())
    if (b->text().startsWith(plat::to_qstring("オプション"))) click(b);
  add_faults(out, dlg, "");
  auto* properties = dlg.findChild<QPushButton*>(QStringLiteral("properties"));
  if (!properties || !properties->isEnabled()) return out;
  bool seen = false;
  on_modal_of<QDialog>(&dlg, [&](QDialog* p) {
    seen = true;
    add_faults(out, *p, "properties: ");
    p->reject();
  });
  click(properties);
  if (!QTest::qWaitFor([&] { return seen; }, 5000)) out.push_back("properties: not shown");
  return out;
}

}  // namespace testing_support
