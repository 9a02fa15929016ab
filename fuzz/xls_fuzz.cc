// Arbitrary bytes through the compound document reader and the XLS reader,
// and what the reader reads through the XLS writer and back. Reader errors
// are expected; anything else (a crash, a leak, another exception,
// unbounded allocation or time) is a find.
//
// Input that starts with the compound document signature is read as a file
// as it is (seed the fuzzer with real .xls files): every stream of the
// directory is read, then the workbook. Any other input is a workbook
// stream of BIFF records, put in a compound document as its "Workbook".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "formats/ole/ole_document.h"
#include "formats/xls/xls_format.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace {

constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0,
                                  0xA1, 0xB1, 0x1A, 0xE1};

numira::XLSReaderLimits FuzzLimits() {
  numira::XLSReaderLimits limits;
  limits.max_cells = 1 << 16;
  limits.max_shared_formula_cells = 1 << 16;
  limits.max_merged_areas = 1 << 10;
  return limits;
}

void ReadDocument(std::span<const uint8_t> data) {
  numira::OLEReaderLimits limits;
  limits.max_stream_size = 16 << 20;
  numira::OLEDocumentReader document(data, limits);
  for (size_t i = 0; i < document.entries().size(); ++i)
    document.ReadStream(static_cast<int>(i));
}

// What loads saves, and the saved file loads again.
void ReadWriteRead(std::span<const uint8_t> file) {
  static numira::XLSFileFormat* format = [] {
    auto* f = new numira::XLSFileFormat;
    f->set_limits(FuzzLimits());
    return f;
  }();
  numira::Workbook book;
  book.LoadFromStream(file, *format);
  numira::MemoryOutputStream out;
  book.SaveToStream(out, *format);
  numira::Workbook again;
  again.LoadFromStream(out.bytes(), *format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool texts = (numira::TranslateCoreTexts(), true);
  (void)texts;
  std::span<const uint8_t> input(data, size);
  bool document = size >= sizeof kSignature &&
                  std::memcmp(data, kSignature, sizeof kSignature) == 0;
  try {
    if (document) {
      ReadDocument(input);
      ReadWriteRead(input);
    } else {
      numira::OLEDocumentWriter writer;
      writer.Data(writer.CreateStream(0, u"Workbook"))
          .assign(input.begin(), input.end());
      numira::MemoryOutputStream file;
      writer.Save(file);
      ReadWriteRead(file.bytes());
    }
  } catch (const numira::ReaderError&) {
    // Damaged input, refused with its reason.
  }
  return 0;
}
