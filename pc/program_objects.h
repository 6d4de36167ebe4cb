#pragma once
// Host-side objects a program keeps beyond its memory (KTMODEM's terminal
// emulator), owned by the machine for as long as it runs. The program's data
// names one by a handle; a handle that names nothing (0, or one from another
// machine's run) finds nothing, so the program makes the object anew.
#include <cstdint>
#include <map>
#include <memory>

namespace pc {

class ProgramObject {
 public:
  virtual ~ProgramObject() = default;
};

class ProgramObjects {
 public:
  // The object's handle: never 0, and never one in use.
  std::uint16_t keep(std::unique_ptr<ProgramObject> object) {
    while (next_ == 0 || objects_.contains(next_)) ++next_;
    const std::uint16_t handle = next_++;
    objects_[handle] = std::move(object);
    return handle;
  }
  ProgramObject* find(std::uint16_t handle) const {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  void release(std::uint16_t handle) { objects_.erase(handle); }
  std::size_t size() const { return objects_.size(); }

 private:
  std::map<std::uint16_t, std::unique_ptr<ProgramObject>> objects_;
  std::uint16_t next_ = 1;
};

}  // namespace pc
