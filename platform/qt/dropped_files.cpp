/*
 * Collects the local files of a drop from its MIME data, reading the URI list line by line and
 * percent-decoding each kept "file:" URL to raw bytes, or taking Qt's local URLs when there is no
 * list.
 */
#include "platform/qt/dropped_files.h"

#include <QByteArray>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include "platform/qt/qtext.h"

namespace plat {

std::vector<std::filesystem::path> dropped_files(const QMimeData& mime) {
  std::vector<std::filesystem::path> files;
  const QString kList = QStringLiteral("text/uri-list");
  if (!mime.hasFormat(kList)) {
    for (const QUrl& u : mime.urls())
      if (u.isLocalFile()) files.push_back(qstring_to_path(u.toLocalFile()));
    return files;
  }
  for (QByteArray line : mime.data(kList).split('\n')) {
    line = line.trimmed();
    if (!line.startsWith("file:")) continue;  // comments and other schemes
    QByteArray rest = line.mid(5);
    if (rest.startsWith("//")) {  // an authority: the host, empty or this machine
      // The search starts after the "//". For "//host/a", slash is 6, host is "host" and the path
      // is "/a".
      const qsizetype slash = rest.indexOf('/', 2);
      // An authority with no path after it names no file.
      if (slash < 0) continue;
      const QByteArray host = rest.mid(2, slash - 2);
      if (!host.isEmpty() && host != "localhost" &&
          QString::fromUtf8(host) != QSysInfo::machineHostName())
        continue;
      rest = rest.mid(slash);
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
    // A bare "file:" decodes to nothing and is dropped.
    if (!bytes.isEmpty()) files.emplace_back(bytes.toStdString());
  }
  return files;
}

}  // namespace plat
