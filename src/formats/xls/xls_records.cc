// Reading record bodies: fields, strings that continue over CONTINUE
// parts, 8-bit code pages, RK numbers.
#include "formats/xls/xls_records.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/ole/le_bytes.h"
#include "formats/xls/xls_reader_internal.h"

namespace numira::xls {

// Bit 1 picks an integer and bit 0 divides by 100. For example, 0x192 has bit 1 set, so the value
// is 402 >> 2 = 100, and 0x193 gives 100 / 100 = 1. The signed shift keeps negative integers
// negative.
double DecodeRk(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // Otherwise the 30 high bits become the top of the double, and its low 32 bits stay zero.
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

std::u16string DecodeCodePage(std::span<const uint8_t> bytes,
                              uint16_t code_page) {
  // These code pages are widened byte by byte, with no conversion table.
  if (code_page == 1200 || code_page == 1252 || code_page == 0x8000 ||
      code_page == 367) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  // ICU is tried with a "windows-N" name and then with "cpN". If neither opens, or conversion
  // fails, the bytes are widened as they are.
  std::string name = "windows-" + std::to_string(code_page);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    converter = ucnv_open(("cp" + std::to_string(code_page)).c_str(), &status);
  }
  if (U_FAILURE(status) || converter == nullptr)
    return std::u16string(bytes.begin(), bytes.end());
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  int32_t n =
      ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                    reinterpret_cast<const char*>(bytes.data()),
                    static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return std::u16string(bytes.begin(), bytes.end());
  out.resize(static_cast<size_t>(n));
  return out;
}

void BodyReader::Damaged() { Reader::Error(u"The workbook stream is damaged"); }

std::u16string BodyReader::Characters(size_t count, bool wide,
                                      uint16_t code_page) {
  std::u16string out;
  out.reserve(std::min(count, remaining()));
  while (count > 0) {
    // The part the characters are in; at its very end they go on in the
    // next part, after a flag byte of their own (the width may change).
    auto end = std::lower_bound(record_.part_ends.begin(),
                                record_.part_ends.end(), at_);
    if (end == record_.part_ends.end())
      Reader::Error(u"The workbook stream is damaged");
    if (*end == at_) {
      if (end + 1 == record_.part_ends.end())
        Reader::Error(u"The workbook stream is damaged");
      wide = U8() & 1;
      continue;
    }
    size_t unit = wide ? 2 : 1;
    // Only the characters that fit in the current part are read. A chunk of zero means a wide
    // character would straddle the boundary.
    size_t chunk = std::min(count, (*end - at_) / unit);
    if (chunk == 0) Reader::Error(u"The workbook stream is damaged");
    const uint8_t* p = Take(chunk * unit);
    if (wide) {
      for (size_t i = 0; i < chunk; ++i) out.push_back(le::Get16(p + 2 * i));
    } else {
      out += DecodeCodePage(std::span<const uint8_t>(p, chunk), code_page);
    }
    count -= chunk;
  }
  return out;
}

// The layout is: count, flags, an optional run count (flag 0x08), an optional phonetic size (flag
// 0x04), the text, then the runs. Runs are collected only when runs is not null, and the phonetic
// bytes are skipped.
std::u16string BodyReader::String(
    int count_bytes, uint16_t code_page,
    std::vector<std::pair<uint16_t, uint16_t>>* runs) {
  size_t count = count_bytes == 1 ? U8() : U16();
  uint8_t flags = U8();
  size_t run_count = (flags & 0x08) ? U16() : 0;
  size_t phonetic = (flags & 0x04) ? U32() : 0;
  std::u16string text = Characters(count, flags & 1, code_page);
  for (size_t i = 0; i < run_count; ++i) {
    uint16_t at = U16();
    uint16_t font = U16();
    if (runs) runs->emplace_back(at, font);
  }
  Skip(phonetic);
  return text;
}

}  // namespace numira::xls
