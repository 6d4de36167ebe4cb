#pragma once
// A far end that plays a fixed script on the machine's clock: say a text, wait
// for a text, pause, hang up. For tests of anything that places calls.
//
// The script starts at the first `poll` and runs its steps in order. What the
// far end heard and whether the modem hung up go into a shared `Record`, which
// outlives the far end (the modem destroys it with the call). Far ends of
// several calls may share one record; it then tells about all of them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pc/line/far_end.h"

namespace pc {

class ScriptedFarEnd : public FarEnd {
 public:
  struct Record {
    std::string heard;              // every byte the modem sent, in order
    bool hung_up_by_modem = false;  // while the far end was still on the line
    Nanos hung_up_at = kNever;      // time of the last poll before the hang-up
  };

  explicit ScriptedFarEnd(std::shared_ptr<Record> record = std::make_shared<Record>());

  // Script building, in call order.
  ScriptedFarEnd& say(std::string text);     // makes text ready to receive
  ScriptedFarEnd& expect(std::string text);  // waits until text is heard
  ScriptedFarEnd& pause(Nanos duration);     // waits this long
  ScriptedFarEnd& drop_line();               // the far end hangs up

  const std::shared_ptr<Record>& record() const { return record_; }
  bool script_done() const { return next_step_ == steps_.size(); }

  void send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> out) override;
  bool alive() override { return !dropped_ && !hung_up_; }
  void hang_up() override;
  Nanos next_event(Nanos now) override;
  void poll(Nanos now) override;

 private:
  enum class StepKind { say, expect, pause, drop_line };
  struct Step {
    StepKind kind;
    std::string text;
    Nanos duration = 0;
  };

  // Runs every step that can complete by `now_`.
  void run();

  std::shared_ptr<Record> record_;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  bool started_ = false;
  Nanos now_ = 0;
  Nanos step_began_ = 0;         // when the current step became current
  std::size_t expect_from_ = 0;  // heard text before this was matched already
  std::string outgoing_;
  std::size_t outgoing_pos_ = 0;
  bool dropped_ = false;
  bool hung_up_ = false;
};

}  // namespace pc
