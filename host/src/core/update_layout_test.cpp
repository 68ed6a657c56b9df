/*
 * Checks the reading and the packing of update packages against the same layout. The first test
 * builds archives in memory, hands them to the reader and compares either the files that come out
 * or the exact error. The second writes staged trees to disk, packs them and sends the packed
 * bytes back through the reader, so the two functions have to agree; it then expects trees with an
 * unknown file, a link or a missing program to be refused. Error texts are compared word for word
 * in nearly every check, so rewording a message means updating it here too.
 */
#include "update_layout.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "update_test_signer.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

// A package is accepted only with both programs, so a refusal case that lists these two and one
// more entry can fail only because of that entry.
const package_member k_host{"bin/nerith-studio", "ELF-host"};
const package_member k_cloud{"lib/nerith-studio/nerith-cloud", "ELF-cloud"};

TEST(read_update_layout, takes_the_app_layout_and_refuses_anything_else) {
  struct c {
    const char* label;
    std::vector<package_member> members;
    std::string error;  // empty: accepted
  };
  // The two climbing paths start in a permitted folder and end in a permitted file name. A check
  // of the beginning and the ending alone would let them through, so they prove that the middle is
  // examined as well.
  const c cases[] = {
      {"the layout",
       {{"./bin/nerith-studio", "h"},
        k_cloud,
        {"share/nerith-studio/sql/00_roles.sql", "r"},
        {"share/nerith-studio/icons/variants/carbon/icon.icns", "i"},
        {"share/nerith-studio/migrations/002_next.sql", "m"}},
       ""},
      {"no cloud", {k_host}, "update package has no lib/nerith-studio/nerith-cloud"},
      {"no host", {k_cloud}, "update package has no bin/nerith-studio"},
      {"climbing out",
       {k_host, k_cloud, {"share/nerith-studio/migrations/../../../etc/x.sql", "x"}},
       "update package holds a file outside the app's layout: "
       "share/nerith-studio/migrations/../../../etc/x.sql"},
      {"climbing out through a variant",
       {k_host, k_cloud, {"share/nerith-studio/icons/variants/../../../../x/icon.icns", "x"}},
       "update package holds a file outside the app's layout: "
       "share/nerith-studio/icons/variants/../../../../x/icon.icns"},
      {"stray file",
       {k_host, k_cloud, {"README", "hi"}},
       "update package holds a file outside the app's layout: README"},
      {"hidden sql",
       {k_host, k_cloud, {"share/nerith-studio/sql/.x.sql", "x"}},
       "update package holds a file outside the app's layout: share/nerith-studio/sql/.x.sql"},
      {"link as host",
       {{"bin/nerith-studio", "/bin/sh", true}, k_cloud},
       "update package holds bin/nerith-studio as something other than a file"},
      {"empty host",
       {{"bin/nerith-studio", ""}, k_cloud},
       "update package holds an implausible bin/nerith-studio"},
      {"twice", {k_host, k_cloud, k_host}, "update package holds bin/nerith-studio twice"},
  };
  for (const auto& k : cases) {
    const auto r = read_update_layout(make_update_package(k.members));
    // An empty `error` means the package must be accepted. The assertion ends the test on a
    // mismatch, because the code below needs either a real error or a real value.
    ASSERT_EQ(r.ok(), k.error.empty()) << k.label << ": " << (r.ok() ? "" : r.error());
    if (!r.ok()) {
      EXPECT_EQ(r.error(), k.error) << k.label;
      continue;
    }
    // These checks describe the one accepted case, in member order: programs at 0 and 1, the icon
    // at 3, the migration at 4. Another accepted case would need checks of its own.
    ASSERT_EQ(r->size(), 5u);
    // The member was stored as "./bin/nerith-studio"; the reader has to drop the leading "./".
    EXPECT_EQ((*r)[0].path, "bin/nerith-studio");
    EXPECT_TRUE((*r)[0].executable);
    EXPECT_TRUE((*r)[1].executable);
    // `make_update_package` stores regular members with mode 0755, this icon included, so a false
    // here shows that the flag comes from the layout and not from the archive.
    EXPECT_FALSE((*r)[3].executable);
    EXPECT_EQ((*r)[4].contents, "m");
  }
  const auto garbage = read_update_layout("definitely not a tarball");
  ASSERT_FALSE(garbage.ok());
  // Only the beginning of the message is fixed; whatever detail follows it may vary.
  EXPECT_EQ(garbage.error().rfind("update package is unreadable", 0), 0u) << garbage.error();
}

/// Files by their path below a prefix, with their contents.
using tree_files = std::vector<std::pair<std::string, std::string>>;

/// A staged installation: the files named, with their contents.
struct staged_tree {
  fs::path path;
  explicit staged_tree(const tree_files& files) {
    // `mkdtemp` writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/nerith-pack-XXXXXX";
    path = ::mkdtemp(tmpl);
    for (const auto& [name, contents] : files) {
      fs::create_directories((path / name).parent_path());
      // The temporary stream is closed at the end of this statement, so the contents are on disk
      // before anything packs the tree.
      std::ofstream(path / name) << contents;
    }
  }
  // The destructor deletes the folder, so a copy would lose its files as soon as the other object
  // went away.
  staged_tree(const staged_tree&) = delete;
  staged_tree& operator=(const staged_tree&) = delete;
  ~staged_tree() { fs::remove_all(path); }
};

TEST(pack_update_layout, packs_what_the_installer_reads_and_nothing_it_would_refuse) {
  const tree_files layout = {
      {"bin/nerith-studio", "host"},
      {"lib/nerith-studio/nerith-cloud", "cloud"},
      {"share/nerith-studio/sql/00_roles.sql", "roles"},
      {"share/nerith-studio/migrations/001_first.sql", "first"},
      {"share/nerith-studio/icons/icon.icns", "icon"},
      {"share/nerith-studio/icons/variants/marmol/icon.icns", "marble"},
      // Beside the app's folders: the system's, never part of an update.
      {"bin/other-tool", "not ours"},
      {"share/applications/com.nerith.studio.desktop", "[Desktop Entry]"},
  };
  staged_tree tree(layout);
  const auto package = pack_update_layout(tree.path);
  ASSERT_TRUE(package.ok()) << package.error();
  const auto files = read_update_layout(package.value());
  ASSERT_TRUE(files.ok()) << files.error();
  // Eight files are staged and two lie outside the app's folders, which leaves six. As the reader
  // refuses duplicates, six files that each match an entry below mean that none was lost.
  ASSERT_EQ(files->size(), 6u);
  for (const auto& f : files.value()) {
    const auto it = std::find_if(layout.begin(), layout.end(),
                                 [&](const auto& l) { return l.first == f.path; });
    ASSERT_NE(it, layout.end()) << f.path;
    EXPECT_EQ(f.contents, it->second) << f.path;
  }

  struct c {
    const char* label;
    tree_files extra;
    std::string error;
  };
  const c refused[] = {
      {"an unknown file in the app's folders",
       {{"share/nerith-studio/fonts/serif.woff2", "x"}},
       "not part of the update layout: share/nerith-studio/fonts/serif.woff2"},
      {"an icon set under another name",
       {{"share/nerith-studio/icons/variants/carbon/icon.png", "x"}},
       "not part of the update layout: share/nerith-studio/icons/variants/carbon/icon.png"},
  };
  for (const auto& k : refused) {
    auto files = layout;
    files.insert(files.end(), k.extra.begin(), k.extra.end());
    // Each case gets a fresh tree holding the accepted layout plus its extra file, so that file is
    // the only possible reason for the refusal.
    staged_tree bad(files);
    const auto r = pack_update_layout(bad.path);
    ASSERT_FALSE(r.ok()) << k.label;
    EXPECT_EQ(r.error(), k.error) << k.label;
  }

  staged_tree linked(tree_files{{"bin/nerith-studio", "host"}});
  fs::create_directories(linked.path / "lib" / "nerith-studio");
  // `staged_tree` writes only plain files, so the link is made by hand. Its target is normally a
  // regular file, which means the packer must look at the link itself rather than follow it.
  fs::create_symlink("/bin/sh", linked.path / "lib" / "nerith-studio" / "nerith-cloud");
  const auto link = pack_update_layout(linked.path);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), "lib/nerith-studio/nerith-cloud is not a plain file");

  staged_tree no_cloud(tree_files{{"bin/nerith-studio", "host"}});
  const auto missing = pack_update_layout(no_cloud.path);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the installation to pack has no lib/nerith-studio/nerith-cloud");
}

}  // namespace
}  // namespace nerith::host
