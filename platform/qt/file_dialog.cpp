#include "platform/qt/file_dialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/qt/qtext.h"

namespace plat {

namespace {

// The columns of the dialog's file system model, in the program's language.
class JapaneseColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
      return QIdentityProxyModel::data(index, role);
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!fs) return QIdentityProxyModel::data(index, role);
    const QFileInfo info = fs->fileInfo(mapToSource(index));
    switch (index.column()) {
      case 1: {  // as the desktop's file lists count: whole KB, rounded up
        if (info.isDir()) return QString();
        const qint64 kb = (info.size() + 1023) / 1024;
        QString digits = QString::number(kb);
        for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
        return digits + QStringLiteral(" KB");
      }
      case 2:
        if (info.isDir()) return to_qstring("フォルダー");
        if (info.suffix().isEmpty()) return to_qstring("ファイル");
        return info.suffix().toUpper() + to_qstring(" ファイル");
      default:
        return info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
      return QIdentityProxyModel::headerData(section, o, role);
    static const char* const names[] = {"名前", "サイズ", "種類", "更新日時"};
    return to_qstring(names[section]);
  }
};

// Widens the size, type and date columns to their titles and texts, then the dialog (within
// its screen) to the columns.
void fit_columns(QFileDialog* d) {
  auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list || !list->isVisible()) return;
  QHeaderView* h = list->header();
  for (int i = 1; i < h->count(); ++i)
    if (!h->isSectionHidden(i))
      h->resizeSection(i, std::max({h->sectionSize(i), h->sectionSizeHint(i),
                                    static_cast<QAbstractItemView*>(list)->sizeHintForColumn(i)}));
  const int missing = h->length() - list->viewport()->width();
  if (missing <= 0) return;
  const QRect area = d->screen()->availableGeometry();
  const int frame = d->frameGeometry().width() - d->width();
  d->resize(std::min(d->width() + missing + 2, area.width() - frame), d->height());
  if (d->frameGeometry().right() > area.right())
    d->move(std::max(area.left(), area.right() + 1 - d->frameGeometry().width()), d->y());
}

}  // namespace

void japanese_columns(QFileDialog& dlg) {
  dlg.setProxyModel(new JapaneseColumns(&dlg));
  show_columns_whole(dlg);
}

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

}  // namespace plat
