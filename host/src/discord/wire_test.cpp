/*
 * Checks the Discord wire format against literal bytes and text, then the search for the client's
 * socket. The wire tests pass JSON records through read_activity and compare what
 * set_activity_payload makes of the cleaned result, so an expected string covers both steps. The
 * socket tests need no running client: a map replaces the environment, and plain files in a
 * temporary folder take the place of sockets.
 */
#include "wire.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "ipc.hpp"
#include "testing/fake_discord.hpp"

namespace nerith::host::discord {
namespace {

// Shifting instead of copying memory keeps the expected bytes the same on any machine. The brace
// list keeps zero bytes, so 0 gives four NUL characters and not an empty string.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx), so the two bytes c3
// a9 count as one character. This holds for valid UTF-8 only.
std::size_t chars_in(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(discord_wire, a_frame_is_little_endian_opcode_and_length_then_the_payload) {
  const std::string payload = handshake_payload("1234567890123456789");
  EXPECT_EQ(payload, R"({"client_id":"1234567890123456789","v":1})");
  const std::string frame = encode_frame(opcode::handshake, payload);
  EXPECT_EQ(frame, le32(0) + le32(static_cast<std::uint32_t>(payload.size())) + payload);
  // A length past 255 shows the byte order: 300 is 2c 01 00 00.
  const std::string big = encode_frame(opcode::close, std::string(300, 'x'));
  // The explicit length 4 matters: without it the string would end at the first zero byte, after
  // 2c 01.
  EXPECT_EQ(big.substr(0, 8), le32(2) + std::string("\x2c\x01\x00\x00", 4));
  const frame_header h = decode_header(big);
  EXPECT_EQ(h.opcode, 2u);
  EXPECT_EQ(h.length, 300u);
}

TEST(discord_wire, the_activity_goes_out_in_the_clients_member_order) {
  // nlohmann::json turns a brace list of pairs that each start with a string into an object and
  // other lists into an array. The extra braces around the button therefore make a list of one
  // object.
  const auto a =
      read_activity({{"details", "My novel"},
                     {"state", "Writing in the manuscript"},
                     {"largeImage", "nerith"},
                     {"largeText", "Nerith Studio"},
                     {"startTimestamp", 1700000000},
                     {"buttons", {{{"label", "Visit website"}, {"url", "https://x.test/"}}}}});
  ASSERT_TRUE(a.ok()) << a.error();
  // A plain json object sorts its members by key, which would put details before state. The text
  // expected here has state first, so building the activity as such an object would fail.
  EXPECT_EQ(set_activity_payload(*a, 4242, "n-1"),
            R"({"args":{"activity":{"state":"Writing in the manuscript","details":"My novel",)"
            R"("timestamps":{"start":1700000000},"assets":{"large_image":"nerith",)"
            R"("large_text":"Nerith Studio"},"buttons":[{"label":"Visit website",)"
            R"("url":"https://x.test/"}]},"pid":4242},"cmd":"SET_ACTIVITY","nonce":"n-1"})");
  // Clearing is the same command with no activity.
  EXPECT_EQ(set_activity_payload(std::nullopt, 7, "n-2"),
            R"({"args":{"activity":null,"pid":7},"cmd":"SET_ACTIVITY","nonce":"n-2"})");
}

// Null, blank and missing members all end up absent. An activity with nothing left still goes out
// as {}, which differs from the null that clears it.
TEST(discord_wire, empty_members_are_left_out) {
  struct row {
    json record;
    const char* activity;
  };
  const row rows[] = {
      {{{"details", "Nerith Studio"},
        {"state", nullptr},
        {"largeImage", nullptr},
        {"largeText", nullptr},
        {"startTimestamp", nullptr},
        {"buttons", nullptr}},
       R"({"details":"Nerith Studio"})"},
      // Only one asset: the assets object carries just that one.
      {{{"details", "  "}, {"largeText", "Nerith Studio"}},
       R"({"assets":{"large_text":"Nerith Studio"}})"},
      // An http button is dropped; with none left there is no buttons member.
      {{{"state", "Browsing"},
        {"buttons", {{{"label", "Visit website"}, {"url", "http://x.test/"}}}}},
       R"({"state":"Browsing"})"},
      {json::object(), "{}"},
  };
  for (const auto& r : rows) {
    const auto a = read_activity(r.record);
    ASSERT_TRUE(a.ok()) << a.error();
    const json sent = json::parse(set_activity_payload(*a, 1, "n"));
    // Both sides are parsed into json, which sorts members, so this compares content alone; the
    // text search below adds the order.
    EXPECT_EQ(sent["args"]["activity"].dump(), json::parse(r.activity).dump()) << r.record;
    // ordered text as well, not just the same members
    EXPECT_NE(set_activity_payload(*a, 1, "n").find(std::string("\"activity\":") + r.activity),
              std::string::npos)
        << r.record;
  }
}

TEST(discord_wire, texts_are_trimmed_and_cut_by_characters_not_bytes) {
  // 200 characters mixing two-byte accents and four-byte emoji.
  std::string title = "\u00a0 ";
  // Each round adds 4 characters in 8 bytes (2 + 1 + 4 + 1), so 50 rounds give 200 characters in
  // 400 bytes.
  for (int i = 0; i < 50; ++i) title += "\u00e9a\U0001F4DAz";
  title += " \u3000";
  const auto a = read_activity({{"details", title}});
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(a->details.has_value());
  // Trimming has to come before cutting: the other way round, the two leading blanks would use up
  // two of the 128 places and leave 126 characters.
  EXPECT_EQ(chars_in(*a->details), 128u);
  std::string expected;
  // 128 characters are 32 whole rounds, or 256 bytes; a cut at 128 bytes would keep only 16.
  for (int i = 0; i < 32; ++i) expected += "\u00e9a\U0001F4DAz";
  EXPECT_EQ(*a->details, expected);
  // A cut never leaves half a character behind: the result is still valid JSON text.
  EXPECT_FALSE(json::parse(set_activity_payload(*a, 1, "n"), nullptr, false).is_discarded());

  EXPECT_EQ(trim_text("\t title \n"), "title");
  EXPECT_EQ(trim_text("\u2003\u00a0"), "");
  EXPECT_EQ(first_chars("\u00f1and\u00fa", 4), "\u00f1and");
}

TEST(discord_wire, buttons_keep_the_first_two_https_ones_with_labels_cut) {
  const json long_label = std::string(40, 'L');
  const auto a =
      read_activity({{"buttons",
                      {{{"label", long_label}, {"url", " https://a.test/ "}},
                       {{"label", "   "}, {"url", "https://b.test/"}},  // no label left: dropped
                       {{"label", "Third"}, {"url", "https://c.test/"}}}}});  // never looked at
  ASSERT_TRUE(a.ok()) << a.error();
  // The limit of two applies before the filter: the blank second button uses up its place, so the
  // valid third one does not move up.
  ASSERT_EQ(a->buttons.size(), 1u);
  EXPECT_EQ(a->buttons[0].label, std::string(32, 'L'));
  EXPECT_EQ(a->buttons[0].url, "https://a.test/");

  for (const char* url : {"http://a.test/", "javascript:alert(1)", "HTTPS://a.test/", "ftp://a"}) {
    const auto b = read_activity({{"buttons", {{{"label", "Go"}, {"url", url}}}}});
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(b->buttons.empty()) << url;
  }
}

TEST(discord_wire, a_record_of_the_wrong_shape_is_refused_by_name) {
  const std::pair<json, const char*> rows[] = {
      {json("text"), "activity must be an object"},
      {json(nullptr), "activity must be an object"},
      {{{"details", 5}}, "activity.details must be text or null"},
      {{{"largeImage", true}}, "activity.largeImage must be text or null"},
      {{{"startTimestamp", "soon"}}, "activity.startTimestamp must be whole seconds or null"},
      {{{"startTimestamp", 1.5}}, "activity.startTimestamp must be whole seconds or null"},
      {{{"buttons", "x"}}, "activity.buttons must be a list or null"},
      {{{"buttons", {1}}}, "activity.buttons[0] must be an object"},
      {{{"buttons", {{{"label", "a"}, {"url", 3}}}}},
       "activity.buttons[0].url must be text or null"},
  };
  // The error texts are compared whole, including the list index, so rewording one in
  // read_activity means changing its row here.
  for (const auto& [record, error] : rows) {
    const auto a = read_activity(record);
    ASSERT_FALSE(a.ok()) << record;
    EXPECT_EQ(a.error(), error);
  }
}

TEST(discord_wire, the_nonce_is_a_fresh_canonical_version_4_uuid) {
  // The fixed 4 is the version digit; [89ab] are the hex digits whose top two bits are 10, the
  // UUID variant.
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const auto one = new_nonce();
  const auto two = new_nonce();
  ASSERT_TRUE(one.ok() && two.ok());
  EXPECT_TRUE(std::regex_match(*one, v4)) << *one;
  EXPECT_TRUE(std::regex_match(*two, v4)) << *two;
  EXPECT_NE(*one, *two);
}

// --- socket search ---------------------------------------------------------------------------

env_lookup env_of(std::map<std::string, std::string> vars) {
  // The lambda owns the map, so the lookup stays valid after env_of returns.
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The temporary stream closes at the end of its statement, so the file is on disk when this
// returns.
void touch(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p).put('x');
}

// Earlier files stay in place, so each new one must beat them all: number 1 in the snap folder
// beats 3 in the base, then folder order decides among the number 1 files.
TEST(discord_socket_search, the_lowest_number_wins_then_the_folder_order) {
  testing::temp_folder tmp;
  const auto& base = tmp.path();
  const auto env = env_of({{"XDG_RUNTIME_DIR", base.string()}});
  EXPECT_EQ(find_socket(env).error(), "find_pipe: could not find pipe");

  touch(base / "discord-ipc-3");
  EXPECT_EQ(find_socket(env).value(), base / "discord-ipc-3");
  touch(base / "snap.discord" / "discord-ipc-1");
  EXPECT_EQ(find_socket(env).value(), base / "snap.discord" / "discord-ipc-1");
  touch(base / ".flatpak/com.discordapp.Discord/xdg-run" / "discord-ipc-1");
  EXPECT_EQ(find_socket(env).value(),
            base / ".flatpak/com.discordapp.Discord/xdg-run/discord-ipc-1");
  touch(base / "discord-ipc-1");
  EXPECT_EQ(find_socket(env).value(), base / "discord-ipc-1");

  const auto all = socket_candidates(env);
  // Ten numbers times seven folders, listed whether or not the file exists. The index is number *
  // 7 + folder, so the last is 9 * 7 + 6 = 69.
  ASSERT_EQ(all.size(), 70u);
  EXPECT_EQ(all[1], base / "app/com.discordapp.Discord/discord-ipc-0");
  EXPECT_EQ(all[2], base / "app/dev.vencord.Vesktop/discord-ipc-0");
  EXPECT_EQ(all[4], base / ".flatpak/dev.vencord.Vesktop/xdg-run/discord-ipc-0");
  EXPECT_EQ(all[5], base / "snap.discord-canary/discord-ipc-0");
  EXPECT_EQ(all[69], base / "snap.discord/discord-ipc-9");
}

TEST(discord_socket_search, the_first_variable_naming_a_folder_is_the_base) {
  testing::temp_folder tmp;
  const auto a = tmp.path() / "a";
  const auto b = tmp.path() / "b";
  std::filesystem::create_directories(a / "snapname");
  std::filesystem::create_directories(b);
  touch(tmp.path() / "file");
  struct row {
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> base;
  };
  // A variable naming a missing path or a plain file is passed over for the next. With SNAPTEMP
  // set, whatever its value, a trailing slash must not count as a level of its own: parent_path()
  // of "a/snapname/" is only "a/snapname".
  const row rows[] = {
      {{{"XDG_RUNTIME_DIR", a.string()}, {"TMPDIR", b.string()}}, a},
      {{{"XDG_RUNTIME_DIR", (tmp.path() / "missing").string()}, {"TMPDIR", b.string()}}, b},
      {{{"TMPDIR", (tmp.path() / "file").string()}, {"TMP", a.string()}}, a},
      {{{"TEMP", b.string()}}, b},
      // Inside a Snap the runtime folder is cut back to its parent.
      {{{"XDG_RUNTIME_DIR", (a / "snapname").string()}, {"SNAPTEMP", "/tmp/snap"}}, a},
      {{{"XDG_RUNTIME_DIR", (a / "snapname").string() + "/"}, {"SNAPTEMP", "1"}}, a},
      {{}, std::nullopt},
  };
  for (const auto& r : rows) {
    const auto all = socket_candidates(env_of(r.env));
    if (!r.base) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    // Stops the test before front(), which is undefined on an empty vector.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), *r.base / "discord-ipc-0");
  }
}

}  // namespace
}  // namespace nerith::host::discord
