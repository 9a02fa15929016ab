// Conversions at the Qt edge: the model speaks UTF-16 std::u16string, the
// widgets QString.
#ifndef NUMIRA_APP_QT_TEXT_H_
#define NUMIRA_APP_QT_TEXT_H_

#include <QString>
#include <string>
#include <string_view>

namespace numira {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return text.toStdU16String();
}

// File names travel to the model in UTF-8.
inline std::string ToFileName(const QString& path) {
  return path.toUtf8().toStdString();
}

}  // namespace numira

#endif  // NUMIRA_APP_QT_TEXT_H_
