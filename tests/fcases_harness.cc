/*
 * Loads peer-computed worksheet-function cases and the deliberate differences from tab-separated
 * files, and checks a computed Variant against an expected kind and value. SplitTabs and Unescape
 * turn each line into fields and resolve escapes before the loaders build FunctionCase and
 * KnownDifference records. CompareCase returns empty on a match. DescribeResult writes a result as
 * kind, tab and text, and CompareCase quotes that text in its mismatch messages.
 */
#include "fcases_harness.h"

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// getline drops an empty last field, so a line ending in a tab gets it back here: "a\tb\t" gives
// "a", "b", "". An empty line gives no fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n') {
        out.push_back('\n');
      } else if (n == 't') {
        out.push_back('\t');
      } else if (n == '\\') {
        out.push_back('\\');
      } else if (n == 'x' && i + 3 < s.size()) {
        out.push_back(static_cast<char>(
            std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(n);
      }
      ++i;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> ReadTsvTable(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(SplitTabs(line));
  }
  return rows;
}

// Unlike ReadTsvTable, lines are not skipped as comments; any line with fewer than four fields is
// dropped. The kind is the first character of the third field.
std::vector<FunctionCase> LoadFunctionCases() {
  std::vector<FunctionCase> cases;
  std::ifstream in(NUMIRA_PEER_DATA_DIR "/fcases/expected_A.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 4) continue;
    cases.push_back({f[0], f[1], f[2][0], Unescape(f[3])});
  }
  std::ifstream caveats(NUMIRA_PEER_DATA_DIR "/fcases/caveats_A.tsv");
  while (std::getline(caveats, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.empty()) continue;
    // Every case whose id equals a caveat line's first field is marked. A missing caveats file
    // marks nothing.
    for (FunctionCase& c : cases) {
      if (c.id == f[0]) c.caveat = true;
    }
  }
  return cases;
}

std::map<std::string, KnownDifference> LoadKnownDifferences() {
  std::map<std::string, KnownDifference> out;
  std::string dir = NUMIRA_TEST_DATA_DIR "/fcases";
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Only names with at least one character before ".tsv" count.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".tsv") continue;
    for (const std::vector<std::string>& f : ReadTsvTable(dir + "/" + name)) {
      if (f.size() < 4) continue;
      // A later row with the same id replaces an earlier one, and files come in readdir order.
      out[f[0]] = {f[1][0], Unescape(f[2]), f[3]};
    }
  }
  closedir(d);
  return out;
}

// Cuts at the last dash: "ROUND-3" gives "ROUND"; an id without a dash stays whole.
std::string CaseFunction(const std::string& id) {
  size_t dash = id.rfind('-');
  return dash == std::string::npos ? id : id.substr(0, dash);
}

std::string DescribeResult(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::kBoolean:
      return std::string("b\t") + (value.AsBoolean() ? "TRUE" : "FALSE");
    case Variant::Type::kString:
      return "s\t" + ToUtf8(value.AsString());
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      return "blank\t";
    case Variant::Type::kError:
      return "e\t" + ToUtf8(EnglishErrorText(value.AsError()));
    default: {
      char buf[40];
      // %.15g keeps 15 significant digits, so 0.1+0.2 prints as 0.3.
      std::snprintf(buf, sizeof buf, "%.15g", value.ToDouble());
      return std::string("n\t") + buf;
    }
  }
}

std::string CompareCase(char kind, const std::string& expected,
                        const Variant& value) {
  std::string ours = DescribeResult(value);
  switch (kind) {
    case 'n': {
      if (!(value.IsNumber() || value.IsEmptyOrNull())) {
        return "expected number " + expected + ", got " + ours;
      }
      double want = std::strtod(expected.c_str(), nullptr);
      double got = value.ToDouble();
      // Relative for large values, absolute near zero: want 1000 allows 1e-6, want 0 allows 1e-12.
      // An expected text strtod cannot read counts as 0.
      double tolerance = std::max(1e-12, 1e-9 * std::fabs(want));
      if (std::fabs(got - want) <= tolerance) return {};
      return "expected number " + expected + ", got " + ours;
    }
    case 's':
      if (value.IsString() && ToUtf8(value.AsString()) == expected) {
        return {};
      }
      return "expected text \"" + expected + "\", got " + ours;
    case 'b':
      if (value.IsBoolean() &&
          (value.AsBoolean() ? "TRUE" : "FALSE") == expected) {
        return {};
      }
      return "expected boolean " + expected + ", got " + ours;
    case 'e':
      // Errors are matched by their English text, as DescribeResult writes it.
      if (ours == "e\t" + expected) return {};
      return "expected error " + expected + ", got " + ours;
  }
  return "unknown kind";
}

}  // namespace numira
