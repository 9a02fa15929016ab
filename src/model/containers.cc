/*
 * Implements the drawing objects that float over a sheet: a pool of interned images with reference
 * counts, the single containers, and the per-sheet list that owns them in drawing order and maps
 * comments by cell. Each container stores its rectangle as cell anchors plus pixel offsets.
 * GetBounds turns the anchors into pixels, and SetBounds turns pixels back into anchors by a
 * binary search over row and column positions. Edits are bracketed by BeginChanging/EndChanging,
 * which record history once for the outermost pair and raise a single layout change at its end. A
 * cell is flagged anchored while any listed container refers to it, and
 * BeginRowColumnChange/EndRowColumnChange re-anchor containers around structural edits.
 */
#include "model/containers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "model/cell.h"
#include "model/handles.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/user.h"

namespace numira {
namespace {

// Row indexes are zero-based, so RowIndex 4 gives the number 5; the row is widened to 64 bits
// before adding one.
std::u16string CellName(const Cell* cell) {
  return ColumnName(cell->ColumnIndex()) +
         IntegerToText(int64_t{cell->RowIndex()} + 1);
}

// Right and bottom are exclusive: the left edge plus the column's current width, and the top edge
// plus the row's current height.
PixelRect CellRect(Sheet* sheet, int32_t row, int32_t column) {
  PixelRect r;
  r.left = sheet->columns().GetPosition(column);
  r.top = sheet->rows().GetPosition(row);
  r.right = r.left + sheet->columns().GetItemSize(column);
  r.bottom = r.top + sheet->rows().GetItemSize(row);
  return r;
}

// The row (column) whose span holds a pixel position; -1 beyond the grid.
int32_t IndexAt(const SheetItems& items, int64_t pixel) {
  // A negative pixel lies before the first row or column.
  if (pixel < 0) return -1;
  int32_t lo = 0, hi = items.MaxIndex();
  // A pixel at or past the end of the last item is outside the grid.
  if (items.GetPosition(hi) + items.GetItemSize(hi) <= pixel) return -1;
  // Finds the highest index whose start is at or before the pixel, so positions must not decrease.
  // The midpoint rounds up so that lo = mid always advances. With starts 0, 20, 40 and pixel 25,
  // mid 1 sets lo to 1, then mid 2 sets hi to 1, and the result is 1. Zero-size items share a
  // start, and the highest of them wins.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo + 1) / 2;
    if (items.GetPosition(mid) <= pixel) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// Turned by 90 degrees about its centre when the angle is nearer upright.
PixelRect Turned(const PixelRect& r, double angle) {
  // The rectangle is swapped only when |sin| is above sin 45°. 90° swaps, while 30° (0.5) and
  // exactly 45° leave it unchanged.
  if (std::fabs(std::sin(angle * std::numbers::pi / 180)) <=
      std::sin(std::numbers::pi / 4))
    return r;
  // The centre is kept doubled so nothing is halved before subtracting. For 0,0,100,40: left
  // (100-40)/2 = 30, right 70, top (40-100)/2 = -30, bottom 70. Turning that result again restores
  // 0,0,100,40, so GetBounds and SetBounds can share this one function.
  int64_t cx2 = r.left + r.right, cy2 = r.top + r.bottom;
  int64_t w = r.width(), h = r.height();
  PixelRect t;
  t.left = (cx2 - h) / 2;
  t.right = t.left + h;
  t.top = (cy2 - w) / 2;
  t.bottom = t.top + w;
  return t;
}

}  // namespace

// --- Shared images
// --------------------------------------------------------------

void SharedImage::Release() {
  // Remove both unlinks and deletes the image. Once the pool is gone (pool_ null), reaching zero
  // does nothing.
  if (--refs_ == 0 && pool_) pool_->Remove(this);
}

// Deletes every pooled image whatever its count, after cutting its link back to the pool.
SharedImages::~SharedImages() {
  for (auto& [hash, image] : images_) {
    image->pool_ = nullptr;
    delete image;
  }
}

// Add takes no reference, so an image that is never AddRef'd stays pooled until the pool dies.
SharedImage* SharedImages::Add(std::string bytes, std::string type) {
  size_t hash = std::hash<std::string>()(bytes);
  auto range = images_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    // Different contents can share a hash, so bytes are compared. On a match the existing image is
    // returned and its stored type is kept.
    if (it->second->bytes_ == bytes) return it->second;
  }
  auto* image = new SharedImage();
  image->bytes_ = std::move(bytes);
  image->type_ = std::move(type);
  image->hash_ = hash;
  image->pool_ = this;
  images_.emplace(hash, image);
  return image;
}

// Among entries with the same hash, only this pointer is erased.
void SharedImages::Remove(SharedImage* image) {
  auto range = images_.equal_range(image->hash_);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == image) {
      images_.erase(it);
      break;
    }
  }
  delete image;
}

// --- Containers
// -----------------------------------------------------------------

DrawingObject::DrawingObject(DrawingObjects* owner, ContainerKind kind)
    : owner_(owner), kind_(kind) {
  // Pictures default to a locked aspect ratio. Comments get word wrap, a light fill and a black
  // outline.
  if (kind == ContainerKind::kPicture) restrictions = kNoChangeAspectRatio;
  if (kind == ContainerKind::kComment) {
    text_box.word_wrap = true;
    shape.fill_color = RgbColor(255, 255, 225);
    shape.line_color = RgbColor(0, 0, 0);
  }
}

// Drops the shared references that SetImage, SetTextString and SetFont took.
DrawingObject::~DrawingObject() {
  if (image_) image_->Release();
  if (text_) text_->Release();
  if (font_) font_->Release();
}

Sheet* DrawingObject::sheet() const { return owner_->sheet(); }

// Suppressed inside a Begin/EndChanging batch; EndChanging raises it once at the end.
void DrawingObject::Changed() {
  if (changing_ == 0) sheet()->Changed(Sheet::kChangedLayout);
}

void DrawingObject::BeginChanging() {
  // History is recorded only on the outermost Begin, and only for a container that is in the list.
  // Clones and containers taken out do not record.
  if (changing_++ == 0 && owner_->IndexOf(this) >= 0) {
    sheet()->workbook()->RecordContainer(this, ContainerChange::kEdit);
  }
}

void DrawingObject::EndChanging() {
  if (--changing_ == 0) Changed();
}

// Detaching clears the flag only when no listed container, this one included with its current
// fields, still refers to the cell.
void DrawingObject::AttachCell(Cell* cell, bool attach) {
  if (!cell) return;
  if (attach) {
    cell->SetAnchored(true);
  } else if (!owner_->RefersTo(cell)) {
    cell->SetAnchored(false);
  }
}

void DrawingObject::SetAnchorType(AnchorType type) {
  anchor_type_ = type;
  Changed();
}

static void CheckAnchorCell(DrawingObject* c, Cell* cell) {
  // A null cell is allowed; a cell from another sheet throws.
  if (cell && cell->sheet() != c->sheet()) {
    throw Error(FormatText(u"The \"%s\" cell cannot be used as an anchor",
                           cell->sheet()->Caption() + u"." + CellName(cell)));
  }
}

void DrawingObject::SetAnchor1(const ContainerAnchorPoint& point) {
  CheckAnchorCell(this, point.cell);
  // The new cell is attached before the old one is detached, and only a changed cell is detached.
  // Since anchor1_ already holds the new point, RefersTo no longer counts this anchor.
  Cell* old = anchor1_.cell;
  anchor1_ = point;
  AttachCell(point.cell, true);
  if (old != point.cell) AttachCell(old, false);
  Changed();
}

void DrawingObject::SetAnchor2(const ContainerAnchorPoint& point) {
  CheckAnchorCell(this, point.cell);
  Cell* old = anchor2_.cell;
  anchor2_ = point;
  AttachCell(point.cell, true);
  if (old != point.cell) AttachCell(old, false);
  Changed();
}

void DrawingObject::SetTransform(const ContainerTransform& t) {
  // Inside a batch only the angle is stored. Otherwise the rectangle is read with the old angle
  // and stored again with the new one, so the shown rectangle stays put while the anchors describe
  // the unturned shape.
  if (changing_ > 0) {
    transform_ = t;
    return;
  }
  PixelRect r = GetBounds();
  transform_ = t;
  SetBounds(r);
}

PixelRect DrawingObject::GetBounds() const {
  Sheet* s = sheet();
  PixelRect r;
  // Absolute anchors, or a missing first cell, mean the offsets are sheet pixels.
  if (anchor_type_ == AnchorType::kAbsolute || !anchor1_.cell) {
    r.left = anchor1_.offset_x;
    r.top = anchor1_.offset_y;
  } else {
    PixelRect c =
        CellRect(s, anchor1_.cell->RowIndex(), anchor1_.cell->ColumnIndex());
    // A zero-width or zero-height (hidden) cell ignores its offset, so the edge sits at the cell
    // start.
    r.left = c.left + (c.width() > 0 ? anchor1_.offset_x : 0);
    r.top = c.top + (c.height() > 0 ? anchor1_.offset_y : 0);
  }
  // Only two-cell anchors use the second cell. Otherwise the second offsets are the width and
  // height.
  if (anchor_type_ == AnchorType::kTwoCell && anchor2_.cell) {
    PixelRect c =
        CellRect(s, anchor2_.cell->RowIndex(), anchor2_.cell->ColumnIndex());
    r.right = c.left + (c.width() > 0 ? anchor2_.offset_x : 0);
    r.bottom = c.top + (c.height() > 0 ? anchor2_.offset_y : 0);
  } else {
    r.right = r.left + anchor2_.offset_x;
    r.bottom = r.top + anchor2_.offset_y;
  }
  return Turned(r, transform_.rotation_angle);
}

void DrawingObject::SetBounds(const PixelRect& input) {
  // The input is turned back, which undoes the turn that GetBounds applies.
  PixelRect r = Turned(input, transform_.rotation_angle);
  Sheet* s = sheet();
  // Batched so the type and both anchors make one history record and one notification.
  BeginChanging();
  ContainerAnchorPoint p1 = anchor1_, p2 = anchor2_;
  AnchorType type = anchor_type_;
  if (type != AnchorType::kAbsolute) {
    int32_t row1 = IndexAt(s->rows(), r.top),
            col1 = IndexAt(s->columns(), r.left);
    int32_t row2 = IndexAt(s->rows(), r.bottom),
            col2 = IndexAt(s->columns(), r.right);
    // If any corner lies outside the grid, for one-cell as well as two-cell anchoring, the
    // container falls back to absolute.
    if (row1 < 0 || col1 < 0 ||
        (type == AnchorType::kTwoCell && (row2 < 0 || col2 < 0)) ||
        (type == AnchorType::kOneCell && (row2 < 0 || col2 < 0))) {
      type = AnchorType::kAbsolute;
    } else {
      PixelRect c1 = CellRect(s, row1, col1);
      // Cells are created when missing. Offsets are measured from the cell start: with 64-pixel
      // columns, left 150 gives column 2 (start 128) and offset 22.
      p1.cell = s->CreateCell(row1, col1);
      p1.offset_x = static_cast<int32_t>(r.left - c1.left);
      p1.offset_y = static_cast<int32_t>(r.top - c1.top);
      if (type == AnchorType::kTwoCell) {
        PixelRect c2 = CellRect(s, row2, col2);
        p2.cell = s->CreateCell(row2, col2);
        p2.offset_x = static_cast<int32_t>(r.right - c2.left);
        p2.offset_y = static_cast<int32_t>(r.bottom - c2.top);
      } else {
        // One-cell anchoring keeps the size in the second point.
        p2.cell = nullptr;
        p2.offset_x = static_cast<int32_t>(r.width());
        p2.offset_y = static_cast<int32_t>(r.height());
      }
    }
  }
  // Absolute anchoring stores the top-left corner in the first point and the size in the second.
  if (type == AnchorType::kAbsolute) {
    p1.cell = p2.cell = nullptr;
    p1.offset_x = static_cast<int32_t>(r.left);
    p1.offset_y = static_cast<int32_t>(r.top);
    p2.offset_x = static_cast<int32_t>(r.width());
    p2.offset_y = static_cast<int32_t>(r.height());
  }
  anchor_type_ = type;
  // The setters attach the new cells and detach cells no longer used.
  SetAnchor1(p1);
  SetAnchor2(p2);
  EndChanging();
}

int DrawingObject::Index() const { return owner_->IndexOf(this); }
void DrawingObject::SetIndex(int index) { owner_->Move(this, index); }

void DrawingObject::SetImage(SharedImage* image) {
  // AddRef comes before Release, so setting the object already held never drops it to zero; the
  // same order is used for text and font.
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
  Changed();
}

void DrawingObject::SetTextString(SharedString* text) {
  if (text) text->AddRef();
  if (text_) text_->Release();
  text_ = text;
  Changed();
}

void DrawingObject::SetText(std::u16string_view text) {
  SetTextString(sheet()->workbook()->SharedStrings().AddString(text));
}

std::u16string DrawingObject::PlainText() const {
  return text_ ? text_->text() : std::u16string();
}

void DrawingObject::SetFont(FontHandle* font) {
  if (font) font->AddRef();
  if (font_) font_->Release();
  font_ = font;
  Changed();
}

void DrawingObject::SetCell(Cell* cell) {
  // Setting the same cell is a no-op, even for a cell on another sheet.
  if (cell == cell_) return;
  if (cell && cell->sheet() != sheet()) {
    throw Error(FormatText(u"The \"%s\" cell cannot be used as an anchor",
                           CellName(cell)));
  }
  if (cell) {
    // The list's map holds at most one comment per cell.
    DrawingObject* existing =
        owner_->CommentOf(cell->RowIndex(), cell->ColumnIndex());
    if (existing && existing != this) {
      throw Error(
          FormatText(u"Comment container for the \"%s\" cell already exists",
                     CellName(cell)));
    }
  }
  // The old key is unmapped and cell_ cleared before detaching, so RefersTo no longer sees this
  // comment's old link.
  if (cell_) {
    owner_->comments_.erase(
        DrawingObjects::Key(cell_->RowIndex(), cell_->ColumnIndex()));
    Cell* old = cell_;
    cell_ = nullptr;
    AttachCell(old, false);
  }
  cell_ = cell;
  if (cell_) {
    owner_->comments_[DrawingObjects::Key(cell_->RowIndex(),
                                          cell_->ColumnIndex())] = this;
    AttachCell(cell_, true);
  }
  Changed();
}

// Setters are used for anchors and shared content so references and anchored flags stay balanced.
// The kind and the comment cell are not copied.
void DrawingObject::Assign(const DrawingObject& o) {
  BeginChanging();
  anchor_type_ = o.anchor_type_;
  SetAnchor1(o.anchor1_);
  SetAnchor2(o.anchor2_);
  transform_ = o.transform_;
  name = o.name;
  description = o.description;
  title = o.title;
  restrictions = o.restrictions;
  visible = o.visible;
  hyperlink =
      o.hyperlink ? std::make_unique<HyperlinkData>(*o.hyperlink) : nullptr;
  shape = o.shape;
  SetImage(o.image_);
  std::copy(std::begin(o.crop), std::end(o.crop), std::begin(crop));
  text_box = o.text_box;
  SetTextString(o.text_);
  SetFont(o.font_);
  author = o.author;
  EndChanging();
}

// With changing_ set, the setters neither record nor notify. Anchor cells are copied raw without
// being flagged, and cell_ is not copied, so the clone is linked to no comment cell.
std::unique_ptr<DrawingObject> DrawingObject::Clone() const {
  auto c = std::make_unique<DrawingObject>(owner_, kind_);
  c->changing_ = 1;  // no recording while copying
  c->anchor_type_ = anchor_type_;
  c->anchor1_ = anchor1_;
  c->anchor2_ = anchor2_;
  c->transform_ = transform_;
  c->name = name;
  c->description = description;
  c->title = title;
  c->restrictions = restrictions;
  c->visible = visible;
  if (hyperlink) c->hyperlink = std::make_unique<HyperlinkData>(*hyperlink);
  c->shape = shape;
  c->SetImage(image_);
  std::copy(std::begin(crop), std::end(crop), std::begin(c->crop));
  c->text_box = text_box;
  c->SetTextString(text_);
  c->SetFont(font_);
  c->author = author;
  c->changing_ = 0;
  return c;
}

void DrawingObject::CellDeleted(Cell* cell) {
  // A comment's own cell is handled by the list, which deletes the comment.
  if (cell == cell_) return;  // the list frees the comment
  if (anchor1_.cell != cell && anchor2_.cell != cell) return;
  // The bounds are read while the cell is still valid. Then, silently, the anchors become absolute
  // and cell-free, and SetBounds stores the same rectangle in absolute form.
  PixelRect r = GetBounds();
  changing_++;
  anchor_type_ = AnchorType::kAbsolute;
  anchor1_.cell = nullptr;
  anchor2_.cell = nullptr;
  changing_--;
  SetBounds(r);
}

// --- The sheet's list
// -------------------------------------------------------------

DrawingObjects::~DrawingObjects() {
  // The map of raw pointers is emptied before the vector destroys the containers.
  comments_.clear();
  items_.clear();
}

// Appended last, so it is drawn after all others. Its creation is recorded.
DrawingObject* DrawingObjects::Add(ContainerKind kind) {
  items_.push_back(std::make_unique<DrawingObject>(this, kind));
  DrawingObject* c = items_.back().get();
  sheet_->workbook()->RecordContainer(c, ContainerChange::kCreate);
  sheet_->Changed(Sheet::kChangedLayout);
  return c;
}

DrawingObject* DrawingObjects::AddPicture(SharedImage* image, int32_t row,
                                          int32_t column, int32_t width,
                                          int32_t height) {
  // The scope groups creation and setup into one history action, and the Begin/End pair makes the
  // setup a single edit.
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeContainer);
  DrawingObject* c = Add(ContainerKind::kPicture);
  c->BeginChanging();
  c->SetImage(image);
  c->SetAnchorType(AnchorType::kOneCell);
  c->SetAnchor1({sheet_->CreateCell(row, column), 0, 0, true});
  c->SetAnchor2({nullptr, width, height, true});
  c->EndChanging();
  return c;
}

DrawingObject* DrawingObjects::AddComment(Cell* cell) {
  // Checked before anything is recorded or created.
  if (CommentOf(cell->RowIndex(), cell->ColumnIndex())) {
    throw Error(
        FormatText(u"Comment container for the \"%s\" cell already exists",
                   CellName(cell)));
  }
  ActionScope action(sheet_->workbook(), HistoryActionKind::kChangeContainer);
  DrawingObject* c = Add(ContainerKind::kComment);
  c->BeginChanging();
  c->author = UserDisplayName();
  c->SetText(c->author + u":\n");
  c->SetCell(cell);
  // The box sits beside its cell.
  PixelRect cr = CellRect(sheet_, cell->RowIndex(), cell->ColumnIndex());
  // The box sits 12 px right of the cell, 8 px above its top (clamped at 0), and is 144×76. A cell
  // with right 200 and top 4 gives 212,0,356,76.
  c->SetBounds({cr.right + 12, std::max<int64_t>(cr.top - 8, 0),
                cr.right + 12 + 144, std::max<int64_t>(cr.top - 8, 0) + 76});
  c->EndChanging();
  return c;
}

int DrawingObjects::IndexOf(const DrawingObject* container) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == container) return static_cast<int>(i);
  }
  return -1;
}

// Removes without recording and hands back ownership; returns null for a container not in the
// list.
std::unique_ptr<DrawingObject> DrawingObjects::Take(DrawingObject* container) {
  int index = IndexOf(container);
  if (index < 0) return nullptr;
  if (container->cell_) {
    comments_.erase(
        Key(container->cell_->RowIndex(), container->cell_->ColumnIndex()));
  }
  std::unique_ptr<DrawingObject> owned = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  // Runs after removal, so RefersTo sees only the remaining containers.
  for (Cell* cell :
       {owned->anchor1_.cell, owned->anchor2_.cell, owned->cell_}) {
    if (cell && !RefersTo(cell)) cell->SetAnchored(false);
  }
  sheet_->Changed(Sheet::kChangedLayout);
  return owned;
}

DrawingObject* DrawingObjects::Insert(std::unique_ptr<DrawingObject> c,
                                      int index) {
  // Clamped to 0..Count. The container is neither recorded nor checked, and its comment key
  // overwrites any entry already there for that cell.
  index = std::clamp(index, 0, Count());
  DrawingObject* raw = c.get();
  raw->owner_ = this;
  items_.insert(items_.begin() + index, std::move(c));
  if (raw->cell_)
    comments_[Key(raw->cell_->RowIndex(), raw->cell_->ColumnIndex())] = raw;
  for (Cell* cell : {raw->anchor1_.cell, raw->anchor2_.cell, raw->cell_}) {
    if (cell) cell->SetAnchored(true);
  }
  sheet_->Changed(Sheet::kChangedLayout);
  return raw;
}

void DrawingObjects::Delete(DrawingObject* container) {
  if (IndexOf(container) < 0) return;
  // Recorded first; the container returned by Take is then destroyed.
  sheet_->workbook()->RecordContainer(container, ContainerChange::kDelete);
  Take(container);
}

void DrawingObjects::Clear() {
  while (!items_.empty()) Delete(items_.back().get());
}

void DrawingObjects::Move(DrawingObject* container, int index) {
  int from = IndexOf(container);
  if (from < 0) return;
  // Clamped to 0..Count-1. Inserting into the shortened vector leaves the item exactly at index:
  // with four items, moving 0 to 3 erases, then inserts at the end.
  index = std::clamp(index, 0, Count() - 1);
  if (from == index) return;
  sheet_->workbook()->RecordContainer(container, ContainerChange::kIndex);
  auto owned = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + index, std::move(owned));
  sheet_->Changed(Sheet::kChangedLayout);
}

DrawingObject* DrawingObjects::CommentOf(int32_t row, int32_t column) const {
  auto it = comments_.find(Key(row, column));
  return it == comments_.end() ? nullptr : it->second;
}

DrawingObject* DrawingObjects::NextComment(int32_t row, int32_t column,
                                           bool forward) const {
  // Keys order by row, then column (row in the high 32 bits). Forward returns the first comment
  // after this cell in that order; backward returns the last one before it.
  uint64_t key = Key(row, column);
  if (forward) {
    auto it = comments_.upper_bound(key);
    return it == comments_.end() ? nullptr : it->second;
  }
  auto it = comments_.lower_bound(key);
  if (it == comments_.begin()) return nullptr;
  return std::prev(it)->second;
}

bool DrawingObjects::RefersTo(const Cell* cell) const {
  for (const auto& c : items_) {
    if (c->anchor1_.cell == cell || c->anchor2_.cell == cell ||
        c->cell_ == cell)
      return true;
  }
  return false;
}

void DrawingObjects::CellDeleted(Cell* cell) {
  // Runs backwards because Delete removes from the vector. Comments on the cell are deleted and
  // recorded; the other containers are re-anchored.
  for (int i = Count() - 1; i >= 0; --i) {
    DrawingObject* c = items_[i].get();
    if (c->cell_ == cell) {
      Delete(c);
    } else {
      c->CellDeleted(cell);
    }
  }
}

void DrawingObjects::BeginRowColumnChange() {
  // Nested calls count up; only the outermost one snapshots bounds, by list index.
  if (row_column_change_++ > 0) return;
  remembered_.clear();
  for (const auto& c : items_) remembered_.push_back(c->GetBounds());
}

void DrawingObjects::EndRowColumnChange() {
  // Only the outermost End acts. The comment map is rebuilt because cells may now have different
  // rows or columns.
  if (--row_column_change_ > 0) return;
  comments_.clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    DrawingObject* c = items_[i].get();
    if (c->cell_)
      comments_[Key(c->cell_->RowIndex(), c->cell_->ColumnIndex())] = c;
    // Absolute containers, and ones added after the snapshot, are left alone.
    if (c->anchor_type_ == AnchorType::kAbsolute || i >= remembered_.size())
      continue;
    // When the first anchor follows its cell, the bounds already move with the cells. A two-cell
    // container whose second anchor does not follow gets back its old size. When the first anchor
    // does not follow, the old rectangle is restored onto whatever cells lie there now.
    if (c->anchor1_.follows_cell) {
      if (c->anchor_type_ == AnchorType::kTwoCell &&
          !c->anchor2_.follows_cell) {
        // Keeps its size and moves with its first cell.
        PixelRect now = c->GetBounds();
        PixelRect was = remembered_[i];
        c->SetBounds({now.left, now.top, now.left + was.width(),
                      now.top + was.height()});
      }
    } else {
      c->SetBounds(remembered_[i]);
    }
  }
  remembered_.clear();
}

}  // namespace numira
