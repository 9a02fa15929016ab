// Help with functions while a formula is typed: the list of the function
// names that start with the name being typed (Tab or Enter writes the
// chosen one with its "("), and inside a call the tip with the function's
// arguments, the one the caret is in shown in bold.
#ifndef NUMIRA_APP_FUNCTION_TIPS_H_
#define NUMIRA_APP_FUNCTION_TIPS_H_

#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace numira {

class GridView;

class FunctionTips {
 public:
  explicit FunctionTips(GridView* grid);
  ~FunctionTips();
  FunctionTips(const FunctionTips&) = delete;
  FunctionTips& operator=(const FunctionTips&) = delete;

  // The text or the caret of the edit changed.
  void Update();
  // Hides both (the edit ended).
  void Hide();
  // The keys of the list while it shows: Up, Down, Page Up and Down move in
  // it, Tab and Enter write the chosen name, Esc closes it. True when the
  // key was the list's.
  bool HandleKey(QKeyEvent* event);

  QListWidget* List() const { return list_; }
  QLabel* ArgumentTip() const { return tip_; }
  // The argument tip's text (rich text, the current argument in <b>).
  QString ArgumentTipText() const;

 private:
  void UpdateList();
  void UpdateTip();
  // Writes the chosen name with its "(" over the name being typed.
  void Accept();
  // Places a popup under the active editor's caret.
  void PlaceBelowCaret(QWidget* popup);

  GridView* grid_;
  QListWidget* list_;
  QLabel* tip_;
  int name_start_ = -1;  // where the name being typed starts
  // The text at which the user closed the list with Esc: it stays closed
  // until the text changes.
  QString dismissed_text_;
};

}  // namespace numira

#endif  // NUMIRA_APP_FUNCTION_TIPS_H_
