#include "tabulon/file_choosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/core/system.h"
#include "platform/qt/qtext.h"

QString choose_folder(QWidget* owner, const QString& start) {
  QFileDialog dlg(owner, QStringLiteral("Select Folder"));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  const bool there = !start.isEmpty() && QDir(start).exists();
  dlg.setDirectory(there ? start : plat::path_to_qstring(plat::desktop_folder()));
  show_columns_whole(dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front();
}

namespace {

// Widens the size, type and date columns to their titles and texts, then the dialog (within
// its screen) to the columns.
void fit_columns(QFileDialog* d) {
  auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list || !list->isVisible()) return;
  QHeaderView* h = list->header();
  for (int i = 1; i < h->count(); ++i)
    if (!h->isSectionHidden(i))
      h->resizeSection(i, std::max({h->sectionSize(i), h->sectionSizeHint(i), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(i)}));
  const int missing = h->length() - list->viewport()->width();
  if (missing <= 0) return;
  const QRect area = d->screen()->availableGeometry();
  const int frame = d->frameGeometry().width() - d->width();
  d->resize(std::min(d->width() + missing + 2, area.width() - frame), d->height());
  if (d->frameGeometry().right() > area.right())
    d->move(std::max(area.left(), area.right() + 1 - d->frameGeometry().width()), d->y());
}

}  // namespace

void show_columns_whole(QFileDialog& dlg) {
  // Once the dialog shows its list at its own size, and again as the list's folder is read.
  QTimer::singleShot(0, &dlg, [d = &dlg] {
    fit_columns(d);
    auto* model = d->findChild<QFileSystemModel*>();
    if (!model) return;
    auto later = [d] { QTimer::singleShot(0, d, [d] { fit_columns(d); }); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, d, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, d, later);
  });
}
