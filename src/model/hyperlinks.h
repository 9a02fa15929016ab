// Hyperlinks of a sheet: a link over a rectangle of cells to a web or file
// address, a place in the workbook, or an e-mail address.
#ifndef NUMIRA_MODEL_HYPERLINKS_H_
#define NUMIRA_MODEL_HYPERLINKS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.h"

namespace numira {

class Workbook;
class DefinedName;
class Sheet;
class Hyperlinks;

enum class HyperlinkKind : uint8_t { kAddress = 0, kDocument = 1, kEmail = 2 };

// What opens addresses: the application's shell; the model never runs one.
class HyperlinkOpener {
 public:
  virtual ~HyperlinkOpener() = default;
  // Opens a web or file address or a "mailto:" link; false on failure.
  virtual bool Open(const std::u16string& target) = 0;
};

// The data of a hyperlink, kept whole so that undo can exchange it.
struct HyperlinkData {
  HyperlinkKind kind = HyperlinkKind::kAddress;
  std::u16string display_text;
  std::u16string screen_tip;
  std::u16string value;  // as stored (document targets without the "=")
  // Address: a place inside the addressed document ("Foglio2!A1" in
  // another workbook, a web page's anchor), kept apart as files write it.
  std::u16string location;
  enum Flags : uint8_t {
    kDisplayTextSet = 1,
    kScreenTipSet = 2,
    kValueSet = 4,
    kVisited = 8,
  };
  uint8_t flags = 0;
  // E-mail: the subject (the address is `value` after "mailto:").
  std::u16string subject;
  // Document: the target.
  Sheet* target_sheet = nullptr;
  CellArea target_area{-1, -1, -1, -1};
  std::u16string target_name;  // a defined name's caption
};

class Hyperlink {
 public:
  Hyperlink(Hyperlinks* owner, const CellArea& area);

  Hyperlinks* owner() const { return owner_; }
  // The covered cells; left and top read at least 0.
  CellArea Area() const;
  void SetArea(const CellArea& area);
  bool IsAreaValid() const;

  HyperlinkKind Kind() const { return data_.kind; }
  // "mailto:address?subject=...", "=Sheet!A1", or the address as stored
  // (with "#" and its location when it has one).
  std::u16string Value() const;
  // Drops the location.
  void SetValue(std::u16string_view text);
  // An address and a place inside the document it addresses, as a file
  // gives them apart (an empty location: SetValue).
  void SetAddress(std::u16string_view address, std::u16string_view location);
  std::u16string DisplayText() const;
  void SetDisplayText(std::u16string_view text);
  std::u16string ScreenTip() const;
  void SetScreenTip(std::u16string_view text);
  bool Visited() const { return data_.flags & HyperlinkData::kVisited; }
  // Document targets: valid when they name a defined name, or a sheet and an
  // area within the sheet.
  bool IsTargetValid() const;

  // Follows the link: selects the target in the workbook, or asks the opener
  // to open the address (raising ""%s" cannot be opened." when it fails).
  void Execute(HyperlinkOpener* opener);

  int Index() const;
  void SetIndex(int index);
  // Copies area, kind and data from another hyperlink.
  void Assign(const Hyperlink& other);
  const HyperlinkData& data() const { return data_; }
  // Exchanges data and area (undo).
  void Exchange(HyperlinkData* data, CellArea* area);
  // Gives the covered cells the hyperlink look.
  void RefreshCells();

 private:
  void ParseDocumentTarget();
  void DropDeadTargets() const;
  Hyperlinks* owner_;
  CellArea area_;
  mutable HyperlinkData data_;
};

class Hyperlinks {
 public:
  explicit Hyperlinks(Sheet* sheet) : sheet_(sheet) {}
  ~Hyperlinks();

  Sheet* sheet() const { return sheet_; }
  Hyperlink* Add(const CellArea& area);
  Hyperlink* Add(int32_t row, int32_t column) {
    return Add(CellArea::Cell(row, column));
  }
  // The newest hyperlink covering the position, or nullptr.
  Hyperlink* FindAt(int32_t row, int32_t column);
  // Frees every hyperlink whose top-left corner lies in the area.
  void DeleteInArea(const CellArea& area);
  void Delete(Hyperlink* link);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  Hyperlink* item(int index) const { return items_[index].get(); }
  int IndexOf(const Hyperlink* link) const;
  void Move(Hyperlink* link, int index);

 private:
  Sheet* sheet_;
  std::vector<std::unique_ptr<Hyperlink>> items_;
  Hyperlink* cached_ = nullptr;
};

// The colour cells of a hyperlink take.
constexpr uint32_t kHyperlinkColor = 0x00C1630D;  // RGB(13, 99, 193)

}  // namespace numira

#endif  // NUMIRA_MODEL_HYPERLINKS_H_
