/*
 * Interns cell texts so that each distinct plain text, or each text with the same runs and fonts,
 * is stored once. The table finds a string by its cached hash, and it can find a plain text from
 * its characters alone, because a plain string's hash is the hash of its text. A string that
 * belongs to a table removes and deletes itself when its last reference is released; the table
 * deletes whatever is still left when it is destroyed.
 */
#include "model/shared_strings.h"

#include "model/handles.h"

namespace numira {
namespace {

// Each UTF-16 unit is folded in with an xor and then a multiply; the final xor-shift mixes high
// bits into the low ones that bucket selection uses.
size_t HashText(std::u16string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (char16_t c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

// The string takes one reference on each run's font, and the destructor gives it back, so a
// duplicate that Intern drops through its unique_ptr returns what it took.
SharedString::SharedString(std::u16string text, bool formatted,
                           std::vector<FormattedRun> runs)
    : text_(std::move(text)), runs_(std::move(runs)), formatted_(formatted) {
  for (FormattedRun& r : runs_) {
    if (r.font) r.font->AddRef();
  }
}

SharedString::~SharedString() {
  for (FormattedRun& r : runs_) {
    if (r.font) r.font->Release();
  }
}

// When table_ is null (the table is already being destroyed), a count that reaches zero deletes
// nothing here.
void SharedString::Release() {
  if (--ref_count_ == 0 && table_ != nullptr) table_->Remove(this);
}

// A plain string hashes as its text alone, so a lookup by string_view finds it. A formatted one
// mixes in each run's start and font pointer, so the same text with other runs hashes differently.
size_t SharedString::ComputeHash() const {
  size_t h = HashText(text());
  if (!formatted_) return h;
  h ^= 0x9E3779B97F4A7C15ull;
  for (const FormattedRun& r : runs_) {
    h = (h * 31) ^ static_cast<size_t>(r.start);
    h = (h * 31) ^ reinterpret_cast<size_t>(r.font);
  }
  return h;
}

bool SharedString::Equals(const SharedString& o) const {
  if (formatted_ != o.formatted_ || text() != o.text() ||
      runs_.size() != o.runs_.size()) {
    return false;
  }
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].start != o.runs_[i].start || runs_[i].font != o.runs_[i].font)
      return false;
  }
  return true;
}

size_t SharedStringTable::Hash::operator()(std::u16string_view text) const {
  return HashText(text);
}

// Pointers are copied out and the set emptied, and each string's table_ is cleared before
// deletion, so no deletion reaches back into set_.
SharedStringTable::~SharedStringTable() {
  std::vector<SharedString*> all(set_.begin(), set_.end());
  set_.clear();
  for (SharedString* s : all) {
    s->table_ = nullptr;
    delete s;
  }
}

SharedString* SharedStringTable::AddString(std::u16string_view text) {
  auto it = set_.find(text);
  if (it != set_.end()) return *it;
  return Intern(std::unique_ptr<SharedString>(
      new SharedString(std::u16string(text), false, {})));
}

SharedString* SharedStringTable::AddFormattedString(
    std::u16string_view text, std::vector<FormattedRun> runs) {
  return Intern(std::unique_ptr<SharedString>(
      new SharedString(std::u16string(text), true, std::move(runs))));
}

SharedString* SharedStringTable::Intern(std::unique_ptr<SharedString> s) {
  s->hash_ = s->ComputeHash();
  auto it = set_.find(s.get());
  if (it != set_.end()) return *it;
  SharedString* raw = s.release();
  raw->table_ = this;
  set_.insert(raw);
  return raw;
}

void SharedStringTable::Remove(SharedString* s) {
  set_.erase(s);
  s->table_ = nullptr;
  delete s;
}

}  // namespace numira
