// Names shared by the account keeping methods and the cloud drives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "methods/method_table.h"

namespace qp::sidecar {

// An account's display name as kept: white space folded, trimmed, 40 characters at most.
std::string folded_account_name(std::string_view typed);

// Where the token of a connected drive is kept in the secret store.
std::string drive_secret_key(int64_t storage_id);

// The addresses a provider's consent page offers: the accounts of that mail
// provider already here (so a reconnect is one click), else `sample`.
std::vector<std::string> known_addresses(MethodContext& ctx, std::string_view provider, std::string sample);

}  // namespace qp::sidecar
