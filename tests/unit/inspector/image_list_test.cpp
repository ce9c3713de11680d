// Gathering images: directories (flat and recursive), entries that cannot be used, and
// the two forms of name lists.
#include "inspector/inputs/image_list.h"
#include "inspector/inputs/image_source.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace inspector {
namespace {

// Runs the gathering calls against real files and compares the resulting rows, order included,
// with rows written out by hand. Every test gets a fresh directory under /tmp: SetUp makes it, the
// test fills it through File, Dir and Link, and TearDown removes it with its contents. Collect
// turns the gathered refs into short strings without the random directory name, so expected rows
// can be literals. The later tests go on to the list readers and to ImageSource, which joins
// arguments and lists into one stream.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this must be a writable array, and root_ is
    // copied from it only afterwards.
    char pattern[] = "/tmp/image-list-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // The default of 16 bytes lies within the 1 to 57344 that the size message accepts as a raw
  // dump, so a plain File(name) gives a row without a problem.
  void File(const std::string& name, size_t size = 16) const {
    std::ofstream(Path(name), std::ios::binary) << std::string(size, '\x5A');
  }
  void Dir(const std::string& name) const { ASSERT_EQ(mkdir(Path(name).c_str(), 0755), 0); }
  // The target is stored as given: a relative one resolves from the link's own directory, not from
  // the test's working directory.
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), Path(name).c_str()), 0);
  }

  // "name: problem" or "name" per ImageRef, the root cut off.
  std::vector<std::string> Collect(const std::vector<std::string>& paths, bool recursive) const {
    std::vector<ImageRef> refs;
    CollectImages(paths, GatherOptions{recursive}, refs);
    std::vector<std::string> out;
    for (const ImageRef& r : refs) {
      // rfind with position 0 is a prefix test. A path outside the root stays whole, so it would
      // show up in a failed comparison.
      std::string p = r.path.rfind(root_ + "/", 0) == 0 ? r.path.substr(root_.size() + 1) : r.path;
      out.push_back(r.problem.empty() ? p : p + ": " + r.problem);
    }
    return out;
  }

  std::string root_;
};

using Names = std::vector<std::string>;

// Byte order puts 'B' (0x42) before 'a' (0x61), and "a.bin" before "alias.bin" because '.' (0x2E)
// is below 'l'. The hidden file and the subdirectory give no row at all, not even one with a
// problem.
TEST_F(Tree, DirectoryRowsInByteOrderWithTheirProblems) {
  File("b.bin");
  File("B.bin");
  File("a.bin");
  File(".hidden.bin");
  // One byte over the raw limit of 57344 and short of the 57432 of a host record, so neither size
  // fits.
  File("big.bin", 57345);
  Link("nowhere", "dangling.bin");
  // The two links point at each other, so resolving either one ends in the system's "Too many
  // levels" error.
  Link("loop2", "loop1");
  Link("loop1", "loop2");
  Link("a.bin", "alias.bin");
  Dir("sub");
  File("sub/z.bin");
  // Files that are not regular: rows of their own, never opened (no writer, no wait).
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  // The type is judged through the link: the row says character device, not symbolic link.
  Link("/dev/null", "null.bin");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = Path("sock");
  // sun_path is a fixed array. The strict comparison leaves room for the final NUL, which the copy
  // of size() + 1 bytes includes.
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, sockPath.c_str(), sockPath.size() + 1);
  // bind is what creates the socket's file in the directory; nothing needs to listen on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const Names flat = Collect({root_}, false);
  close(sock);
  EXPECT_EQ(flat,
            (Names{"B.bin", "a.bin", "alias.bin", "b.bin",
                   "big.bin: size 57345 bytes (0xE001) is neither a host record (57432 bytes, 0xE058) nor a raw "
                   "EEPROM dump (1 to 57344 bytes, at most 0xE000)",
                   "dangling.bin: dangling symbolic link", "fifo: is a FIFO, not a regular file",
                   "loop1: symbolic link: Too many levels of symbolic links",
                   "loop2: symbolic link: Too many levels of symbolic links",
                   "null.bin: is a character device, not a regular file", "sock: is a socket, not a regular file"}));
}

// A subdirectory's files stand where its name sorts: b/c/y.bin comes before b/x.bin, and both
// before b0.bin. Inside a walk, the empty directory, .git and the link to a directory add no rows.
TEST_F(Tree, RecursiveWalksSubdirectoriesInPlace) {
  File("a.bin");
  Dir("b");
  File("b/x.bin");
  Dir("b/c");
  File("b/c/y.bin");
  Dir("b/empty");
  Dir(".git");
  File(".git/config");
  File("b0.bin");
  File("c.bin");
  Link(root_ + "/b", "d-link-to-b");  // not followed: no walk can loop
  EXPECT_EQ(Collect({root_}, true), (Names{"a.bin", "b/c/y.bin", "b/x.bin", "b0.bin", "c.bin"}));
  EXPECT_EQ(Collect({root_}, false), (Names{"a.bin", "b0.bin", "c.bin"}));
  // A link given as an argument is the user's choice: it is followed.
  EXPECT_EQ(Collect({Path("d-link-to-b")}, true), (Names{"d-link-to-b/c/y.bin", "d-link-to-b/x.bin"}));
}

// Rows follow the order of the arguments, not of the names: missing.bin comes before empty.bin.
TEST_F(Tree, EveryArgumentGivesAtLeastOneRow) {
  Dir("empty");
  Dir("only-dirs");
  Dir("only-dirs/deeper");
  File("only-dirs/deeper/m.bin");
  File("empty.bin", 0);
  Dir("locked");
  File("locked/m.bin");
  ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
  const bool root = geteuid() == 0;  // root reads a directory whatever its mode
  Names expected = {"empty: the directory holds no regular files to inspect",
                    "only-dirs: the directory holds no regular files to inspect",
                    "missing.bin: cannot open: No such file or directory", "empty.bin: the file is empty"};
  expected.push_back(root ? "locked/m.bin" : "locked: cannot read the directory: Permission denied");
  const Names got =
      Collect({Path("empty"), Path("only-dirs"), Path("missing.bin"), Path("empty.bin"), Path("locked")}, false);
  // Restored before the first assertion that can leave the test, since without these rights
  // TearDown's rm could not empty the directory for an ordinary user.
  chmod(Path("locked").c_str(), 0755);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Index 3 is empty.bin: only its prefix is compared, and its entry in expected just keeps the
    // other indexes aligned.
    if (i == 3) {
      EXPECT_EQ(got[i].rfind("empty.bin: ", 0), 0u) << got[i];  // the reason is LoadImageFile's
    } else {
      EXPECT_EQ(got[i], expected[i]);
    }
  }
  EXPECT_EQ(Collect({Path("only-dirs")}, true), (Names{"only-dirs/deeper/m.bin"}));
}

TEST_F(Tree, GatherKeepsTheUsableAndNamesEveryProblemOnce) {
  File("a.bin");
  Link("nowhere", "b.bin");
  File("c.bin");
  // The callback captures nothing, so it can reach this vector only because it is static. Being
  // static, it outlives one run of the test and has to be cleared first.
  static std::vector<std::string> failures;
  failures.clear();
  std::vector<ImageRef> images;
  // False reports that something failed, yet the usable images are still delivered.
  EXPECT_FALSE(GatherImages({root_}, images, [](const std::string& m) { failures.push_back(m); }));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].path, Path("a.bin"));
  EXPECT_EQ(images[1].path, Path("c.bin"));
  EXPECT_EQ(failures, (Names{Path("b.bin") + ": dangling symbolic link"}));
}

struct ListCase {
  const char* what;
  ListForm form;
  // A std::string, as the bytes may hold NULs: those cases pass an explicit length, because a bare
  // literal would end at its first NUL.
  std::string bytes;
  bool ok;
  Names names;  // or the error, when !ok
};

// In the line form one CR before the line's end is dropped, even on a last line without LF, while
// spaces stay. In the NUL form CR and LF belong to the name. Both forms skip empty names. A list
// without any NUL passes as a single name unless it holds line feeds.
TEST_F(Tree, NameLists) {
  const ListCase cases[] = {
      {"lines", ListForm::kLines, "a\nb\n", true, {"a", "b"}},
      {"last line without LF", ListForm::kLines, "a\nb", true, {"a", "b"}},
      {"CR LF", ListForm::kLines, "a\r\nb\r\n", true, {"a", "b"}},
      {"CR LF, last without", ListForm::kLines, "a\r\nb\r", true, {"a", "b"}},
      {"empty lines", ListForm::kLines, "\n\r\na\n\n", true, {"a"}},
      {"spaces kept", ListForm::kLines, " a b \n", true, {" a b "}},
      {"empty list", ListForm::kLines, "", true, {}},
      {"NUL in lines",
       ListForm::kLines,
       std::string("a\nb\0c\0", 6),
       false,
       {"line 2 holds a NUL byte: a NUL-separated list is read with --files0-from"}},
      {"NUL list", ListForm::kNul, std::string("a\0b c\0", 6), true, {"a", "b c"}},
      {"NUL list, last without NUL", ListForm::kNul, std::string("a\0b", 3), true, {"a", "b"}},
      {"NUL list keeps LF and CR in names", ListForm::kNul, std::string("a\nb\0c\r\0", 7), true, {"a\nb", "c\r"}},
      {"NUL list, empty names", ListForm::kNul, std::string("\0a\0\0", 4), true, {"a"}},
      {"one name without NUL", ListForm::kNul, "a", true, {"a"}},
      {"lines given as a NUL list",
       ListForm::kNul,
       "a\nb\n",
       false,
       {"no NUL byte in the list, but line feeds: a list of lines is read with --files-from"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Path("list"), std::ios::binary | std::ios::trunc) << c.bytes;
    Names names;
    std::string error;
    const bool ok =
        c.form == ListForm::kNul ? ReadFileList0(Path("list"), names, error) : ReadFileList(Path("list"), names, error);
    EXPECT_EQ(ok, c.ok);
    // The error is wrapped as a one-element list, so one comparison serves both outcomes.
    EXPECT_EQ(ok ? names : Names{error}, c.names);
  }
  Names names;
  std::string error;
  EXPECT_FALSE(ReadFileList0(Path("no-such-list"), names, error));
  EXPECT_EQ(error, "cannot open: No such file or directory");
}

// The run's source: arguments, then each list, each name expanded where its turn comes;
// counted first, so that the total is known before the first image. A list given
// through a pipe is read twice too.
TEST_F(Tree, ImageSourceStreamsInInputOrderAndCountsFirst) {
  File("a.bin");
  File("b.bin");
  Dir("d");
  File("d/y.bin");
  File("d/x.bin");
  Link("nowhere", "d/gone.bin");
  std::ofstream(Path("list"), std::ios::binary) << Path("b.bin") << "\r\n" << Path("d") << "\n" << Path("missing.bin");
  ASSERT_EQ(mkfifo(Path("list0").c_str(), 0644), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of its
  // own while Open reads.
  std::thread writer(
      [this] { std::ofstream(Path("list0"), std::ios::binary) << Path("a.bin") << '\0' << Path("d/x.bin") << '\0'; });
  ImageSource source;
  std::string error;
  const bool opened = source.Open({Path("a.bin")}, {{Path("list"), ListForm::kLines}, {Path("list0"), ListForm::kNul}},
                                  GatherOptions{}, error);
  // Joined before the assertion: leaving the test with a joinable thread would terminate the
  // program.
  writer.join();
  ASSERT_TRUE(opened) << error;
  // 1 argument, then 5 from the first list (b.bin, three entries of d, missing.bin), then 2 from
  // the second. Rows with a problem count, and so do repeats such as a.bin.
  EXPECT_EQ(source.total(), 8u);
  Names got;
  ImageRef ref;
  while (source.Next(ref)) {
    const std::string p = ref.path.substr(root_.size() + 1);
    got.push_back(ref.problem.empty() ? p : p + ": " + ref.problem);
  }
  EXPECT_EQ(got, (Names{"a.bin", "b.bin", "d/gone.bin: dangling symbolic link", "d/x.bin", "d/y.bin",
                        "missing.bin: cannot open: No such file or directory", "a.bin", "d/x.bin"}));

  // A list that names no file, or cannot be read, fails the run before it starts.
  std::ofstream(Path("blank"), std::ios::binary) << "\n\r\n";
  const struct {
    std::string list;
    std::string error;
  } refused[] = {
      {Path("blank"), Path("blank") + ": the list names no file"},
      {Path("no-list"), Path("no-list") + ": cannot open: No such file or directory"},
  };
  // Here the error starts with the list's path, which ReadFileList0's own message leaves out.
  for (const auto& c : refused) {
    ImageSource bad;
    EXPECT_FALSE(bad.Open({}, {{c.list, ListForm::kLines}}, GatherOptions{}, error));
    EXPECT_EQ(error, c.error);
  }
  ImageSource sample;  // nothing given: the built-in sample
  ASSERT_TRUE(sample.Open({}, {}, GatherOptions{}, error));
  EXPECT_EQ(sample.total(), 1u);
  ASSERT_TRUE(sample.Next(ref));
  EXPECT_TRUE(ref.loaded && ref.input.builtIn);
  EXPECT_FALSE(sample.Next(ref));
}

TEST_F(Tree, NameListStopsWhenAsked) {
  std::ofstream(Path("list"), std::ios::binary) << std::string("a\0b\0c\0", 6);
  Names names;
  std::string error;
  EXPECT_TRUE(ReadNameList(
      Path("list"), ListForm::kNul,
      [&](std::string&& n) {
        names.push_back(n);
        // After "a" the size is 1 and reading goes on; after "b" it is 2, the callback returns
        // false, and "c" is never handed over. Stopping this way still counts as success.
        return names.size() < 2;
      },
      error));
  EXPECT_EQ(names, (Names{"a", "b"}));
}

}  // namespace
}  // namespace inspector
