/*
 * Keeps the recent-document list in an INI file through QSettings, opening the file anew on each
 * call. SetStore must come first: with no store, Entries returns an empty list and Add does
 * nothing. Add reads the list through Entries, drops entries for the same document, puts the new
 * path first, trims the list and writes it back. RecentCaption and RecentDescription only reshape
 * a path string for display.
 */
#include "app/recent_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace numira {

namespace {
const char kKey[] = "MRUList/Files";
}  // namespace

QString RecentFiles::DefaultStore() {
  return QStandardPaths::writableLocation(
             QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/numira/recent.conf");
}

void RecentFiles::SetStore(const QString& settings_file) {
  store_ = settings_file;
}

QStringList RecentFiles::Entries() const {
  if (store_.isEmpty()) return {};
  QSettings settings(store_, QSettings::IniFormat);
  QStringList entries = settings.value(kKey).toStringList();
  // Blank entries and any past kMaxEntries are dropped on each read, so at most ten real paths
  // come back, whatever the file holds.
  entries.removeAll(QString());
  if (entries.size() > kMaxEntries) entries = entries.mid(0, kMaxEntries);
  return entries;
}

void RecentFiles::Add(const QString& path) {
  if (store_.isEmpty() || path.isEmpty()) return;
  QStringList entries = Entries();
  // One document, one entry: compare the cleaned absolute paths.
  QString key = QDir::cleanPath(QDir(path).absolutePath());
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const QString& entry) {
                                 return QDir::cleanPath(
                                            QDir(entry).absolutePath()) == key;
                               }),
                entries.end());
  // The path is stored as given, not in its cleaned absolute form.
  entries.prepend(path);
  while (entries.size() > kMaxEntries) entries.removeLast();
  QSettings settings(store_, QSettings::IniFormat);
  settings.setValue(kKey, entries);
  settings.sync();
}

QString RecentCaption(const QString& path) {
  qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  QString name = path.mid(slash + 1);
  // For example, "/data/budget.ods" gives the name "budget.ods" (10 characters), which keeps its
  // first 6, "budget". A name of four characters or fewer becomes empty.
  return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString RecentDescription(const QString& path) {
  QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")),
                                 Qt::SkipEmptyParts);
  return parts.join(QStringLiteral(" » "));
}

}  // namespace numira
