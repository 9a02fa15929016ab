/*
 * Reads and writes password-protected workbook packages. The container is an OLE compound file
 * with an EncryptionInfo stream, which says how the key is derived, and an EncryptedPackage
 * stream, which holds an 8-byte plain size followed by encrypted bytes. PackageDecryptor picks one
 * of two schemes from the EncryptionInfo version. StandardScheme reads a binary header, derives
 * its key with SHA-1 and decrypts the whole package with AES-ECB. AgileScheme reads an XML
 * descriptor with a chosen hash and chaining, checks an HMAC over the stream, then decrypts
 * 4096-byte segments. CheckPassword must succeed before Decrypt, since it stores the key Decrypt
 * uses; DecryptPackageForWorkbook drives the password tries, and EncryptPackage writes the Agile
 * form.
 */
#include "formats/crypto/encrypted_package.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

using crypto::AsBytes;
using crypto::Bytes;
using crypto::Chaining;
using crypto::HashKind;
using crypto::SecureBytes;

namespace {

// Agile packages are encrypted in segments of this many plain bytes, each with its own IV.
constexpr uint32_t kSegmentSize = 4096;
// Standard encryption always iterates its password hash this many times.
constexpr uint32_t kStandardSpinCount = 50000;

// The block keys of Agile encryption.
constexpr uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76,
                                           0x3b, 0x4b, 0x9e, 0x79};
constexpr uint8_t kVerifierValueBlock[] = {0xd7, 0xaa, 0x0f, 0x6d,
                                           0x30, 0x61, 0x34, 0x4e};
constexpr uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7,
                                      0xab, 0xac, 0xd0, 0xd6};
constexpr uint8_t kHmacKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01,
                                     0x0c, 0xb9, 0xe1, 0xf6};
constexpr uint8_t kHmacValueBlock[] = {0xa0, 0x67, 0x7f, 0x02,
                                       0xb2, 0x2c, 0x84, 0x33};

// Marks the password key encryptor: AgileScheme looks for this uri and EncryptPackage writes it.
constexpr char kPasswordEncryptorUri[] =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// Used for settings the readers do not handle, such as other ciphers, hashes or chaining, or
// missing parts and attributes; inconsistent data goes to Damaged instead.
[[noreturn]] void InternalError() {
  throw EncryptedPackageError(GetResourceText(sPasswordInternalError));
}

[[noreturn]] void Damaged(std::u16string_view what) {
  throw EncryptedPackageError(
      std::u16string(u"The encrypted workbook is damaged: ") +
      std::u16string(what));
}

// The message carries the first 4 bytes of EncryptionInfo read as one little-endian number, with
// the major version in the low half.
[[noreturn]] void UnsupportedVersion(uint32_t code) {
  throw EncryptedPackageError(FormatText(GetResourceText(sUnsupportedEncryptor),
                                         static_cast<long long>(code)));
}

std::array<uint8_t, 4> BlockBytes(uint32_t n) {
  std::array<uint8_t, 4> b;
  le::Put32(b.data(), n);
  return b;
}

// Cut, or padded with `fill`, to `size` bytes.
SecureBytes Fit(Bytes data, size_t size, uint8_t fill = 0x36) {
  // For example, a 20-byte SHA-1 hash fitted to a 32-byte key gains 12 bytes of 0x36. A 64-byte
  // SHA-512 hash fitted to a 16-byte IV keeps its first 16 bytes.
  SecureBytes out(data.begin(), data.begin() + std::min(size, data.size()));
  out.resize(size, fill);
  return out;
}

// Padded with zeros to whole 16-byte blocks.
SecureBytes PadToBlock(Bytes data) {
  SecureBytes out(data.begin(), data.end());
  // For example, 17 bytes become 32, while 16 stay 16 and 0 stay 0.
  out.resize((data.size() + 15) / 16 * 16, 0);
  return out;
}

// The salted password hash iterated `spins` times.
SecureBytes IteratedHash(HashKind hash, Bytes salt,
                         std::u16string_view password, uint32_t spins) {
  // H0 = hash(salt followed by the UTF-16LE password), then each round computes hash(round number
  // as 32-bit little-endian followed by the previous hash). The whole password counts, however
  // long.
  SecureBytes pw = crypto::PasswordBytes(password);
  SecureBytes h = crypto::Hash(hash, {salt, AsBytes(pw)});
  for (uint32_t i = 0; i < spins; ++i) {
    std::array<uint8_t, 4> it = BlockBytes(i);
    h = crypto::Hash(hash, {it, AsBytes(h)});
  }
  return h;
}

}  // namespace

// --- The two schemes -----------------------------------------------------

class PackageDecryptor::Scheme {
 public:
  virtual ~Scheme() = default;
  // On success CheckPassword keeps the derived key, which Decrypt then applies to the whole
  // EncryptedPackage stream.
  virtual bool CheckPassword(std::u16string_view password) = 0;
  virtual SecureBytes Decrypt(Bytes package) const = 0;
};

namespace {

// The package's declared plain size and its encrypted bytes.
Bytes PackageBody(Bytes package, uint64_t* size) {
  // The first 8 bytes hold the little-endian plain size. The encrypted bytes may be longer than
  // that size, because encryption rounds up to whole blocks, but never shorter.
  if (package.size() < 8) Damaged(u"the encrypted package is truncated");
  *size = le::Get64(package.data());
  Bytes body = package.subspan(8);
  if (*size > body.size())
    Damaged(u"the encrypted package is shorter than its declared size");
  return body;
}

class StandardScheme : public PackageDecryptor::Scheme {
 public:
  // The header size must lie from 32 to 1024, and the verifier starts right after the header; for
  // example, a header size of 36 puts the verifier at offset 48.
  explicit StandardScheme(Bytes info) {
    // version(4) flags(4) header size(4) header verifier
    if (info.size() < 12) Damaged(u"the encryption information is truncated");
    uint32_t header_size = le::Get32(info.data() + 8);
    if (header_size < 32 || header_size > 1024 ||
        info.size() - 12 < header_size)
      Damaged(u"the encryption header is truncated or too long");
    const uint8_t* h = info.data() + 12;
    // The cipher id sits at header offset 8, the hash id at 12 and the key bits at 16.
    uint32_t alg = le::Get32(h + 8), alg_hash = le::Get32(h + 12);
    uint32_t key_bits = le::Get32(h + 16);
    if (alg == 0) alg = 0x660E;  // AES-128 when the flags say AES
    if (alg_hash != 0 && alg_hash != 0x8004) InternalError();
    // Only the three AES cipher ids are accepted, and the key bits must match the ones the cipher
    // id implies.
    uint32_t expected_bits = alg == 0x660E   ? 128
                             : alg == 0x660F ? 192
                             : alg == 0x6610 ? 256
                                             : 0;
    if (expected_bits == 0) InternalError();  // RC4 or unknown cipher
    if (key_bits != expected_bits)
      Damaged(u"the key size does not fit the cipher");
    key_size_ = key_bits / 8;
    Bytes v = info.subspan(12 + header_size);
    // salt size, salt(16), verifier(16), hash size, hash(32)
    if (v.size() < 4 + 16 + 16 + 4 + 32)
      Damaged(u"the password verifier is truncated");
    // The salt size must be 16 and the verifier hash size 20. The encrypted hash still takes 32
    // bytes because AES works on whole 16-byte blocks.
    if (le::Get32(v.data()) != 16 || le::Get32(v.data() + 36) != 20)
      Damaged(u"the password verifier has unexpected sizes");
    salt_.assign(v.begin() + 4, v.begin() + 20);
    verifier_.assign(v.begin() + 20, v.begin() + 36);
    verifier_hash_.assign(v.begin() + 40, v.begin() + 72);
  }

  bool CheckPassword(std::u16string_view password) override {
    // Hashes the salt and password through 50000 SHA-1 rounds, then hashes the result once more
    // with block number 0 as four bytes.
    SecureBytes h =
        IteratedHash(HashKind::kSHA1, salt_, password, kStandardSpinCount);
    std::array<uint8_t, 4> block = BlockBytes(0);
    SecureBytes final_hash = crypto::Hash(HashKind::kSHA1, {AsBytes(h), block});
    // The key derivation of the CryptoAPI: the hash xor-ed into 64 bytes of
    // 0x36 and of 0x5C, each hashed, the two results one after the other.
    SecureBytes b1(64, 0x36), b2(64, 0x5C);
    for (size_t i = 0; i < final_hash.size(); ++i) {
      b1[i] ^= final_hash[i];
      b2[i] ^= final_hash[i];
    }
    SecureBytes x1 = crypto::Hash(HashKind::kSHA1, {AsBytes(b1)});
    SecureBytes x2 = crypto::Hash(HashKind::kSHA1, {AsBytes(b2)});
    x1.insert(x1.end(), x2.begin(), x2.end());
    // The two hashes give 40 bytes, and the key takes the first 16, 24 or 32 of them.
    SecureBytes key(x1.begin(), x1.begin() + key_size_);
    SecureBytes verifier =
        crypto::Aes(false, Chaining::kECB, AsBytes(key), {}, verifier_);
    SecureBytes hash =
        crypto::Aes(false, Chaining::kECB, AsBytes(key), {}, verifier_hash_);
    SecureBytes expected = crypto::Hash(HashKind::kSHA1, {AsBytes(verifier)});
    // Of the 32 decrypted hash bytes, the first 20 are the SHA-1. The key is kept only on a match.
    if (!crypto::SameBytes(AsBytes(expected), Bytes(hash.data(), 20)))
      return false;
    key_ = std::move(key);
    return true;
  }

  SecureBytes Decrypt(Bytes package) const override {
    uint64_t size = 0;
    Bytes body = PackageBody(package, &size);
    // ECB works on whole blocks, so the declared size is rounded up; for example, 5000 bytes
    // decrypt as 5008 and are then cut back to 5000.
    size_t whole = (static_cast<size_t>(size) + 15) / 16 * 16;
    if (whole > body.size())
      Damaged(u"the encrypted package is shorter than its declared size");
    SecureBytes plain = crypto::Aes(false, Chaining::kECB, AsBytes(key_), {},
                                    body.first(whole));
    plain.resize(static_cast<size_t>(size));
    return plain;
  }

 private:
  size_t key_size_ = 16;
  std::vector<uint8_t> salt_, verifier_, verifier_hash_;
  SecureBytes key_;
};

// The cipher and hash settings of an Agile key data or key encryptor.
struct AgileParams {
  // These defaults stand only until ReadParams fills every field from the descriptor.
  HashKind hash = HashKind::kSHA1;
  size_t hash_size = 20;
  size_t key_size = 16;
  Chaining chaining = Chaining::kCBC;
  std::vector<uint8_t> salt;
};

// The element under `parent` whose name without its prefix is `name`.
pugi::xml_node LocalChild(pugi::xml_node parent, std::string_view name) {
  // Namespace prefixes are ignored, so "p:encryptedKey" matches "encryptedKey". An empty node
  // comes back when nothing matches.
  for (pugi::xml_node n : parent.children()) {
    std::string_view full = n.name();
    size_t colon = full.find(':');
    if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) ==
        name)
      return n;
  }
  return {};
}

uint32_t UnsignedAttribute(pugi::xml_node node, const char* name,
                           uint32_t limit) {
  pugi::xml_attribute a = node.attribute(name);
  // A missing attribute counts as an unsupported descriptor, while present but bad digits count as
  // damage.
  if (!a) InternalError();
  std::string_view text = a.value();
  // At most 10 digits, so v fits in 64 bits before it is compared with limit.
  if (text.empty() || text.size() > 10) Damaged(u"a number is out of range");
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') Damaged(u"a number is not a number");
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) Damaged(u"a number is out of range");
  return static_cast<uint32_t>(v);
}

std::vector<uint8_t> Base64Attribute(pugi::xml_node node, const char* name,
                                     size_t max_size) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) InternalError();
  std::vector<uint8_t> out;
  std::string_view text = a.value();
  // Text longer than twice the decoded limit plus 8 is refused before decoding, which bounds the
  // work spent on a huge attribute.
  if (text.size() > max_size * 2 + 8 || !crypto::DecodeBase64(text, &out) ||
      out.size() > max_size)
    Damaged(u"an encoded value is invalid or too long");
  return out;
}

AgileParams ReadParams(pugi::xml_node node) {
  AgileParams p;
  // Missing cipher, chaining or hash attributes default to AES, CBC and SHA1; any other value is
  // refused.
  std::string_view cipher = node.attribute("cipherAlgorithm").as_string("AES");
  if (cipher != "AES") InternalError();
  std::string_view chaining =
      node.attribute("cipherChaining").as_string("ChainingModeCBC");
  if (chaining == "ChainingModeCBC") {
    p.chaining = Chaining::kCBC;
  } else if (chaining == "ChainingModeCFB") {
    p.chaining = Chaining::kCFB;
  } else {
    InternalError();
  }
  std::string_view hash = node.attribute("hashAlgorithm").as_string("SHA1");
  if (hash == "SHA1" || hash == "SHA-1") {
    p.hash = HashKind::kSHA1;
  } else if (hash == "SHA256") {
    p.hash = HashKind::kSHA256;
  } else if (hash == "SHA384") {
    p.hash = HashKind::kSHA384;
  } else if (hash == "SHA512") {
    p.hash = HashKind::kSHA512;
  } else {
    InternalError();
  }
  p.hash_size = crypto::HashSize(p.hash);
  // hashSize must equal the size of the chosen hash, for example 64 for SHA512.
  if (UnsignedAttribute(node, "hashSize", 1024) != p.hash_size)
    Damaged(u"the hash size does not fit the hash");
  uint32_t key_bits = UnsignedAttribute(node, "keyBits", 1u << 20);
  if (key_bits != 128 && key_bits != 192 && key_bits != 256)
    Damaged(u"the key size is not one of AES's");
  p.key_size = key_bits / 8;
  if (UnsignedAttribute(node, "blockSize", 1024) != 16)
    Damaged(u"the block size is not AES's");
  uint32_t salt_size = UnsignedAttribute(node, "saltSize", 1024);
  p.salt = Base64Attribute(node, "saltValue", 1024);
  // The decoded salt must be non-empty and exactly saltSize bytes long.
  if (salt_size == 0 || p.salt.size() != salt_size)
    Damaged(u"the salt does not fit its size");
  return p;
}

class AgileScheme : public PackageDecryptor::Scheme {
 public:
  // The info holds a 4-byte version and 4 reserved bytes, then the XML descriptor, which is parsed
  // as UTF-8 into doc_.
  AgileScheme(Bytes info, const EncryptionLimits& limits) {
    // version(4) reserved(4) XML
    if (info.size() < 8) Damaged(u"the encryption information is truncated");
    Bytes xml = info.subspan(8);
    pugi::xml_parse_result parsed = doc_.load_buffer(
        xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) Damaged(u"the encryption descriptor is not well-formed XML");
    pugi::xml_node root = doc_.document_element();
    // Any root whose name contains "encryption" is accepted, with or without a prefix.
    if (std::string_view(root.name()).find("encryption") ==
        std::string_view::npos)
      InternalError();
    pugi::xml_node key_data = LocalChild(root, "keyData");
    pugi::xml_node integrity = LocalChild(root, "dataIntegrity");
    pugi::xml_node encryptors = LocalChild(root, "keyEncryptors");
    if (!key_data || !integrity || !encryptors) InternalError();
    pugi::xml_node encrypted_key;
    // Only the first key encryptor with the password uri is used; the others are skipped.
    for (pugi::xml_node e : encryptors.children()) {
      if (std::string_view(e.attribute("uri").value()) ==
          kPasswordEncryptorUri) {
        encrypted_key = LocalChild(e, "encryptedKey");
        break;
      }
    }
    if (!encrypted_key) InternalError();
    data_ = ReadParams(key_data);
    key_ = ReadParams(encrypted_key);
    // spinCount is bounded by limits.max_spin_count, because CheckPassword runs that many hash
    // rounds on each try.
    spin_count_ = UnsignedAttribute(encrypted_key, "spinCount", UINT32_MAX);
    if (spin_count_ > limits.max_spin_count) {
      Damaged(u"the password hash asks for " +
              FromUtf8(std::to_string(spin_count_)) +
              u" iterations, more than the " +
              FromUtf8(std::to_string(limits.max_spin_count)) + u" allowed");
    }
    verifier_input_ =
        Base64Attribute(encrypted_key, "encryptedVerifierHashInput", 1024);
    verifier_value_ =
        Base64Attribute(encrypted_key, "encryptedVerifierHashValue", 1024);
    key_value_ = Base64Attribute(encrypted_key, "encryptedKeyValue", 1024);
    hmac_key_ = Base64Attribute(integrity, "encryptedHmacKey", 1024);
    hmac_value_ = Base64Attribute(integrity, "encryptedHmacValue", 1024);
    // Each encrypted value must be at least as long as the part kept after decryption, and with
    // CBC a whole number of 16-byte blocks. Aes therefore cannot fail on length later.
    bool cbc_key = key_.chaining == Chaining::kCBC;
    bool cbc_data = data_.chaining == Chaining::kCBC;
    auto fits = [](const std::vector<uint8_t>& v, size_t need, bool cbc) {
      return v.size() >= need && (!cbc || v.size() % 16 == 0);
    };
    if (!fits(verifier_input_, key_.salt.size(), cbc_key) ||
        !fits(verifier_value_, key_.hash_size, cbc_key) ||
        !fits(key_value_, data_.key_size, cbc_key) ||
        !fits(hmac_key_, data_.hash_size, cbc_data) ||
        !fits(hmac_value_, data_.hash_size, cbc_data))
      Damaged(u"an encrypted value is too short");
  }

  bool CheckPassword(std::u16string_view password) override {
    // Each value's key is hash(H followed by its block key), fitted to the key size. All three
    // values share one IV, the key salt fitted to 16 bytes.
    SecureBytes h = IteratedHash(key_.hash, key_.salt, password, spin_count_);
    SecureBytes iv = Fit(key_.salt, 16);
    auto decrypt = [&](Bytes block, const std::vector<uint8_t>& value) {
      SecureBytes k = Fit(AsBytes(crypto::Hash(key_.hash, {AsBytes(h), block})),
                          key_.key_size);
      return crypto::Aes(false, key_.chaining, AsBytes(k), AsBytes(iv), value);
    };
    SecureBytes input = decrypt(kVerifierInputBlock, verifier_input_);
    // Decrypted values still carry block padding, so each is cut to its real size: the salt size
    // for the input, the hash size for the value, and the data key size for the secret.
    input.resize(key_.salt.size());
    SecureBytes expected = crypto::Hash(key_.hash, {AsBytes(input)});
    SecureBytes value = decrypt(kVerifierValueBlock, verifier_value_);
    value.resize(key_.hash_size);
    // A match means the password is right; only then is the package key decrypted and stored in
    // secret_.
    if (!crypto::SameBytes(AsBytes(expected), AsBytes(value))) return false;
    secret_ = decrypt(kKeyValueBlock, key_value_);
    secret_.resize(data_.key_size);
    return true;
  }

  SecureBytes Decrypt(Bytes package) const override {
    // The integrity check covers the whole stream, size field included, and
    // comes before any of the package is decrypted.
    auto decrypt_value = [&](Bytes block, const std::vector<uint8_t>& v) {
      // Each integrity value is decrypted with secret_, using as IV the hash of the data salt
      // followed by its block key, fitted to 16 bytes.
      SecureBytes iv = Fit(
          AsBytes(crypto::Hash(data_.hash, {AsBytes(data_.salt), block})), 16);
      SecureBytes out =
          crypto::Aes(false, data_.chaining, AsBytes(secret_), AsBytes(iv), v);
      out.resize(data_.hash_size);
      return out;
    };
    SecureBytes hmac_key = decrypt_value(kHmacKeyBlock, hmac_key_);
    SecureBytes hmac_expected = decrypt_value(kHmacValueBlock, hmac_value_);
    // The HMAC is computed with the data hash over the package exactly as stored. A mismatch stops
    // decryption with Damaged.
    SecureBytes hmac = crypto::Hmac(data_.hash, AsBytes(hmac_key), package);
    if (!crypto::SameBytes(AsBytes(hmac), AsBytes(hmac_expected))) {
      Damaged(
          u"its integrity check failed (the file was changed after it was "
          u"encrypted)");
    }
    uint64_t size = 0;
    Bytes body = PackageBody(package, &size);
    SecureBytes plain;
    plain.reserve(static_cast<size_t>(size) + 16);
    uint32_t segment = 0;
    // Segment n's IV is the hash of the data salt followed by n as 32-bit little-endian, fitted to
    // 16 bytes. With CBC a short last segment is read rounded up to 16; for example, size 5000
    // gives segment 0 of 4096 bytes and segment 1 of 904 bytes, read as 912.
    for (size_t at = 0; at < size; at += kSegmentSize, ++segment) {
      size_t want = std::min<size_t>(kSegmentSize, size - at);
      if (data_.chaining == Chaining::kCBC) want = (want + 15) / 16 * 16;
      // at stays below size, which PackageBody keeps within body.size(), so this subtraction
      // cannot wrap.
      if (body.size() - at < want)
        Damaged(u"the encrypted package is shorter than its declared size");
      std::array<uint8_t, 4> n = BlockBytes(segment);
      SecureBytes iv =
          Fit(AsBytes(crypto::Hash(data_.hash, {AsBytes(data_.salt), n})), 16);
      SecureBytes part = crypto::Aes(false, data_.chaining, AsBytes(secret_),
                                     AsBytes(iv), body.subspan(at, want));
      plain.insert(plain.end(), part.begin(), part.end());
    }
    // Cuts off the block padding of the last segment.
    plain.resize(static_cast<size_t>(size));
    return plain;
  }

 private:
  pugi::xml_document doc_;
  AgileParams data_, key_;
  uint32_t spin_count_ = 0;
  std::vector<uint8_t> verifier_input_, verifier_value_, key_value_;
  std::vector<uint8_t> hmac_key_, hmac_value_;
  SecureBytes secret_;
};

}  // namespace

// --- PackageDecryptor ------------------------------------------------------

bool IsEncryptedPackage(std::span<const uint8_t> data) {
  // The cheap signature check comes first. A file that carries the signature but fails to parse is
  // reported as not an encrypted package.
  if (!OLEDocumentReader::HasSignature(data)) return false;
  try {
    OLEDocumentReader doc(data);
    return doc.Find(u"EncryptionInfo", 0) >= 0 &&
           doc.Find(u"EncryptedPackage", 0) >= 0;
  } catch (const OLEDocumentError&) {
    return false;
  }
}

// Throws EncryptedPackageError when a stream is missing, when EncryptionInfo exceeds
// limits.max_info_size (checked before it is read) or is shorter than 8 bytes, or when the version
// is unknown.
PackageDecryptor::PackageDecryptor(std::span<const uint8_t> data,
                                   const EncryptionLimits& limits) {
  OLEDocumentReader doc(data);
  int info_entry = doc.Find(u"EncryptionInfo", 0);
  int package_entry = doc.Find(u"EncryptedPackage", 0);
  if (info_entry < 0 || package_entry < 0)
    Damaged(u"the encryption streams are missing");
  if (doc.entries()[info_entry].size > limits.max_info_size)
    Damaged(u"the encryption information is too long");
  std::vector<uint8_t> info = doc.ReadStream(info_entry);
  if (info.size() < 8) Damaged(u"the encryption information is truncated");
  uint16_t major = le::Get16(info.data()), minor = le::Get16(info.data() + 2);
  uint32_t code = le::Get32(info.data());
  // Minor version 2 with major 2, 3 or 4 selects Standard, and 4.4 selects Agile. Any other
  // version is reported by its code; for example, major 3 with minor 3 gives 0x00030003.
  if (minor == 2 && major >= 2 && major <= 4) {
    scheme_ = std::make_unique<StandardScheme>(info);
  } else if (major == 4 && minor == 4) {
    scheme_ = std::make_unique<AgileScheme>(info, limits);
  } else {
    UnsupportedVersion(code);
  }
  package_ = doc.ViewStream(package_entry, &package_buffer_);
}

PackageDecryptor::~PackageDecryptor() = default;

// Must return true before Decrypt is called, because Decrypt uses the key this stores.
bool PackageDecryptor::CheckPassword(std::u16string_view password) {
  return scheme_->CheckPassword(password);
}

SecureBytes PackageDecryptor::Decrypt() const {
  return scheme_->Decrypt(package_);
}

// Tries the workbook's file password, then the default workbook password, then asks the user. With
// an empty file password, the first round skips the check and switches to the default. The second
// round fails the default and asks. The third round checks the answer and throws on failure, since
// attempts has reached 0.
SecureBytes DecryptPackageForWorkbook(Workbook& workbook,
                                      std::span<const uint8_t> data) {
  PackageDecryptor decryptor(data);
  // A SecureString, so every buffer holding a tried password is wiped when freed.
  crypto::SecureString password(workbook.file_password());
  for (int attempts = 2;; --attempts) {
    if (!password.empty() && decryptor.CheckPassword(password)) break;
    if (attempts == 0)
      throw EncryptedPackageError(GetResourceText(sPasswordIncorrect));
    if (password != kDefaultWorkbookPassword) {
      password = kDefaultWorkbookPassword;
      continue;
    }
    std::u16string asked;
    PasswordAnswer answer = workbook.RequestPassword(&asked);
    password.assign(asked.begin(), asked.end());
    crypto::Cleanse(asked.data(), asked.size() * sizeof(char16_t));
    if (answer == PasswordAnswer::kCancelled) throw SilentAbort();
    // With no answer, the loop checks the given text once more and then throws.
    if (answer == PasswordAnswer::kNoAnswer) attempts = 1;
  }
  SecureBytes plain = decryptor.Decrypt();
  // Whatever password worked becomes the workbook's file password, including the default one.
  workbook.SetFilePassword(std::u16string_view(password));
  return plain;
}

// --- Writing ---------------------------------------------------------------

namespace {

// Writes the length in bytes, then the UTF-16LE characters, then zero bytes up to a multiple of 4.
// For example, "StrongEncryptionDataSpace" (25 characters) takes 4 + 50 bytes, padded to 56.
void AppendUnicode(std::vector<uint8_t>& out, std::u16string_view text) {
  le::Append32(out, static_cast<uint32_t>(text.size() * 2));
  for (char16_t c : text) le::Append16(out, c);
  while (out.size() % 4 != 0) out.push_back(0);
}

// Writes three version pairs, each 1.0 as two 16-bit numbers.
void AppendVersions(std::vector<uint8_t>& out) {
  for (int i = 0; i < 3; ++i) {
    le::Append16(out, 1);
    le::Append16(out, 0);
  }
}

// Writes the DataSpaces streams, which declare EncryptedPackage as transformed by
// StrongEncryptionTransform. Each of these stream names starts with the character 0x0006.
void AddDataSpaces(OLEDocumentWriter& doc) {
  std::vector<uint8_t>& version =
      doc.Data(doc.CreateStreamByPath(u"\x0006"
                                      u"DataSpaces/Version"));
  AppendUnicode(version, u"Microsoft.Container.DataSpaces");
  AppendVersions(version);

  std::vector<uint8_t> entry;
  le::Append32(entry, 1);  // reference components
  le::Append32(entry, 0);  // a stream
  AppendUnicode(entry, u"EncryptedPackage");
  AppendUnicode(entry, u"StrongEncryptionDataSpace");
  std::vector<uint8_t>& map =
      doc.Data(doc.CreateStreamByPath(u"\x0006"
                                      u"DataSpaces/DataSpaceMap"));
  le::Append32(map, 8);
  le::Append32(map, 1);
  // The entry's length field counts itself: the entry holds 4 + 4 + 36 + 56 = 100 bytes, so 104 is
  // written.
  le::Append32(map, static_cast<uint32_t>(entry.size() + 4));
  map.insert(map.end(), entry.begin(), entry.end());

  std::vector<uint8_t>& info = doc.Data(doc.CreateStreamByPath(
      u"\x0006"
      u"DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace"));
  le::Append32(info, 8);
  le::Append32(info, 1);
  AppendUnicode(info, u"StrongEncryptionTransform");

  std::vector<uint8_t>& primary = doc.Data(doc.CreateStreamByPath(
      u"\x0006"
      u"DataSpaces/TransformInfo/StrongEncryptionTransform/"
      u"\x0006"
      u"Primary"));
  std::vector<uint8_t> id;
  AppendUnicode(id, u"{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  // The header length is 8 plus the identifier's 80 bytes (a 4-byte length and 38 UTF-16
  // characters), so 88.
  le::Append32(primary, static_cast<uint32_t>(8 + id.size()));
  le::Append32(primary, 1);
  primary.insert(primary.end(), id.begin(), id.end());
  AppendUnicode(primary, u"Microsoft.Container.EncryptionTransform");
  AppendVersions(primary);
  le::Append32(primary, 0);  // no encryption name
  le::Append32(primary, 0);  // block size
  le::Append32(primary, 0);  // cipher mode
  le::Append32(primary, 4);  // reserved
}

std::string Base64(Bytes data) { return crypto::EncodeBase64(data); }

}  // namespace

void EncryptPackage(std::span<const uint8_t> plain,
                    std::u16string_view password, OutputStream& out) {
  // The written file always uses SHA-512, AES-256-CBC, 16-byte salts and 100000 spins. The params
  // string below spells out the same values, which ReadParams checks against the data, so both
  // must change together.
  constexpr HashKind kHash = HashKind::kSHA512;
  constexpr size_t kHashSize = 64, kKeySize = 32, kSaltSize = 16;
  constexpr uint32_t kSpinCount = 100000;
  std::vector<uint8_t> data_salt(kSaltSize), key_salt(kSaltSize);
  SecureBytes secret(kKeySize), verifier(kSaltSize), hmac_key(kHashSize);
  // Salts, package key, verifier and HMAC key are all random bytes from 1 to 255.
  crypto::RandomBytes(data_salt);
  crypto::RandomBytes(key_salt);
  crypto::RandomBytes(secret);
  crypto::RandomBytes(verifier);
  crypto::RandomBytes(hmac_key);

  // The package in 4096-byte segments.
  std::vector<uint8_t> package;
  package.reserve(plain.size() + 32);
  // The 8-byte plain size comes first and is part of what the HMAC covers.
  le::Append64(package, plain.size());
  uint32_t segment = 0;
  // Each segment is zero-padded to whole blocks and CBC-encrypted with the IV hash(data salt
  // followed by the segment number), the same IV AgileScheme::Decrypt derives. For example, 5000
  // plain bytes give 4096 + 912 encrypted bytes.
  for (size_t at = 0; at < plain.size(); at += kSegmentSize, ++segment) {
    std::array<uint8_t, 4> n = BlockBytes(segment);
    SecureBytes iv = Fit(AsBytes(crypto::Hash(kHash, {data_salt, n})), 16);
    SecureBytes part = crypto::Aes(
        true, Chaining::kCBC, AsBytes(secret), AsBytes(iv),
        AsBytes(PadToBlock(plain.subspan(
            at, std::min<size_t>(kSegmentSize, plain.size() - at)))));
    package.insert(package.end(), part.begin(), part.end());
  }

  auto encrypt_value = [&](Bytes block, Bytes value) {
    SecureBytes iv = Fit(AsBytes(crypto::Hash(kHash, {data_salt, block})), 16);
    return crypto::Aes(true, Chaining::kCBC, AsBytes(secret), AsBytes(iv),
                       AsBytes(PadToBlock(value)));
  };
  // The HMAC is taken over the finished package stream. Its key and value are then encrypted with
  // the package key, the reverse of decrypt_value.
  SecureBytes hmac = crypto::Hmac(kHash, AsBytes(hmac_key), package);
  SecureBytes encrypted_hmac_key =
      encrypt_value(kHmacKeyBlock, AsBytes(hmac_key));
  SecureBytes encrypted_hmac_value =
      encrypt_value(kHmacValueBlock, AsBytes(hmac));

  // The password hash, from the key salt and 100000 rounds, yields one key per block key, cut to
  // 32 bytes, with the key salt as IV. These keys encrypt the verifier, its SHA-512 hash and the
  // package key.
  SecureBytes h = IteratedHash(kHash, key_salt, password, kSpinCount);
  SecureBytes key_iv = Fit(key_salt, 16);
  auto encrypt_key = [&](Bytes block, Bytes value) {
    SecureBytes k =
        Fit(AsBytes(crypto::Hash(kHash, {AsBytes(h), block})), kKeySize);
    return crypto::Aes(true, Chaining::kCBC, AsBytes(k), AsBytes(key_iv),
                       AsBytes(PadToBlock(value)));
  };
  SecureBytes verifier_input =
      encrypt_key(kVerifierInputBlock, AsBytes(verifier));
  SecureBytes verifier_value = encrypt_key(
      kVerifierValueBlock, AsBytes(crypto::Hash(kHash, {AsBytes(verifier)})));
  SecureBytes key_value = encrypt_key(kKeyValueBlock, AsBytes(secret));

  // Shared by keyData and encryptedKey; each appends its own salt and the closing quote.
  const std::string params =
      "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" "
      "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" "
      "hashAlgorithm=\"SHA512\" saltValue=\"";
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption "
      "xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/"
      "password\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/"
      "certificate\">"
      "<keyData " +
      params + Base64(data_salt) +
      "\"/>"
      "<dataIntegrity encryptedHmacKey=\"" +
      Base64(AsBytes(encrypted_hmac_key)) + "\" encryptedHmacValue=\"" +
      Base64(AsBytes(encrypted_hmac_value)) +
      "\"/>"
      "<keyEncryptors><keyEncryptor uri=\"" +
      kPasswordEncryptorUri + "\"><p:encryptedKey spinCount=\"" +
      std::to_string(kSpinCount) + "\" " + params + Base64(key_salt) +
      "\" encryptedVerifierHashInput=\"" + Base64(AsBytes(verifier_input)) +
      "\" encryptedVerifierHashValue=\"" + Base64(AsBytes(verifier_value)) +
      "\" encryptedKeyValue=\"" + Base64(AsBytes(key_value)) +
      "\"/></keyEncryptor></keyEncryptors></encryption>";

  OLEDocumentWriter doc;
  AddDataSpaces(doc);
  std::vector<uint8_t>& info = doc.Data(doc.CreateStream(0, u"EncryptionInfo"));
  // Version 4.4, which PackageDecryptor reads as Agile, then a 32-bit flags word, then the XML
  // descriptor.
  le::Append16(info, 4);
  le::Append16(info, 4);
  le::Append32(info, 0x40);
  info.insert(info.end(), xml.begin(), xml.end());
  doc.Data(doc.CreateStream(0, u"EncryptedPackage")) = std::move(package);
  doc.Save(out);
}

}  // namespace numira
