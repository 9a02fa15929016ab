/*
 * Keeps the function records in registration order and rebuilds three sorted views of them
 * whenever names change. One view is the display order by translated name; the other two hold
 * case-folded translated and English names for binary-search lookup. The singleton's constructor
 * fills the table through FillFunctionRepository, then reads the translated names and sorts.
 * SetImplementation, SetArrayExpressions and SetCriteriaArrays find records by a linear scan over
 * exact English names. FunctionInfo decodes its params letter string into a kind for each
 * parameter position.
 */
#include "formula/function_repository.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace numira {

// A position inside params takes its letter's kind, and any letter not listed, 'u' included, gives
// kOptionalUnlimited. Past the string, with "VU" position 5 gives kOptionalValue because a U or u
// is declared, while with "VV" it gives kValue.
FunctionParamKind FunctionInfo::ParamKind(int i, int count) const {
  if (params == nullptr) return FunctionParamKind::kValue;
  int declared = static_cast<int>(std::char_traits<char>::length(params));
  auto kind_of = [](char c) {
    switch (c) {
      case 'V':
        return FunctionParamKind::kValue;
      case 'v':
        return FunctionParamKind::kOptionalValue;
      case 'A':
        return FunctionParamKind::kArray;
      case 'a':
        return FunctionParamKind::kOptionalArray;
      case 'U':
        return FunctionParamKind::kUnlimited;
      default:
        return FunctionParamKind::kOptionalUnlimited;
    }
  };
  if (i < declared) return kind_of(params[i]);
  bool unlimited = false;
  for (int k = 0; k < declared; ++k) {
    FunctionParamKind pk = kind_of(params[k]);
    if (pk == FunctionParamKind::kUnlimited ||
        pk == FunctionParamKind::kOptionalUnlimited)
      unlimited = true;
  }
  (void)count;
  // Extra arguments of a repeated list are optional values.
  return unlimited ? FunctionParamKind::kOptionalValue
                   : FunctionParamKind::kValue;
}

// Only an upper-case 'V' starts the criteria: with "AVv" the first V is at index 1, so positions
// 1, 3, 5 and so on are criteria.
bool FunctionInfo::IsCriterionParam(int i) const {
  if (params == nullptr) return false;
  const char* v = std::strchr(params, 'V');
  if (v == nullptr) return false;
  int first = static_cast<int>(v - params);
  return i >= first && (i - first) % 2 == 0;
}

FunctionsRepository& FunctionsRepository::Instance() {
  // The instance is allocated once and never deleted, so the reference stays usable during static
  // destruction; C++ runs this initialisation once, even when the first calls come from several
  // threads at once.
  static FunctionsRepository* repository = new FunctionsRepository();
  return *repository;
}

FunctionsRepository::FunctionsRepository() {
  // The lookup vectors exist only after Sort, so until RefreshNames runs every FindByName returns
  // nullptr.
  FillFunctionRepository(*this);
  RefreshNames();
}

void FunctionsRepository::Add(std::unique_ptr<FunctionInfo> info) {
  // Add does not re-sort, so a record added later is not found by name until AddName or
  // RefreshNames rebuilds the views.
  records_.push_back(std::move(info));
}

void FunctionsRepository::SetImplementation(std::u16string_view english,
                                            FunctionProc proc,
                                            const char* params,
                                            ArgumentErrors errors) {
  // The match is exact and case-sensitive, and only the first matching record is bound; an unknown
  // name changes nothing.
  for (auto& r : records_) {
    if (r->english == english) {
      r->proc = proc;
      r->params = params;
      r->argument_errors = errors;
      return;
    }
  }
}

void FunctionsRepository::SetArrayExpressions(std::u16string_view english) {
  for (auto& r : records_) {
    if (r->english == english) r->array_expressions = true;
  }
}

void FunctionsRepository::SetCriteriaArrays(std::u16string_view english) {
  for (auto& r : records_) {
    if (r->english == english) r->criteria_arrays = true;
  }
}

const FunctionInfo* FunctionsRepository::AddName(std::u16string_view name) {
  auto info = std::make_unique<FunctionInfo>();
  info->name = UpperCase(name);
  info->english = info->name;
  // The pointer stays valid after the move because the unique_ptr keeps the heap object, and
  // records are never removed.
  FunctionInfo* raw = info.get();
  records_.push_back(std::move(info));
  Sort();
  return raw;
}

void FunctionsRepository::RefreshNames() {
  for (auto& r : records_) {
    // Records with resource 0, such as those from AddName, keep the name they were given.
    if (r->name_resource != 0)
      r->name = UpperCase(GetResourceText(r->name_resource));
  }
  Sort();
}

void FunctionsRepository::Sort() {
  sorted_.clear();
  by_name_.clear();
  by_english_.clear();
  for (auto& r : records_) {
    sorted_.push_back(r.get());
    by_name_.push_back({FoldCase(r->name), r.get()});
    by_english_.push_back({FoldCase(r->english), r.get()});
  }
  // Stable sorting keeps registration order among equal names, so lower_bound in a key view finds
  // the earliest registered record among duplicate folded names.
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](FunctionInfo* a, FunctionInfo* b) {
                     return CompareText(a->name, b->name) < 0;
                   });
  auto by_key = [](const Key& a, const Key& b) { return a.folded < b.folded; };
  std::stable_sort(by_name_.begin(), by_name_.end(), by_key);
  std::stable_sort(by_english_.begin(), by_english_.end(), by_key);
}

const FunctionInfo* FunctionsRepository::FindByName(std::u16string_view name,
                                                    bool english) const {
  const std::vector<Key>& keys = english ? by_english_ : by_name_;
  // Function names are ASCII but for a few accented letters: fold ASCII
  // here without allocating, the rest through the locale.
  thread_local std::u16string folded;
  bool ascii = true;
  for (char16_t c : name) ascii = ascii && c < 0x80;
  // The ASCII path must give the same keys FoldCase gave in Sort, or equal names would not compare
  // equal; the thread_local buffer avoids an allocation per lookup.
  if (ascii) {
    folded.assign(name);
    for (char16_t& c : folded) c = AsciiUpper(c);
  } else {
    folded = FoldCase(name);
  }
  auto it = std::lower_bound(
      keys.begin(), keys.end(), folded,
      [](const Key& k, const std::u16string& v) { return k.folded < v; });
  if (it != keys.end() && it->folded == folded) return it->info;
  return nullptr;
}

// Records left at the default number 255 all match a lookup of 255, and the first one registered
// wins.
const FunctionInfo* FunctionsRepository::FindByNumber(uint16_t number) const {
  for (const auto& r : records_) {
    if (r->number == number) return r.get();
  }
  return nullptr;
}

}  // namespace numira
