/*
 * Implements hashing, cloning and interning of the appearance handles and the pools that own them.
 * A caller builds a private handle, passes it to a pool's Intern, and gets back either an equal
 * handle already there (the new one is then destroyed) or the new one, now owned by the pool; the
 * caller then takes its own reference. When Release drops a handle's count to zero, its pool
 * deletes it, unless it is the pool's default. Cell style handles hold references on their font,
 * format, brush and borders sub-handles, so the sub-pools must outlive them. CellStylePool also
 * gives each style handle a small reusable id.
 */
#include "model/handles.h"

#include <cstring>

#include "numfmt/number_format.h"
#include "numfmt/predefined_formats.h"
#include "platform/locale.h"

namespace numira {
namespace {

// FNV-1a over the bytes of each field in turn.
class Hasher {
 public:
  template <class T>
  Hasher& Add(const T& v) {
    // Fields are hashed as raw bytes, so only trivially copyable types compile here.
    static_assert(std::is_trivially_copyable_v<T>);
    return Bytes(&v, sizeof v);
  }
  Hasher& Add(std::u16string_view s) {
    // A string is hashed by its characters, not by the view's pointer and length.
    return Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  Hasher& Add(const ThemeColor& t) {
    // An unset colour hashes only its index; colours equal under operator== still hash equally,
    // and unset ones differing only in tint merely collide.
    if (!t.IsSet()) return Add(t.index);
    // -0.0 compares equal to 0.0 but has different bytes; folding it to 0.0 keeps equal colours
    // hashing equally.
    double tint = t.tint == 0 ? 0.0 : t.tint;  // -0 equals 0
    return Add(t.index).Add(tint);
  }
  Hasher& Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 1099511628211ull;
    }
    return *this;
  }
  // Folds the high bits into the low ones, so they still count where size_t keeps only 32 bits.
  size_t value() const { return static_cast<size_t>(h_ ^ (h_ >> 29)); }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

void Handle::Release() {
  // A private handle (no pool) is never freed here; whoever holds its unique_ptr owns it.
  if (--ref_count_ == 0 && pool_ != nullptr) pool_->Remove(this);
}

size_t FontHandle::ComputeHash() const {
  // The hashed fields are the ones Equals compares, so equal fonts always land in the same bucket.
  return Hasher()
      .Add(std::u16string_view(name))
      .Add(charset)
      .Add(color)
      .Add(size)
      .Add(pitch)
      .Add(style)
      .Add(theme_color)
      .Add(omitted)
      .Add(family)
      .Add(scheme)
      .Add(vert_align)
      .value();
}

std::unique_ptr<FontHandle> FontHandle::Clone() const {
  // The copy starts with no references, no pool and no stored hash, ready to be changed and
  // interned.
  auto c = std::make_unique<FontHandle>();
  c->name = name;
  c->charset = charset;
  c->color = color;
  c->size = size;
  c->pitch = pitch;
  c->style = style;
  c->theme_color = theme_color;
  c->omitted = omitted;
  c->family = family;
  c->scheme = scheme;
  c->vert_align = vert_align;
  return c;
}

size_t BrushHandle::ComputeHash() const {
  return Hasher()
      .Add(foreground_color)
      .Add(background_color)
      .Add(style)
      .Add(foreground_theme)
      .Add(background_theme)
      .value();
}

std::unique_ptr<BrushHandle> BrushHandle::Clone() const {
  auto c = std::make_unique<BrushHandle>();
  c->foreground_color = foreground_color;
  c->background_color = background_color;
  c->style = style;
  c->foreground_theme = foreground_theme;
  c->background_theme = background_theme;
  return c;
}

size_t BordersHandle::ComputeHash() const {
  Hasher h;
  // Sides are hashed in index order: left, top, right, bottom.
  for (const BorderLine& line : sides)
    h.Add(line.color).Add(line.style).Add(line.theme);
  return h.value();
}

std::unique_ptr<BordersHandle> BordersHandle::Clone() const {
  auto c = std::make_unique<BordersHandle>();
  c->sides = sides;
  return c;
}

size_t FormatHandle::ComputeHash() const {
  return Hasher().Add(std::u16string_view(code)).Add(id).value();
}

// Defined here, where NumberFormat is complete, since destroying compiled_ needs its full type.
FormatHandle::FormatHandle() = default;
FormatHandle::~FormatHandle() = default;

const NumberFormat& FormatHandle::Compiled() const {
  // Built once and cached; Clone leaves the cache behind, so a copy compiles on its own first use.
  if (!compiled_) compiled_ = std::make_unique<NumberFormat>(code, id);
  return *compiled_;
}

bool FormatHandle::IsDateTime() const { return Compiled().IsDateTime(); }
bool FormatHandle::IsText() const { return Compiled().IsText(); }

std::unique_ptr<FormatHandle> FormatHandle::Clone() const {
  auto c = std::make_unique<FormatHandle>();
  c->code = code;
  c->id = id;
  return c;
}

CellStyleHandle::~CellStyleHandle() {
  // Each null setter gives back one reference; a sub-handle left with none is freed by its pool.
  SetFont(nullptr);
  SetFormat(nullptr);
  SetBrush(nullptr);
  SetBorders(nullptr);
}

size_t CellStyleHandle::ComputeHash() const {
  return Hasher()
      .Add(align_horz)
      .Add(indent)
      .Add(align_vert)
      .Add(font_)
      .Add(format_)
      .Add(brush_)
      .Add(borders_)
      .Add(rotation)
      .Add(flags)
      .Add(style_format)
      .value();
}

bool CellStyleHandle::SameAlignment(const CellStyleHandle& o) const {
  constexpr uint8_t kLayout = kStyleShrinkToFit | kStyleWordWrap;
  return align_horz == o.align_horz && align_vert == o.align_vert &&
         indent == o.indent && rotation == o.rotation &&
         ((flags ^ o.flags) & kLayout) == 0;
}

std::unique_ptr<CellStyleHandle> CellStyleHandle::Clone() const {
  auto c = std::make_unique<CellStyleHandle>();
  c->CopyFrom(*this);
  return c;
}

// id_, is_default_, the pool and the hash are not copied; the four setters move references from
// the old sub-handles to the new ones.
void CellStyleHandle::CopyFrom(const CellStyleHandle& o) {
  align_horz = o.align_horz;
  indent = o.indent;
  align_vert = o.align_vert;
  rotation = o.rotation;
  flags = o.flags;
  style_format = o.style_format;
  SetFont(o.font_);
  SetFormat(o.format_);
  SetBrush(o.brush_);
  SetBorders(o.borders_);
}

template <class T>
void HandlePool<T>::Clear() {
  // Deletion works on a snapshot, and set_ is already empty while destructors run.
  std::vector<T*> all(set_.begin(), set_.end());
  set_.clear();
  for (T* h : all) {
    h->pool_ = nullptr;
    delete h;
  }
  default_ = nullptr;
}

template <class T>
T* HandlePool<T>::Intern(std::unique_ptr<T> item) {
  // The hash is stored before the lookup because the set's Hash functor reads hash().
  item->hash_ = item->ComputeHash();
  auto it = set_.find(item.get());
  if (it != set_.end()) return *it;
  T* raw = item.release();
  raw->pool_ = this;
  set_.insert(raw);
  return raw;
}

template <class T>
void HandlePool<T>::Remove(Handle* h) {
  T* t = static_cast<T*>(h);
  // The default handle stays even at zero references; only Clear frees it.
  if (t == default_) return;
  set_.erase(t);
  t->pool_ = nullptr;
  delete t;
}

// Member templates are defined only in this file, so each pool type is instantiated here.
template class HandlePool<FontHandle>;
template class HandlePool<BrushHandle>;
template class HandlePool<BordersHandle>;
template class HandlePool<FormatHandle>;
template class HandlePool<CellStyleHandle>;

FormatPool::FormatPool(const RegionalSettings& settings) {
  auto general = std::make_unique<FormatHandle>();
  InitDefault(std::move(general));
  // Ids with no code leave nullptr gaps in predefined_.
  for (int id = 0; id <= kLastPredefinedFormatId; ++id) {
    std::optional<std::u16string> code = PredefinedFormatCode(id, settings);
    if (!code) continue;
    auto h = std::make_unique<FormatHandle>();
    h->code = *code;
    h->id = id;
    FormatHandle* interned = Intern(std::move(h));
    // The pool's own reference keeps each predefined handle alive; the destructor gives it back.
    interned->AddRef();
    // Grows on demand. With size 10 and id 14, size becomes 15 and slots 10 to 13 stay null unless
    // later ids fill them.
    if (predefined_.size() <= static_cast<size_t>(id))
      predefined_.resize(id + 1, nullptr);
    predefined_[id] = interned;
  }
}

FormatPool::~FormatPool() {
  for (FormatHandle* h : predefined_) {
    if (h) h->Release();
  }
}

FormatHandle* FormatPool::Predefined(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= predefined_.size()) return nullptr;
  return predefined_[id];
}

FormatHandle* FormatPool::PredefinedByCode(std::u16string_view code) const {
  // Linear scan; when codes repeat, the lowest id wins.
  for (FormatHandle* h : predefined_) {
    if (h && h->code == code) return h;
  }
  return nullptr;
}

// --- Named styles and the theme ---------------------------------------------

const StyleFormat* NamedCellStyles::FormatOf(
    const CellStyleHandle& handle) const {
  if (formats_.empty()) return nullptr;
  // An out-of-range index falls back to the first format instead of failing.
  return handle.style_format < formats_.size() ? &formats_[handle.style_format]
                                               : &formats_.front();
}

uint32_t NamedCellStyles::AddFormat(CellStyleHandle* handle, uint8_t applies,
                                    uint8_t said) {
  handle->AddRef();
  formats_.push_back({handle, applies, said});
  return static_cast<uint32_t>(formats_.size() - 1);
}

void NamedCellStyles::Clear() {
  styles_.clear();
  std::vector<StyleFormat> formats = std::move(formats_);
  // A moved-from vector is only in a valid state, so it is cleared to make sure formats_ is empty
  // before the references go back.
  formats_.clear();
  for (const StyleFormat& f : formats) f.handle->Release();
}

WorkbookTheme::WorkbookTheme()
    : name(u"Office Theme"),
      color_scheme_name(u"Office"),
      major_font(u"Cambria"),
      minor_font(u"Calibri") {
  // Twelve slots in ThemeColor order; only the first two carry system colour names.
  colors = {{
      {RgbColor(0xFF, 0xFF, 0xFF), "window"},
      {RgbColor(0x00, 0x00, 0x00), "windowText"},
      {RgbColor(0xEE, 0xEC, 0xE1), {}},
      {RgbColor(0x1F, 0x49, 0x7D), {}},
      {RgbColor(0x4F, 0x81, 0xBD), {}},
      {RgbColor(0xC0, 0x50, 0x4D), {}},
      {RgbColor(0x9B, 0xBB, 0x59), {}},
      {RgbColor(0x80, 0x64, 0xA2), {}},
      {RgbColor(0x4B, 0xAC, 0xC6), {}},
      {RgbColor(0xF7, 0x96, 0x46), {}},
      {RgbColor(0x00, 0x00, 0xFF), {}},
      {RgbColor(0x80, 0x00, 0x80), {}},
  }};
}

const char* WorkbookTheme::SlotName(int index) {
  static constexpr const char* kNames[12] = {
      "lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
      "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink",
  };
  // Out of range gives an empty string, never null.
  return index >= 0 && index < 12 ? kNames[index] : "";
}

// --- The cell style pool -----------------------------------------------------

CellStylePool::CellStylePool(const RegionalSettings& settings)
    : formats_(settings) {
  // The default handle is made by hand: it never enters set_, it keeps id 0, and the pool holds
  // its reference, so ById(0) always finds it.
  auto def = CreateHandle();
  def->is_default_ = true;
  def->hash_ = def->ComputeHash();
  def->pool_ = this;
  def->id_ = 0;
  default_ = def.release();
  default_->AddRef();
  by_id_.push_back(default_);
  ResetNamedStyles();
}

void CellStylePool::ResetNamedStyles() {
  named_styles_.Clear();
  theme_ = WorkbookTheme();
  // The "Normal" style gives what a plain cell shows.
  CellStyleHandle* normal = Intern(CreateHandle());
  // The list was just cleared, so this format gets index 0, the index every handle's style_format
  // starts at.
  uint32_t format = named_styles_.AddFormat(normal, kStyleGroupAll, 0);
  named_styles_.AddStyle(
      {.name = u"Normal", .format = format, .builtin_id = 0});
}

CellStylePool::~CellStylePool() {
  named_styles_.Clear();
  // Style handles reference the sub-pools' handles: free them first.
  Clear();
  // The default handle is not in set_, so Clear skipped it; its sub-pools still exist at this
  // point.
  delete by_id_[0];
  by_id_.clear();
}

std::unique_ptr<CellStyleHandle> CellStylePool::CreateHandle(
    FontHandle* font, FormatHandle* format, BordersHandle* borders,
    BrushHandle* brush) {
  auto h = std::make_unique<CellStyleHandle>();
  h->SetFont(font ? font : fonts_.default_handle());
  h->SetFormat(format ? format : formats_.default_handle());
  h->SetBorders(borders ? borders : borders_.default_handle());
  h->SetBrush(brush ? brush : brushes_.default_handle());
  return h;
}

CellStyleHandle* CellStylePool::Intern(std::unique_ptr<CellStyleHandle> item) {
  item->hash_ = item->ComputeHash();
  // The default is not in set_, so it is checked first; a match destroys item and its sub-handle
  // references.
  if (default_ && item->hash_ == default_->ComputeHash() &&
      item->Equals(*default_)) {
    return default_;
  }
  auto it = set_.find(item.get());
  if (it != set_.end()) return *it;
  CellStyleHandle* raw = item.release();
  raw->pool_ = this;
  // Freed ids are reused, the last freed first. With ids 1 to 3 in use and 2 removed, the next new
  // handle gets id 2.
  if (!free_ids_.empty()) {
    raw->id_ = free_ids_.back();
    free_ids_.pop_back();
    by_id_[raw->id_] = raw;
  } else {
    raw->id_ = static_cast<uint32_t>(by_id_.size());
    by_id_.push_back(raw);
  }
  set_.insert(raw);
  return raw;
}

void CellStylePool::Remove(Handle* h) {
  auto* t = static_cast<CellStyleHandle*>(h);
  if (t == default_) return;
  set_.erase(t);
  // Until the id is reused, ById returns nullptr for it.
  by_id_[t->id_] = nullptr;
  free_ids_.push_back(t->id_);
  t->pool_ = nullptr;
  delete t;
}

}  // namespace numira
