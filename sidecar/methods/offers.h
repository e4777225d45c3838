// Pick-a-time offers, picks and their notices.
#pragma once

#include <string>

namespace qp::sidecar {

// The address of the pick-a-time service this engine makes links on:
// QUILLPOST_PICK_BASE, else the stand-in's own, without a trailing "/".
std::string pick_base();

}  // namespace qp::sidecar
