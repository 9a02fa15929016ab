/*
 * Tests the OLE compound document writer and reader together. Documents are built in memory with
 * OLEDocumentWriter, read back with OLEDocumentReader and compared byte for byte. The cases cover
 * stream sizes on both sides of the small-stream cutoff, in-place views against gathered copies,
 * nested storages, header values and very large streams. They also cover documents damaged by
 * patching raw header, directory and FAT bytes, each of which must raise OLEDocumentError with its
 * fixed message.
 */
#include "formats/ole/ole_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/ole/le_bytes.h"
#include "model/file_format.h"

namespace numira {
namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
  return out;
}

// A document with the given streams under the root.
std::vector<uint8_t> Build(
    const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>&
        streams) {
  // Every stream is created directly under storage 0, the root.
  OLEDocumentWriter writer;
  for (const auto& [name, data] : streams)
    writer.Data(writer.CreateStream(0, name)) = data;
  MemoryOutputStream out;
  writer.Save(out);
  return out.bytes();
}

// Reads every entry, so errors that appear only while reading a stream are caught too; any other
// exception type escapes and fails the test.
bool Fails(const std::vector<uint8_t>& bytes) {
  try {
    OLEDocumentReader reader(bytes);
    for (size_t i = 0; i < reader.entries().size(); ++i)
      reader.ReadStream(static_cast<int>(i));
  } catch (const OLEDocumentError& e) {
    EXPECT_STREQ(e.what(), "The stream is not valid OLE Document.");
    return true;
  }
  return false;
}

TEST(OLEDocumentTest, StreamsOfEverySizeReadBack) {
  struct Case {
    size_t size;
    bool small;
  };
  for (Case c : {Case{0, true}, Case{1, true}, Case{64, true}, Case{3000, true},
                 Case{4095, true}, Case{4096, false}, Case{70000, false}}) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> data = Pattern(c.size, 3);
    std::vector<uint8_t> bytes = Build({{u"Workbook", data}});
    // The whole file is made of 512-byte sectors.
    EXPECT_EQ(bytes.size() % 512, 0u);
    OLEDocumentReader reader(bytes);
    // Looking up "WORKBOOK" finds "Workbook", so lookups ignore case.
    int id = reader.Find(u"WORKBOOK");
    ASSERT_GT(id, 0);
    EXPECT_EQ(reader.entries()[id].parent, 0);
    EXPECT_EQ(reader.ReadStream(id), data);
    // Small streams live in the root's data, the mini stream.
    EXPECT_EQ(reader.entries()[0].size > 0, c.small && c.size > 0);
  }
}

// A stream whose sectors follow each other is read where it lies; a small
// one, or one whose sectors are out of order, is gathered. Either way the
// data is the stream's.
TEST(OLEDocumentTest, ViewsReadStreamsInPlaceWhereTheirSectorsFollow) {
  // 1500 + 4096 bytes puts the stream above the cutoff, so it takes regular sectors and spans more
  // than two.
  std::vector<uint8_t> data = Pattern(1500 + 4096, 5);
  std::vector<uint8_t> bytes =
      Build({{u"Small", Pattern(100, 1)}, {u"Workbook", data}});
  // The same document with the workbook's first two sectors swapped: its
  // chain runs backwards there.
  std::vector<uint8_t> swapped = bytes;
  {
    OLEDocumentReader reader(bytes);
    int id = reader.Find(u"Workbook");
    uint32_t start = reader.entries()[id].start;
    uint32_t fat = le::Get32(&bytes[0x4C]);  // the first FAT sector
    // Byte offset of sector s's FAT entry: sector n starts at (n + 1) * 512 because the header
    // fills the first 512 bytes, and each entry takes 4 bytes. With fat = 1 and s = 3, that is
    // 1036.
    auto fat_at = [&](uint32_t s) { return (fat + 1) * 512 + 4 * s; };
    // Checks that the chain really runs start, then start + 1, before it is rewired.
    ASSERT_EQ(le::Get32(&bytes[fat_at(start)]), start + 1);
    // Swaps the contents of sectors start and start + 1. The chain then goes start + 1, start,
    // start + 2, so the stream's data reads the same but backwards on disk.
    std::memcpy(&swapped[(start + 1) * 512], &bytes[(start + 2) * 512], 512);
    std::memcpy(&swapped[(start + 2) * 512], &bytes[(start + 1) * 512], 512);
    le::Put32(&swapped[fat_at(start + 1)], start);
    le::Put32(&swapped[fat_at(start)], start + 2);
    // The directory entry's start sector.
    uint32_t directory = le::Get32(&bytes[0x30]);
    le::Put32(&swapped[(directory + 1) * 512 + 128 * id + 116], start + 1);
  }
  struct Case {
    const char* what;
    const std::vector<uint8_t>* file;
    const char16_t* name;
    std::vector<uint8_t> data;
    bool in_place;
  };
  const Case cases[] = {
      {"following sectors", &bytes, u"Workbook", data, true},
      {"a small stream", &bytes, u"Small", Pattern(100, 1), false},
      {"sectors out of order", &swapped, u"Workbook", data, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OLEDocumentReader reader(*c.file);
    int id = reader.Find(c.name);
    std::vector<uint8_t> buffer;
    // The buffer is filled only when the stream has to be gathered; a view in place points into
    // the file's bytes.
    std::span<const uint8_t> view = reader.ViewStream(id, &buffer);
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), c.data);
    EXPECT_EQ(reader.ReadStream(id), c.data);
    bool inside = view.data() >= c.file->data() &&
                  view.data() < c.file->data() + c.file->size();
    EXPECT_EQ(inside, c.in_place);
    EXPECT_EQ(buffer.empty(), c.in_place);
  }
}

TEST(OLEDocumentTest, ManyStreamsAndStoragesKeepTheirNamesAndParents) {
  OLEDocumentWriter writer;
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> expected;
  for (int i = 0; i < 40; ++i) {
    // Odd i go under a storage, even i under the root. Names cycle through A to Z with a second
    // letter for each group of 26; for example, i = 27 gives StreamBb.
    std::u16string path = (i % 2 ? u"\x06"
                                   u"DataSpaces/"
                                 : u"") +
                          std::u16string(u"Stream") +
                          static_cast<char16_t>(u'A' + i % 26) +
                          static_cast<char16_t>(u'a' + i / 26);
    int id = writer.CreateStreamByPath(path);
    // Sizes from 100 to 11800 bytes fall on both sides of the small-stream cutoff.
    writer.Data(id) = Pattern(100 + 300 * i, static_cast<uint8_t>(i));
    expected.emplace_back(path, writer.Data(id));
  }
  MemoryOutputStream out;
  writer.Save(out);
  OLEDocumentReader reader(out.bytes());
  int storage = reader.Find(
      u"\x06"
      u"DataSpaces",
      0);
  ASSERT_GT(storage, 0);
  for (const auto& [path, data] : expected) {
    size_t slash = path.find(u'/');
    std::u16string name = slash == path.npos ? path : path.substr(slash + 1);
    // Each stream is found by its leaf name under its parent: the root for plain names, the
    // storage for paths.
    int id = reader.Find(name, slash == path.npos ? 0 : storage);
    ASSERT_GT(id, 0);
    EXPECT_EQ(reader.ReadStream(id), data);
  }
}

TEST(OLEDocumentTest, PaddingIsFFAndTheHeaderHasItsWrittenValues) {
  std::vector<uint8_t> bytes = Build({{u"Workbook", Pattern(5000, 1)}});
  EXPECT_EQ(le::Get32(bytes.data() + 24), 0x0003003Eu);
  EXPECT_EQ(le::Get16(bytes.data() + 28), 0xFFFE);
  EXPECT_EQ(le::Get32(bytes.data() + 56), 4096u);
  EXPECT_EQ(le::Get32(bytes.data() + 60), 0xFFFFFFFEu);  // no mini FAT
  EXPECT_EQ(le::Get32(bytes.data() + 68), 0xFFFFFFFEu);  // no DIFAT
  // The stream's last sector: 5000 - 4608 bytes of data, then 0xFF.
  EXPECT_EQ(bytes[bytes.size() - 1], 0xFF);
  // 4608 is nine full sectors, so the last sector holds 392 data bytes and the byte right after
  // them must be padding.
  EXPECT_EQ(bytes[bytes.size() - 512 + 5000 - 4608], 0xFF);
}

TEST(OLEDocumentTest, AWorkbookOfManyMegabytesNeedsDifatSectors) {
  // More than 109 FAT sectors: 109 * 128 * 512 bytes is about 7 MB.
  std::vector<uint8_t> data = Pattern(8 << 20, 9);
  std::vector<uint8_t> bytes = Build({{u"Workbook", data}});
  EXPECT_GT(le::Get32(bytes.data() + 72), 0u);
  OLEDocumentReader reader(bytes);
  EXPECT_EQ(reader.ReadStream(reader.Find(u"Workbook")), data);
}

TEST(OLEDocumentTest, AnEntryWithoutANameIsUnused) {
  std::vector<uint8_t> bytes = Build({{u"Workbook", Pattern(600, 1)}});
  // The directory starts at sector 0; entry 1 is the stream.
  uint8_t* entry = bytes.data() + 512 + 128;
  // Zeroing the first 64 bytes of the entry clears its name.
  std::memset(entry, 0, 64);
  OLEDocumentReader reader(bytes);
  EXPECT_EQ(reader.entries()[1].type, OLEEntryType::kUnused);
  // An empty name does not match unused entries.
  EXPECT_EQ(reader.Find(u""), -1);
}

TEST(OLEDocumentTest, HasSignatureWantsTheMagicAndMoreThan1024Bytes) {
  std::vector<uint8_t> bytes = Build({{u"Workbook", Pattern(5000, 1)}});
  EXPECT_TRUE(OLEDocumentReader::HasSignature(bytes));
  EXPECT_FALSE(OLEDocumentReader::HasSignature(
      std::span<const uint8_t>(bytes.data(), 1024)));
  bytes[3] = 0;
  EXPECT_FALSE(OLEDocumentReader::HasSignature(bytes));
}

// Damage done to a sound document, each of which must end in the error.
struct Damage {
  const char* what;
  // Changes a copy of the sound document in place.
  void (*apply)(std::vector<uint8_t>& bytes);
};

// In the documents below: directory at sector 0, FAT at sector 1, the
// stream's data from sector 2.
uint8_t* Fat(std::vector<uint8_t>& b) { return b.data() + 512 * 2; }

// Entries at Fat + 4 * n give the next sector after sector n, so the chain edits reroute the
// stream's data chain.
const Damage kDamages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"bad signature", [](std::vector<uint8_t>& b) { b[0] = 0; }},
    {"truncated header", [](std::vector<uint8_t>& b) { b.resize(300); }},
    {"truncated data", [](std::vector<uint8_t>& b) { b.resize(3000); }},
    {"sector shift 30",
     [](std::vector<uint8_t>& b) { le::Put16(b.data() + 30, 30); }},
    {"mini shift above sector shift",
     [](std::vector<uint8_t>& b) { le::Put16(b.data() + 32, 10); }},
    {"absurd FAT count",
     [](std::vector<uint8_t>& b) { le::Put32(b.data() + 44, 0x7FFFFFFF); }},
    {"FAT sector out of range",
     [](std::vector<uint8_t>& b) { le::Put32(b.data() + 76, 99999); }},
    {"DIFAT loop",
     [](std::vector<uint8_t>& b) {
       le::Put32(b.data() + 44, 200);
       le::Put32(b.data() + 68, 0);
       le::Put32(b.data() + 72, 1000);
     }},
    {"directory out of range",
     [](std::vector<uint8_t>& b) { le::Put32(b.data() + 48, 5000); }},
    {"cyclic stream chain",
     [](std::vector<uint8_t>& b) { le::Put32(Fat(b) + 4 * 3, 2); }},
    {"chain into nowhere",
     [](std::vector<uint8_t>& b) { le::Put32(Fat(b) + 4 * 3, 77777); }},
    {"stream longer than its chain",
     [](std::vector<uint8_t>& b) {
       le::Put32(b.data() + 512 + 128 + 120, 90000);
     }},
    {"directory chain loops on itself",
     [](std::vector<uint8_t>& b) { le::Put32(Fat(b), 0); }},
    {"root is no root", [](std::vector<uint8_t>& b) { b[512 + 66] = 2; }},
};

TEST(OLEDocumentTest, DamagedDocumentsEndInTheError) {
  // 9000 bytes is above the small-stream cutoff, so the stream uses regular sectors; the ASSERT
  // makes sure that each failure below comes from its damage.
  const std::vector<uint8_t> sound = Build({{u"Workbook", Pattern(9000, 5)}});
  ASSERT_FALSE(Fails(sound));
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    // Each case gets a fresh copy, so the damages never stack.
    std::vector<uint8_t> bytes = sound;
    d.apply(bytes);
    EXPECT_TRUE(Fails(bytes));
  }
}

TEST(OLEDocumentTest, DirectoryLoopsAreCutAndEveryEntryStillFound) {
  std::vector<uint8_t> bytes =
      Build({{u"Workbook", Pattern(600, 1)}, {u"Other", Pattern(700, 2)}});
  // Each entry names the root as its sibling and child.
  for (int i = 0; i < 3; ++i) {
    uint8_t* e = bytes.data() + 512 + 128 * i;
    le::Put32(e + 68, 0);
    le::Put32(e + 76, 0);
  }
  OLEDocumentReader reader(bytes);
  int id = reader.Find(u"Other");
  ASSERT_GT(id, 0);
  EXPECT_EQ(reader.ReadStream(id), Pattern(700, 2));
}

TEST(OLEDocumentTest, CyclicMiniChainsEndInTheError) {
  std::vector<uint8_t> bytes = Build({{u"Workbook", Pattern(1000, 1)}});
  // Directory 0, FAT 1, mini FAT 2: the mini stream's second unit points
  // back to its first.
  uint8_t* mini_fat = bytes.data() + 512 * 3;
  // Entry 1 of the mini FAT now points to unit 0, closing the loop.
  le::Put32(mini_fat + 4, 0);
  EXPECT_TRUE(Fails(bytes));
}

}  // namespace
}  // namespace numira
