// Encrypted Office packages: a compound document whose "EncryptionInfo"
// stream describes the encryption and whose "EncryptedPackage" stream holds
// the encrypted ZIP package. Reading takes Standard encryption (AES-128,
// SHA-1, versions 2.2, 3.2 and 4.2) and Agile encryption (version 4.4, AES
// with SHA-1 or SHA-2, checked by its integrity HMAC before anything is
// decrypted); writing makes Agile encryption with AES-256 and SHA-512.
#ifndef NUMIRA_FORMATS_CRYPTO_ENCRYPTED_PACKAGE_H_
#define NUMIRA_FORMATS_CRYPTO_ENCRYPTED_PACKAGE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "formats/crypto/crypto_primitives.h"
#include "platform/errors.h"

namespace numira {

class OutputStream;
class Workbook;

// A package that cannot be decrypted: unsupported, damaged, tampered with,
// or the password is wrong.
class EncryptedPackageError : public ReaderError {
  using ReaderError::ReaderError;
};

// What an encryption descriptor may ask for.
struct EncryptionLimits {
  uint32_t max_spin_count = 10'000'000;
  uint32_t max_info_size = 1 << 20;
};

// Whether data is a compound document with both "EncryptionInfo" and
// "EncryptedPackage".
bool IsEncryptedPackage(std::span<const uint8_t> data);

class PackageDecryptor {
 public:
  // Reads the encryption information; throws EncryptedPackageError when it
  // is unsupported or damaged. `data` must outlive the decryptor.
  explicit PackageDecryptor(std::span<const uint8_t> data,
                            const EncryptionLimits& limits = {});
  ~PackageDecryptor();

  // True when the password opens the package; the key is kept then.
  bool CheckPassword(std::u16string_view password);
  // The plain package, after CheckPassword accepted a password. Agile
  // packages are checked against their HMAC first; a package that fails the
  // check, or whose size does not fit its data, is refused whole.
  crypto::SecureBytes Decrypt() const;

  class Scheme;

 private:
  std::span<const uint8_t> package_;  // the EncryptedPackage stream
  std::vector<uint8_t> package_buffer_;
  std::unique_ptr<Scheme> scheme_;
};

// The plain package of an encrypted one for a workbook being loaded: tries
// the workbook's file password, then the default password of protected
// workbooks, then asks the user once (cancel: SilentAbort). A wrong password
// raises "The password you supplied is not correct."; the password that
// worked becomes the workbook's file password.
crypto::SecureBytes DecryptPackageForWorkbook(Workbook& workbook,
                                              std::span<const uint8_t> data);

// Writes a compound document holding `plain` encrypted with Agile
// encryption (AES-256, SHA-512, 100,000 spins, HMAC) and its data spaces.
void EncryptPackage(std::span<const uint8_t> plain,
                    std::u16string_view password, OutputStream& out);

// The password BIFF8 and encrypted packages use for workbooks that are
// encrypted only because they are protected.
inline constexpr std::u16string_view kDefaultWorkbookPassword =
    u"VelvetSweatshop";

}  // namespace numira

#endif  // NUMIRA_FORMATS_CRYPTO_ENCRYPTED_PACKAGE_H_
