/*
 * Compiles wildcard patterns into a sequence of literal, one-character and any-run items and
 * matches them against text with a backtracking loop. The constructor splits the pattern,
 * upper-cased or not, at unescaped wildcards, and AppendLiteral strips the escapes from the pieces
 * between. MatchFrom walks the items against the text from one start. Matches requires the whole
 * text, while Find and FindSpan try each start in turn and stop early when MatchFrom reports that
 * no later start can match.
 */
#include "formula/wildcard.h"

#include "platform/text.h"

namespace numira {

bool HasWildcards(std::u16string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The character after a "~" is skipped, so "~*" counts as plain.
    if (pattern[i] == u'~') {
      ++i;
      continue;
    }
    if (pattern[i] == u'*' || pattern[i] == u'?') return true;
  }
  return false;
}

// Cuts the pattern at every "*" and "?" that no "~" precedes.
WildcardPattern::WildcardPattern(std::u16string_view pattern, Options options) {
  std::u16string s = options.ignore_case ? UpperCaseKeepingPositions(pattern)
                                         : std::u16string(pattern);
  size_t piece = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // A wildcard is plain when the unit just before it is "~"; that "~" stays in the literal
    // piece, where AppendLiteral drops it.
    if ((s[i] == u'*' || s[i] == u'?') && !(i > 0 && s[i - 1] == u'~')) {
      AppendLiteral(std::u16string_view(s).substr(piece, i - piece),
                    options.doubled_quotes);
      items_.push_back({s[i] == u'*' ? Item::kAny : Item::kOne, s[i]});
      piece = i + 1;
    }
  }
  // The tail after the last wildcard, possibly empty.
  AppendLiteral(std::u16string_view(s).substr(piece), options.doubled_quotes);
}

// In a literal piece "~*", "~?" and a doubled quote each lose their first
// character.
void WildcardPattern::AppendLiteral(std::u16string_view piece,
                                    bool doubled_quotes) {
  for (size_t i = 0; i < piece.size(); ++i) {
    char16_t c = piece[i];
    // Example: the piece "~*A" gives literals "*" and "A"; with doubled_quotes two quote
    // characters give one.
    if (i + 1 < piece.size() &&
        ((c == u'~' && (piece[i + 1] == u'*' || piece[i + 1] == u'?')) ||
         (doubled_quotes && c == u'"' && piece[i + 1] == u'"'))) {
      c = piece[++i];
    }
    items_.push_back({Item::kLiteral, c});
    literal_.push_back(c);
  }
}

// kNoMatchLater: the last "*" reached took the rest of the text and still
// nothing matched, so no later start can match either.
WildcardPattern::Outcome WildcardPattern::MatchFrom(std::u16string_view t,
                                                    size_t start, bool whole,
                                                    size_t* end) const {
  size_t i = start, j = 0;
  // star_j is the item after the last "*", and star_i the text position where that star's run
  // currently ends.
  bool star = false;
  size_t star_j = 0, star_i = 0;
  for (;;) {
    if (j < items_.size()) {
      const Item& item = items_[j];
      if (item.kind == Item::kAny) {
        star = true;
        star_j = ++j;
        star_i = i;
        continue;
      }
      // A "?" consumes one character, a surrogate pair whole.
      if (i < t.size() && item.kind == Item::kOne) {
        i += CharacterUnits(t, i);
        ++j;
        continue;
      }
      if (i < t.size() && item.kind == Item::kLiteral && t[i] == item.unit) {
        ++i;
        ++j;
        continue;
      }
    } else if (!whole || i == t.size()) {
      if (end != nullptr) *end = i;
      return Outcome::kMatch;
    }
    // A mismatch, or text left after the whole pattern: the last "*" takes
    // one character more.
    if (!star) return Outcome::kNoMatchHere;
    // Example: "A*B" on "AXX" grows the star to the text's end without meeting "B", so
    // kNoMatchLater.
    if (star_i >= t.size()) return Outcome::kNoMatchLater;
    star_i += CharacterUnits(t, star_i);
    i = star_i;
    j = star_j;
  }
}

bool WildcardPattern::Matches(std::u16string_view upper_text) const {
  return MatchFrom(upper_text, 0, true) == Outcome::kMatch;
}

int64_t WildcardPattern::Find(std::u16string_view upper_text,
                              size_t from) const {
  size_t end = 0;
  return FindSpan(upper_text, from, &end);
}

int64_t WildcardPattern::FindSpan(std::u16string_view upper_text, size_t from,
                                  size_t* end) const {
  // q runs up to the text size inclusive, so a pattern such as "*" still finds a position on empty
  // text.
  for (size_t q = from; q <= upper_text.size(); ++q) {
    switch (MatchFrom(upper_text, q, false, end)) {
      case Outcome::kMatch:
        // The shortest match gave the trailing star nothing, so end moves to the text's end.
        if (!items_.empty() && items_.back().kind == Item::kAny)
          *end = upper_text.size();
        return static_cast<int64_t>(q);
      case Outcome::kNoMatchLater:
        return -1;
      case Outcome::kNoMatchHere:
        break;
    }
  }
  return -1;
}

}  // namespace numira
