// The workbook's shared string table: every distinct cell text once,
// reference counted, plain or with formatted runs.
#ifndef NUMIRA_MODEL_SHARED_STRINGS_H_
#define NUMIRA_MODEL_SHARED_STRINGS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/variant.h"

namespace numira {

class FontHandle;
class SharedStringTable;

// A run of rich text: from `start` (a UTF-16 index) on, the text uses `font`.
struct FormattedRun {
  int32_t start = 0;
  FontHandle* font = nullptr;  // one reference held by the string
};

class SharedString {
 public:
  SharedString(const SharedString&) = delete;
  SharedString& operator=(const SharedString&) = delete;
  ~SharedString();

  const std::u16string& text() const { return text_.AsString(); }
  // The text as a value: copies share it without copying the characters.
  const Variant& value() const { return text_; }
  // Formatted strings carry runs; plain ones none.
  bool is_formatted() const { return formatted_; }
  const std::vector<FormattedRun>& runs() const { return runs_; }

  void AddRef() { ++ref_count_; }
  void Release();
  int32_t ref_count() const { return ref_count_; }

 private:
  friend class SharedStringTable;
  SharedString(std::u16string text, bool formatted,
               std::vector<FormattedRun> runs);
  size_t ComputeHash() const;
  bool Equals(const SharedString& o) const;

  Variant text_;  // a string variant
  std::vector<FormattedRun> runs_;
  bool formatted_;
  int32_t ref_count_ = 0;
  size_t hash_ = 0;
  SharedStringTable* table_ = nullptr;
};

class SharedStringTable {
 public:
  SharedStringTable() = default;
  ~SharedStringTable();
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;

  // The plain shared string for `text` (no reference taken for the caller).
  SharedString* AddString(std::u16string_view text);
  // A formatted string; each run's font gains a reference held by the string.
  SharedString* AddFormattedString(std::u16string_view text,
                                   std::vector<FormattedRun> runs);
  size_t GetUniqueCount() const { return set_.size(); }

 private:
  friend class SharedString;
  void Remove(SharedString* s);
  SharedString* Intern(std::unique_ptr<SharedString> s);

  struct Hash {
    using is_transparent = void;
    size_t operator()(const SharedString* s) const { return s->hash_; }
    size_t operator()(std::u16string_view text) const;
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const SharedString* a, const SharedString* b) const {
      return a == b || a->Equals(*b);
    }
    bool operator()(std::u16string_view text, const SharedString* b) const {
      return !b->formatted_ && b->text() == text;
    }
    bool operator()(const SharedString* a, std::u16string_view text) const {
      return !a->formatted_ && a->text() == text;
    }
  };
  std::unordered_set<SharedString*, Hash, Equal> set_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_SHARED_STRINGS_H_
