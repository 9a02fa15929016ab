/*
 * Implements hash, HMAC, AES, random bytes, base64 and RC4 on top of OpenSSL's libcrypto. Each
 * OpenSSL failure becomes an Error through Fail. OpenSSL contexts are held by small owners that
 * free them whether the function returns or throws. Results that may hold keys or plain text come
 * back as SecureBytes, so they are wiped when freed.
 */
#include "formats/crypto/crypto_primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <utility>

#include "platform/errors.h"

namespace numira::crypto {
namespace {

const EVP_MD* Digest(HashKind kind) {
  switch (kind) {
    case HashKind::kMD5:
      return EVP_md5();
    case HashKind::kSHA1:
      return EVP_sha1();
    case HashKind::kSHA256:
      return EVP_sha256();
    case HashKind::kSHA384:
      return EVP_sha384();
    case HashKind::kSHA512:
      return EVP_sha512();
  }
  // Reached only for a value outside the enumeration.
  return EVP_sha1();
}

[[noreturn]] void Fail() { throw Error(u"The cryptographic library failed"); }

// Owns a digest context. Allocation may leave ctx null, which the caller checks before use.
struct MdContext {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~MdContext() { EVP_MD_CTX_free(ctx); }
};

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

const EVP_CIPHER* AesCipher(Chaining chaining, size_t key_size) {
  switch (key_size) {
    case 16:
      return chaining == Chaining::kECB   ? EVP_aes_128_ecb()
             : chaining == Chaining::kCBC ? EVP_aes_128_cbc()
                                          : EVP_aes_128_cfb8();
    case 24:
      return chaining == Chaining::kECB   ? EVP_aes_192_ecb()
             : chaining == Chaining::kCBC ? EVP_aes_192_cbc()
                                          : EVP_aes_192_cfb8();
    case 32:
      return chaining == Chaining::kECB   ? EVP_aes_256_ecb()
             : chaining == Chaining::kCBC ? EVP_aes_256_cbc()
                                          : EVP_aes_256_cfb8();
  }
  // Any key size other than 16, 24 or 32 bytes makes Aes fail.
  return nullptr;
}

}  // namespace

void Cleanse(void* data, size_t size) { OPENSSL_cleanse(data, size); }

size_t HashSize(HashKind kind) {
  return static_cast<size_t>(EVP_MD_get_size(Digest(kind)));
}

SecureBytes Hash(HashKind kind, std::initializer_list<Bytes> parts) {
  MdContext md;
  if (md.ctx == nullptr || !EVP_DigestInit_ex(md.ctx, Digest(kind), nullptr))
    Fail();
  for (Bytes part : parts) {
    if (!EVP_DigestUpdate(md.ctx, part.data(), part.size())) Fail();
  }
  // Sized from the digest, then trimmed to the length OpenSSL reports.
  SecureBytes out(HashSize(kind));
  unsigned int size = 0;
  if (!EVP_DigestFinal_ex(md.ctx, out.data(), &size)) Fail();
  out.resize(size);
  return out;
}

SecureBytes Hmac(HashKind kind, Bytes key, Bytes data) {
  // EVP_MAX_MD_SIZE fits any digest; the buffer is then trimmed to the HMAC's real length.
  SecureBytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (HMAC(Digest(kind), key.data(), static_cast<int>(key.size()), data.data(),
           data.size(), out.data(), &size) == nullptr)
    Fail();
  out.resize(size);
  return out;
}

SecureBytes Aes(bool encrypt, Chaining chaining, Bytes key, Bytes iv,
                Bytes data) {
  const EVP_CIPHER* cipher = AesCipher(chaining, key.size());
  if (cipher == nullptr) Fail();
  // Padding is turned off, so ECB and CBC need whole 16-byte blocks; CFB with 8-bit feedback takes
  // any length.
  if (chaining != Chaining::kCFB && data.size() % 16 != 0) Fail();
  if (chaining != Chaining::kECB && iv.size() != 16) Fail();
  CipherContext c;
  if (c.ctx == nullptr ||
      !EVP_CipherInit_ex(c.ctx, cipher, nullptr, key.data(),
                         chaining == Chaining::kECB ? nullptr : iv.data(),
                         encrypt ? 1 : 0) ||
      !EVP_CIPHER_CTX_set_padding(c.ctx, 0))
    Fail();
  // The buffer leaves one extra block of room beyond the input, which the update and final calls
  // may write into.
  SecureBytes out(data.size() + 16);
  int written = 0, tail = 0;
  // EVP takes int lengths: feed large data in pieces.
  size_t done = 0;
  size_t total = 0;
  while (done < data.size()) {
    // Each piece is at most 2^30 bytes, so its length fits in an int. The bytes written so far add
    // up in total, which is where the next piece goes.
    size_t piece = std::min<size_t>(data.size() - done, size_t{1} << 30);
    if (!EVP_CipherUpdate(c.ctx, out.data() + total, &written,
                          data.data() + done, static_cast<int>(piece)))
      Fail();
    done += piece;
    total += static_cast<size_t>(written);
  }
  if (!EVP_CipherFinal_ex(c.ctx, out.data() + total, &tail)) Fail();
  total += static_cast<size_t>(tail);
  out.resize(total);
  return out;
}

bool SameBytes(Bytes a, Bytes b) {
  return a.size() == b.size() &&
         CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void RandomBytes(std::span<uint8_t> out) {
  // Each byte is drawn again until it is not zero, so every byte lies from 1 to 255.
  for (uint8_t& b : out) {
    do {
      if (RAND_bytes(&b, 1) != 1) Fail();
    } while (b == 0);
  }
}

SecureBytes PasswordBytes(std::u16string_view password) {
  SecureBytes out;
  out.reserve(password.size() * 2);
  for (char16_t c : password) {
    // Low byte first (UTF-16LE); for example, u'A' becomes 0x41, 0x00.
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
  }
  // After whitespace is removed, the text must come in whole 4-character groups.
  if (clean.size() % 4 != 0) return false;
  out->assign(clean.size() / 4 * 3 + 1, 0);
  int n = EVP_DecodeBlock(out->data(),
                          reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return false;
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes, so one byte is dropped for each trailing '='.
  // For example, "QQ==" returns 3 and leaves 1.
  for (size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) --size;
  out->resize(size);
  return true;
}

std::string EncodeBase64(Bytes data) {
  // The buffer holds 4 characters per 3 bytes, rounded up, plus the terminating NUL that
  // EVP_EncodeBlock writes. For example, 5 bytes need a 9-byte buffer, which is trimmed to the 8
  // characters returned.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          data.data(), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Key scheduling: the identity permutation is shuffled with the key bytes in turn, and the key is
// repeated when it is shorter than 256 bytes.
Rc4::Rc4(Bytes key) {
  for (int i = 0; i < 256; ++i) s_[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s_[i] + key[i % key.size()]);
    std::swap(s_[i], s_[j]);
  }
}

// The permutation is wiped because it determines the rest of the key stream.
Rc4::~Rc4() { Cleanse(s_, sizeof s_); }

// Each byte advances i_ and j_, swaps two entries and XORs one key stream byte into the data, so
// encrypting and decrypting are the same call.
void Rc4::Process(uint8_t* data, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    data[k] ^= s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }
}

void Rc4::Skip(size_t size) {
  // Advances the state by running zeros through it, up to 256 at a time, without touching caller
  // data.
  uint8_t scratch[256] = {};
  while (size > 0) {
    size_t n = std::min(size, sizeof scratch);
    Process(scratch, n);
    size -= n;
  }
}

}  // namespace numira::crypto
