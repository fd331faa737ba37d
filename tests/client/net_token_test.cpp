/*
 * Checks how a client gets its network token: the text parser, the file in the user data
 * directory, and the fallback made from the process seed. The file tests prepare a private
 * directory, call read_or_make_net_token and compare both the returned number and what is left on
 * disk. A valid file wins; otherwise the result is the process seed with its lowest bit set,
 * whether or not it can be saved.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/net_token.hpp"

namespace zun {
namespace {

// Surrounding whitespace, one plus sign and leading zeros are accepted. The limit is on
// significant digits: twenty characters with four leading zeros still fit in 64 bits.
TEST(NetToken, ParsesOnlyPlainHexadecimal) {
  struct Case {
    const char* text;
    std::optional<uint64_t> value;
  } cases[] = {
      {"  00000000000000000000abc\n", 0xABC},
      {"+1F", 0x1F},
      {"0", 0},
      {"ffffffffffffffff", UINT64_MAX},
      {"0000ffffffffffffffff", UINT64_MAX},
      {"10000000000000000", std::nullopt},  // 17 significant digits
      {"0x1F", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"12 34", std::nullopt},
      {"++1", std::nullopt},
      {"g", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_net_token(c.text), c.value) << "\"" << c.text << "\"";
}

class NetTokenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs and neighbouring tests out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("zun_token_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removed and not created, so a test starts without even the directory unless it calls
    // write().
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A file that cannot be opened reads as empty text.
  std::string read() const {
    std::ifstream in(dir_ / "net_token", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& s) const {
    std::filesystem::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the code under test opens it.
    std::ofstream(dir_ / "net_token", std::ios::binary) << s;
  }
  std::filesystem::path dir_;
};

TEST_F(NetTokenFile, AValidFileIsUsedAndNotRewritten) {
  write("  00000000000000000000abc\n");
  EXPECT_EQ(read_or_make_net_token(dir_.string()), 0xABCu);
  EXPECT_EQ(read(), "  00000000000000000000abc\n");
}

TEST_F(NetTokenFile, AMissingOrMalformedFileIsReplacedByAnOddTokenForTheOwnerOnly) {
  for (const char* bad : {"", "0x12", "-5", "10000000000000000", "\xff\xfe"}) {
    // The empty string stands for no file at all; the other texts overwrite the good token that
    // the round before left behind.
    if (*bad) write(bad);
    else std::filesystem::remove_all(dir_);
    const uint64_t t = read_or_make_net_token(dir_.string());
    EXPECT_EQ(t & 1, 1u) << bad;
    // Setting the lowest bit means the token can never be zero. The seed is fixed, so each round
    // makes the same one.
    EXPECT_EQ(t, process_seed() | 1);
    const std::string text = read();
    // Written with leading zeros to the full 16 digits, in lower case.
    ASSERT_EQ(text.size(), 16u) << bad;
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
    EXPECT_EQ(parse_net_token(text), t);
  }
  // The file in place was created by write(), with its mode. It has to go so that the mode checked
  // below is that of a file the code under test created.
  std::filesystem::remove(dir_ / "net_token");
  read_or_make_net_token(dir_.string());
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "net_token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NetTokenFile, AnExistingFilesModeIsKept) {
  // Malformed on purpose: only then is the file written again, and its mode put to the test.
  write("zz");
  ::chmod((dir_ / "net_token").c_str(), 0640);
  read_or_make_net_token(dir_.string());
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "net_token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NetTokenFile, AFileThatCannotBeReadGivesTheMadeToken) {
  std::filesystem::create_directories(dir_ / "net_token");  // opens, but every read fails
  EXPECT_EQ(read_or_make_net_token(dir_.string()), process_seed() | 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "net_token"));  // the failed write is ignored
}

// A token file that cannot be opened at all: under a "directory" that is a plain file, or (for a user other
// than root, who reads anything) a file without read permission holding a valid token.
TEST_F(NetTokenFile, AFileThatCannotBeOpenedGivesTheMadeToken) {
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "plain") << "00000000000000ab";
  // The path asked for lies beneath a regular file, so neither reading nor writing can succeed
  // there.
  EXPECT_EQ(read_or_make_net_token((dir_ / "plain").string()), process_seed() | 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "plain"));
  if (::geteuid() == 0) return;
  // The token is valid, so a result of 0xab would show that the file had been read after all.
  write("00000000000000ab");
  ::chmod((dir_ / "net_token").c_str(), 0);
  EXPECT_EQ(read_or_make_net_token(dir_.string()), process_seed() | 1);
}

// An empty directory text would name the filesystem root: no file, the made token.
TEST(NetToken, WithoutADirectoryThereIsNoFile) {
  EXPECT_EQ(net_token_path(""), std::nullopt);
  EXPECT_EQ(net_token_path("/data/user"), "/data/user/net_token");
}

// Other tests call process_seed() again to work out the token they expect, which relies on this.
TEST(NetToken, ProcessSeedIsFixedForTheProcess) { EXPECT_EQ(process_seed(), process_seed()); }

}  // namespace
}  // namespace zun
