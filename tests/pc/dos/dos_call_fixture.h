#pragma once
// A machine booted on a fresh host folder as drive C:, with INT 21h calls made
// from a test segment and the INT 24h calls they raise recorded and answered
// from a script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/boot.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_files.h"
#include "pc/machine.h"

namespace pc::dos_test {

namespace fs = std::filesystem;

constexpr std::uint16_t kSeg = 0x2000;  // test data: names, FCBs, transfer area, buffers
constexpr std::uint16_t kName = 0x0000;
constexpr std::uint16_t kFcb = 0x0100;
constexpr std::uint16_t kDta = 0x0200;
constexpr std::uint16_t kData = 0x1000;
constexpr FarPtr kCriticalHandler{0x3000, 0x0000};

constexpr std::uint8_t kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3;

inline std::string read_host(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct CriticalCall {
  std::uint8_t ah, al;
  std::uint16_t di;
  FarPtr device;
  // The error, in DI's low byte.
  std::uint8_t code() const { return static_cast<std::uint8_t>(di); }
};

class DosCallFixture : public ::testing::Test {
 protected:
  // `prefix` names the temporary folder, so that one left behind says whose it is.
  explicit DosCallFixture(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
    root_ = mkdtemp(tmpl.data());
    drive_c_ = root_ / "c";
    drive_a_ = root_ / "a";
    fs::create_directories(drive_c_);
    fs::create_directories(drive_a_);
  }
  ~DosCallFixture() override {
    machine_.reset();
    std::error_code ec;
    // A test may have taken the write permission away.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(drive_c_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  void boot(DosVersion version, bool with_drive_a = false) {
    machine_.reset();
    MachineConfig config;
    config.dos = version;
    config.drive_c = drive_c_;
    if (with_drive_a) config.drive_a = drive_a_;
    machine_ = std::make_unique<Machine>(config);
    pc::boot(*machine_);
    set_dta(kDta);
  }

  Machine& m() { return *machine_; }
  Memory& mem() { return m().memory(); }
  DosFiles& files() { return m().dos().files(); }

  Registers regs(std::uint8_t ah, std::uint8_t al = 0) {
    Registers r = m().registers();
    r.ds = kSeg;
    r.es = kSeg;
    r.set_ah(ah);
    r.set_al(al);
    return r;
  }
  Registers int21(Registers r) {
    m().interrupt(0x21, r);
    return r;
  }
  void put(std::uint16_t offset, std::string_view text) {
    mem().write_block(FarPtr{kSeg, offset}.linear(), text.data(), text.size());
    mem().write8(FarPtr{kSeg, static_cast<std::uint16_t>(offset + text.size())}, 0);
  }
  void set_dta(std::uint16_t offset) {
    Registers r = regs(0x1A);
    r.dx = offset;
    int21(r);
  }

  // ---- handle calls ----
  Registers name_call(std::uint8_t ah, std::uint8_t al, const std::string& name,
                      std::uint16_t cx = 0) {
    put(kName, name);
    Registers r = regs(ah, al);
    r.dx = kName;
    r.cx = cx;
    return int21(r);
  }
  Registers create(const std::string& name, std::uint16_t attributes = 0) {
    return name_call(0x3C, 0, name, attributes);
  }
  Registers open(const std::string& name, std::uint8_t access) {
    return name_call(0x3D, access, name);
  }
  Registers write(std::uint16_t handle, const std::string& data) {
    mem().write_block(FarPtr{kSeg, kData}.linear(), data.data(), data.size());
    Registers r = regs(0x40);
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(data.size());
    r.dx = kData;
    return int21(r);
  }
  Registers read(std::uint16_t handle, std::uint16_t count) {
    Registers r = regs(0x3F);
    r.bx = handle;
    r.cx = count;
    r.dx = kData;
    return int21(r);
  }

  // ---- critical errors ----
  // Records each INT 24h, runs `during_` (what the user does before answering)
  // and answers with the next of `answers_`.
  void install_critical_handler() {
    m().register_handler(kCriticalHandler, [this](Registers& r) {
      calls_.push_back({r.ah(), r.al(), r.di, FarPtr{r.bp, r.si}});
      if (during_) during_();
      if (answers_.empty()) {
        ADD_FAILURE() << "INT 24h called with no answer scripted";
        r.set_al(kFail);
        return;
      }
      r.set_al(answers_.front());
      answers_.pop_front();
    });
    m().set_vector(0x24, kCriticalHandler);
  }

  fs::path root_, drive_c_, drive_a_;
  std::unique_ptr<Machine> machine_;
  std::vector<CriticalCall> calls_;
  std::deque<std::uint8_t> answers_;
  std::function<void()> during_;
};

}  // namespace pc::dos_test
