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
class SpreadSheet;
class SpreadSheetCell;
class SpreadSheetTableView;
class SpreadSheetContainers;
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

enum ContainerAnchorType : uint8_t {
  catAbsolute = 0,
  catOneCell = 1,
  catTwoCell = 2
};

enum ContainerRestriction : uint8_t {
  crNoCrop = 1,
  crNoMove = 2,
  crNoResize = 4,
  crNoRotation = 8,
  crNoChangeAspectRatio = 16,
};

struct ContainerAnchorPoint {
  SpreadSheetCell* cell = nullptr;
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

class SpreadSheetContainer {
 public:
  SpreadSheetContainer(SpreadSheetContainers* owner, ContainerKind kind);
  virtual ~SpreadSheetContainer();
  SpreadSheetContainer(const SpreadSheetContainer&) = delete;
  SpreadSheetContainer& operator=(const SpreadSheetContainer&) = delete;

  ContainerKind kind() const { return kind_; }
  SpreadSheetContainers* owner() const { return owner_; }
  SpreadSheetTableView* sheet() const;

  ContainerAnchorType anchor_type() const { return anchor_type_; }
  void SetAnchorType(ContainerAnchorType type);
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
  uint8_t restrictions = 0;  // ContainerRestriction bits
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

  bool CanMove() const { return !(restrictions & crNoMove); }
  bool CanResize() const { return !(restrictions & crNoResize); }
  bool CanRotate() const {
    return kind_ != ContainerKind::kComment && !(restrictions & crNoRotation);
  }

  // Copies anchors, texts, restrictions, transform, visibility and content.
  virtual void Assign(const SpreadSheetContainer& other);
  // A copy on the same sheet, not in the list (undo).
  std::unique_ptr<SpreadSheetContainer> Clone() const;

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
  SpreadSheetCell* cell() const { return cell_; }
  // Raises "Comment container for the "%s" cell already exists" when the
  // cell already has a comment.
  void SetCell(SpreadSheetCell* cell);
  std::u16string author;

  // Points the container at cells again (history: cells freed and made
  // anew), without recording or checks.
  void RebindCells(SpreadSheetCell* anchor1, SpreadSheetCell* anchor2,
                   SpreadSheetCell* cell) {
    anchor1_.cell = anchor1;
    anchor2_.cell = anchor2;
    cell_ = cell;
  }
  // A cell an anchor refers to is being freed.
  void CellDeleted(SpreadSheetCell* cell);
  void Changed();

 private:
  friend class SpreadSheetContainers;
  void AttachCell(SpreadSheetCell* cell, bool attach);
  SpreadSheetContainers* owner_;
  ContainerKind kind_;
  ContainerAnchorType anchor_type_ = catAbsolute;
  ContainerAnchorPoint anchor1_, anchor2_;
  ContainerTransform transform_;
  SharedImage* image_ = nullptr;
  SharedString* text_ = nullptr;
  FontHandle* font_ = nullptr;
  SpreadSheetCell* cell_ = nullptr;
  int changing_ = 0;
};

class SpreadSheetContainers {
 public:
  explicit SpreadSheetContainers(SpreadSheetTableView* sheet) : sheet_(sheet) {}
  ~SpreadSheetContainers();

  SpreadSheetTableView* sheet() const { return sheet_; }
  int Count() const { return static_cast<int>(items_.size()); }
  SpreadSheetContainer* Items(int index) const { return items_[index].get(); }
  // A new container at the end of the drawing order.
  SpreadSheetContainer* Add(ContainerKind kind);
  // A picture of an image, one-cell anchored at a cell.
  SpreadSheetContainer* AddPicture(SharedImage* image, int32_t row,
                                   int32_t column, int32_t width,
                                   int32_t height);
  // A comment for a cell (its author the signed-on user).
  SpreadSheetContainer* AddComment(SpreadSheetCell* cell);
  void Delete(SpreadSheetContainer* container);
  void Clear();
  int IndexOf(const SpreadSheetContainer* container) const;
  void Move(SpreadSheetContainer* container, int index);
  // Puts a container (from undo) back at a position.
  SpreadSheetContainer* Insert(std::unique_ptr<SpreadSheetContainer> container,
                               int index);
  std::unique_ptr<SpreadSheetContainer> Take(SpreadSheetContainer* container);

  SpreadSheetContainer* CommentOf(int32_t row, int32_t column) const;
  SpreadSheetContainer* NextComment(int32_t row, int32_t column,
                                    bool forward) const;
  int CommentCount() const { return static_cast<int>(comments_.size()); }
  void CellDeleted(SpreadSheetCell* cell);
  bool RefersTo(const SpreadSheetCell* cell) const;
  // Around structural edits: remember rectangles, then re-anchor.
  void BeginRowColumnChange();
  void EndRowColumnChange();

 private:
  friend class SpreadSheetContainer;
  static uint64_t Key(int32_t row, int32_t column) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) |
           static_cast<uint32_t>(column);
  }
  SpreadSheetTableView* sheet_;
  std::vector<std::unique_ptr<SpreadSheetContainer>> items_;
  std::map<uint64_t, SpreadSheetContainer*> comments_;
  int row_column_change_ = 0;
  std::vector<PixelRect> remembered_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_CONTAINERS_H_
