// Links handed to the desktop: the normalised text of a URL.
#pragma once

#include <string>

#include "platform/result.h"

namespace qp::presence {

struct NormalisedUrl {
  std::string text;    // scheme and host in lower case, "/" as the empty path of a web URL,
                       // blanks, non-ASCII bytes and other characters outside URLs percent-encoded
  std::string scheme;  // lower case
};

// Parses `target` as an absolute URL and writes it in normalised form; fails
// with the parser's message when it does not parse.
Result<NormalisedUrl> normalise_url(const std::string& target);

}  // namespace qp::presence
