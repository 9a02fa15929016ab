// CellStyle: the facade through which a cell, a row or column, or
// the workbook's default style reads and changes its style handle. Writes
// build a changed private copy, intern it and switch to the interned result
// (copy on write); BeginUpdate/EndUpdate group several writes into one new
// handle. A facade is a short-lived value: get it, use it, drop it.
#ifndef NUMIRA_MODEL_CELL_STYLE_H_
#define NUMIRA_MODEL_CELL_STYLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/handles.h"

namespace numira {

class Workbook;
class Cell;
class SheetItem;
class CellStyle;

class CellFont {
 public:
  explicit CellFont(CellStyle* style) : style_(style) {}
  const FontHandle& handle() const;
  const std::u16string& Name() const { return handle().name; }
  int32_t Size() const { return handle().size; }
  uint32_t Color() const { return handle().color; }
  uint8_t Charset() const { return handle().charset; }
  uint8_t Pitch() const { return handle().pitch; }
  uint8_t Style() const { return handle().style; }
  void SetName(std::u16string_view name);
  void SetSize(int32_t size);
  void SetColor(uint32_t color);
  void SetCharset(uint8_t charset);
  void SetPitch(uint8_t pitch);
  void SetStyle(uint8_t style);
  // Sets or clears one FontStyle bit.
  void SetStyleBit(FontStyle bit, bool on);
  void Assign(const FontHandle& font);

 private:
  template <class F>
  void Change(F&& mutate);
  CellStyle* style_;
};

class CellFill {
 public:
  explicit CellFill(CellStyle* style) : style_(style) {}
  const BrushHandle& handle() const;
  uint32_t BackgroundColor() const { return handle().background_color; }
  uint32_t ForegroundColor() const { return handle().foreground_color; }
  uint8_t Style() const { return handle().style; }
  void SetBackgroundColor(uint32_t color);
  void SetForegroundColor(uint32_t color);
  void SetStyle(uint8_t style);
  void Assign(const BrushHandle& brush);

 private:
  template <class F>
  void Change(F&& mutate);
  CellStyle* style_;
};

class CellBorder {
 public:
  CellBorder(CellStyle* style, BorderSide side) : style_(style), side_(side) {}
  const BorderLine& line() const;
  uint32_t Color() const { return line().color; }
  BorderStyle Style() const { return line().style; }
  void SetColor(uint32_t color);
  void SetStyle(BorderStyle style);
  void Assign(const BorderLine& line);
  // Default style and colour.
  void Reset() { Assign(BorderLine{}); }

 private:
  CellStyle* style_;
  BorderSide side_;
};

class CellNumberFormat {
 public:
  explicit CellNumberFormat(CellStyle* style) : style_(style) {}
  const FormatHandle& handle() const;
  const std::u16string& FormatCode() const { return handle().code; }
  int32_t FormatCodeID() const { return handle().id; }
  // A predefined code selects its id; other codes make a custom handle.
  void SetFormatCode(std::u16string_view code);
  // Raises "The "%d" format code ID is invalid" for an unknown id.
  void SetFormatCodeID(int32_t id);
  bool IsDateTime() const { return handle().IsDateTime(); }
  bool IsText() const { return handle().IsText(); }

 private:
  CellStyle* style_;
};

class CellStyle {
 public:
  explicit CellStyle(Cell* cell);
  explicit CellStyle(SheetItem* item);
  explicit CellStyle(Workbook* workbook);  // the default style
  ~CellStyle();
  CellStyle(const CellStyle&) = delete;
  CellStyle& operator=(const CellStyle&) = delete;
  CellStyle(CellStyle&& other) noexcept;

  // The current handle (the private copy while an edit is open).
  CellStyleHandle* Handle() const { return edit_ ? edit_.get() : Stored(); }
  // Switches to another interned handle.
  void SetHandle(CellStyleHandle* handle);
  bool IsDefault() const { return Handle()->is_default(); }

  void BeginUpdate();
  void EndUpdate();
  // Copies alignment, indent, flags, brush, format, font, borders and the
  // named style (not the rotation) from another handle, in one edit.
  void Assign(const CellStyleHandle& source);

  HorzAlign AlignHorz() const { return Handle()->align_horz; }
  int32_t AlignHorzIndent() const { return Handle()->indent; }
  VertAlign AlignVert() const { return Handle()->align_vert; }
  bool Locked() const { return Handle()->flags & kStyleLocked; }
  bool Hidden() const { return Handle()->flags & kStyleHidden; }
  bool ShrinkToFit() const { return Handle()->flags & kStyleShrinkToFit; }
  bool WordWrap() const { return Handle()->flags & kStyleWordWrap; }
  int32_t Rotation() const { return Handle()->rotation; }
  void SetAlignHorz(HorzAlign value);
  void SetAlignHorzIndent(int32_t pixels);  // kept within 0..250
  void SetAlignVert(VertAlign value);
  void SetLocked(bool value) { SetFlag(kStyleLocked, value); }
  void SetHidden(bool value) { SetFlag(kStyleHidden, value); }
  void SetShrinkToFit(bool value) { SetFlag(kStyleShrinkToFit, value); }
  void SetWordWrap(bool value) { SetFlag(kStyleWordWrap, value); }
  void SetRotation(int32_t value);

  CellFont Font() { return CellFont(this); }
  CellFill Brush() { return CellFill(this); }
  CellBorder Borders(BorderSide side) { return CellBorder(this, side); }
  CellNumberFormat DataFormat() { return CellNumberFormat(this); }

  CellStylePool& pool() const { return *pool_; }
  // Opens an edit and returns the private copy to change.
  CellStyleHandle* Edit();

 private:
  enum class OwnerKind : uint8_t { kCell, kItem, kDefault };
  CellStyleHandle* Stored() const;
  void Store(CellStyleHandle* handle);  // moves the owner's reference
  void SetFlag(uint8_t bit, bool value);
  // Owner notifications.
  void StyleChanging();
  void StyleChanged();
  void StyleChangesProcessed(CellStyleHandle* old_handle,
                             CellStyleHandle* new_handle);

  OwnerKind kind_;
  void* owner_;
  CellStylePool* pool_;
  std::unique_ptr<CellStyleHandle> edit_;
  CellStyleHandle* remembered_ = nullptr;
  int lock_ = 0;
};

// Applies to `target` the attributes in which `from` and `to` differ (each
// font, brush and border field separately), keeping the rest: how a row's or
// column's style change reaches its cells.
std::unique_ptr<CellStyleHandle> ApplyStyleDifferences(
    CellStylePool& pool, const CellStyleHandle& target,
    const CellStyleHandle& from, const CellStyleHandle& to);

}  // namespace numira

#endif  // NUMIRA_MODEL_CELL_STYLE_H_
