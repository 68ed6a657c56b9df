/*
 * Builds two complete HTML documents as strings, with the style inline so that neither needs
 * another resource. Each builder assembles a body and hands it to page, which adds the head and
 * the closing tags. Variable text passes through escape_html before it is joined to markup, which
 * is why page can insert the body as it stands.
 */
#include "status_pages.hpp"

namespace nerith::host {
namespace {

// Colours of the default theme, so the switch to the interface does not flash.
constexpr std::string_view k_style = R"CSS(
  html, body { margin: 0; height: 100%; background: #f6f1e7; color: #2b2622;
    font-family: "DejaVu Sans", system-ui, sans-serif; }
  main { max-width: 640px; margin: 0 auto; padding: 64px 32px; }
  h1 { font-size: 22px; font-weight: 600; margin: 0 0 16px; }
  p { line-height: 1.5; margin: 0 0 12px; }
  pre { background: #fffdf8; border: 1px solid #d9cfbf; border-radius: 6px; padding: 12px;
    font-size: 12px; white-space: pre-wrap; word-break: break-word; max-height: 280px;
    overflow: auto; }
  code { font-size: 13px; background: #fffdf8; padding: 1px 4px; border-radius: 3px; }
)CSS";

// Only the product name is escaped here. The body goes in verbatim, so a caller must already have
// escaped any variable text inside it.
std::string page(std::string_view product_name, std::string_view body) {
  std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  out += escape_html(product_name);
  out += "</title><style>";
  out += k_style;
  out += "</style></head><body><main>";
  out += body;
  out += "</main></body></html>";
  return out;
}

}  // namespace

// Works in one pass over the input, so the ampersand of an entity it has just added is not escaped
// again. Calling it twice on the same text would do that. Bytes of multi-byte UTF-8 characters
// match no case and are copied unchanged.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string starting_page_html(std::string_view product_name) {
  return page(product_name, "<h1>Starting " + escape_html(product_name) +
                                "…</h1><p>Getting your local library ready.</p>");
}

std::string failure_page_html(std::string_view product_name, const cloud_failure& failure) {
  std::string body = "<h1 id=\"failure\">" + escape_html(failure.what) + "</h1>";
  body += "<p>" + escape_html(product_name) +
          " keeps your books in a small database on this computer, and it could not be "
          "started. Nothing you wrote before has been touched.</p>";
  body += "<pre id=\"detail\">" + escape_html(failure.detail) + "</pre>";
  // An empty log path drops the whole paragraph, so the page never points at a blank location.
  if (!failure.log.empty()) {
    body += "<p>The whole log is in <code id=\"log\">" + escape_html(failure.log.string()) +
            "</code>.</p>";
  }
  body += "<p>Close this window and open " + escape_html(product_name) + " again to retry.</p>";
  return page(product_name, body);
}

}  // namespace nerith::host
