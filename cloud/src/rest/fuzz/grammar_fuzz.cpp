// libFuzzer entry for the URL grammar: the first byte picks the parser, the rest is its input.
// Any crash, sanitizer report or hang fails the run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rest/grammar.hpp"
#include "rest/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace nerith::rest;
  switch (data[0] % 6) {
    case 0: (void)parse_select(text); break;
    case 1: (void)parse_filter(text); break;
    case 2: (void)parse_logic(text, (data[0] & 0x80) != 0, false); break;
    case 3: (void)parse_order(text); break;
    case 4: (void)parse_name_list(text, "columns"); break;
    default: {
      // A whole query string, as the service reads it.
      nerith::common::http_request req;
      req.method = (data[0] & 0x40) != 0 ? "POST" : "GET";
      req.path = "/projects";
      req.query = std::string(text);
      (void)read_request(req);
    }
  }
  return 0;
}
