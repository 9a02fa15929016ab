// Compiling a format code: sections, colours, then recognisers that cut each
// section into parts, applied in a fixed order (quotes first, so that
// nothing inside quotes is taken for a code).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "numfmt/compiled_format.h"
#include "platform/locale.h"

namespace numira {
namespace numfmt {
namespace {

// ---------------------------------------------------------------- colours

struct NamedColor {
  std::u16string_view tag;
  uint32_t rgb;
};

constexpr NamedColor kNamedColors[] = {
    {u"[Red]", 0xFF0000},  {u"[Black]", 0x000000},   {u"[White]", 0xFFFFFF},
    {u"[Blue]", 0x0000FF}, {u"[Magenta]", 0xFF00FF}, {u"[Yellow]", 0xFFFF00},
    {u"[Cyan]", 0x00FFFF}, {u"[Green]", 0x008000},
};

// The default colour palette of Excel 97-2003 files, indexes 8 to 63
// ([Color1] to [Color56]), as RGB.
constexpr uint32_t kDefaultPalette[] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
    0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066,
    0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF,
    0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC,
    0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366,
    0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
static_assert(std::size(kDefaultPalette) == 56);

// RGB to the model's 0x00BBGGRR.
uint32_t FromRgb(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool StartsWithIgnoringCase(std::u16string_view text, size_t pos,
                            std::u16string_view tag) {
  if (text.size() - pos < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (AsciiLower(text[pos + i]) != AsciiLower(tag[i])) return false;
  }
  return true;
}

// Removes the colour tags of a section, wherever they stand; the last one
// applied decides the colour.
std::u16string ExtractColors(std::u16string_view section, uint32_t* color) {
  std::u16string text(section);
  for (const NamedColor& named : kNamedColors) {
    if (text.find(u'[') == std::u16string::npos) break;
    std::u16string rest;
    rest.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      if (text[i] == u'[' && StartsWithIgnoringCase(text, i, named.tag)) {
        *color = FromRgb(named.rgb);
        i += named.tag.size();
      } else {
        rest.push_back(text[i++]);
      }
    }
    text = std::move(rest);
  }
  constexpr std::u16string_view kColorTag = u"[Color";
  if (text.find(kColorTag) == std::u16string::npos) return text;
  std::u16string rest;
  rest.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kColorTag.size(), kColorTag) == 0) {
      size_t j = i + kColorTag.size();
      int number = 0;
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
        if (number < 1000) number = number * 10 + (text[j] - u'0');
        ++j;
      }
      if (j > i + kColorTag.size() && j < text.size() && text[j] == u']' &&
          number >= 1 && number <= 56) {
        *color = FromRgb(kDefaultPalette[number - 1]);
        i = j + 1;
        continue;
      }
    }
    rest.push_back(text[i++]);
  }
  return rest;
}

// The condition tag ("[<10]", "[>=1E3]", "[<>0]") that starts at text[b],
// if there is one: its operator, value and end (after the "]").
bool ReadCondition(std::u16string_view text, size_t b, SectionCondition* c,
                   size_t* end) {
  using Op = SectionCondition::Op;
  size_t i = b + 1;
  auto next = [&](char16_t ch) {
    if (i >= text.size() || text[i] != ch) return false;
    ++i;
    return true;
  };
  Op op = Op::kNone;
  if (next(u'<')) {
    op = next(u'=') ? Op::kLessEqual : next(u'>') ? Op::kNotEqual : Op::kLess;
  } else if (next(u'>')) {
    op = next(u'=') ? Op::kGreaterEqual : Op::kGreater;
  } else if (next(u'=')) {
    op = Op::kEqual;
  } else {
    return false;
  }
  // A condition's number is short: its "]" is looked for nearby only, so
  // that a code of many "[" stays linear.
  constexpr size_t kMaxConditionLength = 64;
  std::string number;
  for (size_t k = i; k < text.size() && k < i + kMaxConditionLength; ++k) {
    if (text[k] == u']') {
      char* parsed = nullptr;
      double value = number.empty() ? 0 : std::strtod(number.c_str(), &parsed);
      if (number.empty() || parsed != number.c_str() + number.size() ||
          !std::isfinite(value)) {
        return false;
      }
      c->op = op;
      c->value = value;
      *end = k + 1;
      return true;
    }
    if (text[k] >= 0x80) return false;
    number.push_back(static_cast<char>(text[k]));
  }
  return false;
}

// Removes the condition tags of a section; the first one decides.
std::u16string ExtractCondition(std::u16string_view section,
                                SectionCondition* condition) {
  std::u16string text;
  text.reserve(section.size());
  size_t i = 0;
  while (i < section.size()) {
    SectionCondition found;
    size_t end = 0;
    if (section[i] == u'[' && ReadCondition(section, i, &found, &end)) {
      if (condition->op == SectionCondition::Op::kNone) *condition = found;
      i = end;
      continue;
    }
    text.push_back(section[i++]);
  }
  return text;
}

// ------------------------------------------------------------- recognisers

struct Found {
  size_t begin = 0;
  size_t end = 0;     // the part ends here; the rest stays a piece
  size_t resume = 0;  // the next search starts here (no overlap)
  bool produce = true;
  Part part;
};

Part Pending(std::u16string_view text) {
  Part p;
  p.kind = PartKind::kPending;
  p.text = text;
  return p;
}

Part Literal(std::u16string_view text) {
  Part p;
  p.kind = PartKind::kLiteral;
  p.text = text;
  return p;
}

// Cuts every pending piece at each match of `find`, left to right.
template <typename Finder>
void Recognize(std::vector<Part>* parts, Finder find) {
  std::vector<Part> result;
  result.reserve(parts->size());
  for (Part& piece : *parts) {
    if (piece.kind != PartKind::kPending) {
      result.push_back(std::move(piece));
      continue;
    }
    const std::u16string_view text = piece.text;
    size_t pos = 0;
    size_t from = 0;
    bool matched = false;
    Found f;
    while (from < text.size() && find(text, from, &f)) {
      matched = true;
      if (f.begin > pos)
        result.push_back(Pending(text.substr(pos, f.begin - pos)));
      if (f.produce) result.push_back(std::move(f.part));
      pos = f.end;
      from = std::max(f.resume, f.end);
      f = Found();
    }
    if (!matched) {
      result.push_back(std::move(piece));
    } else if (pos < text.size()) {
      result.push_back(Pending(text.substr(pos)));
    }
  }
  *parts = std::move(result);
}

// The length of the character (one or two UTF-16 units) at i.
size_t CharLength(std::u16string_view text, size_t i) {
  if (i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    return 2;
  }
  return 1;
}

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "text"
bool FindQuoted(std::u16string_view t, size_t from, Found* f) {
  size_t b = t.find(u'"', from);
  if (b == std::u16string_view::npos) return false;
  size_t e = t.find(u'"', b + 1);
  if (e == std::u16string_view::npos) return false;
  f->begin = b;
  f->end = e + 1;
  f->produce = e > b + 1;
  f->part = Literal(t.substr(b + 1, e - b - 1));
  return true;
}

// [$symbol-hex]
bool FindCurrencyTag(std::u16string_view t, size_t from, Found* f) {
  size_t p = from;
  while (true) {
    size_t b = t.find(u"[$", p);
    if (b == std::u16string_view::npos) return false;
    size_t dash = t.find(u'-', b + 2);
    if (dash == std::u16string_view::npos) return false;
    size_t h = dash + 1;
    uint32_t value = 0;
    while (h < t.size() && h - dash <= 9 && HexValue(t[h]) >= 0) {
      value = value * 16 + static_cast<uint32_t>(HexValue(t[h]));
      ++h;
    }
    size_t digits = h - dash - 1;
    if (digits >= 1 && digits <= 8 && h < t.size() && t[h] == u']') {
      f->begin = b;
      f->end = h + 1;
      f->part.kind = PartKind::kCurrencyTag;
      f->part.text = t.substr(b + 2, dash - b - 2);
      f->part.value = value;
      return true;
    }
    // Every later start before the dash reaches the same dash and fails.
    p = dash + 1;
  }
}

// A one-character code followed by any character: \x, _x, *x.
template <char16_t kLead>
bool FindLeadPair(std::u16string_view t, size_t from, Found* f) {
  size_t b = t.find(kLead, from);
  if (b == std::u16string_view::npos || b + 1 >= t.size()) return false;
  size_t length = CharLength(t, b + 1);
  f->begin = b;
  f->end = b + 1 + length;
  if (kLead == u'_') {
    f->part = Literal(u" ");  // a blank as wide as the character, roughly
  } else {
    f->part = Literal(t.substr(b + 1, length));  // "*" fills once
  }
  return true;
}

struct DesignatorPair {
  std::u16string_view pattern;
  std::u16string_view am;
  std::u16string_view pm;
};

bool FindDesignator(std::u16string_view t, size_t from, const DesignatorPair& d,
                    Found* f) {
  size_t b = t.find(d.pattern, from);
  if (b == std::u16string_view::npos) return false;
  f->begin = b;
  f->end = b + d.pattern.size();
  f->part.kind = PartKind::kTimeDesignator;
  f->part.text = d.am;
  f->part.text2 = d.pm;
  return true;
}

// [h], [mm], [ss]...: `letters` are the characters allowed inside.
bool FindElapsed(std::u16string_view t, size_t from,
                 std::u16string_view letters, PartKind kind, Found* f) {
  size_t p = from;
  while (true) {
    size_t b = t.find(u'[', p);
    if (b == std::u16string_view::npos) return false;
    size_t j = b + 1;
    while (j < t.size() && letters.find(t[j]) != std::u16string_view::npos) ++j;
    if (j > b + 1 && j < t.size() && t[j] == u']') {
      f->begin = b;
      f->end = j + 1;
      f->part.kind = kind;
      f->part.text = t.substr(b + 1, j - b - 1);
      f->part.value = static_cast<uint32_t>(j - b - 1);
      return true;
    }
    p = b + 1;
  }
}

// Placeholders "/" placeholders, or placeholders "/" digits.
bool FindFraction(std::u16string_view t, size_t from, bool explicit_divisor,
                  Found* f) {
  const size_t n = t.size();
  size_t i = from;
  while (i < n) {
    if (!IsPlaceholder(t[i])) {
      ++i;
      continue;
    }
    size_t r = i;
    while (r < n && IsPlaceholder(t[r])) ++r;
    auto in_denominator = explicit_divisor ? IsDigit : IsPlaceholder;
    if (r + 1 < n && t[r] == u'/' && in_denominator(t[r + 1])) {
      size_t e = r + 1;
      while (e < n && in_denominator(t[e])) ++e;
      auto code = std::make_unique<FractionCode>();
      code->numerator = NumberCode(t.substr(i, r - i));
      std::u16string_view denominator = t.substr(r + 1, e - r - 1);
      if (explicit_divisor) {
        double divisor = 0;
        for (char16_t c : denominator) {
          divisor = std::min(divisor * 10 + (c - u'0'), 1e15);
        }
        code->divisor = std::max(divisor, 1.0);
        code->denominator = NumberCode(u"0");
      } else {
        code->denominator = NumberCode(denominator);
        // The largest denominator: 9 for one character, 99 for two...
        code->max_denominator =
            std::pow(10.0, std::min<double>(
                               static_cast<double>(denominator.size()), 15)) -
            1;
      }
      f->begin = i;
      f->end = e;
      f->part.kind = PartKind::kFraction;
      f->part.text = t.substr(i, e - i);
      f->part.fraction = std::move(code);
      return true;
    }
    i = r;
  }
  return false;
}

// A run of `letter` at least min_run long; at most max_take of it is taken.
bool FindRun(std::u16string_view t, size_t from, char16_t letter,
             size_t min_run, size_t max_take, PartKind kind, Found* f) {
  size_t i = from;
  while (true) {
    size_t b = t.find(letter, i);
    if (b == std::u16string_view::npos) return false;
    size_t e = b;
    while (e < t.size() && t[e] == letter) ++e;
    if (e - b >= min_run) {
      size_t take = std::min(e - b, max_take);
      f->begin = b;
      f->end = b + take;
      f->part.kind = kind;
      f->part.value = static_cast<uint32_t>(take);
      return true;
    }
    i = e;
  }
}

// Trailing commas that scale: ([?#0,]*\.*[?#0]*)(,+)([^?#0]+|$), matched as
// a backtracking engine would, in linear time. The part is the match up to
// its run of commas; the text after the commas stays a piece.
bool IsScaleDigit(char16_t c) { return IsPlaceholder(c); }
bool IsScaleLead(char16_t c) { return IsPlaceholder(c) || c == u','; }

bool MatchScaleAt(std::u16string_view t, size_t i, size_t* code_end) {
  const size_t n = t.size();
  size_t lead_end = i;
  while (lead_end < n && IsScaleLead(t[lead_end])) ++lead_end;
  // The leading group takes all it can: dots, placeholders, then commas.
  size_t k = lead_end;
  while (k < n && t[k] == u'.') ++k;
  size_t l = k;
  while (l < n && IsScaleDigit(t[l])) ++l;
  if (l < n && t[l] == u',') {
    size_t m = l;
    while (m < n && t[m] == u',') ++m;
    if (m == n || !IsScaleDigit(t[m])) {
      *code_end = m;
      return true;
    }
    if (m - l >= 2) {
      *code_end = m - 1;  // the last comma starts the text after
      return true;
    }
  }
  // Then shorter leading groups, longest first: the commas that follow
  // each shorter group within the run of placeholders and commas.
  size_t next_comma = lead_end;  // none yet
  size_t run_end = lead_end;
  for (size_t j = lead_end; j-- > i;) {
    if (t[j] == u',') {
      if (next_comma != j + 1) run_end = j + 1;
      next_comma = j;
    }
    if (next_comma == lead_end) continue;
    if (run_end == lead_end) {
      *code_end = run_end;
      return true;
    }
    if (run_end - next_comma >= 2) {
      *code_end = run_end - 1;
      return true;
    }
  }
  return false;
}

bool FindScale(std::u16string_view t, size_t from, Found* f) {
  const size_t n = t.size();
  size_t i = from;
  while (i < n) {
    if (!IsScaleLead(t[i]) && t[i] != u'.') {
      ++i;
      continue;
    }
    size_t code_end = 0;
    if (MatchScaleAt(t, i, &code_end)) {
      size_t match_end = code_end;
      while (match_end < n && !IsScaleDigit(t[match_end])) ++match_end;
      // The divisor: 1000 per comma of the run that ends the code ("#,##0,,"
      // divides by a million; its first comma groups thousands).
      size_t run = 0;
      while (run < code_end - i && t[code_end - 1 - run] == u',') ++run;
      f->begin = i;
      f->end = code_end;
      f->resume = match_end;
      f->part.kind = PartKind::kNumber;
      f->part.text = t.substr(i, code_end - i);
      f->part.number = std::make_unique<NumberCode>(
          f->part.text,
          std::pow(1000.0, static_cast<double>(std::min<size_t>(run, 100))));
      return true;
    }
    // No match from here means none from anywhere inside this run either.
    size_t j = i;
    while (j < n && IsScaleLead(t[j])) ++j;
    if (j == i) {
      while (j < n && t[j] == u'.') ++j;
    }
    i = j;
  }
  return false;
}

// [s,S][s,S]\.0{1,3}: seconds with a decimal fraction.
bool FindMilliseconds(std::u16string_view t, size_t from, Found* f) {
  auto seconds_letter = [](char16_t c) {
    return c == u's' || c == u'S' || c == u',';
  };
  for (size_t i = from; i + 3 < t.size(); ++i) {
    if (seconds_letter(t[i]) && seconds_letter(t[i + 1]) && t[i + 2] == u'.' &&
        t[i + 3] == u'0') {
      size_t e = i + 3;
      while (e < t.size() && e < i + 6 && t[e] == u'0') ++e;
      f->begin = i;
      f->end = e;
      f->part.kind = PartKind::kMilliseconds;
      f->part.text = t.substr(i, e - i);
      f->part.value = static_cast<uint32_t>(e - i - 3);
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ date tests

bool LooksLikeDate(std::u16string_view code) {
  bool letter = false;
  for (char16_t c : code) {
    switch (c) {
      case u'0':
      case u'#':
      case u'?':
        return false;
      case u'm':
      case u'M':
      case u's':
      case u'S':
      case u'y':
      case u'Y':
      case u'd':
      case u'D':
      case u'h':
      case u'H':
      case u'N':
        letter = true;
        break;
      default:
        break;
    }
  }
  return letter;
}

bool IsDateCode(std::u16string_view code) {
  if (LooksLikeDate(code)) return true;
  // Again without decimal seconds (".0" to ".000")...
  std::u16string reduced;
  reduced.reserve(code.size());
  for (size_t i = 0; i < code.size();) {
    if (code[i] == u'.' && i + 1 < code.size() && code[i + 1] == u'0') {
      ++i;
      for (int zeros = 0; zeros < 3 && i < code.size() && code[i] == u'0';
           ++zeros) {
        ++i;
      }
    } else {
      reduced.push_back(code[i++]);
    }
  }
  if (LooksLikeDate(reduced)) return true;
  // ... and without a leading locale tag.
  if (reduced.compare(0, 2, u"[$") == 0) {
    size_t close = reduced.find(u']');
    if (close != std::u16string::npos) {
      return LooksLikeDate(std::u16string_view(reduced).substr(close + 1));
    }
  }
  return false;
}

// ---------------------------------------------------------------- sections

const RegionalSettings* LocaleOf(uint32_t tag_value) {
  switch (tag_value & 0x3FF) {  // the primary language of the locale id
    case 0x10:
      return &RegionalSettings::Italian();
    case 0x09:
      return &RegionalSettings::UnitedStates();
    default:
      return nullptr;  // other locales: the caller's settings
  }
}

bool IsElapsed(PartKind kind) {
  return kind == PartKind::kElapsedHours || kind == PartKind::kElapsedMinutes ||
         kind == PartKind::kElapsedSeconds;
}

// Month or minute: the codes of the digit/date parts and the letters of the
// elapsed-time parts are read as one text. "m" is a month unless it follows
// the first hours code or precedes the first seconds code with nothing but
// separators between. Minutes are written "m", months "M".
void TellMonthsFromMinutes(std::vector<Part>* parts) {
  std::u16string joined;
  for (const Part& p : *parts) {
    if (p.kind == PartKind::kPending || IsElapsed(p.kind)) joined += p.text;
  }
  for (char16_t& c : joined) {
    if (c == u'm') c = u'M';
    if (c == u'H') c = u'h';
  }
  auto is_other_date_letter = [](char16_t c) {
    return c == u'd' || c == u'y' || c == u'h' || c == u's';
  };
  const size_t n = joined.size();
  size_t first_h = joined.find(u'h');
  if (first_h != std::u16string::npos) {
    size_t i = first_h + 1;
    while (i < n && joined[i] == u'h') ++i;  // "hh" is one hours code
    for (; i < n; ++i) {
      if (joined[i] == u'M') {
        joined[i] = u'm';
      } else if (is_other_date_letter(joined[i])) {
        break;
      }
    }
  }
  size_t first_s = joined.find(u's');
  if (first_s != std::u16string::npos) {
    for (size_t i = first_s; i-- > 0;) {
      if (joined[i] == u'M') {
        joined[i] = u'm';
      } else if (is_other_date_letter(joined[i])) {
        break;
      }
    }
  }
  size_t pos = 0;
  for (Part& p : *parts) {
    if (p.kind == PartKind::kPending) {
      p.text = joined.substr(pos, p.text.size());
      pos += p.text.size();
    } else if (IsElapsed(p.kind)) {
      pos += p.text.size();
    }
  }
}

uint8_t FlagsOf(const std::vector<Part>& parts) {
  uint8_t flags = 0;
  for (const Part& p : parts) {
    switch (p.kind) {
      case PartKind::kPending:
        if (p.text.find(u'@') != std::u16string::npos) {
          flags |= kIsText;
        } else if (IsDateCode(p.text)) {
          flags |= kIsDateTime;
        } else {
          flags |= kIsNumber | kHasNumberPart;
        }
        break;
      case PartKind::kTimeDesignator:
        flags |= kIsDateTime | kHasTimeDesignator;
        break;
      case PartKind::kElapsedHours:
      case PartKind::kElapsedMinutes:
      case PartKind::kElapsedSeconds:
      case PartKind::kWeekday:
      case PartKind::kFullMonth:
      case PartKind::kMonthInitial:
      case PartKind::kMilliseconds:
        flags |= kIsDateTime;
        break;
      case PartKind::kFraction:
        flags |= kIsFraction | kIsNumber;
        break;
      default:
        break;
    }
  }
  if (flags & kIsText) flags = kIsText;
  return flags;
}

// The date part's code as rendered: "@" dropped, D and Y read as d and y;
// outside date sections months and minutes were never told apart, so every
// m is a month there.
std::u16string DatePartCode(std::u16string_view code, bool date_section) {
  std::u16string result;
  result.reserve(code.size());
  for (char16_t c : code) {
    if (c == u'@') continue;
    if (c == u'D') c = u'd';
    if (c == u'Y') c = u'y';
    if (!date_section && c == u'm') c = u'M';
    if (!date_section && c == u'H') c = u'h';
    result.push_back(c);
  }
  return result;
}

void Classify(std::vector<Part>* parts, bool date_section) {
  for (Part& p : *parts) {
    if (p.kind != PartKind::kPending) continue;
    if (p.text.find(u'@') != std::u16string::npos) {
      p.kind = PartKind::kText;
    } else if (IsDateCode(p.text)) {
      p.kind = PartKind::kDate;
      p.text = DatePartCode(p.text, date_section);
    } else {
      p.kind = PartKind::kNumber;
      p.number = std::make_unique<NumberCode>(p.text);
    }
  }
}

// Joins neighbouring literals (and currency symbols) into one part.
void MergeLiterals(std::vector<Part>* parts) {
  std::vector<Part> result;
  result.reserve(parts->size());
  for (Part& p : *parts) {
    if (p.kind == PartKind::kCurrencyTag) p.kind = PartKind::kLiteral;
    if (p.kind == PartKind::kLiteral && !result.empty() &&
        result.back().kind == PartKind::kLiteral) {
      result.back().text += p.text;
    } else {
      result.push_back(std::move(p));
    }
  }
  *parts = std::move(result);
}

// A literal between digit placeholders ("000\-0000", "0\.000") keeps the
// digits flowing: the number parts around it become one code with the
// literal quoted inside. A later number part that cannot join prints its
// own code.
void JoinNumberParts(std::vector<Part>* parts) {
  Part* first = nullptr;
  size_t first_index = 0;
  std::vector<bool> dropped(parts->size(), false);
  for (size_t i = 0; i < parts->size(); ++i) {
    Part& p = (*parts)[i];
    if (p.kind != PartKind::kNumber || !p.number->has_placeholder()) continue;
    if (first == nullptr) {
      first = &p;
      first_index = i;
      continue;
    }
    std::u16string between;
    bool joinable = p.number->divisor() == 1;
    for (size_t k = first_index + 1; k < i && joinable; ++k) {
      if (dropped[k]) continue;
      const Part& q = (*parts)[k];
      joinable =
          q.kind == PartKind::kLiteral || q.kind == PartKind::kCurrencyTag;
      between += q.text;
    }
    const char16_t quote = between.find(u'"') == std::u16string::npos    ? u'"'
                           : between.find(u'\'') == std::u16string::npos ? u'\''
                                                                         : 0;
    if (joinable && quote != 0 && between.find(u'%') == std::u16string::npos) {
      std::u16string code = first->number->code();
      if (!between.empty()) {
        code.push_back(quote);
        code += between;
        code.push_back(quote);
      }
      code += p.number->code();
      first->number =
          std::make_unique<NumberCode>(code, first->number->divisor());
      first->text = code;
      for (size_t k = first_index + 1; k <= i; ++k) dropped[k] = true;
      continue;
    }
    p.kind = PartKind::kLiteral;
    p.text = p.number->code();
    p.number.reset();
  }
  std::vector<Part> kept;
  kept.reserve(parts->size());
  for (size_t i = 0; i < parts->size(); ++i) {
    if (!dropped[i]) kept.push_back(std::move((*parts)[i]));
  }
  *parts = std::move(kept);
}

constexpr DesignatorPair kDesignators[] = {
    {u"AM/PM", u"AM", u"PM"},
    {u"am/pm", u"am", u"pm"},
    {u"A/P", u"A", u"P"},
    {u"a/p", u"a", u"p"},
};

void CompileSection(std::u16string_view text, bool second, Section* section) {
  if (text.empty()) {
    section->empty = true;
    return;
  }
  section->absolute = second;
  std::vector<Part> parts;
  parts.push_back(Pending(ExtractCondition(ExtractColors(text, &section->color),
                                           &section->condition)));

  Recognize(&parts, FindQuoted);
  Recognize(&parts, FindCurrencyTag);
  Recognize(&parts, FindLeadPair<u'\\'>);
  Recognize(&parts, FindLeadPair<u'_'>);
  Recognize(&parts, FindLeadPair<u'*'>);
  for (const DesignatorPair& d : kDesignators) {
    Recognize(&parts, [&d](std::u16string_view t, size_t from, Found* f) {
      return FindDesignator(t, from, d, f);
    });
  }
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindElapsed(t, from, u"h,H", PartKind::kElapsedHours, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindElapsed(t, from, u"m", PartKind::kElapsedMinutes, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindElapsed(t, from, u"s", PartKind::kElapsedSeconds, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindFraction(t, from, false, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindFraction(t, from, true, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindRun(t, from, u'd', 3, std::u16string_view::npos,
                   PartKind::kWeekday, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindRun(t, from, u'm', 6, std::u16string_view::npos,
                   PartKind::kFullMonth, f);
  });
  Recognize(&parts, [](std::u16string_view t, size_t from, Found* f) {
    return FindRun(t, from, u'm', 5, 5, PartKind::kMonthInitial, f);
  });

  // The first currency-and-locale tag decides the section's locale, or
  // stands for the regional long date or long time.
  for (const Part& p : parts) {
    if (p.kind != PartKind::kCurrencyTag) continue;
    if (p.value == 0xF800 || p.value == 0xF400) {
      Part system;
      system.kind = p.value == 0xF800 ? PartKind::kSystemLongDate
                                      : PartKind::kSystemLongTime;
      section->parts.push_back(std::move(system));
      section->flags = kIsDateTime;
      return;
    }
    section->locale = LocaleOf(p.value);
    break;
  }

  uint8_t flags = FlagsOf(parts);
  const bool date_section = (flags & kIsDateTime) != 0;
  if (date_section) {
    TellMonthsFromMinutes(&parts);
    Recognize(&parts, FindMilliseconds);
    for (const Part& p : parts) {
      if (p.kind == PartKind::kMilliseconds) flags |= kHasMilliseconds;
    }
  } else {
    Recognize(&parts, FindScale);
  }
  Classify(&parts, date_section);
  if (!date_section) JoinNumberParts(&parts);
  MergeLiterals(&parts);
  section->flags = flags;
  section->parts = std::move(parts);
}

}  // namespace

bool IsDatePartCode(std::u16string_view code) {
  return code.find(u'@') == std::u16string_view::npos && IsDateCode(code);
}

std::shared_ptr<const CompiledFormat> Compile(std::u16string_view code,
                                              int id) {
  auto format = std::make_shared<CompiledFormat>();
  if (id == 14) {
    // The short date follows the regional settings, whatever the code.
    format->general = false;
    format->is_date_time = true;
    format->section_count = 1;
    Section& section = format->sections.emplace_back();
    section.flags = kIsDateTime;
    section.parts.emplace_back().kind = PartKind::kSystemShortDate;
    return format;
  }
  if (IsGeneralFormatCode(code)) return format;
  format->general = false;
  format->is_date_time = IsDateCode(code);

  // Sections end at ";" outside quotes and not escaped by a backslash.
  std::vector<std::u16string_view> pieces;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < code.size() && pieces.size() < kMaxSections; ++i) {
    char16_t c = code[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && c == u'\\') {
      ++i;
    } else if (!quoted && c == u';') {
      pieces.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.size() < kMaxSections) {
    pieces.push_back(code.substr(std::min(start, code.size())));
  }
  format->section_count = static_cast<int>(pieces.size());
  format->sections.resize(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    CompileSection(pieces[i], i == 1, &format->sections[i]);
    if (format->sections[i].condition.op != SectionCondition::Op::kNone) {
      format->has_conditions = true;
    }
  }
  // With conditions every section after the first shows the magnitude, as
  // the second does without them.
  if (format->has_conditions) {
    for (size_t i = 1; i < format->sections.size(); ++i) {
      format->sections[i].absolute = true;
    }
  }
  format->is_text = (format->sections[0].flags & kIsText) != 0;
  return format;
}

}  // namespace numfmt

bool IsGeneralFormatCode(std::u16string_view code) {
  constexpr std::u16string_view kGeneral = u"general";
  if (code.empty()) return true;
  if (code.size() != kGeneral.size()) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    if (numfmt::AsciiLower(code[i]) != kGeneral[i]) return false;
  }
  return true;
}

bool IsDateTimeFormatCode(std::u16string_view code) {
  return !IsGeneralFormatCode(code) && numfmt::IsDateCode(code);
}

}  // namespace numira
