// SHA-256 against the published test vectors, at the padding boundaries, fed in pieces,
// and of a file read in chunks.

#include "journal/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Pairs a message with its expected digest as lowercase hex; the name only labels a failure.
struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// The boundary lengths follow from padding needing one 0x80 byte plus an 8-byte length. So 55 + 1
// + 8 = 64 fits one block, while 56 spills into a second. The same holds for 119 versus 120 at two
// blocks.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
     "opqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // Lengths where the padding just fits in the last block, or needs another.
    {"55 bytes", std::string(55, 'a'),
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"56 bytes", std::string(56, 'a'),
     "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"63 bytes", std::string(63, 'a'),
     "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {"64 bytes", std::string(64, 'a'),
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"119 bytes", std::string(119, 'a'),
     "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
    {"120 bytes", std::string(120, 'a'),
     "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
};

TEST(Sha256Test, MatchesTheTestVectors) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(Sha256Hex(v.message), v.digest) << v.name;
  }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  // The 896-bit vector is 112 bytes, longer than one 64-byte block, so the cuts fall on both sides
  // of a block boundary.
  const Vector& v = kVectors[3];
  // The cut runs from 0 to the full size inclusive, so an empty first piece and an empty second
  // piece are both fed.
  for (size_t cut = 0; cut <= v.message.size(); ++cut) {
    Sha256 hasher;
    hasher.Update(std::string_view(v.message).substr(0, cut));
    hasher.Update(std::string_view(v.message).substr(cut));
    EXPECT_EQ(HexOf(hasher.Finish()), v.digest) << "cut at " << cut;
  }
  // Byte by byte, and a hasher used again after Finish starts afresh.
  Sha256 hasher;
  // The same hasher goes through two rounds; a correct digest in round 1 shows that Finish left no
  // state behind.
  for (int round = 0; round < 2; ++round) {
    for (const char byte : v.message) hasher.Update(std::string_view(&byte, 1));
    EXPECT_EQ(HexOf(hasher.Finish()), v.digest) << "round " << round;
  }
}

TEST(Sha256Test, HashesAFileLargerThanOneChunk) {
  test::TempDir dir;
  // The size is 3 MiB plus 17 bytes, so the last chunk is partial. The bytes vary with position,
  // so chunks read out of order or twice would change the digest.
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
  const auto file = dir.WriteFile("marker.plt", bytes);
  EXPECT_EQ(Sha256HexOfFile(file), Sha256Hex(bytes));
  EXPECT_EQ(Sha256HexOfFile(dir.WriteFile("empty.plt", "")), kVectors[0].digest);
  // A missing path and a directory both give nullopt rather than a digest.
  EXPECT_EQ(Sha256HexOfFile(dir.path() / "missing.plt"), std::nullopt);
  EXPECT_EQ(Sha256HexOfFile(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace jetdesk
