/*
 * Exercises the ZIP stream reader on archives built in memory by zip_test's BuildZip, which also
 * reports where each local header, entry's data, central directory entry and the end record lie.
 * Tests read entries back whole, in pieces and in chunks, look them up under differently spelled
 * names, and check that data holding no archive opens empty. Most of the rest damage a fresh build
 * with Poke16, Poke32 or single bytes at those offsets and require a ReaderError whose message
 * holds a given phrase; others truncate or flip every byte in turn, or tighten the reader's limits
 * to provoke each refusal.
 */
#include "formats/zip/zip_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/text.h"
#include "zip_test_util.h"

namespace numira {
namespace {

using zip_test::BuildOptions;
using zip_test::BuildZip;
using zip_test::BuiltZip;
using zip_test::Poke16;
using zip_test::Poke32;
using zip_test::RawDeflate;
using zip_test::SampleText;
using zip_test::TestEntry;

// A failed lookup is recorded as a test failure and returns the empty string.
std::string ReadEntry(const ZIPStreamReader& zip, std::string_view name) {
  std::string content;
  EXPECT_TRUE(zip.Extract(name, content)) << name;
  return content;
}

// The message of the reader error that action throws; "" when it throws
// nothing.
std::string ErrorOf(const std::function<void()>& action) {
  // Only ReaderError is caught; any other exception escapes and errors the test.
  try {
    action();
  } catch (const ReaderError& e) {
    return e.what();
  }
  return "";
}

// Opens the archive and extracts every entry, as a reader of a package
// would.
void ReadEverything(const std::string& bytes,
                    const ZIPReaderLimits& limits = ZIPReaderLimits()) {
  // Uses Open and ReadAll, not Extract, so both the constructor's checks and those made while each
  // entry is read are reached; the contents are discarded.
  ZIPStreamReader zip(bytes, limits);
  for (const ZIPFileEntry& entry : zip.entries()) {
    std::string content;
    zip.Open(entry).ReadAll(content);
  }
}

// Most damage cases below poke the workbook at index 1 or the stored picture at index 2; the first
// two entries take the builder's default method and the picture takes method 0.
std::vector<TestEntry> ThreeEntries() {
  return {
      {.name = "[Content_Types].xml", .content = SampleText(700, 1)},
      {.name = "xl/workbook.xml", .content = SampleText(5000, 2)},
      {.name = "xl/media/image1.png", .content = "\x89PNG data", .method = 0},
  };
}

TEST(ZIPReaderTest, ReadsDeflatedAndStoredEntries) {
  std::vector<TestEntry> entries = ThreeEntries();
  BuiltZip built = BuildZip(entries);
  ZIPStreamReader zip(built.bytes);
  ASSERT_TRUE(zip.is_archive());
  ASSERT_EQ(zip.entries().size(), 3u);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZIPFileEntry& entry = zip.entries()[i];
    EXPECT_EQ(entry.name, entries[i].name);
    EXPECT_EQ(entry.method, entries[i].method);
    EXPECT_EQ(entry.uncompressed_size, entries[i].content.size());
    // Offsets taken from the directory must equal where the builder wrote each local header and
    // its data.
    EXPECT_EQ(entry.header_offset, built.local[i]);
    EXPECT_EQ(entry.data_offset, built.data[i]);
    EXPECT_EQ(ReadEntry(zip, entries[i].name), entries[i].content);
  }
}

// The reader refers to its buffer: a temporary one is refused at compile
// time.
static_assert(std::is_constructible_v<ZIPStreamReader, std::string&>);
static_assert(std::is_constructible_v<ZIPStreamReader, const std::string&>);
static_assert(!std::is_constructible_v<ZIPStreamReader, std::string>);
static_assert(!std::is_constructible_v<ZIPStreamReader, std::vector<uint8_t>>);
static_assert(std::is_constructible_v<ZIPStreamReader, const char*>);

TEST(ZIPReaderTest, ExtractAppendsToTheTarget) {
  BuiltZip built = BuildZip(ThreeEntries());
  ZIPStreamReader zip(built.bytes);
  std::string target = "kept:";
  ASSERT_TRUE(zip.Extract("xl/media/image1.png", target));
  EXPECT_EQ(target, "kept:\x89PNG data");
  // A failed Extract leaves the target as it was.
  EXPECT_FALSE(zip.Extract("xl/missing.xml", target));
  EXPECT_EQ(target, "kept:\x89PNG data");
}

TEST(ZIPReaderTest, StreamsInPiecesOfAnySize) {
  std::string text = SampleText(300000, 3);
  BuiltZip built =
      BuildZip({{.name = "xl/worksheets/sheet1.xml", .content = text}});
  ZIPStreamReader zip(built.bytes);
  // Piece sizes run from 1 byte to 1 MiB, which is more than the whole entry, and each size gets a
  // new reader from the start.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    ZIPEntryReader reader = zip.Open(zip.entries()[0]);
    std::string streamed;
    std::vector<char> buffer(piece);
    size_t got;
    while ((got = reader.Read(buffer.data(), piece)) > 0) {
      ASSERT_LE(got, piece);
      streamed.append(buffer.data(), got);
    }
    EXPECT_EQ(streamed, text) << piece;
    EXPECT_EQ(reader.position(), text.size());
    // Once at the end, further reads keep returning 0.
    EXPECT_EQ(reader.Read(buffer.data(), piece), 0u);
  }
  std::string chunked;
  size_t chunks = 0;
  // The upper-case name reaches the entry because lookup ignores ASCII case; 300000 bytes must
  // arrive in more than one chunk.
  ASSERT_TRUE(zip.ExtractChunks("XL/WORKSHEETS/SHEET1.XML",
                                [&](std::string_view chunk) {
                                  chunked += chunk;
                                  ++chunks;
                                }));
  EXPECT_EQ(chunked, text);
  EXPECT_GT(chunks, 1u);
  EXPECT_FALSE(zip.ExtractChunks("nothing", [](std::string_view) {}));
}

TEST(ZIPReaderTest, LooksNamesUpIgnoringCaseSlashesAndParentSegments) {
  BuiltZip built = BuildZip({
      {.name = "xl/workbook.xml", .content = "w"},
      {.name = "/xl/media/image1.png", .content = "p", .method = 0},
      {.name = "xl\\styles.xml", .content = "s"},
  });
  ZIPStreamReader zip(built.bytes);
  // Stored names are normalised.
  EXPECT_EQ(zip.entries()[1].name, "xl/media/image1.png");
  EXPECT_EQ(zip.entries()[2].name, "xl/styles.xml");
  const struct {
    const char* lookup;
    const char* content;  // null: not found
  } cases[] = {
      {"xl/workbook.xml", "w"},
      {"XL/Workbook.XML", "w"},
      {"/xl/workbook.xml", "w"},
      {"\\xl\\workbook.xml", "w"},
      {"xl/worksheets/../workbook.xml", "w"},
      {"xl/media/image1.png", "p"},
      {"xl/worksheets/../media/IMAGE1.png", "p"},
      {"xl/styles.xml", "s"},
      {"xl/workbook.xm", nullptr},
      {"workbook.xml", nullptr},
      {"//xl/workbook.xml", nullptr},
  };
  // The last case is not found because only one leading slash is dropped, which leaves
  // "/xl/workbook.xml".
  for (const auto& c : cases) {
    if (c.content == nullptr) {
      EXPECT_FALSE(zip.Exists(c.lookup)) << c.lookup;
    } else {
      EXPECT_EQ(ReadEntry(zip, c.lookup), c.content) << c.lookup;
    }
  }
}

TEST(ZIPReaderTest, EveryEntryIsFoundByItsOwnName) {
  // Each name has a lookup form that differs from its stored form, yet Find with the stored name
  // must return that same entry; "//c.xml" is stored as "/c.xml" and found as "c.xml".
  const char* names[] = {"a/../b.xml", "//c.xml", "d/./e.xml", "../f.xml"};
  std::vector<TestEntry> entries;
  for (const char* name : names)
    entries.push_back({.name = name, .content = name});
  BuiltZip built = BuildZip(entries);
  ZIPStreamReader zip(built.bytes);
  for (const ZIPFileEntry& entry : zip.entries()) {
    EXPECT_EQ(zip.Find(entry.name), &entry) << entry.name;
  }
  EXPECT_EQ(zip.entries()[1].name, "/c.xml");
  EXPECT_EQ(ReadEntry(zip, "b.xml"), "a/../b.xml");
  EXPECT_EQ(ReadEntry(zip, "c.xml"), "//c.xml");
}

TEST(ZIPReaderTest, DataThatIsNoArchiveOpensEmpty) {
  // Data that is too short, plain text, a compound document's signature padded with zeros, and an
  // end record with no entries: none of them throws, and each gives an empty reader that is not an
  // archive.
  const std::string cases[] = {
      "",
      "P",
      "PK\x03",
      "plain text, long enough to be searched for an end record....",
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
          std::string(600, '\0'),
      // An empty archive is only an end record: it holds nothing either.
      std::string("PK\x05\x06", 4) + std::string(18, '\0'),
  };
  for (const std::string& data : cases) {
    ZIPStreamReader zip(data);
    EXPECT_FALSE(zip.is_archive());
    EXPECT_TRUE(zip.entries().empty());
    EXPECT_FALSE(zip.Exists("[Content_Types].xml"));
    std::string target;
    EXPECT_FALSE(zip.Extract("[Content_Types].xml", target));
  }
}

TEST(ZIPReaderTest, ArchiveWithCommentOpens) {
  // The comment even holds an end record signature of its own.
  const char kComment[] = "made by\0PK\x05\x06 a test";
  BuiltZip built = BuildZip(
      ThreeEntries(), {.comment = std::string(kComment, sizeof kComment - 1)});
  ZIPStreamReader zip(built.bytes);
  EXPECT_EQ(zip.entries().size(), 3u);
  EXPECT_EQ(ReadEntry(zip, "xl/workbook.xml"), SampleText(5000, 2));
}

TEST(ZIPReaderTest, BytesAppendedAfterTheArchiveAreIgnored) {
  BuiltZip built = BuildZip(ThreeEntries());
  // The appended bytes follow the end record.
  built.bytes += "trailing bytes";
  ZIPStreamReader zip(built.bytes);
  EXPECT_EQ(ReadEntry(zip, "xl/workbook.xml"), SampleText(5000, 2));
}

TEST(ZIPReaderTest, EntriesWithDataDescriptorsAreReadAndChecked) {
  std::vector<TestEntry> entries = ThreeEntries();
  for (TestEntry& entry : entries) entry.descriptor = true;
  BuiltZip built = BuildZip(entries);
  ZIPStreamReader zip(built.bytes);
  for (const TestEntry& entry : entries) {
    EXPECT_EQ(ReadEntry(zip, entry.name), entry.content);
  }
  // The local header says CRC 0, yet damage is found: the central
  // directory's CRC is the one checked.
  built.bytes[built.data[2] + 1] ^= 0x20;
  ZIPStreamReader damaged(built.bytes);
  std::string content;
  EXPECT_EQ(ErrorOf([&] { damaged.Extract("xl/media/image1.png", content); }),
            "xl/media/image1.png is corrupted.");
}

TEST(ZIPReaderTest, EmptyEntries) {
  BuiltZip built = BuildZip({
      // An empty deflated entry without any data, as some writers make it.
      {.name = "a.xml", .content = "", .stored_data = ""},
      {.name = "b.xml", .content = ""},
      {.name = "c.bin", .content = "", .method = 0},
      {.name = "xl/", .content = "", .method = 0},
  });
  ZIPStreamReader zip(built.bytes);
  for (const char* name : {"a.xml", "b.xml", "c.bin", "xl/"}) {
    // Each empty entry extracts as a success and appends nothing, so the "x" stays.
    std::string content = "x";
    ASSERT_TRUE(zip.Extract(name, content)) << name;
    EXPECT_EQ(content, "x") << name;
  }
  // Only the trailing slash marks a directory, not being empty.
  EXPECT_FALSE(zip.entries()[0].is_directory);
  EXPECT_TRUE(zip.entries()[3].is_directory);
}

TEST(ZIPReaderTest, NamesAreUtf8OrTheDosCodePage) {
  // Flag 0x0800 is general purpose bit 11, the UTF-8 name mark. The unflagged name that is valid
  // UTF-8 is kept as it is, and the caf name, which is not, is read in code page 437, where 0x82
  // is é.
  BuiltZip built = BuildZip({
      {.name = "citt\xC3\xA0.xml", .content = "utf8", .flags = 0x0800},
      {.name = "perch\xC3\xA9.xml", .content = "unflagged utf8"},
      {.name = "caf\x82.xml", .content = "cp437"},
  });
  ZIPStreamReader zip(built.bytes);
  EXPECT_EQ(zip.entries()[0].name, "citt\xC3\xA0.xml");
  EXPECT_EQ(zip.entries()[1].name, "perch\xC3\xA9.xml");
  EXPECT_EQ(zip.entries()[2].name, "caf\xC3\xA9.xml");
  // Lookup works on the converted name.
  EXPECT_EQ(ReadEntry(zip, "caf\xC3\xA9.xml"), "cp437");
}

TEST(ZIPReaderTest, Zip64RecordsAreRead) {
  std::vector<TestEntry> entries = ThreeEntries();
  BuiltZip built = BuildZip(entries, {.zip64 = true});
  ZIPStreamReader zip(built.bytes);
  ASSERT_EQ(zip.entries().size(), 3u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(zip.entries()[i].header_offset, built.local[i]);
    EXPECT_EQ(ReadEntry(zip, entries[i].name), entries[i].content);
  }
}

TEST(ZIPReaderTest, Zip64RecordsCountOnlyWhenTheEndRecordAsksForThem) {
  // The last name ends like a ZIP64 locator pointing nowhere, just before
  // the end record; the end record itself holds plain values.
  std::string name = std::string("x.xml") + std::string("PK\x06\x07", 4) +
                     std::string(16, '\x01');
  BuiltZip built = BuildZip({{.name = name, .content = "abc"}});
  ZIPStreamReader zip(built.bytes);
  EXPECT_EQ(ReadEntry(zip, name), "abc");
  // 65535 entries are no ZIP64 marker without a locator.
  std::vector<TestEntry> many(65535);
  for (size_t i = 0; i < many.size(); ++i) {
    // Names 0 to 65534, empty and stored; 65535 is the largest count the end record's 16-bit field
    // can hold.
    many[i] = {.name = std::to_string(i), .content = "", .method = 0};
  }
  BuiltZip full = BuildZip(many);
  EXPECT_EQ(ZIPStreamReader(full.bytes).entries().size(), 65535u);
}

TEST(ZIPReaderTest, UnknownMethodFailsOnlyWhenExtracted) {
  BuiltZip built = BuildZip({
      {.name = "a.xml", .content = "abc"},
      {.name = "b.bz2", .content = "xyz", .method = 12},
  });
  ZIPStreamReader zip(built.bytes);
  // The entry is listed and found; only extraction fails, with its own error type and a message
  // that names the method.
  EXPECT_TRUE(zip.Exists("b.bz2"));
  EXPECT_EQ(ReadEntry(zip, "a.xml"), "abc");
  std::string content;
  EXPECT_THROW(zip.Extract("b.bz2", content),
               ZIPUnsupportedCompressionMethodError);
  EXPECT_EQ(ErrorOf([&] { zip.Extract("b.bz2", content); }),
            "The ZIP entry \"b.bz2\" is compressed with method 12, which is "
            "not supported");
}

TEST(ZIPReaderTest, EncryptedEntriesAreRefused) {
  // Flag bit 0 marks an encrypted entry.
  BuiltZip built = BuildZip({{.name = "a.xml", .content = "abc", .flags = 1}});
  ZIPStreamReader zip(built.bytes);
  std::string content;
  EXPECT_EQ(ErrorOf([&] { zip.Extract("a.xml", content); }),
            "The ZIP entry \"a.xml\" is encrypted; encrypted entries are not "
            "supported");
}

TEST(ZIPReaderTest, DuplicateNamesAreRefused) {
  // Each pair spells one name in two ways that lookup treats as the same: exactly, in other case,
  // with a leading slash, with backslashes and through a parent segment.
  const std::pair<const char*, const char*> cases[] = {
      {"xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "XL/WORKBOOK.XML"},
      {"xl/workbook.xml", "/xl/workbook.xml"},
      {"xl/workbook.xml", "xl\\workbook.xml"},
      {"xl/workbook.xml", "xl/worksheets/../workbook.xml"},
  };
  for (const auto& [first, second] : cases) {
    BuiltZip built = BuildZip({{.name = first, .content = "one"},
                               {.name = second, .content = "two"}});
    // The constructor refuses the archive before any entry is read.
    EXPECT_NE(ErrorOf([&] {
                ZIPStreamReader zip(built.bytes);
              }).find("more than once"),
              std::string::npos)
        << second;
  }
}

// One damage to a valid archive and the message it must give.
struct Damage {
  const char* what;
  // Damages a fresh build in place, using the offsets the builder recorded.
  std::function<void(BuiltZip&)> apply;
  const char* message;  // a part of the expected message
};

TEST(ZIPReaderTest, DamagedArchivesGiveClearErrors) {
  const Damage cases[] = {
      {"CRC of an entry",
       [](BuiltZip& z) {
         // Both CRCs get the same value, so the local and central headers still agree and only the
         // check against the data can find the damage.
         Poke32(z.bytes, z.central[1] + zip_test::kCentralCrc, 1234);
         Poke32(z.bytes, z.local[1] + zip_test::kLocalCrc, 1234);
       },
       "xl/workbook.xml is corrupted."},
      {"deflated data",
       [](BuiltZip& z) {
         // Overwrites the first 8 bytes of the workbook's deflate stream.
         for (size_t i = 0; i < 8; ++i) z.bytes[z.data[1] + i] = '\xFF';
       },
       "compressed data of the ZIP entry \"xl/workbook.xml\" is damaged"},
      {"end record missing", [](BuiltZip& z) { z.bytes[z.end] = 'X'; },
       "end of central directory record cannot be found"},
      {"directory offset past the end",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.end + zip_test::kEndDirectoryOffset, 0x7FFFFFF0);
       },
       "central directory lies outside the file"},
      {"directory size overflowing",
       [](BuiltZip& z) {
         // A size of 0xFFFFFFFF, added to the directory's offset, must be caught as reaching
         // outside the file.
         Poke32(z.bytes, z.end + zip_test::kEndDirectorySize, 0xFFFFFFFF);
       },
       "central directory lies outside the file"},
      {"absurd entry count",
       [](BuiltZip& z) { Poke16(z.bytes, z.end + zip_test::kEndCount, 65535); },
       "declares 65535 entries but its central directory cannot hold them"},
      {"central header signature",
       [](BuiltZip& z) { z.bytes[z.central[2]] = 'Q'; },
       "entry 3 of its central directory is missing"},
      {"central name running out of the directory",
       [](BuiltZip& z) {
         // A 4000-byte name cannot fit in what remains of the directory; the message counts
         // entries from 1, so central[2] is entry 3.
         Poke16(z.bytes, z.central[2] + zip_test::kCentralNameLength, 4000);
       },
       "entry 3 of its central directory is truncated"},
      {"local header offset past the end",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.central[1] + zip_test::kCentralOffset, 0x7FFFFFFF);
       },
       "local header of the entry \"xl/workbook.xml\" is missing"},
      {"local header offset into the directory",
       [](BuiltZip& z) {
         // Points the workbook's local header offset at the first central directory entry, inside
         // the directory.
         Poke32(z.bytes, z.central[1] + zip_test::kCentralOffset,
                static_cast<uint32_t>(z.central[0]));
       },
       "local header of the entry \"xl/workbook.xml\" is missing"},
      {"local header signature",
       [](BuiltZip& z) { z.bytes[z.local[1] + 2] = 9; },
       "local header of the entry \"xl/workbook.xml\" is missing"},
      {"compressed size past the end",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.central[1] + zip_test::kCentralPacked, 0x10000000);
         Poke32(z.bytes, z.local[1] + zip_test::kLocalPacked, 0x10000000);
       },
       "data of the entry \"xl/workbook.xml\" runs past the end of the file"},
      {"local name differs",
       [](BuiltZip& z) { z.bytes[z.local[1] + 30] = 'X'; },
       "local header of the entry \"xl/workbook.xml\" does not match"},
      {"local name length differs",
       [](BuiltZip& z) {
         // A local name starts right after the 30 fixed bytes of the header, the byte the case
         // above changes; here the length field says 14, one less than xl/workbook.xml has.
         Poke16(z.bytes, z.local[1] + zip_test::kLocalNameLength, 14);
       },
       "local header of the entry \"xl/workbook.xml\" does not match"},
      {"local method differs",
       [](BuiltZip& z) {
         Poke16(z.bytes, z.local[1] + zip_test::kLocalMethod, 0);
       },
       "does not match its central directory entry"},
      {"local CRC differs",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.local[1] + zip_test::kLocalCrc, 5);
       },
       "does not match its central directory entry"},
      {"local size differs",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.local[1] + zip_test::kLocalSize, 5);
       },
       "does not match its central directory entry"},
      {"declared size too small",
       [](BuiltZip& z) {
         // 4000 and then 6000 are declared for 5000 bytes of text, so inflation either runs past
         // the declared size or stops short of it.
         Poke32(z.bytes, z.central[1] + zip_test::kCentralSize, 4000);
         Poke32(z.bytes, z.local[1] + zip_test::kLocalSize, 4000);
       },
       "\"xl/workbook.xml\" inflates beyond its declared size"},
      {"declared size too large",
       [](BuiltZip& z) {
         Poke32(z.bytes, z.central[1] + zip_test::kCentralSize, 6000);
         Poke32(z.bytes, z.local[1] + zip_test::kLocalSize, 6000);
       },
       "\"xl/workbook.xml\" is damaged: its data ends before its declared "
       "size"},
      {"stored sizes differ",
       [](BuiltZip& z) {
         // Both headers agree on 3, but a stored entry's packed size must equal its unpacked size.
         Poke32(z.bytes, z.central[2] + zip_test::kCentralSize, 3);
         Poke32(z.bytes, z.local[2] + zip_test::kLocalSize, 3);
       },
       "stored entry \"xl/media/image1.png\" has different packed and "
       "unpacked sizes"},
      {"declared expansion of a bomb",
       [](BuiltZip& z) {
         // The declared size, set against the workbook's compressed size, passes the default ratio
         // of 1000 that the message names.
         Poke32(z.bytes, z.central[1] + zip_test::kCentralSize, 0x7FFFFFFF);
         Poke32(z.bytes, z.local[1] + zip_test::kLocalSize, 0);
       },
       "would expand more than 1000 times its compressed size"},
  };
  for (const Damage& damage : cases) {
    BuiltZip built = BuildZip(ThreeEntries());
    // Each case starts from an archive shown to read cleanly, so any error can only come from the
    // damage.
    ASSERT_EQ(ErrorOf([&] { ReadEverything(built.bytes); }), "");
    damage.apply(built);
    std::string message = ErrorOf([&] { ReadEverything(built.bytes); });
    EXPECT_NE(message.find(damage.message), std::string::npos)
        << damage.what << ": " << message;
  }
}

TEST(ZIPReaderTest, Zip64DamageGivesClearErrors) {
  // The locator is the 20 bytes before the end record, and its 8-byte record offset starts at its
  // byte 8, so end - 12 is that offset's low half. In the third case, 46 fixed bytes of the
  // central header, 19 of "[Content_Types].xml" and 4 of the extra field's header lead to the
  // ZIP64 values; 20 bytes further, past two 8-byte sizes, lies the upper half of the local header
  // offset.
  const Damage cases[] = {
      {"locator pointing nowhere",
       [](BuiltZip& z) { Poke32(z.bytes, z.end - 12, 0x7FFFFFF0); },
       "ZIP64 end of central directory record is missing"},
      {"absurd 64-bit entry count",
       [](BuiltZip& z) {
         // The ZIP64 end record's fixed part is 56 bytes and sits just before the locator; its
         // total entry count is at byte 32, and + 4 writes 0x100 into the count's upper half.
         size_t record = z.end - 20 - 56;
         Poke32(z.bytes, record + 32 + 4, 0x100);
       },
       "entries, more than the 65535 accepted"},
      {"64-bit offset past the end",
       [](BuiltZip& z) { Poke32(z.bytes, z.central[0] + 46 + 19 + 4 + 20, 7); },
       "local header of the entry \"[Content_Types].xml\" is missing"},
  };
  for (const Damage& damage : cases) {
    BuiltZip built = BuildZip(ThreeEntries(), {.zip64 = true});
    ASSERT_EQ(ErrorOf([&] { ReadEverything(built.bytes); }), "");
    damage.apply(built);
    std::string message = ErrorOf([&] { ReadEverything(built.bytes); });
    EXPECT_NE(message.find(damage.message), std::string::npos)
        << damage.what << ": " << message;
  }
}

TEST(ZIPReaderTest, EveryTruncationIsAnError) {
  BuiltZip built = BuildZip(ThreeEntries(), {.comment = "comment"});
  for (size_t length = 0; length < built.bytes.size(); ++length) {
    std::string cut = built.bytes.substr(0, length);
    // Fewer than 4 bytes cannot hold a signature, so these prefixes read as no archive; every
    // longer prefix, including those that cut into the comment, must throw.
    if (length < 4) {
      EXPECT_FALSE(ZIPStreamReader(cut).is_archive());
      continue;
    }
    std::string message = ErrorOf([&] { ReadEverything(cut); });
    EXPECT_NE(message, "") << "cut at " << length;
  }
}

TEST(ZIPReaderTest, EveryChangedByteIsFoundOrHarmless) {
  std::vector<TestEntry> entries = ThreeEntries();
  // A 600-byte workbook keeps the archive small, and with it the number of flips to try.
  entries[1].content = SampleText(600, 2);
  BuiltZip built = BuildZip(entries);
  for (size_t at = 0; at < built.bytes.size(); ++at) {
    // Each byte is tried with its lowest bit flipped and then with its highest.
    for (int bit : {0x01, 0x80}) {
      std::string bytes = built.bytes;
      bytes[at] ^= static_cast<char>(bit);
      try {
        ZIPStreamReader zip(bytes);
        for (const ZIPFileEntry& entry : zip.entries()) {
          std::string content;
          try {
            zip.Open(entry).ReadAll(content);
          } catch (const ReaderError&) {
            // A refusal to read counts as finding the damage, so the entry is skipped.
            continue;
          }
          // What does come out is what was put in.
          for (const TestEntry& original : entries) {
            // Entries are matched by name, so an entry whose name the flip changed is not
            // compared.
            if (original.name == entry.name) {
              EXPECT_EQ(content, original.content) << "byte " << at;
            }
          }
        }
      } catch (const ReaderError&) {
      }
    }
  }
}

TEST(ZIPReaderTest, LimitsBoundEntriesAndTotals) {
  std::string zeros(1 << 20, '\0');
  BuiltZip built = BuildZip({{.name = "zeros.bin", .content = zeros},
                             {.name = "more.bin", .content = zeros}});
  ZIPStreamReader zip(built.bytes);
  // With default limits the 1 MiB of zeros reads back in full.
  EXPECT_EQ(ReadEntry(zip, "zeros.bin"), zeros);

  std::string content;
  ZIPReaderLimits ratio;
  ratio.max_expansion_ratio = 100;
  // With no size exempt, even this 1 MiB of zeros falls under the ratio of 100.
  ratio.ratio_exempt_size = 0;
  ZIPStreamReader strict(built.bytes, ratio);
  EXPECT_NE(ErrorOf([&] { strict.Extract("zeros.bin", content); })
                .find("would expand more than 100 times its compressed size; "
                      "it is refused as a decompression bomb"),
            std::string::npos);

  ZIPReaderLimits entry_size;
  entry_size.max_entry_size = 1000;
  ZIPStreamReader small(built.bytes, entry_size);
  EXPECT_EQ(ErrorOf([&] { small.Extract("zeros.bin", content); }),
            "The ZIP entry \"zeros.bin\" expands to 1048576 bytes, more than "
            "the 1000 accepted");

  ZIPReaderLimits total;
  // Two 1 MiB entries total 2097152 bytes, over 1500000; this refusal and the one for the entry
  // count happen at construction.
  total.max_total_size = 1500000;
  EXPECT_EQ(ErrorOf([&] { ZIPStreamReader zip(built.bytes, total); }),
            "The ZIP archive expands to more than 1500000 bytes, more than is "
            "accepted");

  ZIPReaderLimits count;
  count.max_entries = 1;
  EXPECT_EQ(ErrorOf([&] { ZIPStreamReader zip(built.bytes, count); }),
            "The ZIP archive declares 2 entries, more than the 1 accepted");
  // Every Extract above failed before appending anything.
  EXPECT_TRUE(content.empty());
}

TEST(ZIPReaderTest, AnEntryLyingAboutItsSizeStopsRightAfterIt) {
  // 64 MiB of zeros that claim to be 1000 bytes: inflation stops one byte
  // past the declared size.
  std::string zeros(64 << 20, '\0');
  // The data is 64 MiB of zeros deflated at level 9, while the headers declare the 1000 bytes of
  // content.
  BuiltZip built = BuildZip({{.name = "bomb.xml",
                              .content = std::string(1000, '\0'),
                              .stored_data = RawDeflate(zeros, 9)}});
  ZIPStreamReader zip(built.bytes);
  ZIPEntryReader reader = zip.Open(zip.entries()[0]);
  std::vector<char> buffer(1 << 20);
  EXPECT_EQ(ErrorOf([&] { reader.Read(buffer.data(), buffer.size()); }),
            "The ZIP entry \"bomb.xml\" inflates beyond its declared size");
  // position counts the 1000 declared bytes and nothing past them.
  EXPECT_EQ(reader.position(), 1000u);
}

TEST(ZIPReaderTest, OverlappingEntriesAreRefused) {
  // A stored entry whose data holds the whole of a second entry: the
  // directory lists both, so the same bytes would be read twice.
  BuiltZip inner =
      BuildZip({{.name = "inner.xml", .content = SampleText(2000)}});
  // inner.directory is where the central directory starts, so this substring is inner.xml's local
  // header followed by its data.
  std::string inner_entry = inner.bytes.substr(0, inner.directory);
  BuiltZip built =
      BuildZip({{.name = "outer.bin", .content = inner_entry, .method = 0},
                {.name = "inner.xml", .content = SampleText(2000)}});
  // Point the second directory entry at the copy inside the first entry.
  Poke32(built.bytes, built.central[1] + zip_test::kCentralOffset,
         static_cast<uint32_t>(built.data[0]));
  EXPECT_EQ(ErrorOf([&] { ZIPStreamReader zip(built.bytes); }),
            "The ZIP archive is damaged: the entries \"outer.bin\" and "
            "\"inner.xml\" overlap");
  // Two directory entries for one local header, under different names, are
  // caught as well (the local name cannot match both).
  BuiltZip twice = BuildZip({{.name = "a.xml", .content = "abc"},
                             {.name = "b.xml", .content = "abc"}});
  // Offset 0 is a.xml's local header, so b.xml's directory entry now shares it.
  Poke32(twice.bytes, twice.central[1] + zip_test::kCentralOffset, 0);
  EXPECT_NE(ErrorOf([&] { ZIPStreamReader zip(twice.bytes); }), "");
}

}  // namespace
}  // namespace numira
