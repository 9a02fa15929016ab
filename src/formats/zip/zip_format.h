// Byte layout of ZIP archives (PKWARE APPNOTE): record signatures, sizes,
// flag bits and little-endian field access, shared by the reader and the
// writer. Internal to src/formats/zip.
#ifndef NUMIRA_FORMATS_ZIP_ZIP_FORMAT_H_
#define NUMIRA_FORMATS_ZIP_ZIP_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace numira::zip_internal {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndRecordSize = 22;
inline constexpr size_t kZip64EndRecordSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;
inline constexpr size_t kDataDescriptorSize = 16;

inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

inline constexpr uint16_t kZip64ExtraId = 0x0001;
inline constexpr uint16_t kVersion20 = 20;
inline constexpr uint32_t kDirectoryAttribute = 0x10;

// Values that mean "the real one is in the ZIP64 records".
inline constexpr uint16_t kZip64Marker16 = 0xFFFF;
inline constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;

inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
  return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// A serial date-time (days since 30 December 1899) as the MS-DOS stamp of
// ZIP headers: time in the low 16 bits, date in the high 16 bits. Dates
// outside 1980..2107, which the stamp cannot hold, are clamped.
uint32_t DosDateTime(double serial);

}  // namespace numira::zip_internal

#endif  // NUMIRA_FORMATS_ZIP_ZIP_FORMAT_H_
