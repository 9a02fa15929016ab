// Wildcard patterns of criteria, exact lookups and RICERCA: "*" stands for
// any run of characters, "?" for one character (a surrogate pair whole),
// "~" makes the next "*" or "?" plain, and a doubled quote is one quote.
#ifndef NUMIRA_FORMULA_WILDCARD_H_
#define NUMIRA_FORMULA_WILDCARD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numira {

// Whether a pattern has a "*" or "?" that no "~" makes plain.
[[nodiscard]] bool HasWildcards(std::u16string_view pattern);

// A pattern compiled once for matching many texts. Matching ignores case:
// the pattern is upper-cased on compiling, and the texts it is given must be
// upper-cased by UpperCaseKeepingPositions.
class WildcardPattern {
 public:
  // How a pattern reads: criteria and lookups ignore case and take a
  // doubled quote for one; the find command may match case and reads
  // quotes as they are.
  struct Options {
    bool ignore_case = true;
    bool doubled_quotes = true;
  };
  WildcardPattern() = default;
  explicit WildcardPattern(std::u16string_view pattern)
      : WildcardPattern(pattern, Options{}) {}
  WildcardPattern(std::u16string_view pattern, Options options);

  // Whether the pattern matches the whole of `upper_text` (criteria and
  // lookups compare whole cells).
  [[nodiscard]] bool Matches(std::u16string_view upper_text) const;
  // The first position at or after `from` where the pattern matches a part
  // of the text (what follows the match does not matter), or -1.
  [[nodiscard]] int64_t Find(std::u16string_view upper_text, size_t from) const;
  // As Find, and `*end` receives where the match ends: the shortest match,
  // except that a pattern ending in "*" takes the rest of the text.
  [[nodiscard]] int64_t FindSpan(std::u16string_view upper_text, size_t from,
                                 size_t* end) const;
  // The pattern's characters without its escapes: its text when it has no
  // wildcards.
  const std::u16string& literal() const { return literal_; }

 private:
  struct Item {
    enum Kind : uint8_t { kLiteral, kOne, kAny } kind;
    char16_t unit;
  };
  enum class Outcome { kMatch, kNoMatchHere, kNoMatchLater };
  void AppendLiteral(std::u16string_view piece, bool doubled_quotes);
  // `whole`: the match must end where the text ends. `end` receives the
  // end of a match.
  Outcome MatchFrom(std::u16string_view t, size_t start, bool whole,
                    size_t* end = nullptr) const;

  std::vector<Item> items_;
  std::u16string literal_;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_WILDCARD_H_
