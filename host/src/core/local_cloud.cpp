#include "local_cloud.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace nerith::host {
namespace {
constexpr std::string_view k_prefix = "window.__NERITH_LOCAL_CLOUD__ = ";
constexpr std::size_t k_max_config_bytes = 64 * 1024;

std::string script_for(const std::string& value) {
  return std::string(k_prefix) + value + ";\n";
}
}  // namespace

std::string local_cloud_script_from_json(std::string_view config_text) {
  const auto parsed = nlohmann::json::parse(config_text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return script_for("null");
  const auto url = parsed.find("url");
  const auto key = parsed.find("anonKey");
  if (url == parsed.end() || key == parsed.end() || !url->is_string() || !key->is_string()) {
    return script_for("null");
  }
  // Re-serialised rather than copied so a hostile file cannot close the string and run code;
  // the public values are all that may reach the page.
  const nlohmann::json out = {{"url", *url}, {"anonKey", *key}};
  std::string text = out.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // "</script>" cannot matter in a served .js file, but U+2028/9 and "<" are escaped anyway in
  // case the text is ever inlined into the page.
  std::string safe;
  for (char ch : text) {
    if (ch == '<') {
      safe += "\\u003c";
    } else {
      safe += ch;
    }
  }
  return script_for(safe);
}

std::string local_cloud_script_from_env() {
  const char* path = std::getenv("NERITH_LOCAL_CLOUD_CONFIG");
  if (path == nullptr || *path == '\0') return script_for("null");
  std::ifstream in(path, std::ios::binary);
  if (!in) return script_for("null");
  std::string text(k_max_config_bytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > k_max_config_bytes) return script_for("null");
  return local_cloud_script_from_json(text);
}

}  // namespace nerith::host
