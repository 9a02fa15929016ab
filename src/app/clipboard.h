// Cut, copy and paste of cells. Inside the program a copied block keeps
// values, formulas (their relative references move with the target),
// styles and merged areas; other programs receive the block as
// tab-separated text and as an HTML table, and text they copied is pasted
// through the typed-text conversion. A cut block is moved by its paste.
#ifndef NUMIRA_APP_CLIPBOARD_H_
#define NUMIRA_APP_CLIPBOARD_H_

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "model/types.h"

namespace numira {

class Workbook;
class Sheet;
struct ClipboardBlock;
struct PasteSpecial;

class CellClipboard {
 public:
  CellClipboard();
  ~CellClipboard();
  CellClipboard(const CellClipboard&) = delete;
  CellClipboard& operator=(const CellClipboard&) = delete;

  // Copies the selection of `sheet` (one area) to the clipboard; with `cut`
  // the next paste moves it.
  void Copy(Sheet& sheet, bool cut);
  // Pastes into every selected area of `sheet` as one undo step: the
  // program's own block when the system clipboard still holds it, else the
  // clipboard's text.
  void Paste(Sheet& sheet);
  // Pastes the program's own copied block at the selection's top-left as
  // one undo step, as `how` says; a cut block or another program's text is
  // pasted plainly.
  void PasteSpecial(Sheet& sheet, const numira::PasteSpecial& how);
  // Whether the clipboard still holds the program's own copied (not cut)
  // block.
  bool HoldsOwnCopy() const;
  // Whether a paste has anything to paste.
  bool CanPaste() const;
  // The area the last cut or copy took (invalid when none).
  CellArea SourceArea() const;
  bool IsCut() const;
  // Forgets the block (the system clipboard keeps its text).
  void Clear();

  // The text form of a block: rows separated by line ends, cells by tabs;
  // cells holding tabs, line ends or quotes are quoted.
  static QString ToText(const QList<QStringList>& rows);
  // Reads that form back (also what other programs put on the clipboard).
  static QList<QStringList> ParseText(const QString& text);
  // Pastes text at the top-left cell of every selected area, each cell
  // through the typed-text conversion.
  static void PasteText(Sheet& sheet, const QString& text);

  // The private clipboard format naming the program's own block.
  static const char kMimeType[];

 private:
  std::unique_ptr<ClipboardBlock> block_;
};

}  // namespace numira

#endif  // NUMIRA_APP_CLIPBOARD_H_
