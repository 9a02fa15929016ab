/*
 * Implements the style facades. The font, fill, border and number-format helpers each clone the
 * part they change and return early if the clone still equals the current part. Otherwise they
 * intern the clone, put it into the style's private copy through Edit, and close with EndUpdate.
 * CellStyle counts nested edits in lock_. The outermost BeginUpdate remembers the stored handle
 * and clones it, and the last EndUpdate interns that clone and switches the owner to the result. A
 * switch runs StyleChanging, Store, StyleChanged and StyleChangesProcessed in that order.
 * ApplyStyleDifferences carries only the changed attributes of one handle pair onto another
 * handle.
 */
#include "model/cell_style.h"

#include <algorithm>

#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

// --- Sub-facades -----------------------------------------------------------

const FontHandle& CellFont::handle() const { return *style_->Handle()->font(); }

// Comparing the mutated clone before interning means that a setter given the current value opens
// no edit and sends no notification. Edit and EndUpdate form one pair, so inside an outer
// BeginUpdate the new font joins that grouped change instead of switching the handle at once.
template <class F>
void CellFont::Change(F&& mutate) {
  auto copy = handle().Clone();
  mutate(*copy);
  if (copy->Equals(handle())) return;
  FontHandle* interned = style_->pool().fonts().Intern(std::move(copy));
  style_->Edit()->SetFont(interned);
  style_->EndUpdate();
}

void CellFont::SetName(std::u16string_view name) {
  Change([&](FontHandle& f) { f.name = name; });
}
void CellFont::SetSize(int32_t size) {
  Change([&](FontHandle& f) { f.size = size; });
}
void CellFont::SetColor(uint32_t color) {
  Change([&](FontHandle& f) { f.SetColor(color); });
}
void CellFont::SetCharset(uint8_t charset) {
  Change([&](FontHandle& f) { f.charset = charset; });
}
void CellFont::SetPitch(uint8_t pitch) {
  Change([&](FontHandle& f) { f.pitch = pitch; });
}
void CellFont::SetStyle(uint8_t style) {
  Change([&](FontHandle& f) { f.style = style; });
}
// Turning a bit on ORs it in and turning it off masks it out, so the other style bits are kept.
void CellFont::SetStyleBit(FontStyle bit, bool on) {
  Change([&](FontHandle& f) {
    f.style = on ? (f.style | bit) : (f.style & ~bit);
  });
}
// Copies the listed fields into a clone of the current font, so the result is interned like any
// single-field change; a font equal to the current one leaves the style untouched.
void CellFont::Assign(const FontHandle& font) {
  Change([&](FontHandle& f) {
    f.name = font.name;
    f.charset = font.charset;
    f.color = font.color;
    f.size = font.size;
    f.pitch = font.pitch;
    f.style = font.style;
    f.theme_color = font.theme_color;
    f.omitted = font.omitted;
    f.family = font.family;
    f.scheme = font.scheme;
    f.vert_align = font.vert_align;
  });
}

const BrushHandle& CellFill::handle() const {
  return *style_->Handle()->brush();
}

template <class F>
void CellFill::Change(F&& mutate) {
  auto copy = handle().Clone();
  mutate(*copy);
  if (copy->Equals(handle())) return;
  BrushHandle* interned = style_->pool().brushes().Intern(std::move(copy));
  style_->Edit()->SetBrush(interned);
  style_->EndUpdate();
}

// Setting a plain colour clears the matching theme reference, so the brush no longer ties that
// colour to a theme colour.
void CellFill::SetBackgroundColor(uint32_t color) {
  Change([&](BrushHandle& b) {
    b.background_color = color;
    b.background_theme = {};
  });
}
void CellFill::SetForegroundColor(uint32_t color) {
  Change([&](BrushHandle& b) {
    b.foreground_color = color;
    b.foreground_theme = {};
  });
}
void CellFill::SetStyle(uint8_t style) {
  Change([&](BrushHandle& b) { b.style = style; });
}
void CellFill::Assign(const BrushHandle& brush) {
  Change([&](BrushHandle& b) {
    b.background_color = brush.background_color;
    b.foreground_color = brush.foreground_color;
    b.style = brush.style;
    b.background_theme = brush.background_theme;
    b.foreground_theme = brush.foreground_theme;
  });
}

const BorderLine& CellBorder::line() const {
  return style_->Handle()->borders()->sides[side_];
}

// Only this border's side is replaced in a clone of the whole borders handle, and the other three
// sides are kept. An equal line returns before any edit is opened.
void CellBorder::Assign(const BorderLine& line) {
  if (this->line() == line) return;
  auto copy = style_->Handle()->borders()->Clone();
  copy->sides[side_] = line;
  BordersHandle* interned = style_->pool().borders().Intern(std::move(copy));
  style_->Edit()->SetBorders(interned);
  style_->EndUpdate();
}

// As with the fill, giving a plain colour clears the side's theme reference.
void CellBorder::SetColor(uint32_t color) {
  BorderLine l = line();
  l.color = color;
  l.theme = {};
  Assign(l);
}

void CellBorder::SetStyle(BorderStyle style) {
  BorderLine l = line();
  l.style = style;
  Assign(l);
}

const FormatHandle& CellNumberFormat::handle() const {
  return *style_->Handle()->format();
}

// A code that names a predefined format goes through SetFormatCodeID, so the style stores the
// pool's predefined handle. Any other code becomes a custom handle with id -1.
void CellNumberFormat::SetFormatCode(std::u16string_view code) {
  if (handle().code == code) return;
  FormatPool& formats = style_->pool().formats();
  if (FormatHandle* predefined = formats.PredefinedByCode(code)) {
    SetFormatCodeID(predefined->id);
    return;
  }
  auto h = std::make_unique<FormatHandle>();
  h->code = code;
  h->id = -1;
  FormatHandle* interned = formats.Intern(std::move(h));
  style_->Edit()->SetFormat(interned);
  style_->EndUpdate();
}

// An id the pool does not know throws before the style is touched, so a failed call leaves the
// handle and any open edit as they were.
void CellNumberFormat::SetFormatCodeID(int32_t id) {
  if (handle().id == id) return;
  FormatHandle* predefined = style_->pool().formats().Predefined(id);
  if (predefined == nullptr) {
    throw Error(FormatText(GetResourceText(sInvalidFormatCodeId), id));
  }
  style_->Edit()->SetFormat(predefined);
  style_->EndUpdate();
}

// --- The style facade ------------------------------------------------------

CellStyle::CellStyle(Cell* cell)
    : kind_(OwnerKind::kCell),
      owner_(cell),
      pool_(&cell->workbook()->cell_styles()) {}

// All three owner kinds intern into their workbook's cell-style pool; for an item it is reached
// through the item's sheet.
CellStyle::CellStyle(SheetItem* item)
    : kind_(OwnerKind::kItem),
      owner_(item),
      pool_(&item->sheet()->workbook()->cell_styles()) {}

CellStyle::CellStyle(Workbook* workbook)
    : kind_(OwnerKind::kDefault),
      owner_(workbook),
      pool_(&workbook->cell_styles()) {}

// The source gives up its edit, its remembered reference and its lock count, so its destructor
// cannot release that remembered handle a second time.
CellStyle::CellStyle(CellStyle&& o) noexcept
    : kind_(o.kind_),
      owner_(o.owner_),
      pool_(o.pool_),
      edit_(std::move(o.edit_)),
      remembered_(o.remembered_),
      lock_(o.lock_) {
  o.remembered_ = nullptr;
  o.lock_ = 0;
}

CellStyle::~CellStyle() {
  // An edit left open (an exception between Begin and End) is dropped.
  if (remembered_) remembered_->Release();
}

// A cell keeps only a style id, which is resolved through the pool. An item keeps a handle
// pointer, and the default owner reads the pool's default handle.
CellStyleHandle* CellStyle::Stored() const {
  switch (kind_) {
    case OwnerKind::kCell:
      return pool_->ById(static_cast<Cell*>(owner_)->style_id());
    case OwnerKind::kItem:
      return static_cast<SheetItem*>(owner_)->StyleHandle();
    case OwnerKind::kDefault:
      return pool_->default_handle();
  }
  return nullptr;
}

// The new handle is AddRef'd before the old one is released, so storing a handle that is already
// stored cannot free it. Only cell and item owners reach this, because SetHandle and EndUpdate
// deal with the default owner before calling Store.
void CellStyle::Store(CellStyleHandle* handle) {
  CellStyleHandle* old = Stored();
  handle->AddRef();
  switch (kind_) {
    case OwnerKind::kCell:
      static_cast<Cell*>(owner_)->SetStyleId(handle->id());
      break;
    case OwnerKind::kItem:
      static_cast<SheetItem*>(owner_)->style_ = handle;
      break;
    case OwnerKind::kDefault:
      break;
  }
  old->Release();
}

// A null handle is ignored. For cells and items the old handle gets an extra reference so it stays
// alive through Store, which drops the owner's reference, and through the notifications that
// receive it.
void CellStyle::SetHandle(CellStyleHandle* handle) {
  if (handle == nullptr) return;
  if (kind_ == OwnerKind::kDefault) {
    // The default handle object itself takes the other handle's fields.
    CellStyleHandle* def = pool_->default_handle();
    if (handle == def) return;
    def->CopyFrom(*handle);
    StyleChanged();
    return;
  }
  CellStyleHandle* old = Stored();
  if (old == handle) return;
  StyleChanging();
  old->AddRef();  // keep the old handle alive for the notifications
  Store(handle);
  // While an edit is open, the changed and processed notifications are not sent from here.
  if (lock_ == 0) {
    StyleChanged();
    StyleChangesProcessed(old, handle);
  }
  old->Release();
}

// Each call raises lock_ by one, so every Edit needs its own EndUpdate; the setters below pair
// them.
CellStyleHandle* CellStyle::Edit() {
  BeginUpdate();
  return edit_.get();
}

// Only the outermost call takes the snapshot: a referenced remembered handle and a private clone
// to edit. Nested calls only count.
void CellStyle::BeginUpdate() {
  if (lock_++ == 0) {
    remembered_ = Stored();
    remembered_->AddRef();
    edit_ = remembered_->Clone();
  }
}

// An unbalanced call (lock_ already 0) or an inner level returns. For example, BeginUpdate, then
// Edit, then two EndUpdate calls move lock_ 0→1→2→1→0, and only the last call interns. A copy
// equal to the remembered handle just drops that reference.
void CellStyle::EndUpdate() {
  if (lock_ == 0 || --lock_ > 0) return;
  std::unique_ptr<CellStyleHandle> copy = std::move(edit_);
  CellStyleHandle* old = remembered_;
  remembered_ = nullptr;
  if (copy->Equals(*old)) {
    old->Release();
    return;
  }
  if (kind_ == OwnerKind::kDefault) {
    old->Release();
    pool_->default_handle()->CopyFrom(*copy);
    StyleChanged();
    return;
  }
  // Interning hands back the pool's handle for these fields, which may be one that other owners
  // share. It is held across the switch. If the owner already stores it, the changing and changed
  // notifications are skipped, but the processed step still runs with the remembered old handle.
  CellStyleHandle* result = pool_->Intern(std::move(copy));
  result->AddRef();  // hold it while switching
  if (result != Stored()) {
    StyleChanging();
    Store(result);
    StyleChanged();
  }
  StyleChangesProcessed(old, result);
  result->Release();
  old->Release();
}

void CellStyle::Assign(const CellStyleHandle& source) {
  if (Handle() == &source) return;
  CellStyleHandle* h = Edit();
  h->align_horz = source.align_horz;
  h->indent = source.indent;
  h->align_vert = source.align_vert;
  h->flags = source.flags;
  h->style_format = source.style_format;
  h->SetBrush(source.brush());
  h->SetFormat(source.format());
  h->SetFont(source.font());
  h->SetBorders(source.borders());
  EndUpdate();
}

void CellStyle::SetAlignHorz(HorzAlign value) {
  if (AlignHorz() == value) return;
  Edit()->align_horz = value;
  EndUpdate();
}

// The clamp comes before the comparison. A request of 300 becomes 250 and one of -4 becomes 0, and
// a clamped value equal to the current one changes nothing.
void CellStyle::SetAlignHorzIndent(int32_t pixels) {
  pixels = std::clamp(pixels, 0, 250);
  if (AlignHorzIndent() == pixels) return;
  Edit()->indent = pixels;
  EndUpdate();
}

void CellStyle::SetAlignVert(VertAlign value) {
  if (AlignVert() == value) return;
  Edit()->align_vert = value;
  EndUpdate();
}

void CellStyle::SetRotation(int32_t value) {
  if (Rotation() == value) return;
  Edit()->rotation = value;
  EndUpdate();
}

// The masked flag is turned into a bool so it compares correctly with value whatever bit position
// the flag has.
void CellStyle::SetFlag(uint8_t bit, bool value) {
  bool current = Handle()->flags & bit;
  if (current == value) return;
  CellStyleHandle* h = Edit();
  h->flags = value ? (h->flags | bit) : (h->flags & ~bit);
  EndUpdate();
}

// The workbook is told about the cell or item before its handle is replaced; the default style
// reports nothing here.
void CellStyle::StyleChanging() {
  switch (kind_) {
    case OwnerKind::kCell:
      static_cast<Cell*>(owner_)->sheet()->workbook()->RecordCellStyle(
          static_cast<Cell*>(owner_));
      break;
    case OwnerKind::kItem:
      static_cast<SheetItem*>(owner_)->sheet()->workbook()->RecordItemStyle(
          static_cast<SheetItem*>(owner_));
      break;
    case OwnerKind::kDefault:
      break;
  }
}

// A cell marks itself and its sheet's layout as changed, and an item marks its sheet. The default
// style, under a workbook update lock, invalidates the current sheet's displays, reapplies its
// best-fit row heights and marks the workbook as changed.
void CellStyle::StyleChanged() {
  switch (kind_) {
    case OwnerKind::kCell: {
      auto* cell = static_cast<Cell*>(owner_);
      cell->Changed();
      cell->sheet()->Changed(Sheet::kChangedLayout);
      break;
    }
    case OwnerKind::kItem:
      static_cast<SheetItem*>(owner_)->sheet()->Changed(Sheet::kChangedLayout);
      break;
    case OwnerKind::kDefault: {
      auto* workbook = static_cast<Workbook*>(owner_);
      UpdateLock<Workbook> lock(workbook);
      if (Sheet* sheet = workbook->current_sheet()) {
        sheet->InvalidateAllDisplays();
        sheet->ApplyRowsBestFit(true);
      }
      workbook->Changed(Sheet::kChangedLayout);
      break;
    }
  }
}

void CellStyle::StyleChangesProcessed(CellStyleHandle* old_handle,
                                      CellStyleHandle* new_handle) {
  // Replaying history restores every touched cell itself.
  if (pool_ && kind_ != OwnerKind::kDefault) {
    Workbook* book = kind_ == OwnerKind::kCell
                         ? static_cast<Cell*>(owner_)->workbook()
                         : static_cast<SheetItem*>(owner_)->sheet()->workbook();
    if (book->IsUndoRedoRunning()) return;
  }
  // For a cell, the sheet gets the old and new handles to mirror border changes; for an item, the
  // sheet applies the item's change.
  switch (kind_) {
    case OwnerKind::kCell: {
      auto* cell = static_cast<Cell*>(owner_);
      cell->sheet()->MirrorBorders(cell, old_handle, new_handle);
      break;
    }
    case OwnerKind::kItem: {
      auto* item = static_cast<SheetItem*>(owner_);
      item->sheet()->ApplyItemStyleChange(item, old_handle, new_handle);
      break;
    }
    case OwnerKind::kDefault:
      break;
  }
}

// Starts from a clone of the target, and a field is overwritten only where from and to differ. For
// example, with target Times 10, from Arial 10 and to Arial 12, the name is unchanged between from
// and to, so the target keeps Times and becomes Times 12.
std::unique_ptr<CellStyleHandle> ApplyStyleDifferences(
    CellStylePool& pool, const CellStyleHandle& target,
    const CellStyleHandle& from, const CellStyleHandle& to) {
  auto h = target.Clone();
  if (from.align_horz != to.align_horz) h->align_horz = to.align_horz;
  if (from.indent != to.indent) h->indent = to.indent;
  if (from.align_vert != to.align_vert) h->align_vert = to.align_vert;
  if (from.flags != to.flags) h->flags = to.flags;
  if (from.style_format != to.style_format) h->style_format = to.style_format;
  if (from.format() != to.format()) h->SetFormat(to.format());

  // Each part is compared as a whole first; an equal brush, font or borders part keeps the
  // target's own part without interning.
  const BrushHandle &bf = *from.brush(), &bt = *to.brush();
  if (!bf.Equals(bt)) {
    auto b = h->brush()->Clone();
    // A colour travels with the theme colour it resolves.
    if (bf.background_color != bt.background_color ||
        bf.background_theme != bt.background_theme) {
      b->background_color = bt.background_color;
      b->background_theme = bt.background_theme;
    }
    if (bf.foreground_color != bt.foreground_color ||
        bf.foreground_theme != bt.foreground_theme) {
      b->foreground_color = bt.foreground_color;
      b->foreground_theme = bt.foreground_theme;
    }
    if (bf.style != bt.style) b->style = bt.style;
    h->SetBrush(pool.brushes().Intern(std::move(b)));
  }
  const FontHandle &ff = *from.font(), &ft = *to.font();
  if (!ff.Equals(ft)) {
    auto f = h->font()->Clone();
    // A field and whether the file left it out travel together.
    auto omitted = [&](uint8_t bit, bool changed) {
      if (changed || ((ff.omitted ^ ft.omitted) & bit))
        f->omitted = (f->omitted & ~bit) | (ft.omitted & bit);
      return changed || ((ff.omitted ^ ft.omitted) & bit);
    };
    if (omitted(kFontNameOmitted, ff.name != ft.name)) f->name = ft.name;
    if (omitted(kFontCharsetOmitted, ff.charset != ft.charset))
      f->charset = ft.charset;
    if (ff.color != ft.color || ff.theme_color != ft.theme_color) {
      f->color = ft.color;
      f->theme_color = ft.theme_color;
    }
    if (omitted(kFontSizeOmitted, ff.size != ft.size)) f->size = ft.size;
    if (ff.pitch != ft.pitch) f->pitch = ft.pitch;
    if (ff.family != ft.family) f->family = ft.family;
    if (ff.scheme != ft.scheme) f->scheme = ft.scheme;
    if (ff.vert_align != ft.vert_align) f->vert_align = ft.vert_align;
    // Only these four bits are compared and copied one by one, so the target's other style bits
    // stay as they were.
    for (uint8_t bit :
         {kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut}) {
      if ((ff.style & bit) != (ft.style & bit))
        f->style = (f->style & ~bit) | (ft.style & bit);
    }
    h->SetFont(pool.fonts().Intern(std::move(f)));
  }
  const BordersHandle &of = *from.borders(), &ot = *to.borders();
  if (!of.Equals(ot)) {
    auto b = h->borders()->Clone();
    // For each of the four sides, the colour and its theme move together and the line style moves
    // on its own.
    for (int side = 0; side < 4; ++side) {
      if (of.sides[side].color != ot.sides[side].color ||
          of.sides[side].theme != ot.sides[side].theme) {
        b->sides[side].color = ot.sides[side].color;
        b->sides[side].theme = ot.sides[side].theme;
      }
      if (of.sides[side].style != ot.sides[side].style) {
        b->sides[side].style = ot.sides[side].style;
      }
    }
    h->SetBorders(pool.borders().Intern(std::move(b)));
  }
  return h;
}

}  // namespace numira
