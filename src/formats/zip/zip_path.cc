/*
 * String functions on entry and part names; none of them touches an archive. SplitAtSlashes
 * underlies both the collapse of parent segments and the relative-path computation. ZIPLookupName
 * chains backslash replacement, RemoveParentSegments and leading-slash removal in that order, so a
 * leading "/" is dropped only after collapsing.
 */
#include "formats/zip/zip_path.h"

#include <algorithm>
#include <vector>

namespace numira {
namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Always returns at least one piece: "" gives one empty piece, and "a/" gives "a" and "".
std::vector<std::string_view> SplitAtSlashes(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

std::string_view WithoutLeadingSlash(std::string_view name) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

}  // namespace

std::string NormalizeZIPName(std::string_view name) {
  std::string result(name);
  std::replace(result.begin(), result.end(), '\\', '/');
  if (!result.empty() && result.front() == '/') result.erase(0, 1);
  return result;
}

std::string RemoveParentSegments(std::string_view name) {
  // Removing the first "/../" after the first character together with the
  // segment before it, again and again, is quadratic on a hostile name; the
  // same result comes from one pass over the segments. A ".." segment that
  // is followed by "/" removes whatever segment is before it ("..", empty
  // ones included), except when nothing precedes its "/" in the text.
  std::vector<std::string_view> segments = SplitAtSlashes(name);
  std::vector<std::string_view> kept;
  kept.reserve(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    // The first and last segments never count as parents, so a trailing ".." stays.
    bool parent = i > 0 && i + 1 < segments.size() && segments[i] == "..";
    // True when nothing is kept, or only the empty piece before a leading "/". So "/../a" keeps
    // its "..", and "a/../../b" gives "../b" because nothing precedes the second ".." after the
    // first pop.
    bool at_text_start =
        kept.empty() || (kept.size() == 1 && kept.front().empty());
    if (parent && !at_text_start) {
      kept.pop_back();
    } else {
      kept.push_back(segments[i]);
    }
  }
  std::string result;
  result.reserve(name.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  return result;
}

std::string ZIPLookupName(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string result = RemoveParentSegments(slashed);
  if (!result.empty() && result.front() == '/') result.erase(0, 1);
  return result;
}

bool SameZIPName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view PartFolder(std::string_view part_name) {
  size_t slash = part_name.rfind('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : part_name.substr(0, slash + 1);
}

std::string JoinPartTarget(std::string_view folder, std::string_view target) {
  // The target is joined as given; JoinPartTarget removes no ".." segments.
  if (!target.empty() && target.front() == '/') {
    return std::string(target.substr(1));
  }
  std::string result(folder);
  result += target;
  return result;
}

std::string RelativePartPath(std::string_view from_part,
                             std::string_view to_part) {
  std::string_view from_folder = PartFolder(WithoutLeadingSlash(from_part));
  to_part = WithoutLeadingSlash(to_part);
  std::vector<std::string_view> from_dirs;
  // An empty folder (a root part or an empty from_part) leaves from_dirs empty, so to_part comes
  // back unchanged.
  if (!from_folder.empty()) {
    from_dirs = SplitAtSlashes(from_folder.substr(0, from_folder.size() - 1));
  }
  std::vector<std::string_view> to_parts = SplitAtSlashes(to_part);
  size_t common = 0;
  // common + 1 < to_parts.size() keeps the file name of to_part out of the shared prefix. From
  // "xl/worksheets/sheet1.xml" to "xl/media/a.png" common is 1, giving one "../" and then
  // "media/a.png".
  while (common < from_dirs.size() && common + 1 < to_parts.size() &&
         SameZIPName(from_dirs[common], to_parts[common])) {
    ++common;
  }
  std::string result;
  for (size_t i = common; i < from_dirs.size(); ++i) result += "../";
  for (size_t i = common; i < to_parts.size(); ++i) {
    result += to_parts[i];
    if (i + 1 < to_parts.size()) result += '/';
  }
  return result;
}

}  // namespace numira
