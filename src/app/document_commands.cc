// The document commands of the main window: new, open, save, save as,
// exit, undo and redo, the about box and the web site.
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <algorithm>

#include "app/about_dialog.h"
#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/maker_info.h"
#include "app/page_painter.h"
#include "app/qt_text.h"
#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"

namespace numira {

namespace {
constexpr int32_t kNewDocumentColumnWidth = 64;
}  // namespace

void MainWindow::UpdateCaption() {
  QString title = AppText(sAppTitle);
  if (!document_file_name_.isEmpty()) {
    title +=
        QStringLiteral(" [") + QFileInfo(document_file_name_).fileName() + u']';
    recent_.Add(document_file_name_);
  }
  setWindowTitle(title);
}

bool MainWindow::AskToSave() {
  if (!modified_) return true;
  switch (ConfirmYesNoCancel(AppText(sSaveChangesQuestion),
                             UiDialogs::Answer::kYes)) {
    case UiDialogs::Answer::kYes:
      Save();
      // A cancelled save-as dialog leaves the document modified: stop.
      return !modified_;
    case UiDialogs::Answer::kNo:
      return true;
    case UiDialogs::Answer::kCancel:
      break;
  }
  return false;
}

void MainWindow::NewDocument() {
  if (!AskToSave()) return;
  workbook_->ResetContent();
  workbook_->AppendSheet();
  modified_ = false;
  document_file_name_.clear();
  UpdateCaption();
  workbook_->current_sheet()->options().default_column_width =
      kNewDocumentColumnWidth;
  grid_->ResetView();
}

void MainWindow::Open() {
  open_completed_ = false;
  QString path = Dialogs().GetOpenFileName(this, OpenFileFilters());
  if (path.isEmpty()) return;
  OpenPath(path);
}

void MainWindow::OpenRecent(const QString& path) {
  open_completed_ = false;
  if (path.isEmpty()) return;
  OpenPath(path);
}

void MainWindow::OpenPath(const QString& path) {
  // A load that fails keeps the document and its name: a later save must
  // not write the old content over the file that failed to load.
  QString previous = document_file_name_;
  document_file_name_ = path;
  try {
    LoadDocument(path);
  } catch (...) {
    document_file_name_ = previous;
    throw;
  }
  modified_ = false;
  open_completed_ = true;
}

void MainWindow::LoadDocument(const QString& path) {
  BeginBusy(AppText(sLoading));
  struct Done {
    MainWindow* window;
    ~Done() { window->EndBusy(); }
  } done{this};
  workbook_->LoadFromFile(ToFileName(path));
  UpdateCaption();
  // What the load kept without refusing the file, told once.
  QStringList warnings;
  for (const std::u16string& warning : workbook_->LoadWarnings())
    warnings << ToQString(warning);
  if (!warnings.isEmpty()) ShowInformation(warnings.join(u'\n'));
}

void MainWindow::SaveDocument(const QString& path) {
  {
    BeginBusy(AppText(sSaving));
    struct Done {
      MainWindow* window;
      ~Done() { window->EndBusy(); }
    } done{this};
    workbook_->SaveToFile(ToFileName(path));
  }
  UpdateCaption();
}

void MainWindow::Save() {
  if (document_file_name_.isEmpty()) {
    SaveAs();
    return;
  }
  SaveDocument(document_file_name_);
  modified_ = false;
}

void MainWindow::SaveAs() {
  // The document's own format first, when it can be saved in it.
  QString suffix = QFileInfo(document_file_name_).suffix().toLower();
  QList<FileFilter> filters = SaveFileFilters();
  bool savable = std::any_of(
      filters.begin(), filters.end(),
      [&](const FileFilter& f) { return FilterSuffix(f) == suffix; });
  QString path = Dialogs().GetSaveFileName(
      this, filters, savable ? suffix : QStringLiteral("xlsx"));
  if (path.isEmpty()) return;
  document_file_name_ = path;
  SaveDocument(path);
  modified_ = false;
}

void MainWindow::ExportToPdf() {
  // The document's name with ".PDF" for its extension; its file name (no
  // folder) titles the PDF.
  QString proposed = document_file_name_;
  qsizetype dot = proposed.lastIndexOf(u'.');
  qsizetype slash = proposed.lastIndexOf(u'/');
  if (dot > slash) proposed = proposed.left(dot) + QStringLiteral(".PDF");
  QString path = Dialogs().GetSaveFileName(
      this, {{AppText(sFilterPdf), {QStringLiteral("*.PDF")}}},
      QStringLiteral("pdf"), proposed);
  if (path.isEmpty()) return;
  QString error;
  if (!ExportPdf(workbook_.get(), path,
                 QFileInfo(document_file_name_).fileName(), &error)) {
    throw Error(ToU16(error));
  }
}

void MainWindow::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QFileInfo(document_file_name_).fileName());
  if (!Dialogs().RunPrintDialog(this, &printer)) return;
  Sheet* sheet = workbook_->current_sheet();
  const Selection& selection = sheet->selection();
  std::unique_ptr<PrintedWorkbook> printed;
  if (printer.printRange() == QPrinter::Selection && !selection.areas.empty()) {
    CellArea area = selection.areas.front();
    for (const CellArea& a : selection.areas) area = area.United(a);
    printed =
        std::make_unique<PrintedWorkbook>(sheet, area, document_file_name_);
  } else {
    printed =
        std::make_unique<PrintedWorkbook>(workbook_.get(), document_file_name_);
  }
  int current = -1;
  if (printer.printRange() == QPrinter::CurrentPage) {
    current = std::max(0, printed->PageOf(sheet, selection.focused_row,
                                          selection.focused_column));
  }
  QString error;
  if (!PrintPages(printed.get(), &printer, current, &error))
    throw Error(ToU16(error));
}

void MainWindow::Exit() {
  if (!AskToSave()) return;
  close();
}

void MainWindow::Undo() {
  // While a cell is being edited, the editor undoes its own typing.
  if (grid_->IsEditing()) {
    grid_->Editor()->undo();
    return;
  }
  workbook_->history().Undo(1);
}

void MainWindow::Redo() {
  if (grid_->IsEditing()) {
    grid_->Editor()->redo();
    return;
  }
  workbook_->history().Redo(1);
}

void MainWindow::About() {
  AboutDialog dialog(this);
  Dialogs().ExecDialog(&dialog);
}

void MainWindow::OpenWebSite() {
  HideBackstage();
  OpenExternalAddress(QString::fromLatin1(kMakerWebAddress));
}

}  // namespace numira
