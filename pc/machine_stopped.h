#pragma once
#include <stdexcept>
#include <string>

namespace pc {

// Thrown on the driver's side when the machine stops with a diagnostic.
class MachineStopped : public std::runtime_error {
 public:
  explicit MachineStopped(const std::string& diagnostic) : std::runtime_error(diagnostic) {}
};

}  // namespace pc
