/*
 * Checks and converts single named values out of a call's JSON arguments, reporting failures as
 * results. The readers share find_arg for the lookup and mostly arg_error for the wording, and
 * they hold no state. Whole numbers go through number_arg, and bytes sent as text go through
 * decode_base64, so range and size rules apply before a value is handed back.
 */
#include "args.hpp"

#include <sodium.h>

#include <cmath>

namespace nerith::host {
namespace {

std::string arg_error(std::string_view name, std::string_view expected) {
  return "argument '" + std::string(name) + "' must be " + std::string(expected);
}

// Gives nullptr for a missing name and also when args is not an object. A JSON null is found and
// returned as a value, so each reader decides what null means. The pointer refers into args and is
// valid only while args is unchanged.
const json* find_arg(const json& args, std::string_view name) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

result<std::string> decode_base64(const std::string& text, std::string_view name) {
  // Four characters carry three bytes; refuse before allocating for an oversized payload.
  if (text.size() / 4 * 3 > k_max_write_bytes + 3) {
    return fail(arg_error(name, "at most 64 MiB"));
  }
  // The extra three bytes hold an unpadded tail: the 7 characters "aGVsbG8" get 7 / 4 * 3 + 3 = 6
  // bytes of room and decode to 5.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t out_len = 0;
  const char* end = nullptr;
  // The unpadded variant stops at the first character outside the alphabet, skipping line breaks,
  // and leaves `end` there. Only '=' may follow: for "aGVsbG8=" it stops at index 7 and the
  // remaining "=" is accepted.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), "\r\n", &out_len, &end,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      (end != text.data() + text.size() &&
       text.find_first_not_of('=', static_cast<std::size_t>(end - text.data())) !=
           std::string::npos)) {
    return fail(arg_error(name, "valid base64"));
  }
  out.resize(out_len);
  // The check before decoding is an estimate with three bytes of slack; this one is exact.
  if (out.size() > k_max_write_bytes) return fail(arg_error(name, "at most 64 MiB"));
  return out;
}

}  // namespace

result<std::string> string_arg(const json& args, std::string_view name) {
  const json* v = find_arg(args, name);
  if (v == nullptr) return fail("missing argument '" + std::string(name) + "'");
  if (!v->is_string()) return fail(arg_error(name, "text"));
  return v->get<std::string>();
}

// Absent and null both succeed with an empty optional; only a value of another type is an error.
result<std::optional<std::string>> optional_string_arg(const json& args, std::string_view name) {
  const json* v = find_arg(args, name);
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return fail(arg_error(name, "text or null"));
  return std::optional<std::string>{v->get<std::string>()};
}

result<bool> bool_arg(const json& args, std::string_view name) {
  const json* v = find_arg(args, name);
  if (v == nullptr) return fail("missing argument '" + std::string(name) + "'");
  if (!v->is_boolean()) return fail(arg_error(name, "true or false"));
  return v->get<bool>();
}

result<std::int64_t> int_arg(const json& args, std::string_view name, std::int64_t min,
                             std::int64_t max) {
  // The range is checked first, which also keeps the cast below within the caller's bounds. JSON
  // 1280.0 passes as 1280, while 12.5 within range fails the floor comparison. Values travel as
  // double, exact for whole numbers up to 2^53.
  const auto n = number_arg(args, name, static_cast<double>(min), static_cast<double>(max));
  if (!n) return fail(n.error());
  if (n.value() != std::floor(n.value())) return fail(arg_error(name, "a whole number"));
  return static_cast<std::int64_t>(n.value());
}

result<double> number_arg(const json& args, std::string_view name, double min, double max) {
  const json* v = find_arg(args, name);
  if (v == nullptr) return fail("missing argument '" + std::string(name) + "'");
  if (!v->is_number()) return fail(arg_error(name, "a number"));
  const double d = v->get<double>();
  if (!std::isfinite(d) || d < min || d > max) {
    return fail(arg_error(name, "between " + std::to_string(static_cast<long long>(min)) + " and " +
                                    std::to_string(static_cast<long long>(max))));
  }
  return d;
}

// The JSON type picks the form: an object must carry base64 text, an array is read element by
// element. Plain text is refused, since it could be meant either way.
result<std::string> bytes_arg(const json& args, std::string_view name) {
  const json* v = find_arg(args, name);
  if (v == nullptr) return fail("missing argument '" + std::string(name) + "'");
  if (v->is_object()) {
    const auto b64 = v->find("base64");
    if (b64 == v->end() || !b64->is_string()) {
      return fail(arg_error(name, "an array of bytes or {base64: text}"));
    }
    return decode_base64(b64->get_ref<const std::string&>(), name);
  }
  if (!v->is_array()) return fail(arg_error(name, "an array of bytes or {base64: text}"));
  // One element becomes one byte, so the element count is the decoded size and can be checked
  // before reserving.
  if (v->size() > k_max_write_bytes) return fail(arg_error(name, "at most 64 MiB"));
  std::string out;
  out.reserve(v->size());
  for (const auto& b : *v) {
    // Floating-point JSON numbers are refused here, so 104.0 is not a byte even though int_arg
    // would take it as whole.
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
      return fail(arg_error(name, "an array of integers from 0 to 255"));
    }
    out.push_back(static_cast<char>(b.get<std::int64_t>()));
  }
  return out;
}

// Absent or null gives an empty list. One malformed entry refuses the whole list, so the caller
// never gets part of it.
result<std::vector<file_filter>> filters_arg(const json& args, std::string_view name) {
  std::vector<file_filter> out;
  const json* v = find_arg(args, name);
  if (v == nullptr || v->is_null()) return out;
  const auto bad = arg_error(name, "a list of {name: text, extensions: [text]}");
  if (!v->is_array()) return fail(bad);
  for (const auto& f : *v) {
    if (!f.is_object()) return fail(bad);
    const auto n = f.find("name");
    const auto exts = f.find("extensions");
    if (n == f.end() || !n->is_string() || exts == f.end() || !exts->is_array()) return fail(bad);
    file_filter filter{n->get<std::string>(), {}};
    for (const auto& e : *exts) {
      if (!e.is_string()) return fail(bad);
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

}  // namespace nerith::host
