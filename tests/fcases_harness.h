// The peer-computed worksheet-function cases (tests/data/peers/fcases): loading
// the expected values and the differences we keep on purpose, and comparing.
#ifndef NUMIRA_TESTS_FCASES_HARNESS_H_
#define NUMIRA_TESTS_FCASES_HARNESS_H_

#include <map>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace numira {

struct FunctionCase {
  std::string id;       // "ROUND-3"
  std::string formula;  // English, without "="
  char kind;            // 'n', 's', 'b', 'e'
  std::string value;    // as in the file (escapes resolved)
  bool caveat = false;  // the peer is known to differ from the usual rules
};

// A case where our value differs from the peer's on purpose.
struct KnownDifference {
  char kind;
  std::string value;
  std::string reason;
};

// The rows of a tab-separated file, split into fields; empty lines and
// lines starting with "#" are left out.
std::vector<std::vector<std::string>> ReadTsvTable(const std::string& path);

// The cases of expected_A.tsv, caveats marked.
std::vector<FunctionCase> LoadFunctionCases();
// Every tests/data/fcases/*.tsv: id, kind, our value, reason.
std::map<std::string, KnownDifference> LoadKnownDifferences();
// The function a case is about: its id without the "-n" suffix.
std::string CaseFunction(const std::string& id);
// Empty when `value`/`error` matches the expected kind and value (numbers to
// 1e-9 relative or 1e-12 absolute), else a description of the mismatch.
std::string CompareCase(char kind, const std::string& expected,
                        const Variant& value);
// Our result as kind and text, as a differences file records it.
std::string DescribeResult(const Variant& value);

}  // namespace numira

#endif  // NUMIRA_TESTS_FCASES_HARNESS_H_
