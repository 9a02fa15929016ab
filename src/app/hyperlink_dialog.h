// The hyperlink dialog and the hyperlink commands of the cell context menu:
// insert or edit the focused cell's hyperlink, open it, remove the
// hyperlinks of the selection. Each change is one undo step.
#ifndef NUMIRA_APP_HYPERLINK_DIALOG_H_
#define NUMIRA_APP_HYPERLINK_DIALOG_H_

#include <QString>

namespace numira {

class MainWindow;

// Asks for a hyperlink of the focused cell (the one it has, or a new one
// over the selected area holding the focused cell) and applies it.
void EditHyperlink(MainWindow* window);
// Follows the focused cell's hyperlink through the workbook's opener.
void OpenHyperlink(MainWindow* window);
// Removes the hyperlinks of the selection and of the focused cell.
void RemoveHyperlinks(MainWindow* window);

// The value text of a link to a place in the workbook: "=" and the
// reference, preceded by the sheet's name (quoted when needed) and "!".
QString DocumentHyperlinkValue(const QString& sheet, const QString& reference);
// The value text of an e-mail link.
QString EmailHyperlinkValue(const QString& address, const QString& subject);
// A web address typed without its scheme ("www.example.com") gains
// "http://"; other texts stay as typed.
QString CompleteWebAddress(const QString& address);

}  // namespace numira

#endif  // NUMIRA_APP_HYPERLINK_DIALOG_H_
