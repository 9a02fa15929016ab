// Drawing objects floating over a sheet's grid: shapes, pictures, text boxes
// and the comment boxes attached to cells, anchored to cells or to the
// sheet, in drawing order.
#ifndef NUMIRA_MODEL_CONTAINERS_H_
#define NUMIRA_MODEL_CONTAINERS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/hyperlinks.h"
#include "model/types.h"

namespace numira {

class FontHandle;
class SharedString;
class Workbook;
class Cell;
class Sheet;
class DrawingObjects;
class SharedImages;

// --- Shared images
// ------------------------------------------------------------

// An image as its file holds it (decoding belongs to the application),
// interned so that identical images are stored once.
class SharedImage {
 public:
  const std::string& bytes() const { return bytes_; }
  const std::string& type() const { return type_; }  // "png", "jpeg", "emf"...
  void AddRef() { ++refs_; }
  void Release();

 private:
  friend class SharedImages;
  std::string bytes_;
  std::string type_;
  size_t hash_ = 0;
  int32_t refs_ = 0;
  SharedImages* pool_ = nullptr;
};

class SharedImages {
 public:
  SharedImages() = default;
  ~SharedImages();
  SharedImages(const SharedImages&) = delete;
  SharedImages& operator=(const SharedImages&) = delete;
  // The pooled image with these bytes (no reference taken for the caller).
  SharedImage* Add(std::string bytes, std::string type);
  size_t size() const { return images_.size(); }

 private:
  friend class SharedImage;
  void Remove(SharedImage* image);
  std::unordered_multimap<size_t, SharedImage*> images_;
};

// --- Containers
// -----------------------------------------------------------------

enum class AnchorType : uint8_t { kAbsolute = 0, kOneCell = 1, kTwoCell = 2 };

enum DrawingRestriction : uint8_t {
  kNoCrop = 1,
  kNoMove = 2,
  kNoResize = 4,
  kNoRotation = 8,
  kNoChangeAspectRatio = 16,
};

struct ContainerAnchorPoint {
  Cell* cell = nullptr;
  int32_t offset_x = 0;  // pixels
  int32_t offset_y = 0;
  bool follows_cell = true;
};

struct ContainerTransform {
  bool flip_horizontally = false;
  bool flip_vertically = false;
  double rotation_angle = 0;  // degrees
};

struct PixelRect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class ContainerKind : uint8_t { kShape, kPicture, kTextBox, kComment };

enum class ShapeType : uint8_t { kRectangle = 0, kRoundRect = 1, kEllipse = 2 };

struct ShapeStyle {
  ShapeType type = ShapeType::kRectangle;
  uint32_t fill_color = kDefaultColor;  // kDefaultColor: no fill
  uint32_t line_color = kDefaultColor;  // kDefaultColor: no line
  int32_t line_width = 1;               // pixels
  uint8_t line_style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot
};

struct TextBoxStyle {
  uint8_t align_horz = 0;
  uint8_t align_vert = 0;
  bool auto_size = false;
  bool word_wrap = false;
  int32_t padding[4] = {0, 0, 0, 0};
};

class DrawingObject {
 public:
  DrawingObject(DrawingObjects* owner, ContainerKind kind);
  virtual ~DrawingObject();
  DrawingObject(const DrawingObject&) = delete;
  DrawingObject& operator=(const DrawingObject&) = delete;

  ContainerKind kind() const { return kind_; }
  DrawingObjects* owner() const { return owner_; }
  Sheet* sheet() const;

  AnchorType anchor_type() const { return anchor_type_; }
  void SetAnchorType(AnchorType type);
  const ContainerAnchorPoint& anchor1() const { return anchor1_; }
  const ContainerAnchorPoint& anchor2() const { return anchor2_; }
  // The cell must belong to the container's sheet; raises "The "%s" cell
  // cannot be used as an anchor" otherwise.
  void SetAnchor1(const ContainerAnchorPoint& point);
  void SetAnchor2(const ContainerAnchorPoint& point);
  const ContainerTransform& transform() const { return transform_; }
  // Keeps the rectangle when the angle changes.
  void SetTransform(const ContainerTransform& transform);

  std::u16string name, description, title;
  uint8_t restrictions = 0;  // DrawingRestriction bits
  bool visible = true;
  std::unique_ptr<HyperlinkData> hyperlink;

  // The rectangle in sheet pixels, from the anchors.
  PixelRect GetBounds() const;
  // Stores a rectangle into the anchors.
  void SetBounds(const PixelRect& rect);

  int Index() const;
  void SetIndex(int index);
  void BeginChanging();
  void EndChanging();

  bool CanMove() const { return !(restrictions & kNoMove); }
  bool CanResize() const { return !(restrictions & kNoResize); }
  bool CanRotate() const {
    return kind_ != ContainerKind::kComment && !(restrictions & kNoRotation);
  }

  // Copies anchors, texts, restrictions, transform, visibility and content.
  virtual void Assign(const DrawingObject& other);
  // A copy on the same sheet, not in the list (undo).
  std::unique_ptr<DrawingObject> Clone() const;

  // Content by kind.
  ShapeStyle shape;
  // Pictures.
  SharedImage* image() const { return image_; }
  void SetImage(SharedImage* image);
  int32_t crop[4] = {0, 0, 0, 0};
  // Text boxes and comments.
  TextBoxStyle text_box;
  SharedString* text() const { return text_; }
  void SetText(std::u16string_view text);
  void SetTextString(SharedString* text);
  std::u16string PlainText() const;
  FontHandle* font() const { return font_; }
  void SetFont(FontHandle* font);
  // Comments.
  Cell* cell() const { return cell_; }
  // Raises "Comment container for the "%s" cell already exists" when the
  // cell already has a comment.
  void SetCell(Cell* cell);
  std::u16string author;

  // Points the container at cells again (history: cells freed and made
  // anew), without recording or checks.
  void RebindCells(Cell* anchor1, Cell* anchor2, Cell* cell) {
    anchor1_.cell = anchor1;
    anchor2_.cell = anchor2;
    cell_ = cell;
  }
  // A cell an anchor refers to is being freed.
  void CellDeleted(Cell* cell);
  void Changed();

 private:
  friend class DrawingObjects;
  void AttachCell(Cell* cell, bool attach);
  DrawingObjects* owner_;
  ContainerKind kind_;
  AnchorType anchor_type_ = AnchorType::kAbsolute;
  ContainerAnchorPoint anchor1_, anchor2_;
  ContainerTransform transform_;
  SharedImage* image_ = nullptr;
  SharedString* text_ = nullptr;
  FontHandle* font_ = nullptr;
  Cell* cell_ = nullptr;
  int changing_ = 0;
};

class DrawingObjects {
 public:
  explicit DrawingObjects(Sheet* sheet) : sheet_(sheet) {}
  ~DrawingObjects();

  Sheet* sheet() const { return sheet_; }
  int Count() const { return static_cast<int>(items_.size()); }
  DrawingObject* item(int index) const { return items_[index].get(); }
  // A new container at the end of the drawing order.
  DrawingObject* Add(ContainerKind kind);
  // A picture of an image, one-cell anchored at a cell.
  DrawingObject* AddPicture(SharedImage* image, int32_t row, int32_t column,
                            int32_t width, int32_t height);
  // A comment for a cell (its author the signed-on user).
  DrawingObject* AddComment(Cell* cell);
  void Delete(DrawingObject* container);
  void Clear();
  int IndexOf(const DrawingObject* container) const;
  void Move(DrawingObject* container, int index);
  // Puts a container (from undo) back at a position.
  DrawingObject* Insert(std::unique_ptr<DrawingObject> container, int index);
  std::unique_ptr<DrawingObject> Take(DrawingObject* container);

  DrawingObject* CommentOf(int32_t row, int32_t column) const;
  DrawingObject* NextComment(int32_t row, int32_t column, bool forward) const;
  int CommentCount() const { return static_cast<int>(comments_.size()); }
  void CellDeleted(Cell* cell);
  bool RefersTo(const Cell* cell) const;
  // Around structural edits: remember rectangles, then re-anchor.
  void BeginRowColumnChange();
  void EndRowColumnChange();

 private:
  friend class DrawingObject;
  static uint64_t Key(int32_t row, int32_t column) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) |
           static_cast<uint32_t>(column);
  }
  Sheet* sheet_;
  std::vector<std::unique_ptr<DrawingObject>> items_;
  std::map<uint64_t, DrawingObject*> comments_;
  int row_column_change_ = 0;
  std::vector<PixelRect> remembered_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_CONTAINERS_H_
