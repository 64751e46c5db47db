/*
 * Converts path text between a field's QString and the kept bytes: CP932 when the conversion
 * reports no loss, otherwise the UTF-8 bytes.
 */
#include "common/widgets/path_field.h"

#include "common/text_file.h"
#include "platform/core/cp932.h"
#include "platform/qt/qtext.h"

std::string field_path_text(const QString& shown) {
  bool lossless = true;
  std::string cp = plat::from_qstring(shown, &lossless);
  if (lossless) return cp;
  const QByteArray u = shown.toUtf8();
  return std::string(u.constData(), static_cast<std::size_t>(u.size()));
}

QString kept_text_to_qstring(std::string_view kept) {
  const QString u = QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
  const QByteArray back = u.toUtf8();
  const bool utf8 = std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == kept;
  bool lossless = true;
  plat::utf8_to_cp932(kept, &lossless);
  // UTF-8 is chosen only when the bytes survive a QString round trip unchanged and do not convert
  // to CP932 without loss; all else reads as CP932.
  return utf8 && !lossless ? u : plat::to_qstring(kept);
}

QString path_field_text(std::string_view kept) {
  if (holds_native_bytes(kept))
    return QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
  return plat::to_qstring(kept);
}
