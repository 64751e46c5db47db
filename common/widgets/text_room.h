// Sizes of controls that hold a known text, worked out from the control's own font, so that
// another machine's font metrics or a larger desktop font never cut the text.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

// The height at which text box `e` shows `lines` lines of its font whole, with room for the
// horizontal scroll bar when its lines do not wrap.
int text_lines_height(const QPlainTextEdit& e, int lines);

// The width at which one-line field `e` shows `sample`, the longest text it is meant to
// show, whole in its font.
int field_width_for(const QLineEdit& e, const QString& sample);
