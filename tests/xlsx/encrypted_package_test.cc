// Encrypted packages: the peers' Agile and Standard files open with their
// password and with nothing else, a tampered or absurd package is refused
// whole, and a workbook with a file password saves encrypted and reads back.
#include "formats/crypto/encrypted_package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/crypto/crypto_primitives.h"
#include "formats/formats.h"
#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "model/cell.h"
#include "model/file_format.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// Corpus file names are appended straight to this path, so it keeps its trailing slash.
const std::string kCorpus = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/";

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty vector, because
// both iterators are then at end of stream.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lookup is dereferenced without a check, so it needs the standard formats registered first,
// which SetUp does.
const FileFormat& Xlsx() { return *FindFileFormatByExtension(u".xlsx"); }

class EncryptedPackageTest : public ::testing::Test {
 protected:
  // The error texts expected below are the translated messages, so translation and format
  // registration must both happen before any load.
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
  }
};

// A workbook holding 7 in A1, to tell whether a failed load touched it.
void MarkBook(Workbook& book) { book.sheet(0)->CreateCell(0, 0)->SetFloat(7); }
// Checks the sheet count and the cell's existence before reading it, so a load that replaced or
// emptied the book reads as unmarked rather than crashing.
bool StillMarked(Workbook& book) {
  return book.sheet_count() >= 1 && book.sheet(0)->cell(0, 0) &&
         book.sheet(0)->cell(0, 0)->GetFloat() == 7;
}

// The message of the error loading raises, "" when it loads.
std::string LoadError(Workbook& book, const std::vector<uint8_t>& data) {
  // Only Error is caught here; a SilentAbort or any other exception goes on to the test that
  // called this.
  try {
    book.LoadFromStream(data, Xlsx());
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// The corpus file rebuilt with its streams changed.
std::vector<uint8_t> Rebuilt(
    const std::string& file,
    const std::function<void(std::vector<uint8_t>& info,
                             std::vector<uint8_t>& package)>& change) {
  // Only the two encryption streams are copied into a fresh compound document at the root storage;
  // every other stream of the corpus file is dropped. The version test below shows that the reader
  // still opens such a file.
  std::vector<uint8_t> data = ReadFile(kCorpus + file);
  OLEDocumentReader in(data);
  std::vector<uint8_t> info = in.ReadStream(in.Find(u"EncryptionInfo"));
  std::vector<uint8_t> package = in.ReadStream(in.Find(u"EncryptedPackage"));
  change(info, package);
  OLEDocumentWriter out;
  out.Data(out.CreateStream(0, u"EncryptionInfo")) = info;
  out.Data(out.CreateStream(0, u"EncryptedPackage")) = package;
  MemoryOutputStream bytes;
  out.Save(bytes);
  return bytes.bytes();
}

// The descriptor of an Agile file with one attribute's value replaced.
void ReplaceAttribute(std::vector<uint8_t>& info, const std::string& element,
                      const std::string& name, const std::string& value) {
  // An Agile EncryptionInfo stream is an 8-byte version prefix followed by the XML descriptor, so
  // the text starts at offset 8.
  std::string xml(info.begin() + 8, info.end());
  // Searching for the element first and then for the attribute from there picks the first
  // occurrence at or after that element. This matters because keyBits, spinCount and saltValue
  // appear on more than one element.
  size_t at = xml.find("<" + element);
  ASSERT_NE(at, std::string::npos) << element;
  at = xml.find(" " + name + "=\"", at);
  ASSERT_NE(at, std::string::npos) << name;
  // Skips the leading space, the name, '=' and the opening quote. For keyBits that is 7 + 3 = 10
  // characters from the space, landing on the value's first character.
  at += name.size() + 3;
  size_t end = xml.find('"', at);
  // The new value may be longer or shorter than the old one; the stream is rebuilt from the edited
  // text, so no length needs to match.
  xml.replace(at, end - at, value);
  // Keeps the 8-byte prefix as it was and appends the edited XML after it.
  info.resize(8);
  info.insert(info.end(), xml.begin(), xml.end());
}

// Takes the first occurrence of the attribute anywhere in the descriptor, on whatever element it
// is. It returns "" when the attribute is absent.
std::string AttributeOf(const std::vector<uint8_t>& info,
                        const std::string& name) {
  std::string xml(info.begin() + 8, info.end());
  size_t at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  return xml.substr(at, xml.find('"', at) - at);
}

TEST_F(EncryptedPackageTest, PeerFilesOpenWithTheirPasswordOnly) {
  // The message a wrong password raises. It is the same for every refused password, whether empty,
  // case-changed, padded or truncated.
  const std::string incorrect = "La password fornita non è valida.";
  struct Case {
    const char* file;
    const char16_t* password;
    bool opens;
  } cases[] = {
      {"enc_agile.xlsx", u"Segreto1", true},
      {"enc_standard.xlsx", u"Segreto1", true},
      {"enc_agile.xlsx", u"", false},
      {"enc_agile.xlsx", u"segreto1", false},
      {"enc_agile.xlsx", u"Segreto1 ", false},
      {"enc_agile.xlsx", u"Segreto", false},
      {"enc_standard.xlsx", u"", false},
      {"enc_standard.xlsx", u"SEGRETO1", false},
      {"enc_standard.xlsx", u"VelvetSweatshop", false},
  };
  // Each case starts from a marked book with the password set on it before loading; that password
  // is the one tried against the file. VelvetSweatshop is expected to fail against a Standard file
  // that was saved with a real password.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + ToUtf8(c.password));
    Workbook book;
    MarkBook(book);
    book.SetFilePassword(c.password);
    std::string error = LoadError(book, ReadFile(kCorpus + c.file));
    if (c.opens) {
      EXPECT_EQ(error, "");
      ASSERT_GE(book.sheet_count(), 1);
      // A successful load replaces the book's contents, so the 7 in A1 is gone.
      EXPECT_FALSE(StillMarked(book));
      // The password that opened the file stays on the book, ready for the next save.
      EXPECT_EQ(ToUtf8(book.file_password()), ToUtf8(c.password));
    } else {
      EXPECT_EQ(error, incorrect);
      // A refused password leaves the book exactly as it was before the load.
      EXPECT_TRUE(StillMarked(book));
    }
  }
}

// Answers password requests from a list; an empty optional cancels.
class Prompter : public WorkbookObserver {
 public:
  explicit Prompter(std::vector<const char16_t*> answers)
      : answers_(std::move(answers)) {}
  // The counter is incremented before the checks, so a cancelled request, or one past the end of
  // the list, still counts as asked. An empty list therefore cancels the first request.
  PasswordAnswer RequestPassword(std::u16string* password) override {
    ++asked;
    if (asked > static_cast<int>(answers_.size()) ||
        answers_[asked - 1] == nullptr)
      return PasswordAnswer::kCancelled;
    *password = answers_[asked - 1];
    return PasswordAnswer::kGiven;
  }
  // Number of password requests received so far; the tests check it after loading.
  int asked = 0;

 private:
  std::vector<const char16_t*> answers_;
};

// No file password is set, so the load must ask the observer. Even after a wrong answer it asks
// only once; it does not retry.
TEST_F(EncryptedPackageTest, TheUserIsAskedOnceAndMayCancel) {
  struct Case {
    const char* name;
    const char16_t* answer;  // nullptr: cancel
    const char* error;       // "" loads; "abort": silent abort
  } cases[] = {
      {"right answer", u"Segreto1", ""},
      {"wrong answer", u"Segreto2", "La password fornita non è valida."},
      {"cancel", nullptr, "abort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prompter prompter({c.answer});
    Workbook book;
    MarkBook(book);
    book.SetObserver(&prompter);
    std::string error;
    try {
      book.LoadFromStream(ReadFile(kCorpus + "enc_agile.xlsx"), Xlsx());
    } catch (const Error& e) {
      error = e.what();
    } catch (const SilentAbort&) {
      error = "abort";
    }
    book.SetObserver(nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(prompter.asked, 1);
    // The book keeps its mark exactly when loading failed, whether by a wrong password or by a
    // cancel.
    EXPECT_EQ(StillMarked(book), error != "");
  }
}

TEST_F(EncryptedPackageTest, DamagedOrAbsurdPackagesAreRefusedWhole) {
  using Change =
      std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)>;
  // Decodes the stored HMAC, flips one bit of its fourth byte and writes it back re-encoded. The
  // descriptor stays well-formed and only the HMAC value is wrong. The decoded value must be at
  // least 4 bytes long.
  auto flip_hmac = [](std::vector<uint8_t>& info, std::vector<uint8_t>&) {
    std::vector<uint8_t> v;
    ASSERT_TRUE(
        crypto::DecodeBase64(AttributeOf(info, "encryptedHmacValue"), &v));
    v[3] ^= 1;
    ReplaceAttribute(info, "dataIntegrity", "encryptedHmacValue",
                     crypto::EncodeBase64(v));
  };
  struct Case {
    const char* name;
    const char* file;
    Change change;
    const char* message;  // a part of the error
  } cases[] = {
      {"flipped byte in the Agile package", "enc_agile.xlsx",
       [](auto&, auto& p) { p[p.size() / 2] ^= 0x20; }, "integrity check"},
      {"flipped last byte of the Agile package", "enc_agile.xlsx",
       [](auto&, auto& p) { p.back() ^= 1; }, "integrity check"},
      {"declared size changed", "enc_agile.xlsx",
       [](auto&, auto& p) { p[0] ^= 1; }, "integrity check"},
      {"wrong HMAC", "enc_agile.xlsx", flip_hmac, "integrity check"},
      {"package cut short", "enc_agile.xlsx",
       [](auto&, auto& p) { p.resize(p.size() / 2); }, "integrity check"},
      {"Standard package cut short", "enc_standard.xlsx",
       [](auto&, auto& p) { p.resize(p.size() / 2); }, "shorter than"},
      {"Agile information cut to its version", "enc_agile.xlsx",
       [](auto& i, auto&) { i.resize(6); }, "truncated"},
      {"Agile descriptor cut in half", "enc_agile.xlsx",
       [](auto& i, auto&) { i.resize(i.size() / 2); }, "not well-formed"},
      {"Standard information cut", "enc_standard.xlsx",
       [](auto& i, auto&) { i.resize(100); }, "truncated"},
      {"Standard header size absurd", "enc_standard.xlsx",
       [](auto& i, auto&) { le::Put32(i.data() + 8, 0x7FFFFFFF); },
       "truncated or too long"},
      {"Standard key size absurd", "enc_standard.xlsx",
       [](auto& i, auto&) { le::Put32(i.data() + 12 + 16, 4096); }, "key size"},
      {"Agile key size absurd", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "p:encryptedKey", "keyBits", "4096");
       },
       "key size"},
      {"Agile key size huge", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "keyData", "keyBits", "99999999999999");
       },
       "out of range"},
      {"spin count of a billion", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "p:encryptedKey", "spinCount", "1000000000");
       },
       "iterations"},
      {"unknown hash", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "p:encryptedKey", "hashAlgorithm", "WHIRLPOOL");
       },
       "Errore interno in fase di elaborazione di documento protetto da "
       "password."},
      {"unknown chaining", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "keyData", "cipherChaining", "ChainingModeXTS");
       },
       "Errore interno"},
      {"salt shorter than its size", "enc_agile.xlsx",
       [](auto& i, auto&) {
         ReplaceAttribute(i, "keyData", "saltValue", "AAAA");
       },
       "salt"},
      {"version 3.3", "enc_standard.xlsx",
       [](auto& i, auto&) {
         le::Put16(i.data(), 3);
         le::Put16(i.data() + 2, 3);
       },
       "Encryptor non supportato (Code: 196611)."},
      {"extensible encryption 4.3", "enc_agile.xlsx",
       [](auto& i, auto&) {
         le::Put16(i.data(), 4);
         le::Put16(i.data() + 2, 3);
       },
       "Encryptor non supportato (Code: 196612)."},
  };
  // Every case supplies the right password, so any refusal comes from the change made to the
  // streams. Each case must fail with a message containing its fragment. Changes to the Agile
  // package, including its leading declared-size bytes, all show up as integrity-check failures.
  // The Standard format is caught by length instead. The offsets used by the Standard cases follow
  // the EncryptionInfo layout: version words at 0 and 2, header size at 8, header from 12 with the
  // key size 16 bytes into it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook book;
    MarkBook(book);
    book.SetFilePassword(u"Segreto1");
    std::string error = LoadError(book, Rebuilt(c.file, c.change));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A refused file leaves nothing loaded into the book; the original A1 is still there.
    EXPECT_TRUE(StillMarked(book));
  }
}

TEST_F(EncryptedPackageTest, StandardVersionsTwoThreeAndFourRead) {
  // Only the major version word at offset 0 is overwritten, leaving the minor version as the file
  // has it. Majors 2, 3 and 4 must all load as Standard encryption.
  for (uint16_t major : {2, 3, 4}) {
    SCOPED_TRACE(major);
    Workbook book;
    book.SetFilePassword(u"Segreto1");
    EXPECT_EQ(LoadError(book, Rebuilt("enc_standard.xlsx",
                                      [major](auto& i, auto&) {
                                        le::Put16(i.data(), major);
                                      })),
              "");
  }
}

// A small workbook saved with a file password.
std::vector<uint8_t> SavedEncrypted(std::u16string_view password) {
  // Writes a number in row 2 and a string in row 3, both in column 1; the tests look for both
  // after reading the file back.
  Workbook book;
  book.sheet(0)->CreateCell(2, 1)->SetFloat(42.5);
  book.sheet(0)->CreateCell(3, 1)->SetString(u"segreto");
  book.SetFilePassword(password);
  MemoryOutputStream out;
  book.SaveToStream(out, Xlsx());
  return out.bytes();
}

TEST_F(EncryptedPackageTest, AWorkbookWithAFilePasswordSavesEncrypted) {
  // The password holds accented letters and a space, so it must survive as UTF-16 through both the
  // save and the load.
  std::vector<uint8_t> data = SavedEncrypted(u"Pàss wörd");
  ASSERT_TRUE(IsEncryptedPackage(data));
  // The compound document's streams: the encryption and the data spaces.
  OLEDocumentReader doc(data);
  std::vector<std::string> streams;
  for (const OLEDirectoryEntry& e : doc.entries()) {
    if (e.type == OLEEntryType::kStream) streams.push_back(ToUtf8(e.name));
  }
  // Sorting makes the comparison independent of the order of the directory entries.
  std::sort(streams.begin(), streams.end());
  EXPECT_EQ(streams,
            (std::vector<std::string>{"\x06Primary", "DataSpaceMap",
                                      "EncryptedPackage", "EncryptionInfo",
                                      "StrongEncryptionDataSpace", "Version"}));
  std::vector<uint8_t> info = doc.ReadStream(doc.Find(u"EncryptionInfo"));
  // The first four bytes are the version words, major and minor both 4: the Agile form. The next
  // checks pin the parameters the writer chooses.
  EXPECT_EQ(le::Get32(info.data()), 0x00040004u);
  EXPECT_EQ(AttributeOf(info, "spinCount"), "100000");
  EXPECT_EQ(AttributeOf(info, "hashAlgorithm"), "SHA512");
  EXPECT_EQ(AttributeOf(info, "keyBits"), "256");
  // No plain text of the package survives in the file.
  std::string bytes(data.begin(), data.end());
  // Neither the plain string nor a ZIP local file header signature may appear, so no part of the
  // package is stored unencrypted.
  EXPECT_EQ(bytes.find("segreto"), std::string::npos);
  EXPECT_EQ(bytes.find("PK\x03\x04"), std::string::npos);

  Workbook back;
  back.SetFilePassword(u"Pàss wörd");
  ASSERT_EQ(LoadError(back, data), "");
  EXPECT_EQ(back.sheet(0)->cell(2, 1)->GetFloat(), 42.5);
  EXPECT_EQ(ToUtf8(back.sheet(0)->cell(3, 1)->GetText()), "segreto");
  Workbook wrong;
  // Differs from the saving password only in its accents, and must still be refused.
  wrong.SetFilePassword(u"Pass word");
  EXPECT_EQ(LoadError(wrong, data), "La password fornita non è valida.");
}

TEST_F(EncryptedPackageTest, TheDefaultPasswordOpensWithoutAsking) {
  // The prompter has no answers, so it would cancel if asked; a load that succeeds therefore never
  // needed a prompt.
  std::vector<uint8_t> data = SavedEncrypted(kDefaultWorkbookPassword);
  Prompter prompter({});
  Workbook book;
  book.SetObserver(&prompter);
  EXPECT_EQ(LoadError(book, data), "");
  book.SetObserver(nullptr);
  EXPECT_EQ(prompter.asked, 0);
  EXPECT_EQ(book.sheet(0)->cell(2, 1)->GetFloat(), 42.5);
}

// BIFF8 files encrypted with RC4: the password the peer saved with opens
// them, and the one that opened them is kept for the next save.
TEST_F(EncryptedPackageTest, Rc4WorkbooksOpenWithTheirPasswordOnly) {
  // Each case sets a file password and a single prompter answer. The right password opens the file
  // without asking. An empty or wrong password leads to one request, which decides the outcome.
  const FileFormat& xls = *FindFileFormatByExtension(u".xls");
  struct Case {
    const char16_t* password;
    const char16_t* answer;  // nullptr: cancel
    const char* error;       // "" loads; "abort": silent abort
  } cases[] = {
      {u"Segreto1", nullptr, ""},
      {u"", u"Segreto1", ""},
      {u"segreto1", u"Segreto1", ""},
      {u"", u"Segreto2", "La password fornita non è valida."},
      {u"Segreto1x", nullptr, "abort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.password));
    Prompter prompter({c.answer});
    Workbook book;
    MarkBook(book);
    book.SetFilePassword(c.password);
    book.SetObserver(&prompter);
    std::string error;
    try {
      book.LoadFromStream(ReadFile(kCorpus + "enc_rc4.xls"), xls);
    } catch (const Error& e) {
      error = e.what();
    } catch (const SilentAbort&) {
      error = "abort";
    }
    book.SetObserver(nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(StillMarked(book), error != "");
    if (error.empty()) {
      // Whichever password opened the file, whether set beforehand or given at the prompt, the
      // book ends up holding the one that worked.
      EXPECT_EQ(ToUtf8(book.file_password()), "Segreto1");
      EXPECT_EQ(ToUtf8(book.FindSheet(u"Dati")->cell(0, 0)->GetText()),
                "Intero");
    }
  }
}

// An XLS saved with a file password is encrypted with RC4 and opens with
// that password, or one that agrees in its first 16 characters.
TEST_F(EncryptedPackageTest, XlsSavedWithAFilePasswordIsEncrypted) {
  const FileFormat& xls = *FindFileFormatByExtension(u".xls");
  // Twenty characters long, so the cases below can check that only the first 16 count.
  const std::u16string password = u"ventiCaratteri-Più!!";  // 20 characters
  Workbook book;
  book.sheet(0)->CreateCell(2, 1)->SetFloat(42.5);
  book.sheet(0)->CreateCell(3, 1)->SetString(u"segreto");
  book.SetFilePassword(password);
  MemoryOutputStream out;
  book.SaveToStream(out, xls);
  std::string bytes(out.bytes().begin(), out.bytes().end());
  // The string must not appear in the saved bytes, showing that the cell data is encrypted.
  EXPECT_EQ(bytes.find("segreto"), std::string::npos);
  struct Case {
    std::u16string password;
    bool opens;
  } cases[] = {
      {password, true},
      {password.substr(0, 16) + u"xyz", true},
      {password.substr(0, 16), true},
      {password.substr(0, 15), false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.password));
    Workbook back;
    MarkBook(back);
    back.SetFilePassword(c.password);
    std::string error;
    try {
      // Every case reads the same saved bytes. A password that matches in its first 16 characters
      // opens the file; 15 characters or an empty password do not.
      back.LoadFromStream(out.bytes(), xls);
    } catch (const Error& e) {
      error = e.what();
    }
    if (c.opens) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(back.sheet(0)->cell(2, 1)->GetFloat(), 42.5);
      EXPECT_EQ(ToUtf8(back.sheet(0)->cell(3, 1)->GetText()), "segreto");
    } else {
      EXPECT_EQ(error, "La password fornita non è valida.");
      EXPECT_TRUE(StillMarked(back));
    }
  }
}

}  // namespace
}  // namespace numira
