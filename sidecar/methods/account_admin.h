// Names shared by the account keeping methods and the cloud drives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qp::sidecar {

// An account's display name as kept: white space folded, trimmed, 40 characters at most.
std::string folded_account_name(std::string_view typed);

// Where the token of the drive connected for an account is kept in the secret store.
std::string drive_secret_key(int64_t storage_id);

}  // namespace qp::sidecar
