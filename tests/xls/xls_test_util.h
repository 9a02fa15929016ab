// Building BIFF8 streams by hand for the reader's tests: records, the
// globals a workbook needs, and the compound document around them.
#ifndef NUMIRA_TESTS_XLS_XLS_TEST_UTIL_H_
#define NUMIRA_TESTS_XLS_XLS_TEST_UTIL_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "model/file_format.h"

namespace numira::xls_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes b;
  for (uint16_t w : words) le::Append16(b, w);
  return b;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Record(uint16_t id, const Bytes& body) {
  Bytes out;
  le::Append16(out, id);
  le::Append16(out, static_cast<uint16_t>(body.size()));
  return out + body;
}

// An 8-bit string with a count of `count_bytes`.
inline Bytes Narrow(const std::string& text, int count_bytes = 2) {
  Bytes b;
  if (count_bytes == 1) {
    le::Append8(b, static_cast<uint8_t>(text.size()));
  } else {
    le::Append16(b, static_cast<uint16_t>(text.size()));
  }
  le::Append8(b, 0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

inline Bytes Bof(uint16_t type, uint16_t version = 0x0600) {
  return Record(0x0809, Words({version, type, 0, 0, 0, 0, 0, 0}));
}
inline Bytes Eof() { return Record(0x000A, {}); }

// A workbook stream: globals with the given records and one BOUNDSHEET per
// sheet substream (each a list of records between BOF and EOF).
inline Bytes Workbook(const Bytes& globals,
                      const std::vector<std::pair<std::string, Bytes>>& sheets,
                      uint16_t sheet_type = 0x0010) {
  Bytes head = Bof(0x0005) + globals;
  std::vector<size_t> offsets;
  for (const auto& [name, body] : sheets) {
    offsets.push_back(head.size() + 4);
    head = head + Record(0x0085, Bytes{0, 0, 0, 0, 0, 0} + Narrow(name, 1));
  }
  head = head + Eof();
  for (size_t i = 0; i < sheets.size(); ++i) {
    le::Put32(head.data() + offsets[i], static_cast<uint32_t>(head.size()));
    head = head + Bof(i == 0 ? 0x0010 : sheet_type) + sheets[i].second + Eof();
  }
  return head;
}

// The stream as a compound document's "Workbook".
inline Bytes Document(const Bytes& stream, const char16_t* name = u"Workbook") {
  OLEDocumentWriter writer;
  writer.Data(writer.CreateStream(0, name)) = stream;
  MemoryOutputStream out;
  writer.Save(out);
  return out.bytes();
}

}  // namespace numira::xls_test

#endif  // NUMIRA_TESTS_XLS_XLS_TEST_UTIL_H_
