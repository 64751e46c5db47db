// Qt's own file dialog as this program shows it: its columns in Japanese whatever the
// session's language (the kind of a folder or file, the size in KB, the date as
// yyyy/MM/dd HH:mm), as the program's own chooser shows them, each as wide as its title and
// texts.
#pragma once
#include <QFileDialog>

namespace plat {

// Gives `dlg` (a dialog that does not use the desktop's native one) the Japanese columns,
// shown whole (show_columns_whole).
void japanese_columns(QFileDialog& dlg);

// While `dlg` (not the desktop's native one) shows, the size, type and date columns of its
// detail list are as wide as their titles and texts, and the dialog (within its screen) as
// wide as its columns.
void show_columns_whole(QFileDialog& dlg);

}  // namespace plat
