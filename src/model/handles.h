// Interned, immutable, reference-counted appearance handles: fonts, brushes,
// borders, number formats and the cell style handles that combine them.
// Equal handles are one object per workbook, so cells compare and share
// styles by pointer.
#ifndef NUMIRA_MODEL_HANDLES_H_
#define NUMIRA_MODEL_HANDLES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/types.h"

namespace numira {

class NumberFormat;
class HandlePoolBase;

// Base of every interned handle. A handle outside any pool is a private copy
// under construction; inside a pool it is immutable.
class Handle {
 public:
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  virtual ~Handle() = default;

  void AddRef() { ++ref_count_; }
  // Gives one reference back; the last one frees an interned handle.
  void Release();
  int32_t ref_count() const { return ref_count_; }
  bool IsInterned() const { return pool_ != nullptr; }
  size_t hash() const { return hash_; }

 protected:
  friend class HandlePoolBase;
  template <class T>
  friend class HandlePool;
  int32_t ref_count_ = 0;
  size_t hash_ = 0;
  HandlePoolBase* pool_ = nullptr;
};

// A colour as a file named it through the workbook's theme: one of the
// theme's twelve colour slots, lightened or darkened by a tint. Handles keep
// the colour it resolves to beside it (what cells show); a colour set by
// value drops the theme reference.
struct ThemeColor {
  // Slots in the order files number them: lt1, dk1, lt2, dk2, accent1 to
  // accent6, hlink, folHlink. -1: the colour is not a theme colour.
  int8_t index = -1;
  double tint = 0;  // -1 (black) .. 1 (white)

  bool IsSet() const { return index >= 0; }
  friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

// Bits of FontHandle::style.
enum FontStyle : uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

// Bits of FontHandle::omitted: what a file's font left out. The field keeps
// its default for display; a file written back leaves it out again.
enum FontOmitted : uint8_t {
  kFontNameOmitted = 1,
  kFontSizeOmitted = 2,
  kFontCharsetOmitted = 4,
};

// Which of the theme's fonts a font's name follows (FontHandle::scheme).
enum FontScheme : uint8_t {
  kFontSchemeUnset = 0,  // nothing said
  kFontSchemeNone = 1,
  kFontSchemeMajor = 2,
  kFontSchemeMinor = 3,
};

// FontHandle::vert_align.
enum FontVertAlign : uint8_t {
  kFontVertAlignUnset = 0,  // nothing said
  kFontBaseline = 1,
  kFontSuperscript = 2,
  kFontSubscript = 3,
};

class FontHandle : public Handle {
 public:
  std::u16string name = u"Calibri";
  uint8_t charset = 1;
  uint32_t color = kDefaultColor;
  int32_t size = 11;  // points
  uint8_t pitch = 0;
  uint8_t style = 0;       // FontStyle bits
  ThemeColor theme_color;  // what `color` resolves, when the file named one
  uint8_t omitted = 0;     // FontOmitted bits
  int8_t family = -1;      // the file's font family class (0..14), or -1
  uint8_t scheme = kFontSchemeUnset;
  uint8_t vert_align = kFontVertAlignUnset;

  size_t ComputeHash() const;
  bool Equals(const FontHandle& o) const {
    return charset == o.charset && color == o.color && size == o.size &&
           pitch == o.pitch && style == o.style && name == o.name &&
           theme_color == o.theme_color && omitted == o.omitted &&
           family == o.family && scheme == o.scheme &&
           vert_align == o.vert_align;
  }
  // Sets the colour by value (dropping a theme reference).
  void SetColor(uint32_t value) {
    color = value;
    theme_color = {};
  }
  std::unique_ptr<FontHandle> Clone() const;
};

// Fill styles: 0 solid, 1..17 the grey shades and hatch patterns.
enum FillStyle : uint8_t {
  kFillSolid = 0,
  kFillDarkGray = 1,
  kFillMediumGray = 2,
  kFillLightGray = 3,
  kFillGray125 = 4,
  kFillGray0625 = 5,
  kFillDarkHorizontal = 6,
  kFillDarkVertical = 7,
  kFillDarkDown = 8,
  kFillDarkUp = 9,
  kFillDarkGrid = 10,
  kFillDarkTrellis = 11,
  kFillLightHorizontal = 12,
  kFillLightVertical = 13,
  kFillLightDown = 14,
  kFillLightUp = 15,
  kFillLightGrid = 16,
  kFillLightTrellis = 17,
};

class BrushHandle : public Handle {
 public:
  uint32_t foreground_color = kDefaultColor;  // the pattern colour
  uint32_t background_color = kDefaultColor;  // the fill colour
  uint8_t style = kFillSolid;
  // What the colours resolve, when the file named theme colours.
  ThemeColor foreground_theme;
  ThemeColor background_theme;

  // A solid brush with neither colour set paints nothing.
  bool IsEmpty() const {
    return style == kFillSolid && foreground_color == kDefaultColor &&
           background_color == kDefaultColor && !foreground_theme.IsSet() &&
           !background_theme.IsSet();
  }
  size_t ComputeHash() const;
  bool Equals(const BrushHandle& o) const {
    return foreground_color == o.foreground_color &&
           background_color == o.background_color && style == o.style &&
           foreground_theme == o.foreground_theme &&
           background_theme == o.background_theme;
  }
  std::unique_ptr<BrushHandle> Clone() const;
};

enum class BorderStyle : uint8_t {
  kDefault = 0,
  kHair,
  kDotted,
  kDashDotDot,
  kDashDot,
  kDashed,
  kThin,
  kMediumDashDotDot,
  kSlantedDashDot,
  kMediumDashDot,
  kMediumDashed,
  kMedium,
  kThick,
  kDouble,
  kNone,
};

enum class BorderSide : uint8_t {
  kLeft = 0,
  kTop = 1,
  kRight = 2,
  kBottom = 3
};
inline BorderSide OppositeSide(BorderSide side) {
  return static_cast<BorderSide>((static_cast<int>(side) + 2) % 4);
}

struct BorderLine {
  uint32_t color = kDefaultColor;
  BorderStyle style = BorderStyle::kDefault;
  ThemeColor theme = {};  // what `color` resolves, when a file named one
  friend bool operator==(const BorderLine&, const BorderLine&) = default;
};

// The four lines of a cell's borders, by side.
struct BorderSides {
  std::array<BorderLine, 4> lines;
  BorderLine& operator[](BorderSide side) {
    return lines[static_cast<size_t>(side)];
  }
  const BorderLine& operator[](BorderSide side) const {
    return lines[static_cast<size_t>(side)];
  }
  BorderLine& operator[](size_t i) { return lines[i]; }
  const BorderLine& operator[](size_t i) const { return lines[i]; }
  auto begin() { return lines.begin(); }
  auto end() { return lines.end(); }
  auto begin() const { return lines.begin(); }
  auto end() const { return lines.end(); }
  friend bool operator==(const BorderSides&, const BorderSides&) = default;
};

class BordersHandle : public Handle {
 public:
  BorderSides sides;

  size_t ComputeHash() const;
  bool Equals(const BordersHandle& o) const { return sides == o.sides; }
  std::unique_ptr<BordersHandle> Clone() const;
};

class FormatHandle : public Handle {
 public:
  FormatHandle();
  ~FormatHandle() override;
  std::u16string code = u"GENERAL";
  int32_t id = 0;  // the predefined id, or -1 for a custom code

  size_t ComputeHash() const;
  bool Equals(const FormatHandle& o) const {
    return id == o.id && code == o.code;
  }
  std::unique_ptr<FormatHandle> Clone() const;

  // The compiled code, made on first use.
  const NumberFormat& Compiled() const;
  bool IsDateTime() const;
  bool IsText() const;

 private:
  mutable std::unique_ptr<NumberFormat> compiled_;
};

enum class HorzAlign : uint8_t {
  kGeneral = 0,
  kLeft,
  kCenter,
  kRight,
  kFill,
  kJustify,
  kDistributed,
};
enum class VertAlign : uint8_t {
  kTop = 0,
  kCenter,
  kBottom,
  kJustify,
  kDistributed,
};

// Bits of CellStyleHandle::flags.
enum CellStyleFlag : uint8_t {
  kStyleLocked = 1,
  kStyleHidden = 2,
  kStyleShrinkToFit = 4,
  kStyleWordWrap = 8,
};

class FontPool;
class BrushPool;
class BorderPool;
class FormatPool;

class CellStyleHandle : public Handle {
 public:
  ~CellStyleHandle() override;

  HorzAlign align_horz = HorzAlign::kGeneral;
  int32_t indent = 0;  // pixels, 0..250
  VertAlign align_vert = VertAlign::kBottom;
  int32_t rotation = 0;
  uint8_t flags = kStyleLocked;
  // The named cell style the handle derives from: an index into the pool's
  // style formats (0, the "Normal" style's, by default).
  uint32_t style_format = 0;

  FontHandle* font() const { return font_; }
  FormatHandle* format() const { return format_; }
  BrushHandle* brush() const { return brush_; }
  BordersHandle* borders() const { return borders_; }
  // Each setter takes a reference on the new sub-handle and gives back the old.
  void SetFont(FontHandle* h) { Swap(font_, h); }
  void SetFormat(FormatHandle* h) { Swap(format_, h); }
  void SetBrush(BrushHandle* h) { Swap(brush_, h); }
  void SetBorders(BordersHandle* h) { Swap(borders_, h); }

  // The pool's default handle (shared by every cell never styled).
  bool is_default() const { return is_default_; }
  // The number cells store instead of a pointer; stable while interned.
  uint32_t id() const { return id_; }

  size_t ComputeHash() const;
  bool Equals(const CellStyleHandle& o) const {
    return align_horz == o.align_horz && indent == o.indent &&
           align_vert == o.align_vert && rotation == o.rotation &&
           flags == o.flags && font_ == o.font_ && format_ == o.format_ &&
           brush_ == o.brush_ && borders_ == o.borders_ &&
           style_format == o.style_format;
  }
  // Alignment, indent, rotation, wrapping and shrinking are the same.
  bool SameAlignment(const CellStyleHandle& o) const;
  // Locked and hidden are the same.
  bool SameProtection(const CellStyleHandle& o) const {
    return ((flags ^ o.flags) & (kStyleLocked | kStyleHidden)) == 0;
  }
  // A private copy: same fields, each sub-handle referenced once more.
  std::unique_ptr<CellStyleHandle> Clone() const;
  // Copies every field and sub-handle of another handle (the default style).
  void CopyFrom(const CellStyleHandle& other);

 private:
  friend class CellStylePool;
  template <class T>
  static void Swap(T*& slot, T* h) {
    if (slot == h) return;
    if (h) h->AddRef();
    if (slot) slot->Release();
    slot = h;
  }
  FontHandle* font_ = nullptr;
  FormatHandle* format_ = nullptr;
  BrushHandle* brush_ = nullptr;
  BordersHandle* borders_ = nullptr;
  bool is_default_ = false;
  uint32_t id_ = 0;
};

// Interning machinery shared by the pools.
class HandlePoolBase {
 public:
  virtual ~HandlePoolBase() = default;
  // Called by Handle::Release when the last reference goes.
  virtual void Remove(Handle* h) = 0;
};

template <class T>
class HandlePool : public HandlePoolBase {
 public:
  HandlePool() = default;
  ~HandlePool() override { Clear(); }

  // The interned equal of `item`, or `item` itself now interned. The result
  // has no reference of the caller yet.
  T* Intern(std::unique_ptr<T> item);
  T* default_handle() const { return default_; }
  size_t size() const { return set_.size(); }

  void Remove(Handle* h) override;

 protected:
  // Interns the pool's default handle, which the pool itself references.
  void InitDefault(std::unique_ptr<T> item) {
    default_ = Intern(std::move(item));
    default_->AddRef();
  }
  // Frees every handle whatever its references (the workbook is going away).
  void Clear();

  struct Hash {
    size_t operator()(const T* h) const { return h->hash(); }
  };
  struct Equal {
    bool operator()(const T* a, const T* b) const {
      return a == b || a->Equals(*b);
    }
  };
  std::unordered_set<T*, Hash, Equal> set_;
  T* default_ = nullptr;
};

class FontPool : public HandlePool<FontHandle> {
 public:
  FontPool() { InitDefault(std::make_unique<FontHandle>()); }
};
class BrushPool : public HandlePool<BrushHandle> {
 public:
  BrushPool() { InitDefault(std::make_unique<BrushHandle>()); }
};
class BorderPool : public HandlePool<BordersHandle> {
 public:
  BorderPool() { InitDefault(std::make_unique<BordersHandle>()); }
};

struct RegionalSettings;

class FormatPool : public HandlePool<FormatHandle> {
 public:
  // Builds the predefined formats from the regional settings (the currency
  // and accounting codes depend on them).
  explicit FormatPool(const RegionalSettings& settings);
  ~FormatPool() override;
  // The predefined handle with this id, or nullptr.
  FormatHandle* Predefined(int32_t id) const;
  // The predefined handle whose code is exactly `code`, or nullptr.
  FormatHandle* PredefinedByCode(std::u16string_view code) const;
  const std::vector<FormatHandle*>& predefined() const { return predefined_; }

 private:
  std::vector<FormatHandle*> predefined_;
};

// The parts of a cell's formatting a named style may give or leave to the
// cell (StyleFormat::applies).
enum StyleGroup : uint8_t {
  kStyleGroupFont = 1,
  kStyleGroupFill = 2,
  kStyleGroupBorder = 4,
  kStyleGroupNumberFormat = 8,
  kStyleGroupAlignment = 16,
  kStyleGroupProtection = 32,
  kStyleGroupAll = 63,
};

// The formatting a named cell style gives: a handle with the style's
// attributes, and which parts of it the style applies. `said` tells the
// groups whose applying the file stated; the others apply by default.
struct StyleFormat {
  CellStyleHandle* handle = nullptr;  // interned, one reference of the list
  uint8_t applies = kStyleGroupAll;   // StyleGroup bits
  uint8_t said = 0;                   // StyleGroup bits
  bool Applies(StyleGroup group) const { return applies & group; }
};

// A named cell style ("Normal", "Hyperlink", "Titolo 1"...).
struct NamedCellStyle {
  std::u16string name;
  uint32_t format = 0;         // index into the style formats
  int32_t builtin_id = -1;     // the predefined style it is, or -1
  int32_t outline_level = -1;  // of the row and column level styles, or -1
  bool hidden = false;
  bool custom_builtin = false;  // a predefined style the user changed
};

// The named cell styles of a workbook and the formats they give. Cell style
// handles name their style format by index, so the formats are only added
// or replaced as a whole.
class NamedCellStyles {
 public:
  NamedCellStyles() = default;
  NamedCellStyles(const NamedCellStyles&) = delete;
  NamedCellStyles& operator=(const NamedCellStyles&) = delete;
  ~NamedCellStyles() { Clear(); }

  const std::vector<StyleFormat>& formats() const { return formats_; }
  const std::vector<NamedCellStyle>& styles() const { return styles_; }
  // The style format of a cell style handle (the first for an index out of
  // range); nullptr when there is none.
  const StyleFormat* FormatOf(const CellStyleHandle& handle) const;
  // Takes a reference on the handle.
  uint32_t AddFormat(CellStyleHandle* handle, uint8_t applies, uint8_t said);
  void AddStyle(NamedCellStyle style) { styles_.push_back(std::move(style)); }
  // Gives back every format's reference.
  void Clear();

 private:
  std::vector<StyleFormat> formats_;
  std::vector<NamedCellStyle> styles_;
};

// The workbook's theme as far as cells use it: the twelve colours files
// name by slot and the fonts that names follow.
struct ThemeColorSlot {
  uint32_t rgb = 0;    // 0x00BBGGRR
  std::string system;  // a system colour's name ("windowText"), or empty
  friend bool operator==(const ThemeColorSlot&,
                         const ThemeColorSlot&) = default;
};
struct WorkbookTheme {
  WorkbookTheme();  // the default palette and fonts
  std::u16string name;
  std::u16string color_scheme_name;
  std::array<ThemeColorSlot, 12> colors;  // in ThemeColor slot order
  std::u16string major_font;              // headings
  std::u16string minor_font;              // body
  // Whether a file brought the theme (else it is the default one).
  bool from_file = false;

  // The slot's name in files ("lt1", "accent1"...); index 0..11.
  static const char* SlotName(int index);
};

// The pool of cell style handles with its four sub-pools. Handles get small
// ids so that a cell stores 32 bits instead of a pointer.
class CellStylePool : public HandlePool<CellStyleHandle> {
 public:
  explicit CellStylePool(const RegionalSettings& settings);
  ~CellStylePool() override;

  FontPool& fonts() { return fonts_; }
  BrushPool& brushes() { return brushes_; }
  BorderPool& borders() { return borders_; }
  FormatPool& formats() { return formats_; }
  NamedCellStyles& named_styles() { return named_styles_; }
  const NamedCellStyles& named_styles() const { return named_styles_; }
  WorkbookTheme& theme() { return theme_; }
  const WorkbookTheme& theme() const { return theme_; }
  // Back to the default theme and the one "Normal" style with the default
  // handle's formatting.
  void ResetNamedStyles();

  CellStyleHandle* Intern(std::unique_ptr<CellStyleHandle> item);
  CellStyleHandle* ById(uint32_t id) const { return by_id_[id]; }
  // A private handle with default alignment and flags and the given
  // sub-handles (the pools' defaults for those not given).
  std::unique_ptr<CellStyleHandle> CreateHandle(
      FontHandle* font = nullptr, FormatHandle* format = nullptr,
      BordersHandle* borders = nullptr, BrushHandle* brush = nullptr);
  void Remove(Handle* h) override;

 private:
  // Declared first so that they outlive the cell style handles.
  FontPool fonts_;
  BrushPool brushes_;
  BorderPool borders_;
  FormatPool formats_;
  std::vector<CellStyleHandle*> by_id_;
  std::vector<uint32_t> free_ids_;
  NamedCellStyles named_styles_;
  WorkbookTheme theme_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_HANDLES_H_
