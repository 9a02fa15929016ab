// Archives made by other programs: fixtures from Python's zipfile and
// Info-ZIP (tests/data/zip/make_fixtures.py), and the peer workbooks of the
// shared corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/zip/zip_reader.h"

namespace numira {
namespace {

// A file that will not open is recorded as a failure and yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The contents make_fixtures.py gives its entries.
std::string Lines(const std::string& name, int count) {
  std::string text;
  // For example Lines("a", 2) is "a 0\na 1\n"; a count of 0 gives the empty text a directory
  // extracts to.
  for (int i = 0; i < count; ++i) text += name + " " + std::to_string(i) + "\n";
  return text;
}

// 1024 bytes: every value from 0 to 255, four times over.
std::string Image() {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  return bytes;
}

struct FixtureEntry {
  std::string name;
  int lines;  // -1: the picture, 0 with a "/" name: a directory
  // The ZIP compression method as the headers store it: 8 for deflate, 0 for stored.
  uint16_t method;
};

struct Fixture {
  const char* file;
  std::vector<FixtureEntry> entries;
};

// The DOS date goes in the upper 16 bits as year since 1980, month and day, and the DOS time in
// the lower 16 as hour, minute and seconds halved, so 15 stands for 30 seconds; every fixture
// entry carries this stamp.
constexpr uint32_t kStamp =
    (44u << 9 | 3u << 5 | 15u) << 16 |
    (10u << 11 | 20u << 5 | 15u);  // 2024-03-15 10:20:30

TEST(ZIPInteropTest, ReadsArchivesOfOtherTools) {
  // Entries are listed in the order of each archive's central directory, because the loop compares
  // them index by index.
  const Fixture fixtures[] = {
      {"python_deflated.zip",
       {{"[Content_Types].xml", 40, 8},
        {"xl/workbook.xml", 200, 8},
        {"xl/media/image1.png", -1, 0},
        {"xl/empty/", 0, 0},
        {"citt\xC3\xA0.xml", 3, 8}}},
      {"python_stream.zip",
       {{"xl/workbook.xml", 100, 8}, {"xl/worksheets/sheet1.xml", 500, 8}}},
      {"python_zip64.zip",
       {{"xl/workbook.xml", 50, 8}, {"xl/styles.xml", 60, 8}}},
      {"infozip.zip",
       {{"xl/", 0, 0},
        {"xl/worksheets/", 0, 0},
        {"xl/worksheets/sheet1.xml", 300, 8},
        {"xl/workbook.xml", 80, 8},
        {"xl/media/", 0, 0},
        {"xl/media/image1.png", -1, 0}}},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.file);
    std::string bytes =
        ReadFile(std::string(NUMIRA_TEST_DATA_DIR "/zip/") + fixture.file);
    ZIPStreamReader zip(bytes);
    // ASSERT leaves the whole test on a count mismatch, before the loop would index past either
    // list.
    ASSERT_EQ(zip.entries().size(), fixture.entries.size());
    for (size_t i = 0; i < fixture.entries.size(); ++i) {
      const FixtureEntry& expected = fixture.entries[i];
      const ZIPFileEntry& entry = zip.entries()[i];
      EXPECT_EQ(entry.name, expected.name);
      EXPECT_EQ(entry.method, expected.method) << entry.name;
      EXPECT_EQ(entry.date_time, kStamp) << entry.name;
      // A directory is known by its trailing slash and extracts to empty content, which matches
      // Lines with a count of 0.
      EXPECT_EQ(entry.is_directory, expected.name.back() == '/');
      std::string content;
      ASSERT_TRUE(zip.Extract(expected.name, content));
      EXPECT_EQ(content, expected.lines < 0
                             ? Image()
                             : Lines(expected.name, expected.lines))
          << entry.name;
    }
  }
}

// Every entry of every peer workbook reads back with its CRC checked.
TEST(ZIPInteropTest, ReadsPeerWorkbooks) {
  // The corpus is optional: without it the test is skipped, not failed.
  const std::string corpus = NUMIRA_PEER_DATA_DIR "/corpus";
  if (!std::filesystem::is_directory(corpus)) {
    GTEST_SKIP() << "no corpus at " << corpus;
  }
  int workbooks = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    if (file.path().extension() != ".xlsx") continue;
    SCOPED_TRACE(file.path().string());
    std::string bytes = ReadFile(file.path().string());
    ZIPStreamReader zip(bytes);
    if (file.path().filename().string().starts_with("enc_")) {
      // Encrypted packages are compound documents, not ZIP archives.
      EXPECT_FALSE(zip.is_archive());
      continue;
    }
    ++workbooks;
    ASSERT_TRUE(zip.is_archive());
    EXPECT_TRUE(zip.Exists("[Content_Types].xml"));
    // This spelling is found only if the lookup drops the leading slash and ignores ASCII case.
    EXPECT_TRUE(zip.Exists("/_RELS/.rels"));
    for (const ZIPFileEntry& entry : zip.entries()) {
      std::string content;
      ASSERT_NO_THROW(zip.Open(entry).ReadAll(content)) << entry.name;
      // Each entry's read length must equal the size its directory entry declares.
      EXPECT_EQ(content.size(), entry.uncompressed_size);
    }
    std::string workbook;
    ASSERT_TRUE(zip.Extract("xl/workbook.xml", workbook));
    EXPECT_NE(workbook.find("<workbook"), std::string::npos)
        << workbook.substr(0, 80);
  }
  // At least four real workbooks must have been read, so a corpus that is empty or holds only
  // encrypted files fails.
  EXPECT_GE(workbooks, 4);
}

}  // namespace
}  // namespace numira
