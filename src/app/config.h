// The machine-wide configuration: an INI file named by $NUMIRA_CONFIG, else
// /etc/numira/numira.conf, whose group [Numira] holds BinPath, the
// installation folder. It is read once at start-up and never executed.
#ifndef NUMIRA_APP_CONFIG_H_
#define NUMIRA_APP_CONFIG_H_

#include <QString>

namespace numira {

struct AppConfiguration {
  bool found = false;  // false: the configuration is missing
  QString bin_path;    // empty when the key is missing
};

// The file the configuration is read from.
QString ConfigurationFilePath();

// Reads the configuration file; a missing or unreadable file gives
// found == false.
AppConfiguration ReadConfiguration(const QString& path);

// The installation folder read at start-up (empty without a configuration).
const QString& InstallationFolder();
void SetInstallationFolder(const QString& folder);

}  // namespace numira

#endif  // NUMIRA_APP_CONFIG_H_
