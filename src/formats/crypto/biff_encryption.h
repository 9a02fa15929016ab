// Encrypted BIFF8 workbook streams: a FILEPASS record in the workbook
// globals, after which every record body is encrypted with RC4 keyed by the
// password, a new key for every 1024 bytes of stream position.
#ifndef NUMIRA_FORMATS_CRYPTO_BIFF_ENCRYPTION_H_
#define NUMIRA_FORMATS_CRYPTO_BIFF_ENCRYPTION_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/crypto/crypto_primitives.h"

namespace numira {

class Workbook;

// When the stream holds a FILEPASS record: establishes the password (the
// default password of protected workbooks first, then the workbook's file
// password, then the user is asked once; cancel raises SilentAbort), puts
// the decrypted stream in `out` and returns true; a wrong password raises
// "The password you supplied is not correct.". False when the stream is not
// encrypted. A password other than the default one becomes the workbook's
// file password.
bool DecryptBiffStream(Workbook& workbook, std::span<const uint8_t> stream,
                       crypto::SecureBytes* out);

// Fills the stream's FILEPASS record (54 bytes, written empty) with a new
// RC4 salt and verifier for the password and encrypts every record body
// after it.
void EncryptBiffStream(std::vector<uint8_t>& stream,
                       std::u16string_view password);

// The size of the FILEPASS record body EncryptBiffStream fills.
inline constexpr uint16_t kRc4FilePassSize = 54;

}  // namespace numira

#endif  // NUMIRA_FORMATS_CRYPTO_BIFF_ENCRYPTION_H_
