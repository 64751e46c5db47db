// Qt's own file dialog as this program shows it: its columns in Japanese whatever the
// session's language (the kind of a folder or file, the size in KB, the date as
// yyyy/MM/dd HH:mm), as the program's own chooser shows them.
#pragma once
#include <QFileDialog>

namespace plat {

// Gives `dlg` (a dialog that does not use the desktop's native one) the Japanese columns.
void japanese_columns(QFileDialog& dlg);

}  // namespace plat
