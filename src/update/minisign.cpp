/*
 * Verifies a downloaded package against a minisign signature using libsodium's Ed25519. The public
 * key setting and the signature setting both arrive as Base64 of a minisign file's text. Each is
 * decoded, checked to be UTF-8 and split into lines, and its Base64 key or signature line is
 * decoded into fixed-size fields. verify_package_signature then checks, in this order, that the
 * key ids match, that the signature covers the package (or its BLAKE2b hash in the prehashed
 * form), that the global signature covers signature plus trusted comment, and that the comment's
 * version field agrees with the announced version.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "config/app_description.h"

namespace qp::update {

namespace {

// These texts reach callers verbatim, and the tests compare them exactly.
constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr const char* kUnsupportedAlgorithm = "This signature algorithm is not supported by this implementation";
constexpr const char* kWrongKey = "The signature was created with a different key than the one provided";
constexpr const char* kVerificationFailed = "The signature verification failed";
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

// In each decoded key or signature line, the key id sits between the two-byte algorithm name and
// the key or signature bytes.
constexpr std::size_t kKeyIdBytes = 8;

struct PublicKey {
  std::array<uint8_t, kKeyIdBytes> key_id;
  std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

struct Signature {
  bool prehashed = false;
  std::array<uint8_t, kKeyIdBytes> key_id;
  std::array<uint8_t, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<uint8_t, crypto_sign_BYTES> global_signature;
};

// The static local runs sodium_init once per process; a failed initialisation is remembered and
// reported on every later call.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Why a text is no padded standard Base64, in the decoder's words.
std::string base64_problem(std::string_view text) {
  // padding is the index of the first '=', or the length when there is none. Characters before it
  // must be alphabet symbols and all characters from it on must be '='. Example: "ab=c" fails at
  // offset 3.
  const std::size_t padding = std::min(text.find('='), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool fits = i < padding ? in_alphabet(text[i]) : text[i] == '=';
    if (!fits)
      return "Invalid symbol " + std::to_string(static_cast<unsigned char>(text[i])) + ", offset " +
             std::to_string(i) + ".";
  }
  // Without padding, a length of 4n+1 can never be Base64; every other rejection that passed the
  // symbol scan is reported as a padding problem.
  if (padding == text.size() && text.size() % 4 == 1) return "Invalid input length.";
  return "Invalid padding";
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  // Every four characters give at most three bytes; the extra three leave room for a trailing
  // partial group.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Requiring end to reach the end of the text rejects input that sodium stopped reading partway
  // through.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    uint32_t cp;
    // Bytes 80 to C1 and F5 to FF cannot start a sequence; the mask keeps the payload bits of the
    // lead byte.
    if (c >= 0xC2 && c <= 0xDF)
      extra = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3, cp = c & 0x07;
    else
      return false;
    // i + extra is the index of the last continuation byte, so it must lie inside the text.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Three-byte forms below U+0800 are overlong and D800 to DFFF are surrogates; four-byte forms
    // must land in U+10000 to U+10FFFF. Two-byte overlongs are already excluded by the C2 lower
    // bound.
    if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The Base64 setting decoded to the file's text.
Result<std::string> decode_file_text(const std::string& base64) {
  auto bytes = base64_decode(base64);
  // A failed decode is explained by base64_problem, which scans the text again to name the first
  // bad symbol or the padding.
  if (!bytes) return fail(base64_problem(base64));
  std::string text(bytes->begin(), bytes->end());
  // The message quotes the setting itself, so the caller sees which value was wrong.
  if (!is_utf8(text))
    return fail("the decoded value of \"" + base64 +
                "\" is not UTF-8 text; expected the Base64 encoding of the minisign file's text");
  return text;
}

// Splits on '\n' and drops one trailing '\r' per line, so CRLF files read the same. A final
// newline adds no empty line, and an empty text gives no lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

Result<PublicKey> read_public_key(const std::string& base64) {
  auto text = decode_file_text(base64);
  if (!text) return fail(text.error());
  auto lines = lines_of(*text);
  if (lines.size() < 2) return fail(kInvalidEncoding);
  auto bytes = base64_decode(lines[1]);
  if (!bytes || bytes->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES) return fail(kInvalidEncoding);
  // A key line may name its algorithm either "Ed" or "ED".
  if ((*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) return fail(kInvalidEncoding);
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, kKeyIdBytes);
  std::memcpy(key.key.data(), bytes->data() + 2 + kKeyIdBytes, key.key.size());
  return key;
}

Result<Signature> read_signature(const std::string& base64) {
  auto text = decode_file_text(base64);
  if (!text) return fail(text.error());
  auto lines = lines_of(*text);
  // Four lines are needed: comment, signature, trusted comment, global signature.
  if (lines.size() < 4) return fail(kInvalidEncoding);
  auto sig = base64_decode(lines[1]);
  if (!sig || sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES) return fail(kInvalidEncoding);
  if (lines[2].substr(0, kTrustedCommentPrefix.size()) != kTrustedCommentPrefix) return fail(kInvalidEncoding);
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail(kInvalidEncoding);

  Signature s;
  // "Ed" signs the package bytes directly and "ED" signs their hash; any other name is reported as
  // unsupported rather than as malformed.
  const uint8_t a = (*sig)[0], b = (*sig)[1];
  if (a == 'E' && b == 'd')
    s.prehashed = false;
  else if (a == 'E' && b == 'D')
    s.prehashed = true;
  else
    return fail(kUnsupportedAlgorithm);
  std::memcpy(s.key_id.data(), sig->data() + 2, kKeyIdBytes);
  std::memcpy(s.signature.data(), sig->data() + 2 + kKeyIdBytes, s.signature.size());
  // The trusted comment is stored without its prefix, and the global signature is checked over
  // exactly this text.
  s.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  std::memcpy(s.global_signature.data(), global->data(), s.global_signature.size());
  return s;
}

// The version a trusted comment names in its first "version:" field.
std::optional<std::string_view> signed_version(std::string_view comment) {
  // Fields are separated by tabs and the first one starting with "version:" wins; a field that
  // merely contains the word further in is skipped. Example: "file:x\tversion:1.2.0" yields
  // "1.2.0".
  for (;;) {
    auto tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.substr(0, 8) == "version:") return field.substr(8);
    if (tab == std::string_view::npos) return std::nullopt;
    comment.remove_prefix(tab + 1);
  }
}

// Strips every leading "v", so "vv1.2.3" is parsed as "1.2.3".
std::optional<config::SemVer> semver_without_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return config::parse_semver(std::string(text));
}

}  // namespace

Status verify_package_signature(std::span<const uint8_t> package, const std::string& signature_base64,
                                const std::string& announced_version, const std::string& public_key_base64) {
  if (!sodium_ready()) return fail("the signature library could not be initialised");
  auto key = read_public_key(public_key_base64);
  if (!key) return fail(key.error());
  auto sig = read_signature(signature_base64);
  if (!sig) return fail(sig.error());
  // Comparing key ids first gives a specific message for a signature made with another key, before
  // any signature arithmetic runs.
  if (sig->key_id != key->key_id) return fail(kWrongKey);

  int verified;
  if (sig->prehashed) {
    std::array<uint8_t, crypto_generichash_BYTES_MAX> hash;
    // crypto_generichash with its largest output size yields the 64-byte BLAKE2b hash that the
    // prehashed form signs.
    crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig->signature.data(), hash.data(), hash.size(), key->key.data());
  } else {
    verified = crypto_sign_verify_detached(sig->signature.data(), package.data(), package.size(), key->key.data());
  }
  if (verified != 0) return fail(kVerificationFailed);

  // The global message is the signature bytes followed by the comment bytes, so a changed comment
  // or a swapped signature both fail here.
  std::vector<uint8_t> global_message(sig->signature.begin(), sig->signature.end());
  global_message.insert(global_message.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
  if (crypto_sign_verify_detached(sig->global_signature.data(), global_message.data(), global_message.size(),
                                  key->key.data()) != 0)
    return fail(kVerificationFailed);

  // A comment without a version field is accepted.
  auto version = signed_version(sig->trusted_comment);
  if (!version) return {};
  auto signed_semver = semver_without_v(*version);
  auto announced_semver = semver_without_v(announced_version);
  // When both sides parse as versions they are compared as SemVer values, so "v1.2.0" equals
  // "1.2.0"; otherwise the raw texts must match exactly, as with "beta".
  const bool same =
      signed_semver && announced_semver ? *signed_semver == *announced_semver : *version == announced_version;
  if (same) return {};
  return fail("The update was signed for version " + std::string(*version) +
              " but the update endpoint announced version " + announced_version +
              ". The endpoint response may have been tampered with to force installing a different release.");
}

}  // namespace qp::update
