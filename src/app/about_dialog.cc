/*
 * Builds the About dialog: a bold title, version and maker lines, mail and web links, a logo and
 * an OK button, laid out in a two-column grid. Each link is a plain label whose activation goes
 * through OpenExternalAddress, which parses the address strictly and accepts only a short list of
 * schemes before handing the URL to the desktop service. The window title carries the build
 * number, padded to four parts by FileVersionText.
 */
#include "app/about_dialog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/icons.h"
#include "app/maker_info.h"

namespace numira {

QString FileVersionText() {
  QStringList parts =
      QString::fromLatin1(NUMIRA_VERSION).split(u'.', Qt::SkipEmptyParts);
  while (parts.size() < 4) parts << QStringLiteral("0");
  return parts.mid(0, 4).join(u'.');
}

bool OpenExternalAddress(const QString& address) {
  // Never through a shell: the desktop service gets a URL.
  // Only the kinds of address a workbook's hyperlinks are made of: a
  // scheme that hands the address to some other registered handler is
  // refused.
  QUrl url(address, QUrl::StrictMode);
  // An address that is not a valid URL under strict parsing is refused before its scheme is looked
  // at.
  if (!url.isValid()) return false;
  static const QStringList kSchemes = {
      QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
      QStringLiteral("mailto"), QStringLiteral("file")};
  // The comparison ignores case, so "HTTP" and "MailTo" pass as well.
  if (!kSchemes.contains(url.scheme(), Qt::CaseInsensitive)) return false;
  return QDesktopServices::openUrl(url);
}

namespace {

QLabel* Link(const QString& shown, const QString& target,
             ResourceId failure_text, QWidget* parent) {
  // The target and the shown text are both HTML-escaped, so quotes or angle brackets in an address
  // cannot break the anchor markup.
  auto* label =
      new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(target.toHtmlEscaped(), shown.toHtmlEscaped()),
                 parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // With external links off, a click reaches only the handler below and therefore the scheme
  // check.
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [failure_text](const QString& link) {
                     // A false return ends silently; only an exception shows this link's own
                     // failure text, either the mailer one or the browser one.
                     try {
                       OpenExternalAddress(link);
                     } catch (...) {
                       ShowInformation(AppText(failure_text));
                     }
                   });
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(AppText(sAboutCaption) + QStringLiteral(" [Build ") +
                 FileVersionText() + u']');
  auto* grid = new QGridLayout(this);
  auto* texts = new QVBoxLayout;
  title_ = new QLabel(AppText(sAppTitle), this);
  QFont title_font = title_->font();
  title_font.setBold(true);
  title_font.setPointSizeF(title_font.pointSizeF() * 2);
  title_->setFont(title_font);
  title_->setStyleSheet(QStringLiteral("color: #800000;"));
  texts->addWidget(title_);
  version_ = new QLabel(AppText(sAboutVersion), this);
  texts->addWidget(version_);
  texts->addWidget(new QLabel(AppText(sAboutMaker), this));
  texts->addWidget(new QLabel(QString::fromUtf8(kMakerPostalAddress), this));
  texts->addWidget(new QLabel(QString::fromUtf8(kMakerPhoneFax), this));
  QString info_mail = QString::fromLatin1(kMakerInfoMail);
  texts->addWidget(Link(info_mail, QStringLiteral("mailto:") + info_mail,
                        sCannotStartMailer, this));
  QString web = QString::fromLatin1(kMakerWebAddress);
  texts->addWidget(Link(web, web, sCannotStartBrowser, this));
  texts->addWidget(new QLabel(AppText(sAboutSupport) + QStringLiteral(": ") +
                                  QString::fromLatin1(kMakerSupportPhone),
                              this));
  QString support_mail = QString::fromLatin1(kMakerSupportMail);
  texts->addWidget(Link(support_mail, QStringLiteral("mailto:") + support_mail,
                        sCannotStartMailer, this));
  texts->addStretch(1);
  grid->addLayout(texts, 0, 0);
  auto* picture = new QLabel(this);
  // The logo is drawn at 176 pixels and the label is fixed to that size, so the second column
  // reserves exactly that space.
  picture->setPixmap(MakeLogo(176));
  picture->setFixedSize(176, 176);
  grid->addWidget(picture, 0, 1, Qt::AlignTop);
  auto* ok = new QPushButton(AppText(sOk), this);
  ok->setDefault(true);
  ok->setObjectName(QStringLiteral("ButtonOK"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The OK button spans both columns of the second row, and as the default button it is also
  // triggered by Enter.
  grid->addWidget(ok, 1, 0, 1, 2, Qt::AlignRight);
  // Fixed size; Esc (the cancel button's key) closes it as well.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace numira
