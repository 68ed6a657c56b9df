/*
 * Maps a requested logo variant to an icon file, reads that file and hands its bytes to the
 * toolkit. The command runs these steps in order and returns at the first failure, so show_icon is
 * reached only with a fully read file and on the main thread. The resource folder and both
 * callbacks are fixed at registration; find_resource_dir can supply the folder from the
 * executable's location.
 */
#include "app_icon.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "args.hpp"

namespace nerith::host {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 4> k_variants = {"normal", "carbon", "invertido", "marmol"};
constexpr std::string_view k_default_icon = "icons/icon.icns";
// Icon sets are a few hundred kilobytes; anything far larger is not one of ours.
constexpr std::uintmax_t k_max_icon_bytes = 16u * 1024 * 1024;

// Changes only ASCII letters and the outer whitespace: " Carbon \n" becomes "carbon", while "car
// bon" keeps its inner space and so matches no variant.
std::string trimmed_lower(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string icon_relative_path(const std::optional<std::string>& variant) {
  if (variant) {
    const std::string name = trimmed_lower(*variant);
    for (std::string_view known : k_variants) {
      // The match covers the full length, so text with an embedded NUL after "carbon" is not taken
      // for "carbon".
      if (name == known) return "icons/variants/" + name + "/icon.icns";
    }
  }
  return std::string(k_default_icon);
}

result<std::string> read_icon_file(const std::optional<fs::path>& resource_dir,
                                   std::string_view relative) {
  const std::string not_found = "icon not found: " + std::string(relative);
  if (!resource_dir) return fail(not_found);
  const fs::path path = *resource_dir / fs::path(relative);
  std::error_code ec;
  // With an error_code this does not throw; a folder or a failed lookup gives false, just as a
  // missing file does.
  if (!fs::is_regular_file(path, ec)) return fail(not_found);
  // The size is checked before reading, so an oversized file is never loaded into memory.
  const auto size = fs::file_size(path, ec);
  if (ec) return fail("read icon: " + ec.message());
  if (size > k_max_icon_bytes) return fail(std::string("read icon: file too large"));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("read icon: " + std::string(std::strerror(errno)));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return fail(std::string("read icon: input/output error"));
  return bytes.str();
}

std::optional<fs::path> find_resource_dir(const fs::path& executable,
                                          const fs::path& build_resources) {
  std::error_code ec;
  // For /usr/bin/nerith-studio the candidate is /usr/share/nerith-studio. It counts only if it has
  // an icons folder; otherwise the build tree gets its turn.
  if (executable.has_parent_path() && executable.parent_path().filename() == "bin") {
    const fs::path installed = executable.parent_path().parent_path() / "share" / "nerith-studio";
    if (fs::is_directory(installed / "icons", ec)) return installed;
  }
  if (!build_resources.empty() && fs::is_directory(build_resources / "icons", ec)) {
    return build_resources;
  }
  return std::nullopt;
}

void register_app_icon_command(command_table& table, app_icon_context ctx) {
  // The handler owns its copy of the context, so whatever the callbacks refer to must live as long
  // as the command can be called.
  table.add_sync("set_app_icon_variant", [ctx = std::move(ctx)](const json& args) -> call_result {
    auto variant = optional_string_arg(args, "variant");
    if (!variant) return fail(variant.error());
    const std::string relative = icon_relative_path(*variant);
    auto bytes = read_icon_file(ctx.resource_dir, relative);
    if (!bytes) return fail(bytes.error());
    // The bridge runs synchronous commands on the main thread; this guards any other caller,
    // since the toolkit's windows may only be touched there.
    if (!ctx.on_main_thread || !ctx.on_main_thread()) {
      return fail(std::string("set_app_icon_variant must run on the main thread"));
    }
    auto shown = ctx.show_icon(bytes.value());
    if (!shown) return fail(shown.error());
    return json(nullptr);
  });
}

}  // namespace nerith::host
