#include "platform/qt/file_dialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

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

}  // namespace

void japanese_columns(QFileDialog& dlg) { dlg.setProxyModel(new JapaneseColumns(&dlg)); }

}  // namespace plat
