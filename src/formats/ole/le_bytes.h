// Little-endian field access for the binary formats (compound documents,
// BIFF records): reading from bytes already bounds-checked by the caller,
// and appending to a growing byte vector.
#ifndef NUMIRA_FORMATS_OLE_LE_BYTES_H_
#define NUMIRA_FORMATS_OLE_LE_BYTES_H_

#include <cstdint>
#include <cstring>
#include <vector>

namespace numira::le {

// Little-endian: the byte at p is the low byte, so bytes 0x34 0x12 read as 0x1234.
inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// The low 32-bit word comes first, then the high word shifted up by 32.
inline uint64_t Get64(const uint8_t* p) {
  return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
// Reinterprets the eight stored bytes as a double bit for bit; memcpy does this without breaking
// aliasing rules.
inline double GetDouble(const uint8_t* p) {
  uint64_t bits = Get64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Put* overwrite bytes in a buffer the caller has already sized, writing the low byte first.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Append* grow the vector instead, so callers can build records without knowing their final size.
inline void Append8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void Append16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(std::vector<uint8_t>& out, uint32_t v) {
  Append16(out, static_cast<uint16_t>(v));
  Append16(out, static_cast<uint16_t>(v >> 16));
}
inline void Append64(std::vector<uint8_t>& out, uint64_t v) {
  Append32(out, static_cast<uint32_t>(v));
  Append32(out, static_cast<uint32_t>(v >> 32));
}
inline void AppendDouble(std::vector<uint8_t>& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Append64(out, bits);
}

}  // namespace numira::le

#endif  // NUMIRA_FORMATS_OLE_LE_BYTES_H_
