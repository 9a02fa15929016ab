/*
 * Decrypts and encrypts BIFF8 workbook streams protected with RC4. Both directions find the
 * FILEPASS record by walking the record headers (a 2-byte id, then a 2-byte body size) and pass
 * everything after its body to ApplyKeyStream. ApplyKeyStream runs a single Rc4Decryptor across
 * the stream, so each byte's key stream position is its stream offset. Rc4Decryptor derives a
 * 5-byte base from the password and salt, then a fresh RC4 key for each 1024-byte block.
 * CheckPassword (reading) or Prepare (writing) must run first, because they set the base that
 * Decrypt and Skip use.
 */
#include "formats/crypto/biff_encryption.h"

#include <array>
#include <optional>
#include <string>

#include "formats/crypto/encrypted_package.h"
#include "formats/ole/le_bytes.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace numira {
namespace {

using crypto::AsBytes;
using crypto::Bytes;
using crypto::HashKind;
using crypto::SecureBytes;

constexpr uint16_t kBof = 0x0809, kFilePass = 0x002F, kInterfaceHdr = 0x00E1,
                   kBoundSheet = 0x0085, kUsrExcl = 0x0194, kFileLock = 0x0195,
                   kRrdInfo = 0x0196, kRrdHead = 0x0138;
// The byte at offset p uses the key for block p / 1024 at key stream offset p % 1024; for example,
// offset 2050 uses block 2's key at its offset 2.
constexpr size_t kBlockSize = 1024;

[[noreturn]] void UnsupportedAlgorithm() {
  throw ReaderError(u"Unsupported Encryption Algorithm");
}

// The RC4 encryption of BIFF8: salt, verifier and its hash from FILEPASS.
class Rc4Decryptor {
 public:
  // A type other than 1 or a version other than 1.1 is refused as unsupported. A body too short
  // for the salt, verifier and hash (54 bytes) is reported as an internal error.
  explicit Rc4Decryptor(Bytes body) {
    // type(2) major(2) minor(2) salt(16) verifier(16) hash(16)
    if (body.size() < 6) UnsupportedAlgorithm();
    if (le::Get16(body.data()) != 1) UnsupportedAlgorithm();
    uint16_t major = le::Get16(body.data() + 2);
    uint16_t minor = le::Get16(body.data() + 4);
    if (major != 1 || minor != 1) UnsupportedAlgorithm();
    if (body.size() < 54) throw ReaderError(u"Internal error: \"RC4\"");
    salt_.assign(body.begin() + 6, body.begin() + 22);
    verifier_.assign(body.begin() + 22, body.begin() + 38);
    verifier_hash_.assign(body.begin() + 38, body.begin() + 54);
  }

  // Used for writing, where Prepare fills the salt and the base.
  Rc4Decryptor() = default;

  // The FILEPASS body for a new random salt and verifier, ready to encrypt
  // with the password.
  std::vector<uint8_t> Prepare(std::u16string_view password) {
    // The salt and the verifier are random bytes from 1 to 255, as RandomBytes makes them.
    salt_.assign(16, 0);
    crypto::RandomBytes(salt_);
    SecureBytes verifier(16);
    crypto::RandomBytes(verifier);
    base_ = BaseOf(password);
    SecureBytes hash = crypto::Hash(HashKind::kMD5, {AsBytes(verifier)});
    // A single RC4 run keyed for block 0 encrypts the verifier and then its MD5 hash, with the
    // hash continuing the key stream where the verifier stopped; CheckPassword undoes it in the
    // same order. rc4_ stays empty, so the stream encryption later builds its own key.
    crypto::Rc4 rc4(AsBytes(BlockKey(base_, 0)));
    rc4.Process(verifier.data(), verifier.size());
    rc4.Process(hash.data(), hash.size());
    std::vector<uint8_t> body;
    // Type 1 and version 1.1 are the values the reading constructor accepts; 6 + 16 + 16 + 16
    // makes the 54 bytes of kRc4FilePassSize.
    for (uint16_t w : {1, 1, 1}) le::Append16(body, w);
    body.insert(body.end(), salt_.begin(), salt_.end());
    body.insert(body.end(), verifier.begin(), verifier.end());
    body.insert(body.end(), hash.begin(), hash.end());
    return body;
  }

  // Only the first 16 password characters count. The first 5 bytes of MD5(password as UTF-16LE)
  // and the 16-byte salt are repeated 16 times (336 bytes) and hashed again. The first 5 bytes of
  // that hash form the base from which every block key is derived.
  SecureBytes BaseOf(std::u16string_view password) const {
    SecureBytes pw = crypto::PasswordBytes(password.substr(0, 16));
    SecureBytes h0 = crypto::Hash(HashKind::kMD5, {AsBytes(pw)});
    SecureBytes buffer;
    for (int i = 0; i < 16; ++i) {
      buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
      buffer.insert(buffer.end(), salt_.begin(), salt_.end());
    }
    SecureBytes h1 = crypto::Hash(HashKind::kMD5, {AsBytes(buffer)});
    return SecureBytes(h1.begin(), h1.begin() + 5);
  }

  // Decrypts the verifier and its hash with the block-0 key, then compares MD5 of the verifier
  // with the hash in constant time. base_ changes only on a match, so a failed try leaves an
  // earlier good base in place.
  bool CheckPassword(std::u16string_view password) {
    SecureBytes base = BaseOf(password);
    SecureBytes v(verifier_.begin(), verifier_.end());
    SecureBytes h(verifier_hash_.begin(), verifier_hash_.end());
    crypto::Rc4 rc4(AsBytes(BlockKey(base, 0)));
    rc4.Process(v.data(), v.size());
    rc4.Process(h.data(), h.size());
    SecureBytes expected = crypto::Hash(HashKind::kMD5, {AsBytes(v)});
    if (!crypto::SameBytes(AsBytes(expected), AsBytes(h))) return false;
    base_ = std::move(base);
    return true;
  }

  // Decrypts bytes that lie at stream position `position`; positions only
  // grow from one call to the next.
  void Decrypt(uint8_t* data, size_t size, size_t position) {
    // Every byte goes through MoveTo, which costs nothing extra while positions follow on. It
    // rekeys at each multiple of 1024, so a body that crosses a block boundary changes key in the
    // middle.
    for (size_t i = 0; i < size; ++i) {
      size_t p = position + i;
      MoveTo(p);
      data[i] ^= NextByte();
    }
  }
  // Advances the key stream over bytes left as they are.
  void Skip(size_t size, size_t position) {
    // Moves to the last skipped byte and consumes it, which leaves next_ at position + size. For
    // example, Skip(4, 1022) rekeys for block 1, discards the byte for offset 1024 and ends with
    // next_ = 1026.
    if (size > 0) MoveTo(position + size - 1), NextByte();
  }

 private:
  // Each block key is MD5(base followed by the block number as 32-bit little-endian), 16 bytes
  // long.
  static SecureBytes BlockKey(const SecureBytes& base, uint32_t block) {
    std::array<uint8_t, 4> n;
    le::Put32(n.data(), block);
    return crypto::Hash(HashKind::kMD5, {AsBytes(base), n});
  }
  // Rekeys when there is no cipher yet, when the block changes, or when the position goes back,
  // because an RC4 stream cannot rewind. It then discards key stream up to p.
  void MoveTo(size_t p) {
    size_t block = p / kBlockSize;
    if (!rc4_ || block != block_ || p < next_) {
      rc4_.emplace(AsBytes(BlockKey(base_, static_cast<uint32_t>(block))));
      block_ = block;
      next_ = block * kBlockSize;
    }
    if (p > next_) {
      rc4_->Skip(p - next_);
      next_ = p;
    }
  }
  uint8_t NextByte() {
    uint8_t b = 0;
    rc4_->Process(&b, 1);
    ++next_;
    return b;
  }

  std::vector<uint8_t> salt_, verifier_, verifier_hash_;
  SecureBytes base_;
  std::optional<crypto::Rc4> rc4_;
  size_t block_ = 0, next_ = 0;  // the key stream's next position
};

// Encrypts or decrypts (the same with RC4) the record bodies from `at` on.
template <class Buffer>
void ApplyKeyStream(Buffer& stream, size_t at, Rc4Decryptor& decryptor) {
  // Record headers are never encrypted, but their four bytes still advance the key stream. A body
  // that runs past the end of the stream is clamped, so a truncated last record ends the loop.
  while (at + 4 <= stream.size()) {
    uint16_t id = le::Get16(stream.data() + at);
    size_t size = le::Get16(stream.data() + at + 2);
    decryptor.Skip(4, at);
    size_t body = at + 4;
    size = std::min(size, stream.size() - body);
    switch (id) {
      // These records keep their bodies in the clear; their bytes only advance the key stream.
      case kBof:
      case kFilePass:
      case kInterfaceHdr:
      case kUsrExcl:
      case kFileLock:
      case kRrdInfo:
      case kRrdHead:
        decryptor.Skip(size, body);
        break;
      case kBoundSheet: {
        // The sheet's stream position stays in the clear.
        size_t clear = std::min<size_t>(4, size);
        decryptor.Skip(clear, body);
        decryptor.Decrypt(stream.data() + body + clear, size - clear,
                          body + clear);
        break;
      }
      default:
        decryptor.Decrypt(stream.data() + body, size, body);
    }
    at = body + size;
  }
}

}  // namespace

bool DecryptBiffStream(Workbook& workbook, std::span<const uint8_t> stream,
                       crypto::SecureBytes* out) {
  // The FILEPASS record, if any.
  size_t at = 0, filepass = SIZE_MAX;
  // Walks the record headers until FILEPASS; without one the function returns false and the caller
  // reads the stream as it is.
  while (at + 4 <= stream.size()) {
    uint16_t id = le::Get16(stream.data() + at);
    size_t size = le::Get16(stream.data() + at + 2);
    if (id == kFilePass) {
      filepass = at;
      break;
    }
    at += 4 + size;
  }
  if (filepass == SIZE_MAX) return false;
  size_t body_size = le::Get16(stream.data() + filepass + 2);
  if (filepass + 4 + body_size > stream.size())
    throw ReaderError(u"The FILEPASS record is truncated");
  Rc4Decryptor decryptor(stream.subspan(filepass + 4, body_size));

  // The default password is tried first, then the workbook's stored file password, then the user
  // is asked. A cancelled prompt ends with SilentAbort, which carries no message.
  std::u16string password(kDefaultWorkbookPassword);
  bool ok = decryptor.CheckPassword(password);
  if (!ok && !workbook.file_password().empty()) {
    password = workbook.file_password();
    ok = decryptor.CheckPassword(password);
  }
  if (!ok) {
    std::u16string asked;
    PasswordAnswer answer = workbook.RequestPassword(&asked);
    if (answer == PasswordAnswer::kCancelled) throw SilentAbort();
    // Any answer other than kGiven counts as a wrong password. The answer is swapped into
    // password, and the buffer that then holds the previous password is wiped.
    ok = answer == PasswordAnswer::kGiven && decryptor.CheckPassword(asked);
    password.swap(asked);
    crypto::Cleanse(asked.data(), asked.size() * sizeof(char16_t));
    if (!ok) {
      crypto::Cleanse(password.data(), password.size() * sizeof(char16_t));
      throw ReaderError(GetResourceText(sPasswordIncorrect));
    }
  }

  // The whole stream is copied into the wiping buffer `out` and decrypted in place. Bytes up to
  // the end of the FILEPASS body stay as they were.
  out->assign(stream.begin(), stream.end());
  ApplyKeyStream(*out, filepass + 4 + body_size, decryptor);
  // Only a password other than the default one is remembered on the workbook.
  if (password != kDefaultWorkbookPassword) workbook.SetFilePassword(password);
  crypto::Cleanse(password.data(), password.size() * sizeof(char16_t));
  return true;
}

}  // namespace numira

namespace numira {

// The stream must already hold a 54-byte FILEPASS record. If there is none, or its size differs,
// an Error is thrown before any byte is encrypted.
void EncryptBiffStream(std::vector<uint8_t>& stream,
                       std::u16string_view password) {
  size_t at = 0;
  while (at + 4 <= stream.size()) {
    uint16_t id = le::Get16(stream.data() + at);
    size_t size = le::Get16(stream.data() + at + 2);
    if (id == kFilePass) {
      if (size != 54 || at + 4 + size > stream.size())
        throw Error(u"Internal error: \"RC4\"");
      Rc4Decryptor encryptor;
      std::vector<uint8_t> body = encryptor.Prepare(password);
      std::copy(body.begin(), body.end(), stream.begin() + at + 4);
      ApplyKeyStream(stream, at + 4 + size, encryptor);
      return;
    }
    at += 4 + size;
  }
  throw Error(u"Internal error: \"RC4\"");
}

}  // namespace numira
