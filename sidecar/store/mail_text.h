// Text of mail as this engine writes it: quoted lines, addresses, dates and
// the line that introduces a quoted message (HTML from plain text is in
// html_text.h, reading address lists in mail_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/html_text.h"
#include "store/mail_writer.h"

namespace qp::sidecar {

// Every line prefixed "> " (">" before an empty or already quoted line).
std::string quote_text(const std::string& text);

// ASCII letters in lower case (addresses compare without regard to case).
std::string lower_ascii(std::string_view s);

// Without the white space (space, tab, CR, LF) at either end.
std::string trimmed(std::string_view s);

// Whether an entry's address has the form local@domain, with no white space.
bool is_email_address(std::string_view email);

// "On Tue, 4 Mar 2025 at 10:05, Name <address> wrote:" in local time.
std::string reply_attribution(int64_t ms, const Address& from);

// "Tue, 4 Mar 2025 at 10:05" in local time.
std::string mail_date_text(int64_t ms);

}  // namespace qp::sidecar
