/*
 * Builds small binary files in memory for the demo mail: a gradient PNG picture and a one-page
 * text PDF. The PNG path packs filtered RGB scanlines, wraps them in a zlib stream of stored
 * deflate blocks and frames each part as a length, type, data and CRC chunk. The PDF path writes a
 * text content stream and five numbered objects, then a cross-reference table built from the byte
 * offsets recorded while writing. The only state kept between calls is the CRC table, which is
 * built once.
 */
#include "store/demo_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace qp::sidecar {
namespace {

// Copies the bytes of s as they are; the PDF writer uses it for its ASCII text.
void append(std::vector<uint8_t>& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// Writes most significant byte first, so 0x01020304 becomes 01 02 03 04. PNG lengths, sizes and
// CRCs and the zlib Adler-32 trailer all use this order.
void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Standard reflected CRC-32. Because the value is inverted on entry and exit, passing an earlier
// result as crc continues that checksum over more data.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  // A function-local static, so the 256-entry table is filled on the first call only.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // With the default crc of 0, this gives the all-ones starting register the algorithm needs.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The length field counts only the data. The CRC covers type and data but not the length, which is
// why type and data are first joined in one buffer.
void png_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  append_be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  append_be32(out, crc32(typed.data(), typed.size()));
}

// zlib stream of stored (uncompressed) deflate blocks: valid, and needs no zlib.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  // Two-byte zlib header. Its 16-bit value 0x7801 is a multiple of 31, as the header check
  // requires.
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t pos = 0;
  // A do-while loop, so empty input still produces one final block of length 0.
  do {
    // A stored block holds at most 65535 bytes. For example, 100000 bytes give one block of 65535
    // and a last block of 34465.
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    // Sets the final-block bit with block type 00. The rest of this byte is padding, so LEN starts
    // on a byte boundary.
    out.push_back(last ? 1 : 0);
    // LEN is written low byte first, then NLEN, its one's complement, also low byte first.
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n & 0xFF));
    out.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed bytes, appended big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  append_be32(out, (b << 16) | a);
  return out;
}

}  // namespace

// Each row in raw is a filter byte of 0 followed by width × 3 bytes in R, G, B order.
std::vector<uint8_t> demo_png(uint32_t width, uint32_t height, uint32_t from_rgb, uint32_t to_rgb) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
  auto channel = [](uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    // The band covers rows strictly between height/3 and height/3 + height/8. With a height of
    // 240, that is rows 81 to 109.
    bool band = y > height / 3 && y < height / 3 + height / 8;
    for (uint32_t x = 0; x < width; ++x) {
      // Position along the diagonal, scaled to 0..254. With a width of 400 and a height of 200,
      // the bottom-right pixel gets 598 × 255 / 600 = 254.
      int mix = static_cast<int>((x + y) * 255 / (width + height));
      for (int shift : {16, 8, 0}) {
        // Interpolates each channel in integers. With a from channel of 0, a to channel of 200 and
        // a mix of 127, v is 200 × 127 / 255 = 99.
        int v = channel(from_rgb, shift) + (channel(to_rgb, shift) - channel(from_rgb, shift)) * mix / 255;
        // Band pixels keep a third of their distance to white. A v of 99 becomes 255 − 156/3 =
        // 203.
        raw.push_back(static_cast<uint8_t>(band ? 255 - (255 - v) / 3 : v));
      }
    }
  }
  // Fixed eight-byte PNG signature.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  append_be32(header, width);
  append_be32(header, height);
  // Bit depth 8, colour type 2 (truecolour), compression 0, filter 0, interlace 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  png_chunk(png, "IHDR", header);
  png_chunk(png, "IDAT", zlib_stored(raw));
  // IEND carries no data, only its type and CRC.
  png_chunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> demo_pdf(const std::vector<std::string>& lines) {
  // BT opens the text object. Font F1 is set at 12 points, the first line starts at (72, 760), and
  // the leading is 16 units.
  std::string content = "BT /F1 12 Tf 72 760 Td 16 TL\n";
  bool first = true;
  for (const auto& line : lines) {
    std::string escaped;
    for (unsigned char c : line) {
      // Parentheses and backslash would end or break a PDF literal string, so each gets a
      // backslash.
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      escaped += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    // The first line is drawn at the start position. Each later line is preceded by T*, which
    // moves down one leading of 16 units.
    content += (first ? "(" : "T* (") + escaped + ") Tj\n";
    first = false;
  }
  content += "ET\n";

  // Objects are numbered 1 to 5 in vector order, and the "2 0 R", "3 0 R", "4 0 R" and "5 0 R"
  // references rely on that order. The page box is 595 × 842 points. Length is the byte count of
  // the content stream.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::vector<uint8_t> pdf;
  append(pdf, "%PDF-1.4\n");
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Records where each "N 0 obj" begins, for the cross-reference table.
    offsets.push_back(pdf.size());
    append(pdf, std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n");
  }
  size_t xref = pdf.size();
  // The subsection starts at object 0 and has objects + 1 entries. Entry 0 is the free-list head,
  // with generation 65535.
  append(pdf, "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n");
  for (size_t off : offsets) {
    char entry[32];
    // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
    // "n", a space and a newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    append(pdf, entry);
  }
  // startxref gives the byte offset of the "xref" keyword, saved before the table was written.
  append(pdf, "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF\n");
  return pdf;
}

}  // namespace qp::sidecar
