/*
 * Locates and reads the INI configuration and keeps the installation folder for the rest of the
 * process.
 */
#include "app/config.h"

#include <QFileInfo>
#include <QSettings>

namespace numira {

namespace {
// Function-local static shared by InstallationFolder and SetInstallationFolder; empty until it is
// set.
QString& Folder() {
  static QString folder;
  return folder;
}
}  // namespace

QString ConfigurationFilePath() {
  // A non-empty NUMIRA_CONFIG wins; an empty value counts as unset.
  QString path = qEnvironmentVariable("NUMIRA_CONFIG");
  if (!path.isEmpty()) return path;
  return QStringLiteral("/etc/numira/numira.conf");
}

AppConfiguration ReadConfiguration(const QString& path) {
  AppConfiguration config;
  QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return config;
  // An INI file is data: QSettings parses it and runs nothing.
  QSettings settings(path, QSettings::IniFormat);
  // A format or access error also leaves found false.
  if (settings.status() != QSettings::NoError) return config;
  config.found = true;
  config.bin_path = settings.value(QStringLiteral("Numira/BinPath")).toString();
  return config;
}

const QString& InstallationFolder() { return Folder(); }
void SetInstallationFolder(const QString& folder) { Folder() = folder; }

}  // namespace numira
