// The one URL normaliser: every address the shell decides on or hands to the
// desktop (navigations, web and mail links, meeting links, the bridge's
// caller) is read by it, the way a browser's address parser reads it.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace qp::platform {

struct NormalisedUrl {
  std::string scheme;  // lower case
  bool has_host = false;
  std::string host;   // as written out: lower case for web schemes, escapes kept
  std::string path;   // as written out, escapes kept
  bool has_query = false;
  std::string text;   // the whole address as written out
};

// Reads `text` as an absolute URL:
// - blanks and controls at either end dropped, tabs and line breaks dropped;
// - for http, https, ws, wss and ftp: backslashes before the query read as
//   slashes and any run of slashes after the scheme as "//";
// - characters that may not stand in a URL (blanks, non-ASCII bytes, `"<>\^`{|}`,
//   brackets outside the host, a second "#", a "%" that starts no escape)
//   percent-encoded; escapes kept exactly as written;
// - scheme in lower case; for those schemes and file, the host in lower case,
//   a default or empty port dropped and an empty path written "/".
// Fails with the URL parser's message, or "empty host" for a web address
// without one. Any thread.
Result<NormalisedUrl> normalise_url(std::string_view text);

}  // namespace qp::platform
