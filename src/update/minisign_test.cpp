/*
 * Tests verify_package_signature with real signatures from the signing fixture. One key pair
 * signs, and a second supplies a different key id. Both pairs and their scratch directory are
 * created once per suite and shared by every test. Each result is reduced to "accepted" or the
 * exact error text, so cases compare as strings.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "update/testdata/signing_fixture.h"

namespace qp::update {
namespace {

using testing::base64;
using testing::bytes_of;
using testing::MinisignKey;
using testing::ScratchDir;

constexpr const char* kVerificationFailed = "The signature verification failed";

class SignatureCheck : public ::testing::Test {
 protected:
  // Created once for the whole suite and deleted in reverse order, the keys before the directory
  // they were created with.
  static void SetUpTestSuite() {
    dir = new ScratchDir;
    key = new MinisignKey(dir->path());
    other_key = new MinisignKey(dir->path());
  }
  static void TearDownTestSuite() {
    delete other_key;
    delete key;
    delete dir;
  }
  // With these defaults most cases pass only a package and a signature: the announced version is
  // "1.2.0" and the key is the suite's own.
  static Status verify(const std::string& package, const std::string& signature, const std::string& announced = "1.2.0",
                       const std::string& public_key = key->public_key_setting()) {
    return verify_package_signature(bytes_of(package), signature, announced, public_key);
  }
  static std::string error_of(const Status& s) { return s ? "accepted" : s.error(); }

  static inline ScratchDir* dir = nullptr;
  static inline MinisignKey* key = nullptr;
  static inline MinisignKey* other_key = nullptr;
  // The embedded control bytes check that binary content is signed and verified byte for byte.
  const std::string package = "MZ the installer bytes \x01\x02\x03";
};

TEST_F(SignatureCheck, PrehashedAndLegacySignaturesAreBothAccepted) {
  // Default signing gives the prehashed form; legacy=true gives the form signed over the package
  // bytes.
  EXPECT_EQ(error_of(verify(package, key->sign(package, "timestamp:1\tfile:x\tversion:1.2.0"))), "accepted");
  EXPECT_EQ(error_of(verify(package, key->sign(package, "timestamp:1\tfile:x\tversion:1.2.0", /*legacy=*/true))),
            "accepted");
}

TEST_F(SignatureCheck, TamperedInputsFailWithTheirTexts) {
  const std::string comment = "timestamp:1\tfile:x\tversion:1.2.0";
  const std::string good_text = key->sign_text(package, comment);

  std::string changed = package;
  // Flipping one bit of byte 5 must fail both the hashed form and the direct form.
  changed[5] ^= 1;
  EXPECT_EQ(error_of(verify(changed, base64(good_text))), kVerificationFailed);
  EXPECT_EQ(error_of(verify(changed, key->sign(package, comment, true))), kVerificationFailed);

  // Caught by the key id comparison before any signature is checked.
  EXPECT_EQ(error_of(verify(package, other_key->sign(package, comment))),
            "The signature was created with a different key than the one provided");

  // Another trusted comment under the old global signature.
  std::string forged = good_text;
  // The announced version matches the forged comment, so only the global signature catches the
  // change.
  forged.replace(forged.find("version:1.2.0"), 13, "version:1.3.0");
  EXPECT_EQ(error_of(verify(package, base64(forged), "1.3.0")), kVerificationFailed);

  // Cut inside the global signature line.
  std::string truncated = good_text.substr(0, good_text.size() - 10);
  // Dropping the last ten characters leaves the global signature line too short to decode to a
  // full signature.
  EXPECT_EQ(error_of(verify(package, base64(truncated))), "Invalid encoding in minisign data");
  // Only the first two lines.
  std::string two_lines = good_text.substr(0, good_text.find('\n', good_text.find('\n') + 1) + 1);
  // Keeps only the untrusted comment and signature lines, fewer than the four that read_signature
  // needs.
  EXPECT_EQ(error_of(verify(package, base64(two_lines))), "Invalid encoding in minisign data");
}

TEST_F(SignatureCheck, CrLfLineEndsAreAccepted) {
  std::string text = key->sign_text(package, "version:1.2.0");
  std::string crlf;
  // Every line end becomes CRLF before encoding.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(error_of(verify(package, base64(crlf))), "accepted");
}

TEST_F(SignatureCheck, SignedVersionAgainstTheAnnouncedOne) {
  struct Case {
    std::string comment;
    std::string announced;
    std::string result;
  };
  const std::string mismatch_tail =
      ". The endpoint response may have been tampered with to force installing a different release.";
  // Each case signs its own trusted comment: no version field passes, a leading "v" on either side
  // is ignored, build metadata must match, and text that is not a version is compared as is.
  const Case cases[] = {
      {"timestamp:1700000000\tfile:quillpost.exe", "1.2.0", "accepted"},
      {"timestamp:1\tfile:x\tversion:v1.2.0", "1.2.0", "accepted"},
      {"version:1.2.0+build.5", "v1.2.0+build.5", "accepted"},
      {"timestamp:1\tversion:1.2.1", "1.2.0",
       "The update was signed for version 1.2.1 but the update endpoint announced version 1.2.0" + mismatch_tail},
      {"version:1.2.0+build.5", "1.2.0",
       "The update was signed for version 1.2.0+build.5 but the update endpoint announced version 1.2.0" +
           mismatch_tail},
      {"version:beta", "1.2.0",
       "The update was signed for version beta but the update endpoint announced version 1.2.0" + mismatch_tail},
      {"version:beta", "beta", "accepted"},
      // Only the first version field counts.
      {"version:1.2.0\tversion:9.9.9", "1.2.0", "accepted"},
      // A field that merely contains the word is no version field.
      {"file:version:9.9.9", "1.2.0", "accepted"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(verify(package, key->sign(package, c.comment), c.announced)), c.result) << c.comment;
}

TEST_F(SignatureCheck, MalformedSettingsAndSignatures) {
  // Passed unencoded, the file text contains spaces and colons outside the Base64 alphabet, so the
  // decoder's "Invalid symbol" message comes back.
  const std::string sig_text = key->sign_text(package, "version:1.2.0");
  // The file's text itself instead of its Base64.
  EXPECT_EQ(error_of(verify(package, sig_text)).rfind("Invalid symbol", 0), 0u);
  // An extra '=' after an already complete encoding is reported as "Invalid padding".
  EXPECT_EQ(error_of(verify(package, base64(sig_text) + "=")), "Invalid padding");
  // Base64 of bytes that are no UTF-8 text.
  const std::string not_utf8 = base64("\xff\xfe\x00 binary");
  std::string message = error_of(verify(package, not_utf8));
  // The message quotes the setting it could not read.
  EXPECT_NE(message.find(not_utf8), std::string::npos) << message;
  // The message also asks for Base64. In the public key cases that follow, a key line that decodes
  // but is far shorter than algorithm, key id and key together gives the encoding error. Unencoded
  // key text fails at its first character outside the alphabet.
  EXPECT_NE(message.find("Base64"), std::string::npos) << message;
  // A public key whose key line is too short.
  EXPECT_EQ(error_of(verify(package, base64(sig_text), "1.2.0", base64("untrusted comment: k\nRWQ=\n"))),
            "Invalid encoding in minisign data");
  // The public key's file text as is.
  EXPECT_EQ(error_of(verify(package, base64(sig_text), "1.2.0", "untrusted comment\nRWQ=")).rfind("Invalid symbol", 0),
            0u);
}

TEST_F(SignatureCheck, UnknownAlgorithmIsNotSupported) {
  std::string text = key->sign_text(package, "version:1.2.0");
  // Re-encode the signature line with another algorithm name.
  const size_t first = text.find('\n') + 1, second = text.find('\n', first);
  std::string line = text.substr(first, second - first);
  std::vector<unsigned char> raw(line.size());
  size_t len = 0;
  ASSERT_EQ(sodium_base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  // Overwriting the two algorithm bytes keeps the line well-formed, so the failure is the
  // unsupported algorithm, which read_signature reports before the key ids are compared.
  raw[0] = 'X';
  raw[1] = 'Y';
  text.replace(first, second - first, base64(std::string(raw.begin(), raw.begin() + static_cast<long>(len))));
  EXPECT_EQ(error_of(verify(package, base64(text))),
            "This signature algorithm is not supported by this implementation");
}

}  // namespace
}  // namespace qp::update
