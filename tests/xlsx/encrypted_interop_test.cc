// Other programs open the workbooks we save encrypted: LibreOffice (headless,
// driven by a Basic macro that passes the password) opens them and saves a
// plain copy with the same cells as its copy of the same workbook saved
// plain; msoffcrypto-tool decrypts them, checking their integrity HMAC, to
// a package openpyxl reads like the plain one, and refuses a wrong
// password. Needs libreoffice-calc-nogui, python3-openpyxl and
// python3-msoffcrypto-tool (scripts/setup-debian --test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/crypto/encrypted_package.h"
#include "formats/formats.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "program_runner.h"

namespace numira {
namespace {

namespace fs = std::filesystem;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kPython[] = "/usr/bin/python3";

const std::string kCorpus = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/";

// Opens IN with its password and saves it as XLSX (with a password when
// OUTPW is not empty).
constexpr char kMacro[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Convert(inUrl As String, pw As String, outUrl As String, outPw As String)
  Dim args(1) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  args(1).Name = &quot;Password&quot;
  args(1).Value = pw
  doc = StarDesktop.loadComponentFromURL(inUrl, &quot;_blank&quot;, 0, args)
  If IsNull(doc) Then Exit Sub
  Dim sargs(1) As New com.sun.star.beans.PropertyValue
  sargs(0).Name = &quot;FilterName&quot;
  sargs(0).Value = &quot;Calc MS Excel 2007 XML&quot;
  sargs(1).Name = &quot;Password&quot;
  sargs(1).Value = outPw
  If outPw = &quot;&quot; Then ReDim Preserve sargs(0)
  doc.storeToURL(outUrl, sargs)
  doc.close(True)
End Sub
</script:module>
)";

// Decrypts argv[1] with argv[2] (checking the HMAC) and prints what openpyxl
// reads of it, then the same of the plain argv[3]; "WRONG" when the
// password is refused.
constexpr char kScript[] = R"(import io, sys
try:
    import msoffcrypto, openpyxl
except ImportError:
    print("NO-MSOFFCRYPTO"); sys.exit(0)
def cells(source):
    wb = openpyxl.load_workbook(source)
    return [(ws.title, c.coordinate, repr(c.value))
            for ws in wb for row in ws.iter_rows() for c in row
            if c.value is not None]
f = msoffcrypto.OfficeFile(open(sys.argv[1], "rb"))
try:
    f.load_key(password=sys.argv[2], verify_password=True)
    out = io.BytesIO()
    f.decrypt(out, verify_integrity=True)
except Exception as e:
    print("WRONG"); sys.exit(0)
a, b = cells(out), cells(sys.argv[3])
print("CELLS", len(a))
print("SAME" if a == b else "DIFFERENT")
)";

class EncryptedInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
    char dir[] = "/tmp/numira-encinterop-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // lo_values.xlsx saved by us, with the password when not empty.
  std::string Save(const std::string& name, std::u16string_view password) {
    Workbook book;
    book.LoadFromFile(kCorpus + "lo_values.xlsx");
    book.SetFilePassword(password);
    std::string path = dir_ + "/" + name;
    book.SaveToFile(path);
    return path;
  }

  std::string dir_;
};

TEST_F(EncryptedInteropTest, LibreOfficeOpensOurEncryptedWorkbook) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  std::string profile = "file://" + dir_ + "/profile";
  ASSERT_EQ(RunProgram({kSoffice, "-env:UserInstallation=" + profile,
                        "--headless", "--terminate_after_init"},
                       dir_ + "/init.log"),
            0);
  std::ofstream(dir_ + "/profile/user/basic/Standard/Module1.xba") << kMacro;
  std::string plain = Save("plain.xlsx", u"");
  std::string dump_plain = dir_ + "/plain.dump";
  {
    // LibreOffice's own copy of the plain workbook.
    ASSERT_EQ(
        RunProgram({kSoffice, "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir",
                    dir_ + "/lo", plain},
                   dir_ + "/soffice.log"),
        0);
    ASSERT_EQ(RunProgram({NUMIRA_CLI, "--regional", "en-US", "dump",
                          dir_ + "/lo/plain.xlsx"},
                         dump_plain),
              0)
        << ReadFile(dir_ + "/soffice.log");
  }
  for (const char16_t* password :
       {u"Segreto1", u"a passphrase longer than sixteen characters"}) {
    std::string utf8 = ToUtf8(password);
    SCOPED_TRACE(utf8);
    std::string encrypted = Save("encrypted.xlsx", password);
    std::string bytes = ReadFile(encrypted);
    ASSERT_TRUE(IsEncryptedPackage(std::span(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    std::string out = dir_ + "/lo_decrypted.xlsx";
    fs::remove(out);
    ASSERT_EQ(
        RunProgram({kSoffice, "-env:UserInstallation=" + profile, "--headless",
                    "macro:///Standard.Module1.Convert(\"file://" + encrypted +
                        "\",\"" + utf8 + "\",\"file://" + out + "\",\"\")"},
                   dir_ + "/soffice.log"),
        0);
    ASSERT_TRUE(fs::exists(out)) << ReadFile(dir_ + "/soffice.log");
    std::string dump = dir_ + "/decrypted.dump";
    ASSERT_EQ(
        RunProgram({NUMIRA_CLI, "--regional", "en-US", "dump", out}, dump), 0);
    EXPECT_GT(ReadFile(dump).size(), 1000u);
    EXPECT_EQ(ReadFile(dump), ReadFile(dump_plain));
  }
}

TEST_F(EncryptedInteropTest, MsoffcryptoDecryptsOurWorkbookForOpenpyxl) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  std::string script = dir_ + "/check.py";
  std::ofstream(script) << kScript;
  std::string plain = Save("plain.xlsx", u"");
  std::string encrypted = Save("encrypted.xlsx", u"Segreto1");
  struct Case {
    const char* password;
    const char* verdict;
  } cases[] = {{"Segreto1", "SAME"}, {"Segreto2", "WRONG"}, {"", "WRONG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    std::string output = dir_ + "/check.out";
    ASSERT_EQ(
        RunProgram({kPython, script, encrypted, c.password, plain}, output), 0)
        << ReadFile(output);
    std::string text = ReadFile(output);
    if (text.rfind("NO-MSOFFCRYPTO", 0) == 0) GTEST_SKIP() << "no msoffcrypto";
    EXPECT_NE(text.find(c.verdict), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace numira
