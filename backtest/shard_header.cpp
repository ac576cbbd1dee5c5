// The shard line: written as key=value pairs, read back by key.
#include "backtest/shard_header.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

namespace zelvora::backtest {
namespace {

// 64-bit FNV-1a: a digest to tell data apart, not a defence against forgery.
class Digest {
 public:
  // FNV-1a mixes in one byte at a time: XOR, then multiply by the FNV prime, wrapping modulo 2^64.
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ ^= bytes[i];
      value_ *= 0x100000001b3ull;
    }
  }
  std::string Text() const {
    char text[17];
    // The digest is zero-padded to 16 lowercase hex digits, and the 17th char holds the
    // terminating null.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
    return text;
  }

 private:
  // This is the FNV-1a 64-bit offset basis, so a digest of no bytes is this value.
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("._:+-/", c) != nullptr;
}

// Any byte that is not plain becomes %XX in uppercase hex, so "a b,c" becomes "a%20b%2Cc". Blanks
// and commas therefore never appear raw, which the blank split and the set= comma split rely on.
std::string Encode(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (Plain(c)) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// Text other than %XX is kept as it is, so plain values decode to themselves. A '%' needs two hex
// digits after it: "%41" gives "A", while "%4" or "%4G" fails.
bool Decode(const std::string& text, std::string& value) {
  value.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      value += text[i];
      continue;
    }
    unsigned byte = 0;
    if (i + 2 >= text.size() ||
        std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16).ptr != text.data() + i + 3) {
      return false;
    }
    value += static_cast<char>(byte);
    // Skips the two hex digits just read.
    i += 2;
  }
  return true;
}

template <typename T>
bool Number(const std::string& text, T& value) {
  // The whole text must be one number with nothing after it. Empty text, a leading '+' or blank,
  // or a value that overflows T fails.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Empty parts are kept: "a,,b" gives {"a", "", "b"} and "" gives {""}. For the last part, at is
// npos, and substr clamps the length to the end.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

// Counts and the digests in names and set= are written raw because they hold only digits or hex.
// Free text is percent-encoded.
std::string ShardHeader::Format() const {
  std::string line = kShardLineStart;
  line += "version=" + Encode(version) + " shard=" + std::to_string(shard) + "/" +
          std::to_string(shards) + " top=" + std::to_string(top) + " rows=" + std::to_string(rows) +
          " sets=" + std::to_string(setCount) + " names=" + names + " window=" + Encode(window) +
          " x=" + Encode(x) + " y=" + Encode(y) + " z=" + Encode(z) + " options=" + Encode(options);
  for (const ShardSet& s : sets) {
    line += " set=" + Encode(s.name) + "," + std::to_string(s.from) + "," +
            std::to_string(s.to) + "," + std::to_string(s.fromDate) + "," +
            std::to_string(s.toDate) + "," + s.digest;
  }
  return line;
}

Result<ShardHeader> ParseShardHeader(const std::string& line) {
  ShardHeader h;
  if (line.rfind(kShardLineStart, 0) != 0) {
    return Status::Failure("its first line is not the shard line a run with --shard or --top-csv writes");
  }
  std::map<std::string, std::string> values;
  // Items are split on single blanks, so two blanks in a row give an empty item, which fails the
  // key=value test.
  for (const std::string& item : Split(line.substr(std::strlen(kShardLineStart)), ' ')) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      return Status::Failure("its shard line holds \"" + item + "\", which is no key=value");
    }
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    // set= may repeat, and each one is appended in order. For any other key that appears twice,
    // the later value replaces the earlier one.
    if (key == "set") {
      const std::vector<std::string> f = Split(value, ',');
      ShardSet s;
      if (f.size() != 6 || !Decode(f[0], s.name) || !Number(f[1], s.from) ||
          !Number(f[2], s.to) || !Number(f[3], s.fromDate) || !Number(f[4], s.toDate)) {
        return Status::Failure("its shard line's data set \"" + value + "\" is not name,from,to,dates,digest");
      }
      // The digest is kept as given. A merge compares it against RecordsDigest.
      s.digest = f[5];
      h.sets.push_back(s);
    } else if (!Decode(value, values[key])) {
      return Status::Failure("its shard line's " + key + " is not percent-encoded");
    }
  }
  // Every fixed key must be present, and unknown keys are ignored.
  for (const char* key : {"version", "shard", "top", "rows", "sets", "names", "window", "x", "y", "z", "options"}) {
    if (values.count(key) == 0) {
      return Status::Failure(std::string("its shard line has no ") + key + "=");
    }
  }
  const std::string& shard = values["shard"];
  const std::size_t slash = shard.find('/');
  // K/N needs 1 <= K <= N: "2/4" passes, while "0/4" and "5/4" fail.
  if (slash == std::string::npos || !Number(shard.substr(0, slash), h.shard) ||
      !Number(shard.substr(slash + 1), h.shards) || h.shard < 1 || h.shard > h.shards) {
    return Status::Failure("its shard line's shard=" + shard + " is not K/N");
  }
  if (!Number(values["top"], h.top) || !Number(values["rows"], h.rows) ||
      !Number(values["sets"], h.setCount)) {
    return Status::Failure("its shard line's top=, rows= or sets= is not a count");
  }
  h.version = values["version"];
  h.names = values["names"];
  h.window = values["window"];
  h.x = values["x"];
  h.y = values["y"];
  h.z = values["z"];
  h.options = values["options"];
  return h;
}

// The range is inclusive. If from > to, nothing is added and the result is the offset basis.
std::string RecordsDigest(const PriceHistory& history, std::int32_t from, std::int32_t to) {
  Digest d;
  for (std::int32_t r = from; r <= to; ++r) {
    const float close = history.Close(r);
    const std::int32_t date = history.Date(r);
    // The raw bytes of each value are hashed, so the digest follows the machine's float and
    // integer byte layout.
    d.Add(&close, sizeof close);
    d.Add(&date, sizeof date);
  }
  return d.Text();
}

std::string NamesDigest(const std::vector<std::string>& names) {
  Digest d;
  // Each name's terminating null is hashed too, so {"ab","c"} and {"a","bc"} give different
  // digests.
  for (const std::string& n : names) d.Add(n.c_str(), n.size() + 1);
  return d.Text();
}

}  // namespace zelvora::backtest
