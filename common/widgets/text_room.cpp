#include "common/widgets/text_room.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// The height of a line of text in `w`'s font, as a text box lays it out: Japanese glyphs
// come from a fallback font, which can stand taller than the font's own line.
int line_height(const QWidget& w) {
  const QString sample = QStringLiteral("Ag") + QChar(0x5DE5) + QChar(0x5177) + QChar(0x2191);
  QTextLayout layout(sample, w.font());
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return std::max(w.fontMetrics().lineSpacing(), static_cast<int>(std::ceil(line.height())));
}

}  // namespace

int text_lines_height(const QPlainTextEdit& e, int lines) {
  // The box keeps the document's margin above and below its lines, and one pixel more.
  const int margin = static_cast<int>(std::ceil(e.document()->documentMargin()));
  int h = lines * line_height(e) + 2 * margin + 1 + 2 * e.frameWidth();
  if (e.lineWrapMode() == QPlainTextEdit::NoWrap &&
      e.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
    h += e.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &e);
  return h;
}

int field_width_for(const QLineEdit& e, const QString& sample) {
  // A line edit keeps 2 pixels beside its text on each side, and the caret may stand after it.
  constexpr int kSideMargin = 2, kCaret = 1;
  const QMargins tm = e.textMargins(), cm = e.contentsMargins();
  const int w = e.fontMetrics().horizontalAdvance(sample) + 2 * kSideMargin + kCaret +
                tm.left() + tm.right() + cm.left() + cm.right();
  QStyleOptionFrame opt;
  opt.initFrom(&e);
  opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  return e.style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, e.fontMetrics().height()), &e)
      .width();
}
