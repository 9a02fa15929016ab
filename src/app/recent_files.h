// The per-user list of recently used documents: at most ten full paths,
// most recent first, without duplicates, kept with QSettings in the user's
// configuration folder ($XDG_CONFIG_HOME/numira/recent.conf).
#ifndef NUMIRA_APP_RECENT_FILES_H_
#define NUMIRA_APP_RECENT_FILES_H_

#include <QString>
#include <QStringList>

namespace numira {

class RecentFiles {
 public:
  static constexpr int kMaxEntries = 10;

  // The list is not kept anywhere until a store is set (a missing
  // configuration leaves it unset).
  void SetStore(const QString& settings_file);
  bool HasStore() const { return !store_.isEmpty(); }
  // The default store in the user's configuration folder.
  static QString DefaultStore();

  // Puts the path at the front (moving it there when already listed).
  void Add(const QString& path);
  QStringList Entries() const;

 private:
  QString store_;
};

// How a recent entry shows in the backstage view: the file name without
// its folder and without its last four characters; the full path; and the
// path with every folder separator shown as " » ".
QString RecentCaption(const QString& path);
QString RecentDescription(const QString& path);

}  // namespace numira

#endif  // NUMIRA_APP_RECENT_FILES_H_
