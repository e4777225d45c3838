// The host of the links that the user interface wraps around a message's
// inline images; a navigation to it becomes the "email-image" event. It lies
// under the reserved top-level domain .invalid, so it can never be a real site.
#pragma once

namespace qp::shell {

inline constexpr const char* kImageLinkHost = "images.quillpost.invalid";

}  // namespace qp::shell
