/*
 * Checks ZIPStreamWriter by reading back what it writes with ZIPStreamReader and by peeking at raw
 * header fields. SampleParts supplies a mixed set of entries, WriteParts streams them in uneven
 * pieces, and ExpectParts compares what is read back with them, including whether each local
 * header carries its CRC and sizes or leaves them to a data descriptor. OutputCases runs that
 * round trip over string, stream and file outputs. The other tests cover timestamps, name rules,
 * the entry limit, finishing, the compression level and a reading by Python's zipfile.
 */
#include "formats/zip/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/zip/zip_reader.h"
#include "model/file_format.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "zip_test_util.h"

namespace numira {
namespace {

using zip_test::Peek16;
using zip_test::Peek32;
using zip_test::SampleText;

// Deterministic pseudo-random bytes: each is the top byte of the next state of a linear
// congruential generator seeded with 99, so every call returns the same bytes.
std::string BinaryBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 99;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct Part {
  std::string name;
  std::string content;
  ZIPMethod method = ZIPMethod::kDeflated;
};

// The set holds a directory entry ('docProps/'), empty deflated and stored entries, and 150 small
// XML parts of i * 37 bytes (0 up to 5513). It also holds a stored binary with a non-ASCII UTF-8
// name, 300000 random bytes deflated, and a sheet of 6 << 20 = 6291456 bytes.
std::vector<Part> SampleParts() {
  std::vector<Part> parts;
  parts.push_back({"[Content_Types].xml", SampleText(900, 5)});
  parts.push_back({"docProps/", ""});
  for (int i = 0; i < 150; ++i) {
    parts.push_back({"xl/parts/part" + std::to_string(i) + ".xml",
                     SampleText(static_cast<size_t>(i) * 37, i)});
  }
  parts.push_back({"empty.xml", ""});
  parts.push_back({"empty.bin", "", ZIPMethod::kStored});
  parts.push_back(
      {"xl/media/citt\xC3\xA0.png", BinaryBytes(70000), ZIPMethod::kStored});
  parts.push_back({"xl/media/noise.bin", BinaryBytes(300000)});
  parts.push_back({"xl/worksheets/sheet1.xml", SampleText(6 << 20, 7)});
  return parts;
}

// Writes each part in pieces of varying size, as a serialiser would.
void WriteParts(ZIPStreamWriter& zip, const std::vector<Part>& parts) {
  size_t piece = 1;
  for (const Part& part : parts) {
    if (part.name == "empty.bin") {
      zip.Add(part.name, part.content, part.method);
      continue;
    }
    OutputSink& sink = zip.BeginEntry(part.name, part.method);
    for (size_t at = 0; at < part.content.size();) {
      sink.Write(std::string_view(part.content).substr(at, piece));
      at += piece;
      piece = piece * 7 % 5003 + 1;
    }
    zip.EndEntry();
  }
  zip.Finish();
}

// Compares entries in order by name, extracted content, directory bit, method (0 for directories
// whatever Part says), UTF-8 name flag 0x0800 and descriptor flag 0x0008. It then reads the local
// header at header_offset directly: offset 6 holds the flags, and 14, 18 and 22 hold the CRC and
// sizes, which must be zero exactly when a descriptor is expected.
void ExpectParts(const std::string& archive, const std::vector<Part>& parts,
                 bool descriptors) {
  ZIPStreamReader zip(archive);
  ASSERT_EQ(zip.entries().size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const ZIPFileEntry& entry = zip.entries()[i];
    const Part& part = parts[i];
    ASSERT_EQ(entry.name, part.name);
    std::string content;
    ASSERT_TRUE(zip.Extract(part.name, content));
    ASSERT_EQ(content, part.content) << part.name;
    bool directory = part.name.back() == '/';
    EXPECT_EQ(entry.is_directory, directory);
    EXPECT_EQ(entry.method, directory ? 0 : static_cast<uint16_t>(part.method));
    // The only non-ASCII sample name contains the byte 0xC3, so that byte marks the entry that
    // needs the UTF-8 flag.
    bool ascii = part.name.find('\xC3') == std::string::npos;
    EXPECT_EQ((entry.flags & 0x0800) != 0, !ascii) << part.name;
    // Only whole stored entries know their sizes before their data.
    bool descriptor = descriptors && part.name != "empty.bin";
    EXPECT_EQ((entry.flags & 0x0008) != 0, descriptor) << part.name;
    size_t local = entry.header_offset;
    EXPECT_EQ(Peek16(archive, local + 6), entry.flags);
    EXPECT_EQ(Peek32(archive, local + 14), descriptor ? 0 : entry.crc32);
    EXPECT_EQ(Peek32(archive, local + 18),
              descriptor ? 0 : entry.compressed_size);
    EXPECT_EQ(Peek32(archive, local + 22),
              descriptor ? 0 : entry.uncompressed_size);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class TempFile {
 public:
  TempFile() {
    path_ = testing::TempDir() + "numira_zip_XXXXXX";
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw std::runtime_error("mkstemp");
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
};

struct OutputCase {
  const char* name;
  bool descriptors;
  // Writes an archive through the output and returns its bytes.
  std::function<std::string(const std::function<void(ZIPOutput&)>&)> run;
};

// descriptors records what each case expects. The string and seekable-file outputs must carry the
// real CRC and sizes in their local headers. The output stream and the file opened with O_APPEND,
// where every write lands at the end, must use data descriptors instead.
std::vector<OutputCase> OutputCases() {
  return {
      {"string", false,
       [](const auto& write) {
         std::string bytes;
         StringOutput output(bytes);
         write(output);
         return bytes;
       }},
      {"string with a tiny buffer", false,
       [](const auto& write) {
         // The string already holds 6 bytes and the archive is expected right after them, written
         // through a 64-byte buffer.
         std::string bytes = "prefix";
         StringOutput output(bytes, 64);
         write(output);
         return bytes.substr(6);
       }},
      {"output stream", true,
       [](const auto& write) {
         MemoryOutputStream stream;
         StreamOutput output(stream);
         write(output);
         return std::string(stream.bytes().begin(), stream.bytes().end());
       }},
      {"file", false,
       [](const auto& write) {
         TempFile file;
         FileDescriptorOutput output(file.fd());
         write(output);
         return ReadFile(file.path());
       }},
      {"file opened for appending", true,
       [](const auto& write) {
         TempFile file;
         int fd = open(file.path().c_str(), O_WRONLY | O_APPEND);
         {
           FileDescriptorOutput output(fd);
           write(output);
         }
         close(fd);
         return ReadFile(file.path());
       }},
      {"file with a tiny buffer", false,
       [](const auto& write) {
         TempFile file;
         FileDescriptorOutput output(file.fd(), 100);
         write(output);
         return ReadFile(file.path());
       }},
  };
}

TEST(ZIPWriterTest, RoundTripsThroughEveryOutput) {
  std::vector<Part> parts = SampleParts();
  for (const OutputCase& c : OutputCases()) {
    SCOPED_TRACE(c.name);
    std::string archive = c.run([&](ZIPOutput& output) {
      ZIPStreamWriter zip(output);
      WriteParts(zip, parts);
    });
    ExpectParts(archive, parts, c.descriptors);
  }
}

// A pipe cannot seek, so CanPatch is false and the entry must come with a data descriptor. The
// whole archive is written before the read end is drained, so it has to fit in the pipe's buffer,
// which one four-byte entry does.
TEST(ZIPWriterTest, PipeGetsDataDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    FileDescriptorOutput output(fds[1]);
    EXPECT_FALSE(output.CanPatch());
    ZIPStreamWriter zip(output);
    zip.Add("a.xml", "<a/>");
    zip.Finish();
  }
  close(fds[1]);
  std::string archive;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
    archive.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  ExpectParts(archive, {{"a.xml", "<a/>"}}, true);
}

// BeginEntry's result also works as an OutputStream with both Write overloads, and Finish is
// called with the entry still open, yet the content reads back in full.
TEST(ZIPWriterTest, EntriesAreOutputStreams) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  OutputStream& stream = zip.BeginEntry("a.xml");
  stream.Write("<a>");
  stream.Write("</a>", 4);
  zip.Finish();
  std::string content;
  ZIPStreamReader(archive).Extract("a.xml", content);
  EXPECT_EQ(content, "<a></a>");
}

TEST(ZIPWriterTest, EntryBytesAsWritten) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  zip.Add("empty.xml", "");
  zip.Add("image.png", "\x89PNG raw", ZIPMethod::kStored);
  zip.Finish();
  ZIPStreamReader reader(archive);
  const ZIPFileEntry& empty = reader.entries()[0];
  // An empty deflated entry is a valid (empty) deflate stream.
  EXPECT_EQ(empty.compressed_size, 2u);
  // 0x03 0x00 is a final fixed-Huffman block that holds only the end-of-block code, the shortest
  // complete deflate stream.
  EXPECT_EQ(archive.substr(empty.data_offset, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(empty.crc32, 0u);
  const ZIPFileEntry& image = reader.entries()[1];
  EXPECT_EQ(archive.substr(image.data_offset, image.compressed_size),
            "\x89PNG raw");
  // Version 2.0 everywhere; the end record counts both entries.
  EXPECT_EQ(Peek16(archive, 4), 20);
  // With no archive comment the end record is the last 22 bytes; offsets 8 and 10 hold the entry
  // counts.
  size_t end = archive.size() - 22;
  EXPECT_EQ(Peek32(archive, end), 0x06054B50u);
  EXPECT_EQ(Peek16(archive, end + 8), 2);
  EXPECT_EQ(Peek16(archive, end + 10), 2);
}

TEST(ZIPWriterTest, EntriesCarryTheDosTimeOfTheSave) {
  // Expected values put the DOS date, (year - 1980) << 9 | month << 5 | day, in the high half and
  // the time, hour << 11 | minute << 5 | second / 2, in the low half: 2026-12-13 15:11:53 gives 46
  // and 53 / 2 = 26. A year before 1980 becomes 1980-01-01 00:00:00, and 2150 becomes the last
  // encodable stamp, 2107-12-31 23:59:58.
  struct Case {
    int year, month, day, hour, minute, second;
    uint32_t expected;
  } cases[] = {
      {2026, 12, 13, 15, 11, 53,
       (46u << 9 | 12u << 5 | 13u) << 16 | (15u << 11 | 11u << 5 | 26u)},
      {1980, 1, 1, 0, 0, 0, (1u << 5 | 1u) << 16},
      {1975, 6, 1, 10, 0, 0, (1u << 5 | 1u) << 16},
      {2150, 1, 1, 0, 0, 0,
       (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const Case& c : cases) {
    double serial = 0;
    ASSERT_TRUE(TryEncodeDate(c.year, c.month, c.day, &serial));
    serial += EncodeTime(c.hour, c.minute, c.second, 0);
    SetFixedNowForTesting(serial);
    std::string archive;
    StringOutput output(archive);
    ZIPStreamWriter zip(output);
    zip.Add("a.xml", "a");
    zip.Finish();
    SetFixedNowForTesting(-1);
    // Offset 10 of the first local header holds the time followed by the date, so Peek32 reads the
    // date as its high half.
    EXPECT_EQ(Peek32(archive, 10), c.expected) << c.year;
    EXPECT_EQ(ZIPStreamReader(archive).entries()[0].date_time, c.expected);
  }
  // An explicit stamp wins over the clock.
  std::string archive;
  StringOutput output(archive);
  double serial = 0;
  ASSERT_TRUE(TryEncodeDate(2000, 2, 29, &serial));
  // 2000-02-29 at midnight gives (20 << 9 | 2 << 5 | 29) << 16 with a zero time, whatever the
  // clock holds.
  ZIPStreamWriter zip(output, {.modified = serial});
  zip.Add("a.xml", "a");
  zip.Finish();
  EXPECT_EQ(Peek32(archive, 10), (20u << 9 | 2u << 5 | 29u) << 16);
}

// Each action runs against an archive that already holds xl/workbook.xml; the result is the
// message of the Error it throws, or an empty string when none is thrown.
std::string WriterError(const std::function<void(ZIPStreamWriter&)>& action) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  zip.Add("xl/workbook.xml", "w");
  try {
    action(zip);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(ZIPWriterTest, RefusesNamesItCannotWrite) {
  // The cases show the duplicate check folding case, stripping leading slashes, turning
  // backslashes into slashes and resolving '..', while the message quotes the name with only the
  // slash changes. Names that are empty once their slashes are stripped are refused.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"xl/workbook.xml",
       "The ZIP archive already holds an entry named \"xl/workbook.xml\""},
      {"XL/WORKBOOK.XML",
       "The ZIP archive already holds an entry named \"XL/WORKBOOK.XML\""},
      {"/xl/workbook.xml",
       "The ZIP archive already holds an entry named \"xl/workbook.xml\""},
      {"xl\\workbook.xml",
       "The ZIP archive already holds an entry named \"xl/workbook.xml\""},
      {"xl/worksheets/../workbook.xml",
       "The ZIP archive already holds an entry named "
       "\"xl/worksheets/../workbook.xml\""},
      {"", "A ZIP entry cannot have an empty name"},
      {"/", "A ZIP entry cannot have an empty name"},
      {"///", "A ZIP entry cannot have an empty name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        WriterError([&](ZIPStreamWriter& zip) { zip.BeginEntry(c.name); }),
        c.message);
    EXPECT_EQ(WriterError([&](ZIPStreamWriter& zip) {
                zip.Add(c.name, "x", ZIPMethod::kStored);
              }),
              c.message);
  }
  // The limit matches the 16-bit name length field: 65535 bytes pass and 65536 fail.
  EXPECT_EQ(WriterError([](ZIPStreamWriter& zip) {
              zip.BeginEntry(std::string(65536, 'a'));
            }),
            "The name of a ZIP entry cannot be longer than 65535 bytes");
  EXPECT_EQ(WriterError([](ZIPStreamWriter& zip) {
              zip.BeginEntry(std::string(65535, 'a'));
            }),
            "");
}

TEST(ZIPWriterTest, NamesAreStoredWithoutLeadingSlashes) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  zip.Add("//xl/a.xml", "a");
  zip.Add("\\xl\\b.xml", "b");
  zip.Add("/xl/", "");
  zip.Finish();
  ZIPStreamReader reader(archive);
  ASSERT_EQ(reader.entries().size(), 3u);
  EXPECT_EQ(reader.entries()[0].name, "xl/a.xml");
  EXPECT_EQ(reader.entries()[1].name, "xl/b.xml");
  EXPECT_EQ(reader.entries()[2].name, "xl/");
  // A local header has 30 fixed bytes, so the first name starts at offset 30 and is stored without
  // its slashes.
  EXPECT_EQ(archive.substr(30, 8), "xl/a.xml");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.entries()[i].name, zip.entries()[i].name);
  }
}

// The error on entry 65536 leaves the writer usable: Finish still writes a readable archive of all
// 65535 entries, the last named 65534.
TEST(ZIPWriterTest, AtMost65535Entries) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  for (size_t i = 0; i < ZIPStreamWriter::kMaxEntries; ++i) {
    zip.Add(std::to_string(i), "", ZIPMethod::kStored);
  }
  try {
    zip.Add("one more", "", ZIPMethod::kStored);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "A ZIP archive cannot hold more than 65535 entries");
  }
  zip.Finish();
  ZIPStreamReader reader(archive);
  EXPECT_EQ(reader.entries().size(), 65535u);
  EXPECT_TRUE(reader.Exists("65534"));
}

TEST(ZIPWriterTest, NothingCanBeAddedAfterFinish) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  zip.Finish();
  zip.Finish();  // harmless
  EXPECT_TRUE(zip.finished());
  EXPECT_THROW(zip.BeginEntry("a.xml"), std::logic_error);
  EXPECT_THROW(zip.Add("a.xml", "a"), std::logic_error);
  // An archive with no entries is just its end record.
  EXPECT_EQ(archive.size(), 22u);
}

// The write to the sink after EndEntry does not throw by itself; the misuse shows up as a
// logic_error from Finish.
TEST(ZIPWriterTest, WritingToAnEndedEntryIsAnError) {
  std::string archive;
  StringOutput output(archive);
  ZIPStreamWriter zip(output);
  OutputSink& sink = zip.BeginEntry("a.xml");
  zip.EndEntry();
  sink.Write("late");
  EXPECT_THROW(zip.Finish(), std::logic_error);
}

// Without Finish no central directory or end record is written, so the reader must fail; Flush
// first makes the buffered entry reach the string.
TEST(ZIPWriterTest, UnfinishedArchiveIsIncomplete) {
  std::string archive;
  {
    StringOutput output(archive);
    ZIPStreamWriter zip(output);
    zip.Add("a.xml", SampleText(1000));
    output.Flush();
  }
  EXPECT_THROW(ZIPStreamReader reader(archive), PackedStreamReaderError);
}

// Level 0 leaves the text uncompressed, so the archive is larger than it; level 1 must at least
// halve it and level 9 must beat level 1. The sizes are of whole archives.
TEST(ZIPWriterTest, CompressionLevelIsAnOption) {
  std::string text = SampleText(200000);
  std::vector<size_t> sizes;
  for (int level : {0, 1, 9}) {
    std::string archive;
    StringOutput output(archive);
    ZIPStreamWriter zip(output, {.compression_level = level});
    zip.Add("a.xml", text);
    zip.Finish();
    std::string content;
    ZIPStreamReader(archive).Extract("a.xml", content);
    EXPECT_EQ(content, text);
    sizes.push_back(archive.size());
  }
  EXPECT_GT(sizes[0], text.size());
  EXPECT_LT(sizes[1], text.size() / 2);
  EXPECT_LT(sizes[2], sizes[1]);
}

// Another implementation must read what the writer makes: Python's zipfile,
// when the machine has Python.
TEST(ZIPWriterTest, PythonReadsTheArchive) {
  // std::system returns nonzero when python3 or its zipfile module is missing, and the test is
  // skipped then.
  if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not available";
  }
  std::vector<Part> parts = SampleParts();
  for (bool seekable : {true, false}) {
    TempFile file;
    if (seekable) {
      FileDescriptorOutput output(file.fd());
      ZIPStreamWriter zip(output);
      WriteParts(zip, parts);
    } else {
      FileOutputStream stream(file.path());
      StreamOutput output(stream);
      ZIPStreamWriter zip(output);
      WriteParts(zip, parts);
      stream.Close();
    }
    TempFile script;
    // The script runs testzip, which reads every entry and checks its CRC, and exits with the name
    // of a bad entry. Otherwise it prints the name, size and CRC of each entry, which must match
    // the lines built below.
    std::ofstream(script.path())
        << "import sys, zipfile\n"
           "z = zipfile.ZipFile(sys.argv[1])\n"
           "bad = z.testzip()\n"
           "if bad: sys.exit('bad entry ' + bad)\n"
           "for i in z.infolist(): print(i.filename, i.file_size, i.CRC)\n";
    std::string command = "python3 " + script.path() + " " + file.path();
    // pclose is the deleter, so the pipe is closed and the process is waited for when pipe leaves
    // scope.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"),
                                               pclose);
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
      listing.append(buffer, got);
    }
    std::string expected;
    for (const Part& part : parts) {
      expected += part.name + " " + std::to_string(part.content.size()) + " " +
                  std::to_string(zip_test::Crc(part.content)) + "\n";
    }
    EXPECT_EQ(listing, expected) << (seekable ? "file" : "stream");
  }
}

}  // namespace
}  // namespace numira
