/*
 * Reads and writes compound documents, the sector-based container whose named streams and storages
 * sit in a directory tree. The reader's constructor runs ReadHeader, ReadFat, ReadDirectory and
 * LinkTree in that order, each relying on what the one before filled in; afterwards Find,
 * ReadStream and ViewStream serve streams either from chains of regular sectors or from the mini
 * stream. Each damaged structure it checks (a sector out of range, a chain that loops, a short
 * sector, a size over the limits) throws OLEDocumentError through Fail. The writer keeps entries_
 * and data_ as parallel vectors with the root at index 0, and Save lays out the directory, DIFAT,
 * FAT, mini FAT and data sectors in that fixed order from sector 0, using 512-byte sectors and
 * 64-byte mini sectors.
 */
#include "formats/ole/ole_document.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "formats/ole/le_bytes.h"
#include "model/file_format.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                   0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
// Marks an absent left, right or child link in written directory entries.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kEntrySize = 128;
constexpr uint32_t kWriteSectorSize = 512;
constexpr uint32_t kWriteMiniSectorSize = 64;
// Written streams smaller than this go to the mini stream; larger ones get regular sectors.
constexpr uint32_t kMiniCutoff = 4096;
// A 512-byte table sector holds 128 four-byte entries.
constexpr uint32_t kEntriesPerTable = kWriteSectorSize / 4;

[[noreturn]] void Fail() { throw OLEDocumentError(); }

// Rounds up: CeilDiv(1600, 512) is 4.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Directory order of siblings: shorter names first, then by upper case.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  // Example: u"Zeta" sorts before u"Alpha1" because it is shorter; only names of equal length are
  // compared by their upper-case text.
  if (a.size() != b.size()) return a.size() < b.size();
  return AsciiUpper(a) < AsciiUpper(b);
}

}  // namespace

OLEDocumentError::OLEDocumentError()
    : ReaderError(u"The stream is not valid OLE Document.") {}

// --- Reading -------------------------------------------------------------

bool OLEDocumentReader::HasSignature(std::span<const uint8_t> data) {
  // A quick test only: more than 1024 bytes and the signature; the constructor does the full
  // checks.
  return data.size() > 1024 &&
         std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

OLEDocumentReader::OLEDocumentReader(std::span<const uint8_t> data,
                                     const OLEReaderLimits& limits)
    : data_(data), limits_(limits) {
  if (data_.size() < kHeaderSize ||
      std::memcmp(data_.data(), kSignature, sizeof kSignature) != 0) {
    Fail();
  }
  // Order matters: the FAT needs the header's counts, the directory chain needs the FAT, and
  // LinkTree needs the entries.
  ReadHeader();
  ReadFat();
  ReadDirectory();
  LinkTree();
}

void OLEDocumentReader::ReadHeader() {
  const uint8_t* h = data_.data();
  uint16_t sector_shift = le::Get16(h + 30);
  uint16_t mini_shift = le::Get16(h + 32);
  // 512-byte sectors (version 3) or 4096-byte ones (version 4).
  if (sector_shift != 9 && sector_shift != 12) Fail();
  // The mini sector must be at least 2 bytes and smaller than a regular sector.
  if (mini_shift == 0 || mini_shift >= sector_shift) Fail();
  sector_size_ = 1u << sector_shift;
  mini_sector_size_ = 1u << mini_shift;
  fat_count_ = le::Get32(h + 44);
  first_directory_ = le::Get32(h + 48);
  mini_cutoff_ = le::Get32(h + 56);
  first_mini_fat_ = le::Get32(h + 60);
  mini_fat_count_ = le::Get32(h + 64);
  first_difat_ = le::Get32(h + 68);
  difat_count_ = le::Get32(h + 72);
  for (int i = 0; i < 109; ++i) header_difat_[i] = le::Get32(h + 76 + 4 * i);
  // The header takes the first sector; a last sector cut short still counts
  // (its missing bytes are found missing when read).
  sector_count_ = CeilDiv(data_.size(), sector_size_) - 1;
  // With 1600 bytes and 512-byte sectors sector_count_ is 3, the last one 64 bytes long; a FAT
  // needs at least one sector and can't have more sectors than the file.
  if (fat_count_ == 0 || fat_count_ > sector_count_) Fail();
}

std::span<const uint8_t> OLEDocumentReader::Sector(uint32_t sector) const {
  if (sector >= sector_count_) Fail();
  // Sector n starts after the header sector, so with 512-byte sectors sector 0 is at byte 512.
  uint64_t offset = (uint64_t{sector} + 1) * sector_size_;
  // The last sector may come back shorter; callers that need a whole sector compare its size.
  uint64_t size = std::min<uint64_t>(sector_size_, data_.size() - offset);
  return data_.subspan(offset, size);
}

std::vector<uint32_t> OLEDocumentReader::FatSectorList() const {
  std::vector<uint32_t> list;
  // The header holds the first 109 FAT sector numbers.
  for (uint32_t i = 0; i < 109 && list.size() < fat_count_; ++i)
    list.push_back(header_difat_[i]);
  // Each further DIFAT sector holds sector_size_/4 - 1 numbers (127 for 512 bytes); its last slot
  // names the next DIFAT sector.
  const uint32_t per_sector = sector_size_ / 4 - 1;
  std::vector<bool> seen(sector_count_, false);
  uint32_t difat = first_difat_;
  for (uint32_t n = 0; list.size() < fat_count_; ++n) {
    // Stops when the header's DIFAT count is used up, the next sector is out of range, or a DIFAT
    // sector is visited twice.
    if (n >= difat_count_ || difat >= sector_count_ || seen[difat]) Fail();
    seen[difat] = true;
    std::span<const uint8_t> s = Sector(difat);
    if (s.size() < sector_size_) Fail();
    for (uint32_t i = 0; i < per_sector && list.size() < fat_count_; ++i)
      list.push_back(le::Get32(s.data() + 4 * i));
    difat = le::Get32(s.data() + 4 * per_sector);
  }
  return list;
}

void OLEDocumentReader::ReadFat() {
  const uint32_t per_sector = sector_size_ / 4;
  for (uint32_t fat_sector : FatSectorList()) {
    std::span<const uint8_t> s = Sector(fat_sector);
    if (s.size() < sector_size_) Fail();
    // Each FAT sector adds sector_size_/4 entries, so fat_ may be longer than the file and is cut
    // below.
    for (uint32_t i = 0; i < per_sector; ++i)
      fat_.push_back(le::Get32(s.data() + 4 * i));
  }
  // Entries beyond the file's sectors can name nothing.
  if (fat_.size() > sector_count_) fat_.resize(sector_count_);
}

std::vector<uint32_t> OLEDocumentReader::Chain(
    const std::vector<uint32_t>& table, uint32_t start, uint64_t max_length,
    uint64_t limit) const {
  std::vector<uint32_t> chain;
  // seen is only as long as both the table and the caller's limit, so one check rejects both
  // out-of-range sectors (the markers included) and loops.
  std::vector<bool> seen(std::min<uint64_t>(limit, table.size()), false);
  // Ends at the end marker or after max_length sectors; a shorter chain is returned as is and
  // callers compare its length.
  for (uint32_t s = start; s != kEndOfChain && chain.size() < max_length;
       s = table[s]) {
    if (s >= seen.size() || seen[s]) Fail();
    seen[s] = true;
    chain.push_back(s);
  }
  return chain;
}

std::vector<uint8_t> OLEDocumentReader::ReadRegular(uint32_t start,
                                                    uint64_t size) const {
  // A 1000-byte stream with 512-byte sectors needs 2 sectors.
  uint64_t sectors = CeilDiv(size, sector_size_);
  if (sectors > sector_count_) Fail();
  std::vector<uint32_t> chain = Chain(fat_, start, sectors, sector_count_);
  if (chain.size() < sectors) Fail();
  std::vector<uint8_t> out;
  out.reserve(size);
  for (uint32_t s : chain) {
    std::span<const uint8_t> bytes = Sector(s);
    size_t take = std::min<uint64_t>(bytes.size(), size - out.size());
    // Fails when a truncated last sector lacks bytes the stream still needs.
    if (take < std::min<uint64_t>(sector_size_, size - out.size())) Fail();
    out.insert(out.end(), bytes.begin(), bytes.begin() + take);
  }
  return out;
}

void OLEDocumentReader::ReadDirectory() {
  std::vector<uint32_t> chain =
      Chain(fat_, first_directory_, sector_count_, sector_count_);
  if (chain.empty()) Fail();
  for (uint32_t s : chain) {
    std::span<const uint8_t> bytes = Sector(s);
    if (bytes.size() < sector_size_) Fail();
    // 128-byte entries: four per 512-byte sector, 32 per 4096-byte one.
    for (size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
      if (entries_.size() >= limits_.max_entries) Fail();
      const uint8_t* e = bytes.data() + at;
      OLEDirectoryEntry entry;
      // The stored length counts bytes including the terminator; capping it at 64 keeps at most 32
      // code units, and reading stops at the first zero.
      size_t length = std::min<size_t>(le::Get16(e + 64), 64) / 2;
      for (size_t i = 0; i < length; ++i) {
        char16_t c = le::Get16(e + 2 * i);
        if (c == 0) break;
        entry.name.push_back(c);
      }
      uint8_t type = e[66];
      // Nameless entries and unknown type codes become unused, which Find skips.
      entry.type = entry.name.empty() || (type != 1 && type != 2 && type != 5)
                       ? OLEEntryType::kUnused
                       : static_cast<OLEEntryType>(type);
      entry.color = e[67];
      entry.left = static_cast<int32_t>(le::Get32(e + 68));
      entry.right = static_cast<int32_t>(le::Get32(e + 72));
      entry.child = static_cast<int32_t>(le::Get32(e + 76));
      std::memcpy(entry.class_id, e + 80, 16);
      entry.created = le::Get64(e + 100);
      entry.modified = le::Get64(e + 108);
      entry.start = le::Get32(e + 116);
      int32_t size = static_cast<int32_t>(le::Get32(e + 120));
      // Only 32 bits of size are read; a value with the top bit set becomes 0.
      entry.size = size < 0 ? 0 : static_cast<uint64_t>(size);
      entries_.push_back(std::move(entry));
    }
  }
  // The first entry must be the root, since the tree walk and the mini stream start from it.
  if (entries_.empty() || entries_[0].type != OLEEntryType::kRoot) Fail();
}

void OLEDocumentReader::LinkTree() {
  const int32_t n = static_cast<int32_t>(entries_.size());
  for (OLEDirectoryEntry& e : entries_) {
    for (int32_t* id : {&e.left, &e.right, &e.child}) {
      // Links out of range are cleared first, so the walk below indexes only existing entries.
      if (*id < 0 || *id >= n) *id = -1;
    }
  }
  // Every entry is reached once from the root; a link to an entry already
  // reached (a loop, or an entry hung twice) is dropped.
  std::vector<bool> reached(n, false);
  reached[0] = true;
  std::vector<int32_t> work = {0};
  while (!work.empty()) {
    int32_t at = work.back();
    work.pop_back();
    OLEDirectoryEntry& e = entries_[at];
    int32_t parent = e.parent;
    for (int32_t* id : {&e.left, &e.right, &e.child}) {
      if (*id == -1) continue;
      // Cutting such a link leaves each entry one parent and lets the walk end.
      if (reached[*id]) {
        *id = -1;
        continue;
      }
      reached[*id] = true;
      // A child link starts a new level whose parent is this entry; left and right links are
      // siblings and share this entry's parent.
      entries_[*id].parent = id == &e.child ? at : parent;
      work.push_back(*id);
    }
  }
  // The mini stream (the root's data) and its allocation table.
  const OLEDirectoryEntry& root = entries_[0];
  // The mini stream is stored as the root's data in regular sectors.
  if (root.size > 0) mini_stream_ = ReadRegular(root.start, root.size);
  if (mini_fat_count_ > 0 && first_mini_fat_ != kEndOfChain) {
    // Reads at most as many mini FAT sectors as the file has, then splits them into four-byte
    // entries.
    std::vector<uint8_t> table = ReadRegular(
        first_mini_fat_,
        std::min<uint64_t>(mini_fat_count_, sector_count_) * sector_size_);
    for (size_t at = 0; at + 4 <= table.size(); at += 4)
      mini_fat_.push_back(le::Get32(table.data() + at));
  }
}

// A negative parent matches any parent; the lowest index with a matching name wins.
int OLEDocumentReader::Find(std::u16string_view name, int parent) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const OLEDirectoryEntry& e = entries_[i];
    if (e.type == OLEEntryType::kUnused) continue;
    if (parent >= 0 && e.parent != parent) continue;
    if (SameText(e.name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<uint8_t> OLEDocumentReader::ReadStream(int entry) const {
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) Fail();
  const OLEDirectoryEntry& e = entries_[entry];
  // A storage, the root, an unused entry or an empty stream gives an empty vector without touching
  // the file.
  if (e.type != OLEEntryType::kStream || e.size == 0) return {};
  if (e.size > limits_.max_stream_size) Fail();
  if (e.size >= mini_cutoff_) return ReadRegular(e.start, e.size);
  uint64_t units = CeilDiv(e.size, mini_sector_size_);
  uint64_t mini_sectors = mini_stream_.size() / mini_sector_size_;
  // A 100-byte stream with 64-byte mini sectors needs 2 units; limiting the chain to the mini
  // sectors present keeps every copy within mini_stream_.
  if (units > mini_sectors) Fail();
  std::vector<uint32_t> chain = Chain(mini_fat_, e.start, units, mini_sectors);
  if (chain.size() < units) Fail();
  std::vector<uint8_t> out;
  out.reserve(e.size);
  for (uint32_t s : chain) {
    size_t take = std::min<uint64_t>(mini_sector_size_, e.size - out.size());
    const uint8_t* from = mini_stream_.data() + uint64_t{s} * mini_sector_size_;
    out.insert(out.end(), from, from + take);
  }
  return out;
}

// When the stream's sectors lie one after another in the file, returns a view into the data
// without copying; otherwise ReadStream fills *buffer and the view points there, so the result
// lives as long as data_ or *buffer.
std::span<const uint8_t> OLEDocumentReader::ViewStream(
    int entry, std::vector<uint8_t>* buffer) const {
  if (entry >= 0 && static_cast<size_t>(entry) < entries_.size()) {
    const OLEDirectoryEntry& e = entries_[entry];
    if (e.type == OLEEntryType::kStream && e.size >= mini_cutoff_ &&
        e.size <= limits_.max_stream_size) {
      uint64_t sectors = CeilDiv(e.size, sector_size_);
      if (sectors <= sector_count_) {
        std::vector<uint32_t> chain =
            Chain(fat_, e.start, sectors, sector_count_);
        bool consecutive = chain.size() == sectors;
        for (size_t i = 1; consecutive && i < chain.size(); ++i)
          consecutive = chain[i] == chain[i - 1] + 1;
        uint64_t offset =
            consecutive ? (uint64_t{chain[0]} + 1) * sector_size_ : 0;
        if (consecutive && offset <= data_.size() &&
            data_.size() - offset >= e.size) {
          return data_.subspan(offset, e.size);
        }
      }
    }
  }
  *buffer = ReadStream(entry);
  return *buffer;
}

// --- Writing -------------------------------------------------------------

OLEDocumentWriter::OLEDocumentWriter() {
  // The root is entry 0 and data_[0] is its data, which Save refills with the mini stream.
  OLEDirectoryEntry root;
  root.name = u"Root Entry";
  root.type = OLEEntryType::kRoot;
  entries_.push_back(std::move(root));
  data_.emplace_back();
}

int OLEDocumentWriter::AddEntry(std::u16string_view name, OLEEntryType type,
                                int parent, bool find_existing) {
  // Returns the first child of parent with the same name, so repeated calls reuse one entry; the
  // root at index 0 is never matched.
  if (find_existing) {
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].parent == parent && SameText(entries_[i].name, name))
        return static_cast<int>(i);
    }
  }
  OLEDirectoryEntry entry;
  // At most 31 characters fit beside the terminating zero.
  entry.name = std::u16string(name.substr(0, 31));
  entry.type = type;
  entry.parent = parent;
  entries_.push_back(std::move(entry));
  // data_ keeps one byte vector per entry, at the entry's index.
  data_.emplace_back();
  return static_cast<int>(entries_.size() - 1);
}

int OLEDocumentWriter::CreateStream(int parent, std::u16string_view name) {
  return AddEntry(name, OLEEntryType::kStream, parent);
}

// Each part before a slash becomes a storage under the one before it; u"a/b/s" gives storage a
// under the root, storage b under a, then stream s under b.
int OLEDocumentWriter::CreateStreamByPath(std::u16string_view path) {
  int parent = 0;
  size_t start = 0;
  for (size_t slash; (slash = path.find(u'/', start)) != path.npos;
       start = slash + 1) {
    parent = AddEntry(path.substr(start, slash - start), OLEEntryType::kStorage,
                      parent);
  }
  return CreateStream(parent, path.substr(start));
}

bool OLEDocumentWriter::IsSmall(int entry) const {
  // Empty streams count as small too, so they never take regular sectors.
  return entries_[entry].type == OLEEntryType::kStream &&
         data_[entry].size() < kMiniCutoff;
}

// The children of each storage become a balanced search tree in the
// directory's name order, all black, so that readers that search the tree
// by name find every entry.
void OLEDocumentWriter::BuildTrees() {
  // Links are cleared first so that each Save rebuilds the trees from the parent fields.
  for (OLEDirectoryEntry& e : entries_) e.left = e.right = e.child = -1;
  for (size_t p = 0; p < entries_.size(); ++p) {
    if (entries_[p].type == OLEEntryType::kStream) continue;
    std::vector<int> children;
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].parent == static_cast<int32_t>(p))
        children.push_back(static_cast<int>(i));
    }
    std::sort(children.begin(), children.end(), [&](int a, int b) {
      return NameLess(entries_[a].name, entries_[b].name);
    });
    // Taking the middle each time balances the tree: sorted A B C D E gives C with left B (left A)
    // and right E (left D).
    entries_[p].child = BuildTree(children, 0, children.size());
  }
  // Every entry, the root included, gets color 1.
  for (OLEDirectoryEntry& e : entries_) e.color = 1;
}

int OLEDocumentWriter::BuildTree(std::vector<int>& siblings, size_t begin,
                                 size_t end) {
  if (begin >= end) return -1;
  size_t middle = begin + (end - begin) / 2;
  int id = siblings[middle];
  entries_[id].left = BuildTree(siblings, begin, middle);
  entries_[id].right = BuildTree(siblings, middle + 1, end);
  return id;
}

struct OLEDocumentWriter::Layout {
  uint32_t directory_sectors = 0, difat_sectors = 0, fat_sectors = 0,
           mini_fat_sectors = 0;
  uint32_t first_difat = 0, first_fat = 0, first_mini_fat = 0;
  std::vector<uint32_t> fat, mini_fat;
  // Also holds the root when the mini stream is not empty.
  std::vector<int> regular;  // entries written in regular sectors, in order
};

void OLEDocumentWriter::Save(OutputStream& out) {
  // Save recomputes sizes, starts and trees each time, so entries and data may change between
  // calls.
  BuildTrees();
  Layout layout;
  // The mini stream: every small stream in directory order, in 64-byte
  // units padded with 0xFF.
  std::vector<uint8_t>& mini = data_[0];
  mini.clear();
  std::vector<uint32_t> mini_chain_ends;
  for (size_t i = 1; i < entries_.size(); ++i) {
    OLEDirectoryEntry& e = entries_[i];
    e.size = data_[i].size();
    if (!IsSmall(static_cast<int>(i)) || data_[i].empty()) continue;
    // Starts count 64-byte units: a 100-byte stream placed first starts at 0 and takes units 0 and
    // 1, giving mini FAT entries 1 and end of chain.
    e.start = static_cast<uint32_t>(mini.size() / kWriteMiniSectorSize);
    uint32_t units = CeilDiv(data_[i].size(), kWriteMiniSectorSize);
    for (uint32_t u = 0; u < units; ++u) {
      layout.mini_fat.push_back(u + 1 < units ? e.start + u + 1 : kEndOfChain);
    }
    mini.insert(mini.end(), data_[i].begin(), data_[i].end());
    mini.resize(
        CeilDiv(mini.size(), kWriteMiniSectorSize) * kWriteMiniSectorSize,
        0xFF);
  }
  entries_[0].size = mini.size();
  uint64_t data_sectors = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The root is regular when it carries a mini stream; other regular entries are streams of 4096
    // bytes or more.
    bool regular = i == 0 ? !mini.empty()
                          : entries_[i].type == OLEEntryType::kStream &&
                                !IsSmall(static_cast<int>(i));
    if (!regular) continue;
    layout.regular.push_back(static_cast<int>(i));
    data_sectors += CeilDiv(data_[i].size(), kWriteSectorSize);
  }
  // Four 128-byte entries per 512-byte directory sector.
  layout.directory_sectors = CeilDiv(entries_.size(), 4);
  layout.mini_fat_sectors = CeilDiv(layout.mini_fat.size(), kEntriesPerTable);
  // The table must cover itself and its DIFAT sectors: grow until it does.
  uint64_t fat = 1, difat = 0;
  for (;;) {
    // Beyond the header's 109 slots each DIFAT sector lists 127 FAT sectors: 110 FAT sectors need
    // one DIFAT sector.
    difat = fat > 109 ? CeilDiv(fat - 109, kEntriesPerTable - 1) : 0;
    uint64_t total = layout.directory_sectors + difat + fat +
                     layout.mini_fat_sectors + data_sectors;
    // Example: 1 directory sector and 2 data sectors give a total of 4 with one FAT sector, and
    // its 128 entries cover them.
    if (fat * kEntriesPerTable >= total) break;
    ++fat;
  }
  layout.fat_sectors = static_cast<uint32_t>(fat);
  layout.difat_sectors = static_cast<uint32_t>(difat);
  // The regions follow each other from sector 0: directory, DIFAT, FAT, mini FAT, then stream
  // data.
  layout.first_difat = layout.directory_sectors;
  layout.first_fat = layout.first_difat + layout.difat_sectors;
  layout.first_mini_fat = layout.first_fat + layout.fat_sectors;
  // The FAT fills whole sectors; entries past the last used sector stay free.
  layout.fat.assign(uint64_t{layout.fat_sectors} * kEntriesPerTable,
                    kFreeSector);
  // Links count consecutive sectors from first into one chain ending with the end marker; a count
  // of 0 writes nothing.
  auto chain = [&](uint32_t first, uint64_t count) {
    for (uint64_t k = 0; k < count; ++k)
      layout.fat[first + k] = k + 1 < count ? first + k + 1 : kEndOfChain;
  };
  chain(0, layout.directory_sectors);
  for (uint32_t k = 0; k < layout.difat_sectors; ++k)
    layout.fat[layout.first_difat + k] = kDifatSector;
  for (uint32_t k = 0; k < layout.fat_sectors; ++k)
    layout.fat[layout.first_fat + k] = kFatSector;
  chain(layout.first_mini_fat, layout.mini_fat_sectors);
  uint32_t next = layout.first_mini_fat + layout.mini_fat_sectors;
  for (size_t i = 1; i < entries_.size(); ++i) {
    if (data_[i].empty() && entries_[i].type == OLEEntryType::kStream)
      entries_[i].start = kEndOfChain;
    if (entries_[i].type != OLEEntryType::kStream) entries_[i].start = 0;
  }
  // Overwritten by the loop below when the root carries a mini stream.
  entries_[0].start = kEndOfChain;
  for (int i : layout.regular) {
    uint64_t count = CeilDiv(data_[i].size(), kWriteSectorSize);
    entries_[i].start = next;
    chain(next, count);
    next += static_cast<uint32_t>(count);
  }
  // Written in the same order as the sector numbers assigned above.
  WriteHeader(out, layout);
  WriteDirectory(out);
  std::vector<uint8_t> sector;
  for (uint32_t k = 0; k < layout.difat_sectors; ++k) {
    sector.clear();
    for (uint32_t j = 0; j < kEntriesPerTable - 1; ++j) {
      // DIFAT sector k lists FAT sectors from 109 + 127k onward; unused slots are free.
      uint64_t index = 109 + uint64_t{k} * (kEntriesPerTable - 1) + j;
      le::Append32(sector, index < layout.fat_sectors
                               ? layout.first_fat + static_cast<uint32_t>(index)
                               : kFreeSector);
    }
    le::Append32(sector, k + 1 < layout.difat_sectors
                             ? layout.first_difat + k + 1
                             : kEndOfChain);
    out.Write(sector.data(), sector.size());
  }
  sector.clear();
  for (uint32_t v : layout.fat) le::Append32(sector, v);
  // The FAT is written whole, fat_sectors full sectors.
  out.Write(sector.data(), sector.size());
  sector.clear();
  for (uint32_t v : layout.mini_fat) le::Append32(sector, v);
  // The mini FAT is padded with 0xFF to whole sectors.
  sector.resize(uint64_t{layout.mini_fat_sectors} * kWriteSectorSize, 0xFF);
  out.Write(sector.data(), sector.size());
  for (int i : layout.regular) {
    const std::vector<uint8_t>& bytes = data_[i];
    out.Write(bytes.data(), bytes.size());
    // Each stream is padded with 0xFF to a whole 512-byte sector, matching the sector counts used
    // for its chain.
    size_t pad = CeilDiv(bytes.size(), kWriteSectorSize) * kWriteSectorSize -
                 bytes.size();
    std::vector<uint8_t> padding(pad, 0xFF);
    out.Write(padding.data(), padding.size());
  }
}

void OLEDocumentWriter::WriteHeader(OutputStream& out,
                                    const Layout& layout) const {
  std::vector<uint8_t> h(kHeaderSize, 0);
  std::memcpy(h.data(), kSignature, sizeof kSignature);
  le::Put32(h.data() + 24, 0x0003003E);
  le::Put16(h.data() + 28, 0xFFFE);
  le::Put16(h.data() + 30, 9);
  // Shifts 9 and 6 give the 512-byte sectors and 64-byte mini sectors used above.
  le::Put16(h.data() + 32, 6);
  le::Put32(h.data() + 44, layout.fat_sectors);
  // The directory always starts at sector 0.
  le::Put32(h.data() + 48, 0);
  le::Put32(h.data() + 56, kMiniCutoff);
  le::Put32(h.data() + 60,
            layout.mini_fat_sectors ? layout.first_mini_fat : kEndOfChain);
  le::Put32(h.data() + 64, layout.mini_fat_sectors);
  le::Put32(h.data() + 68,
            layout.difat_sectors ? layout.first_difat : kEndOfChain);
  le::Put32(h.data() + 72, layout.difat_sectors);
  for (uint32_t i = 0; i < 109; ++i) {
    // The header lists the first 109 FAT sectors; the DIFAT sectors list the rest.
    le::Put32(h.data() + 76 + 4 * i,
              i < layout.fat_sectors ? layout.first_fat + i : kFreeSector);
  }
  out.Write(h.data(), h.size());
}

void OLEDocumentWriter::WriteDirectory(OutputStream& out) const {
  std::vector<uint8_t> dir;
  // The last sector is filled with unused entries.
  size_t slots = CeilDiv(entries_.size(), 4) * 4;
  for (size_t i = 0; i < slots; ++i) {
    size_t at = dir.size();
    dir.resize(at + kEntrySize, 0);
    uint8_t* e = dir.data() + at;
    if (i >= entries_.size()) {
      le::Put32(e + 68, kNoEntry);
      le::Put32(e + 72, kNoEntry);
      le::Put32(e + 76, kNoEntry);
      continue;
    }
    const OLEDirectoryEntry& entry = entries_[i];
    for (size_t c = 0; c < entry.name.size(); ++c)
      le::Put16(e + 2 * c, entry.name[c]);
    // The length is in bytes and counts the terminating zero: a 10-character name stores 22.
    le::Put16(e + 64, static_cast<uint16_t>(2 * entry.name.size() + 2));
    e[66] = static_cast<uint8_t>(entry.type);
    e[67] = entry.color;
    le::Put32(e + 68, static_cast<uint32_t>(entry.left));
    le::Put32(e + 72, static_cast<uint32_t>(entry.right));
    le::Put32(e + 76, static_cast<uint32_t>(entry.child));
    std::memcpy(e + 80, entry.class_id, 16);
    le::Put32(e + 116, entry.start);
    // Only the low 32 bits of the size are stored.
    le::Put32(e + 120, static_cast<uint32_t>(entry.size));
  }
  out.Write(dir.data(), dir.size());
}

}  // namespace numira
