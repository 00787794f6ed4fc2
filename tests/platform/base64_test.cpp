/*
 * Checks base64_encode and base64_decode against fixed pairs in both directions, on raw bytes, and
 * on malformed text, which decodes to an empty optional.
 */
#include "platform/base64.h"

#include <gtest/gtest.h>

namespace q {

TEST(Base64, EncodesTheRfc4648TestVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : vectors) {
    EXPECT_EQ(base64_encode(plain), coded) << plain;
    EXPECT_EQ(base64_decode(coded), std::string(plain)) << coded;
  }
}

TEST(Base64, EncodesThaiTextByItsUtf8Bytes) {
  // "ก" is E0 B8 81 in UTF-8.
  EXPECT_EQ(base64_encode("ก"), "4LiB");
  // FF FE splits into the six-bit values 63, 63 and 56, giving two slashes and a 4; one = fills
  // the group of four.
  EXPECT_EQ(base64_encode("\xff\xfe"), "//4=");  // the last two letters of the alphabet
  EXPECT_EQ(base64_encode("\xfb\xef"), "++8=");
}

TEST(Base64, RefusesTextThatIsNotBase64) {
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zg=", "Zg==Zg=="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace q
