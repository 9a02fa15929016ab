// Fuzz inputs that describe several texts: the bytes after the first (an
// options byte) split at 0xFF.
#ifndef NUMIRA_FUZZ_FUZZ_PIECES_H_
#define NUMIRA_FUZZ_FUZZ_PIECES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace numira {

inline std::vector<std::string> PiecesAfterOptions(const uint8_t* data,
                                                   size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  return pieces;
}

}  // namespace numira

#endif  // NUMIRA_FUZZ_FUZZ_PIECES_H_
