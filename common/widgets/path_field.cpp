#include "common/widgets/path_field.h"

#include "common/text_file.h"
#include "platform/qt/qtext.h"

std::string field_path_text(const QString& shown) {
  bool lossless = true;
  std::string cp = plat::from_qstring(shown, &lossless);
  if (lossless) return cp;
  const QByteArray u = shown.toUtf8();
  return std::string(u.constData(), static_cast<std::size_t>(u.size()));
}

QString path_field_text(std::string_view kept) {
  if (holds_native_bytes(kept))
    return QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
  return plat::to_qstring(kept);
}
