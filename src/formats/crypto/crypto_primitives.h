// The cryptographic building blocks of encrypted workbooks, over OpenSSL's
// libcrypto: hashes, AES, HMAC, random bytes, and byte buffers that wipe
// themselves when freed so that keys and decrypted data do not linger.
#ifndef NUMIRA_FORMATS_CRYPTO_CRYPTO_PRIMITIVES_H_
#define NUMIRA_FORMATS_CRYPTO_CRYPTO_PRIMITIVES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace numira::crypto {

// Overwrites memory in a way the compiler keeps.
void Cleanse(void* data, size_t size);

// An allocator that wipes what it frees (also on a vector's growth).
template <class T>
struct CleansingAllocator {
  using value_type = T;
  CleansingAllocator() = default;
  template <class U>
  CleansingAllocator(const CleansingAllocator<U>&) {}
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) {
    Cleanse(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const CleansingAllocator<U>&) const {
    return true;
  }
};

using SecureBytes = std::vector<uint8_t, CleansingAllocator<uint8_t>>;
using SecureString = std::basic_string<char16_t, std::char_traits<char16_t>,
                                       CleansingAllocator<char16_t>>;

enum class HashKind : uint8_t { kMD5, kSHA1, kSHA256, kSHA384, kSHA512 };
size_t HashSize(HashKind kind);

using Bytes = std::span<const uint8_t>;

// The hash of the parts one after the other.
SecureBytes Hash(HashKind kind, std::initializer_list<Bytes> parts);
SecureBytes Hmac(HashKind kind, Bytes key, Bytes data);

enum class Chaining : uint8_t { kECB, kCBC, kCFB };
// AES with a 16-, 24- or 32-byte key, no padding: CBC and ECB take whole
// 16-byte blocks, CFB (8-bit feedback) any length.
SecureBytes Aes(bool encrypt, Chaining chaining, Bytes key, Bytes iv,
                Bytes data);

// Equal bytes, compared in constant time.
bool SameBytes(Bytes a, Bytes b);

// Random bytes from OpenSSL's generator, each from 1 to 255.
void RandomBytes(std::span<uint8_t> out);

// The password as UTF-16LE bytes.
SecureBytes PasswordBytes(std::u16string_view password);

// Base64 text to bytes; false on a character outside the alphabet.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out);
std::string EncodeBase64(Bytes data);

// Bytes as a span, whatever their allocator.
template <class V>
Bytes AsBytes(const V& v) {
  return Bytes(v.data(), v.size());
}

// RC4 (the cipher of BIFF8 files), kept here because OpenSSL 3 moved it to
// its legacy provider: it is a few lines.
class Rc4 {
 public:
  explicit Rc4(Bytes key);
  ~Rc4();
  void Process(uint8_t* data, size_t size);
  void Skip(size_t size);

 private:
  uint8_t s_[256];
  uint8_t i_ = 0, j_ = 0;
};

}  // namespace numira::crypto

#endif  // NUMIRA_FORMATS_CRYPTO_CRYPTO_PRIMITIVES_H_
