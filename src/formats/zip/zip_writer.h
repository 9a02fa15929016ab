// Writing ZIP archives as a stream: each entry is compressed (raw deflate)
// while it is written and goes straight to the output, so a part is never
// held whole. The central directory and the end record are written by
// Finish(); an archive whose writer was destroyed without it is incomplete,
// which is what a failed save should leave behind.
//
//   StreamOutput output(file);  // the OutputStream a format writer is given
//   ZIPStreamWriter zip(output);
//   OutputSink& sheet = zip.BeginEntry("xl/worksheets/sheet1.xml");
//   sheet.Write("<worksheet>");  // ... any number of pieces
//   zip.EndEntry();
//   zip.Add("xl/media/image1.png", png_bytes, ZIPMethod::kStored);
//   zip.Finish();
#ifndef NUMIRA_FORMATS_ZIP_ZIP_WRITER_H_
#define NUMIRA_FORMATS_ZIP_ZIP_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/zip/output_sink.h"
#include "formats/zip/zip_entry.h"
#include "formats/zip/zip_output.h"

namespace numira {

struct ZIPWriterOptions {
  // zlib level, 0 (none) to 9 (smallest). Level 1 gives files a little
  // larger than the default level in well under half the time, and XML
  // parts compress well at any level.
  int compression_level = 1;
  // The date-time stamped on every entry (serial days); negative: now.
  double modified = -1;
};

class ZIPStreamWriter {
 public:
  static constexpr size_t kMaxEntries = 65535;

  explicit ZIPStreamWriter(
      ZIPOutput& output, const ZIPWriterOptions& options = ZIPWriterOptions());
  ~ZIPStreamWriter();
  ZIPStreamWriter(const ZIPStreamWriter&) = delete;
  ZIPStreamWriter& operator=(const ZIPStreamWriter&) = delete;

  // Starts an entry (ending the open one, if any). What is written to the
  // returned sink is compressed into the archive as it comes; the sink is
  // valid until EndEntry(), the next BeginEntry() or Finish(). A name ending
  // in "/" makes a directory entry. Names are stored with "/" separators and
  // no leading "/"; an empty name, one of more than 65535 bytes, a name a
  // reader would take for one already used (ASCII case, "/../" segments) or
  // a 65536th entry throws Error.
  OutputSink& BeginEntry(std::string_view name,
                         ZIPMethod method = ZIPMethod::kDeflated);
  void EndEntry();

  // One whole entry. A stored entry's CRC and sizes go into its local header.
  void Add(std::string_view name, std::string_view data,
           ZIPMethod method = ZIPMethod::kDeflated);

  // Ends the open entry, writes the central directory and the end record and
  // flushes the output. Nothing can be added afterwards.
  void Finish();
  bool finished() const { return finished_; }

  const std::vector<ZIPFileEntry>& entries() const { return entries_; }

 private:
  class EntrySink;

  ZIPFileEntry& NewEntry(std::string_view name, ZIPMethod method);
  void WriteLocalHeader(const ZIPFileEntry& entry);

  ZIPOutput& output_;
  uint32_t date_time_;
  std::unique_ptr<EntrySink> sink_;
  std::vector<ZIPFileEntry> entries_;
  std::unordered_set<std::string> lookup_names_;
  bool entry_open_ = false;
  bool finished_ = false;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_ZIP_WRITER_H_
