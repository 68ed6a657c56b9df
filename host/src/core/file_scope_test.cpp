/*
 * Checks file_scope against a real directory tree, since its answers depend on symbolic links as
 * well as on path text. Each test gets a fresh temporary folder with an allowed "app", a forbidden
 * "outside", a "docs" folder for picked files, and a link in "app" that leads to "outside".
 */
#include "file_scope.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

class file_scope_test : public testing::Test {
 protected:
  file_scope_test() {
    char tmpl[] = "/tmp/nerith-scope-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    m_dir = mkdtemp(tmpl);
    fs::create_directories(m_dir / "app" / "exports");
    fs::create_directories(m_dir / "outside");
    fs::create_directories(m_dir / "docs");
    fs::create_symlink(m_dir / "outside", m_dir / "app" / "link-out");
  }
  ~file_scope_test() override { fs::remove_all(m_dir); }

  std::string p(const std::string& rel) const { return (m_dir / rel).string(); }

  fs::path m_dir;
};

// Several accepted paths do not exist on disk, which shows that a file yet to be created can be
// approved.
TEST_F(file_scope_test, only_the_app_folder_before_any_pick) {
  file_scope scope({m_dir / "app"});
  const std::pair<std::string, bool> cases[] = {
      {p("app/exports/book.docx"), true},
      {p("app/new/deep/file.txt"), true},
      {p("app"), true},
      {p("app/exports/../book.docx"), true},
      {p("app/../outside/x"), false},
      {p("app/exports/../../outside/x"), false},
      {p("apple/x"), false},  // a sibling sharing the prefix
      {p("docs/book.docx"), false},
      {"/etc/passwd", false},
      {"app/exports/book.docx", false},  // relative
      {"", false},
      {p("app/link-out/secret"), false},  // a link inside pointing outside
  };
  for (const auto& [path, ok] : cases) {
    const auto r = scope.check(path);
    EXPECT_EQ(r.ok(), ok) << path;
    // A refusal names the path so the page's log says what was refused.
    if (!r.ok() && !path.empty()) {
      EXPECT_NE(r.error().find(path), std::string::npos) << r.error();
    }
  }
}

TEST_F(file_scope_test, a_picked_file_and_only_it_becomes_reachable) {
  file_scope scope({m_dir / "app"});
  const auto picked = p("docs/book.docx");
  EXPECT_FALSE(scope.check(picked).ok());
  scope.allow_picked_file(picked);
  EXPECT_TRUE(scope.check(picked).ok());
  EXPECT_TRUE(scope.check(p("docs/./book.docx")).ok());
  EXPECT_FALSE(scope.check(p("docs/other.docx")).ok());
  EXPECT_FALSE(scope.check(p("docs")).ok());
  // Begins with the picked name but normalises to outside/x, so a match on the leading text would
  // wrongly accept it.
  EXPECT_FALSE(scope.check(p("docs/book.docx/../../outside/x")).ok());
}

TEST_F(file_scope_test, a_picked_folder_swapped_for_a_link_is_refused) {
  file_scope scope({m_dir / "app"});
  const auto picked = p("docs/book.docx");
  scope.allow_picked_file(picked);
  fs::rename(m_dir / "docs", m_dir / "docs-real");
  // The path text is unchanged, but its parent now resolves to "outside" instead of the folder
  // recorded at pick time.
  fs::create_symlink(m_dir / "outside", m_dir / "docs");
  EXPECT_FALSE(scope.check(picked).ok());
}

TEST_F(file_scope_test, a_picked_name_turned_into_a_link_is_refused) {
  file_scope scope({m_dir / "app"});
  const auto picked = p("docs/book.docx");
  scope.allow_picked_file(picked);
  // The parent folder still matches here, so only the check on the name itself can refuse. The
  // link's target does not exist, and a dangling link must be refused too.
  fs::create_symlink(m_dir / "outside" / "target", picked);
  EXPECT_FALSE(scope.check(picked).ok());
}

}  // namespace
}  // namespace nerith::host
