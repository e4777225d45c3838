// The words of the demo mail: people, conversations in several languages,
// newsletters, shops and notification senders. Plain data, no logic.
#pragma once

#include <span>
#include <string_view>

namespace qp::sidecar::demo {

struct Person {
  std::string_view name;
  std::string_view email;
  std::string_view lang;  // "en", "de", "fr", "sv", "es": the language of quote headers
};

// The account owner's two identities.
inline constexpr Person kMeGmail{"Maya Lindqvist", "maya.lindqvist@gmail.com", "en"};
inline constexpr Person kMeStudio{"Maya Lindqvist", "maya@lindqvist.studio", "en"};

enum class Attach { none, png, pdf, inline_png };

struct Line {
  int who;  // 0: the correspondent, 1: me, 2: the second correspondent
  std::string_view text;
  Attach attach = Attach::none;
  std::string_view attachment_name = {};
  std::string_view english = {};  // the line in English when it is written in another language
};

struct Script {
  int account;  // 1 (Gmail) or 2 (studio)
  int person;   // index into people()
  int second;   // index into people(), or -1
  std::string_view subject;
  std::string_view category;  // built-in category id
  std::string_view folder;    // an extra label or folder id, or empty
  bool plain_text;            // the correspondent writes plain text only
  std::span<const Line> lines;
};

struct Publisher {
  std::string_view name;
  std::string_view email;
  std::string_view site;          // https origin of the links and pictures
  std::string_view pixel;         // tracking picture address (may be a known tracker)
  std::string_view gmail_label;   // CATEGORY_* label
  std::string_view category;      // built-in category id
  std::span<const std::string_view> headlines;
  std::string_view blurb;
};

struct Shop {
  std::string_view name;
  std::string_view email;
  std::string_view item;
  std::string_view currency;
  bool pdf;  // the receipt comes as a PDF too
};

struct Notifier {
  std::string_view name;
  std::string_view email;
  std::string_view gmail_label;
  std::span<const std::string_view> subjects;  // "{n}" is replaced by a number
  std::string_view body;                        // "{n}" likewise
  std::string_view pixel;                       // empty: none
};

std::span<const Person> people();
std::span<const Script> scripts();
std::span<const Publisher> publishers();
std::span<const Shop> shops();
std::span<const Notifier> notifiers();

}  // namespace qp::sidecar::demo
