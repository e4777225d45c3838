#include "config/permission_authority.h"

namespace qp::config {

LabelPattern::LabelPattern(std::string text) : text_(std::move(text)) {}
bool LabelPattern::matches(const std::string& label) const { return label == text_; }

std::optional<std::vector<CommandGrant>> PermissionAuthority::check(const std::string&, const std::string&,
                                                                     const std::string&,
                                                                     const CallerOrigin&) const {
  return std::nullopt;
}

PermissionAuthority build_permission_authority() { return {}; }

}  // namespace qp::config
