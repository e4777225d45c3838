// Subscribed calendars: reading a published calendar's link over the network
// (libcurl, bounded in time and size) and reading every subscription again
// once an hour.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/result.h"

namespace qp::sidecar {

struct MethodContext;

inline constexpr size_t kCalendarFileMaxBytes = 5u * 1024 * 1024;
inline constexpr int64_t kSubscriptionEveryMs = 60 * 60 * 1000;

struct CalendarFeedLimits {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds total_timeout{std::chrono::seconds(30)};
  // A download slower than a byte a second for this long is given up.
  std::chrono::seconds stall_timeout{15};
  size_t max_bytes = kCalendarFileMaxBytes;
};

// A link the user gave, checked: http, https or webcal (read over https).
struct CalendarLink {
  std::string given;     // trimmed, as the user wrote it
  std::string read_url;  // what is fetched
  std::string host;
};

// Fails with a sentence for the page when the link is not one to read.
Result<CalendarLink> check_calendar_link(std::string_view text);

class CalendarFeeds {
 public:
  explicit CalendarFeeds(CalendarFeedLimits limits = {}, std::optional<std::filesystem::path> ca_bundle = std::nullopt)
      : limits_(limits), ca_bundle_(std::move(ca_bundle)) {}

  // The link's text, or why it could not be read, as the page shows it. Blocks
  // for at most the total time-out. Any thread.
  Result<std::string> download(const CalendarLink& link) const;

  // Held while the hourly reading runs, so two never overlap.
  std::mutex& refreshing() { return refreshing_; }

 private:
  CalendarFeedLimits limits_;
  std::optional<std::filesystem::path> ca_bundle_;
  std::mutex refreshing_;
};

// Reads every subscription whose last reading is an hour old (or from a
// clock that went back) and puts its events in place of the old ones; a
// failure is kept as the subscription's error and its events stay. The
// network is read without the store lock. Returns how many were read.
int refresh_due_subscriptions(MethodContext& ctx);

}  // namespace qp::sidecar
