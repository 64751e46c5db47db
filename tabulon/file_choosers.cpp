/*
 * Shows a non-native "Select Folder" dialog of folders only, sized by show_columns_whole, and
 * returns the chosen folder or an empty string.
 */
#include "tabulon/file_choosers.h"

#include <QDir>
#include <QFileDialog>

#include "platform/core/system.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qtext.h"

QString choose_folder(QWidget* owner, const QString& start) {
  QFileDialog dlg(owner, QStringLiteral("Select Folder"));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  // A start folder that no longer exists falls back to the desktop.
  const bool there = !start.isEmpty() && QDir(start).exists();
  dlg.setDirectory(there ? start : plat::path_to_qstring(plat::desktop_folder()));
  plat::show_columns_whole(dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front();
}
