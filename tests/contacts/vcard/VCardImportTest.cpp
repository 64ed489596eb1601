// vCard folders as cards: what a folder passes over is named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "contacts/vcard/VCardImport.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string OneCard(const std::string& lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\n" + lines + "TEL:+46 8 123\r\nEND:VCARD\r\n";
}

// A folder entry named *.vcf that is no file is named with what it is, and the files
// beside it are read; none of them is opened in a way that could wait.
TEST(VCardImport, AFolderNamesWhatItPassesOver) {
  TempFolder folder;
  const std::string dir = folder.File("contacts");
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  WriteFile(dir + "/1.vcf", OneCard(""));
  ASSERT_EQ(::mkfifo((dir + "/2.vcf").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("gone.vcf", (dir + "/3.vcf").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir + "/4.vcf").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "/5.vcf").c_str(), 0777), 0);
  WriteFile(dir + "/notes.txt", "not a card");
  const ContactCards read = CardsFromVCardFolder(dir);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.passedOver,
            (std::vector<std::string>{
                dir + "/2.vcf: not a regular file (a FIFO); passed over",
                dir + "/3.vcf: a symbolic link to \"gone.vcf\", which does not exist; passed over",
                dir + "/4.vcf: not a regular file (a character device); passed over",
                dir + "/5.vcf: not a regular file (a folder); passed over",
            }));
}

}  // namespace
}  // namespace norvella::testing
