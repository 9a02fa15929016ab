// The about box: product, version, the maker's addresses and a picture.
#ifndef NUMIRA_APP_ABOUT_DIALOG_H_
#define NUMIRA_APP_ABOUT_DIALOG_H_

#include <QDialog>

class QLabel;

namespace numira {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  QLabel* TitleLabel() const { return title_; }
  QLabel* VersionLabel() const { return version_; }

 private:
  QLabel* title_;
  QLabel* version_;
};

// The program's version as four numbers joined by "." ("0.1.0.0").
QString FileVersionText();

// Opens a web or mail address; false when the desktop could not.
bool OpenExternalAddress(const QString& address);

}  // namespace numira

#endif  // NUMIRA_APP_ABOUT_DIALOG_H_
