#include "brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace nerith::host {

result<std::string> brotli_compress(std::string_view raw) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()), '\0');
  if (out.empty())
    out.resize(16);  // the bound is 0 only for absurd sizes; empty input still needs a byte
  std::size_t out_size = out.size();
  const bool ok =
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            raw.size(), reinterpret_cast<const uint8_t*>(raw.data()), &out_size,
                            reinterpret_cast<uint8_t*>(out.data()));
  if (!ok) return fail(std::string("brotli compression failed"));
  out.resize(out_size);
  return out;
}

result<std::string> brotli_decompress(std::string_view compressed, std::size_t raw_size) {
  std::string out(raw_size, '\0');
  std::size_t out_size = raw_size;
  const auto rc = BrotliDecoderDecompress(compressed.size(),
                                          reinterpret_cast<const uint8_t*>(compressed.data()),
                                          &out_size, reinterpret_cast<uint8_t*>(out.data()));
  // A size mismatch means the table and the data disagree: serve nothing rather than a torn file.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != raw_size) {
    return fail(std::string("corrupt embedded asset"));
  }
  return out;
}

}  // namespace nerith::host
