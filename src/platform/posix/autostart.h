// Start at login as an XDG autostart entry ($XDG_CONFIG_HOME/autostart), per user.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace qp::platform::posix {

// The name of the program's desktop file, which its autostart entry shares:
// "Quillpost" → "quillpost.desktop".
std::string desktop_file_name(const std::string& product_name);

class XdgAutostart {
 public:
  // `name`: the product name (entry name and file name); `exe`: the running
  // program; `args`: the launch arguments ("--hidden").
  XdgAutostart(std::string name, std::filesystem::path exe, std::vector<std::string> args);

  // Writes (or rewrites) the entry with the program's current path. Any thread.
  Status enable() const;
  // Removes the entry; a missing entry is no error.
  Status disable() const;
  // True when the entry exists and is not switched off by the desktop.
  Result<bool> enabled() const;

  std::filesystem::path entry_path() const;

 private:
  std::string name_;
  std::filesystem::path exe_;
  std::vector<std::string> args_;
};

}  // namespace qp::platform::posix
