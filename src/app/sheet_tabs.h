// The tabs of the workbook's visible sheets under the grid.
#ifndef NUMIRA_APP_SHEET_TABS_H_
#define NUMIRA_APP_SHEET_TABS_H_

#include <QTabBar>

namespace numira {

class Workbook;

class SheetTabs : public QTabBar {
  Q_OBJECT
 public:
  explicit SheetTabs(QWidget* parent = nullptr);
  void SetWorkbook(Workbook* workbook) { workbook_ = workbook; }
  // Shows the workbook's sheets and the active one.
  void Update();

 protected:
  // A right click makes the tab's sheet current and offers inserting,
  // deleting and renaming sheets (the Home tab's commands).
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  Workbook* workbook_ = nullptr;
  bool updating_ = false;
};

}  // namespace numira

#endif  // NUMIRA_APP_SHEET_TABS_H_
