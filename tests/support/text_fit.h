// Does every caption of a form show whole? Walks the visible labels, push buttons, check
// boxes and radio buttons under a widget and measures each text in the widget's own font
// against the room its style gives the text. Any form's test can call it at the form's
// smallest size, and with other fonts.
#pragma once
#include <string>
#include <vector>

class QFileDialog;
class QTreeView;
class QWidget;

namespace testing_support {

// One line per caption that is cut: object name, class, text, and the width and height the
// text needs against those it has (UTF-8). Empty when everything fits.
std::vector<std::string> clipped_captions(const QWidget& root);

// One line per text that a control of fixed size under `root` cuts: a visible one-line field
// of fixed width whose text is wider than its room, and a visible read-only text box of fixed
// height whose lines need more height than it shows. Object name, class, text and the width
// or height needed against the room (UTF-8). Empty when every such text shows whole.
std::vector<std::string> cut_fixed_texts(const QWidget& root);

// One line per text a user can reach under `root` (labels, buttons, group box titles, tab
// names, tool tips; pages of a tab or stacked widget count as reachable) that holds an
// English word: object name, class, text (UTF-8). "OK" and "PDF" are not English words here.
std::vector<std::string> english_captions(const QWidget& root);

// One line per title or text of the size, type and date columns of Qt's file dialog `dlg`
// (its detail list, the folder shown) that its column cuts, measured in the list's font
// against the cell the style draws it in, and one when the columns reach past the list's
// right edge; "not read" while the folder shows no rows. Empty when every column shows whole.
// (The names take the room that is left, as long as their owner made them.)
std::vector<std::string> clipped_file_columns(const QFileDialog& dlg);
// The same for any detail list (shown) whose first column holds names.
std::vector<std::string> clipped_columns(const QTreeView& list);

// Qt's print dialog `dlg` (shown) as a user goes through it: opens its options and its
// printer properties by clicks and gives what english_captions and clipped_captions find
// in both, the properties' lines after "properties: ".
std::vector<std::string> print_dialog_faults(QWidget& dlg);

}  // namespace testing_support
