#pragma once
// Far ends for the transfer tests, in virtual time: a line that records what
// crosses it both ways and answers through a timer of its own, and on it an
// XMODEM sender and an XMODEM receiver whose every answer a test can bend
// (tampered blocks, lost ACKs, silence, noise).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/line/serial_line.h"
#include "pc/line/serial_test_lines.h"

namespace transfertest {

using pc::kMillisecond;
using pc::kNever;
using pc::kSecond;
using pc::Nanos;

inline constexpr std::uint8_t SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15;
inline constexpr std::size_t kBlock = 128;
// How long a peer takes to answer.
inline constexpr Nanos kTurnaround = 2 * kMillisecond;

struct Timed {
  std::uint8_t byte;
  Nanos at;
};

class PeerLine : public pc::SerialLine {
 public:
  bool dcd = true;
  std::vector<Timed> from_pc;  // when each byte left the PC's UART
  std::vector<Timed> to_pc;    // when the PC's UART took each byte
  pc::LineFormat format;

  void reply(Nanos at, std::string_view bytes) {
    for (char c : bytes) queue_.push(static_cast<std::uint8_t>(c), at);
  }
  void set_timer(Nanos at) { timer_ = at; }
  std::size_t pending() const { return queue_.size(); }
  // When each frame the PC sent began: SOH, a number and its complement.
  std::vector<Nanos> frame_starts() const {
    std::vector<Nanos> out;
    for (std::size_t i = 0; i + 2 < from_pc.size(); ++i)
      if (from_pc[i].byte == SOH &&
          from_pc[i + 1].byte == static_cast<std::uint8_t>(~from_pc[i + 2].byte))
        out.push_back(from_pc[i].at);
    return out;
  }
  // Bytes the PC sent of one value.
  std::vector<Nanos> times_of(std::uint8_t byte) const {
    std::vector<Nanos> out;
    for (const Timed& t : from_pc)
      if (t.byte == byte) out.push_back(t.at);
    return out;
  }

  void transmit(std::uint8_t byte, Nanos now) override {
    from_pc.push_back({byte, now});
    if (armed) byte_from_pc(byte, now);
  }
  std::optional<std::uint8_t> receive(Nanos now) override {
    std::optional<std::uint8_t> b = queue_.take(now);
    if (b) to_pc.push_back({*b, now});
    return b;
  }
  Nanos next_event(Nanos now) override { return std::min(queue_.next_ready(now), timer_); }
  void poll(Nanos now) override {
    if (timer_ > now) return;
    timer_ = kNever;
    timer(now);
  }
  void set_format(const pc::LineFormat& f, Nanos) override { format = f; }
  pc::ModemStatusLines status(Nanos) const override {
    return {.cts = true, .dsr = true, .ri = false, .dcd = dcd};
  }

  // Until armed the peer only listens (the modem set-up, typed keys).
  bool armed = false;

 protected:
  virtual void byte_from_pc(std::uint8_t byte, Nanos now) = 0;
  virtual void timer(Nanos) {}

 private:
  pc::TimedBytes queue_;
  Nanos timer_ = kNever;
};

inline std::string frame_of(std::uint8_t number, const std::string& data) {
  std::string f = {static_cast<char>(SOH), static_cast<char>(number), static_cast<char>(~number)};
  f += data;
  std::uint8_t sum = 0;
  for (char c : data) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  f.push_back(static_cast<char>(sum));
  return f;
}

// Sends `data` in blocks on the PC's NAKs and ACKs, then EOT.
class SenderPeer : public PeerLine {
 public:
  explicit SenderPeer(std::string data) {
    data.append((kBlock - data.size() % kBlock) % kBlock, '\x1A');
    for (std::size_t i = 0; i < data.size(); i += kBlock) blocks.push_back(data.substr(i, kBlock));
  }

  std::vector<std::string> blocks;
  // The frame as sent on this attempt at the block (index from 0); empty for
  // silence.
  std::function<std::string(std::size_t block, int attempt, std::string frame)> tamper;
  // False: the ACK for the block is lost and the block goes again.
  std::function<bool(std::size_t block)> take_ack;
  // Called once the block's ACK has been taken.
  std::function<void(std::size_t block)> on_acknowledged;
  bool silent = false;
  bool eot_acknowledged = false;
  std::size_t block = 0;

 protected:
  void byte_from_pc(std::uint8_t byte, Nanos now) override {
    if (silent || eot_acknowledged) return;
    if (byte == ACK) {
      if (eot_sent_) {
        eot_acknowledged = true;
        return;
      }
      if (started_ && (!take_ack || take_ack(block))) {
        if (on_acknowledged) on_acknowledged(block);
        ++block;
        attempt_ = 0;
      }
    } else if (byte != NAK) {
      return;
    }
    started_ = true;
    if (block == blocks.size()) {
      eot_sent_ = true;
      reply(now + kTurnaround, std::string(1, static_cast<char>(EOT)));
      return;
    }
    std::string f = frame_of(static_cast<std::uint8_t>(block + 1), blocks[block]);
    if (tamper) f = tamper(block, attempt_, f);
    ++attempt_;
    reply(now + kTurnaround, f);
  }

 private:
  bool started_ = false;
  bool eot_sent_ = false;
  int attempt_ = 0;
};

// Takes the PC's blocks: a whole good frame of the next number is kept and
// acknowledged, a repeat acknowledged, anything else answered with NAK; a
// frame cut short is answered once the line has been quiet for a second.
class ReceiverPeer : public PeerLine {
 public:
  std::vector<std::string> blocks;   // kept, in order, once each
  std::vector<std::uint8_t> frames;  // block number of every whole frame
  // What the line does to a byte of a frame (index of the frame, of the byte
  // in it): nullopt drops it.
  std::function<std::optional<std::uint8_t>(std::size_t frame, std::size_t at, std::uint8_t byte)>
      noise;
  // The answer to a good frame, given how often this number came; nullopt
  // for none.
  std::function<std::optional<std::uint8_t>(std::uint8_t number, int seen)> answer;
  // The answer to the nth EOT (from 1).
  std::function<std::optional<std::uint8_t>(int nth)> eot_answer;
  int eots = 0;
  int cut_frames = 0;

 protected:
  void byte_from_pc(std::uint8_t byte, Nanos now) override {
    if (frame_.empty()) {
      if (byte == EOT) return end_of_file(now);
      if (byte != SOH) return;
    }
    std::optional<std::uint8_t> b = byte;
    if (noise && !frame_.empty()) b = noise(frame_count_, frame_.size(), byte);
    if (b) frame_.push_back(static_cast<char>(*b));
    set_timer(now + kSecond);
    if (frame_.size() == 3 + kBlock + 1) take_frame(now);
  }
  void timer(Nanos now) override {
    if (frame_.empty()) return;
    ++cut_frames;
    frame_.clear();
    ++frame_count_;
    send(now, NAK);
  }

 private:
  void send(Nanos now, std::optional<std::uint8_t> b) {
    if (b) reply(now + kTurnaround, std::string(1, static_cast<char>(*b)));
  }
  void end_of_file(Nanos now) {
    ++eots;
    send(now, eot_answer ? eot_answer(eots) : std::optional<std::uint8_t>(ACK));
  }
  void take_frame(Nanos now) {
    set_timer(kNever);
    const auto number = static_cast<std::uint8_t>(frame_[1]);
    const std::string data = frame_.substr(3, kBlock);
    const bool good = frame_ == frame_of(number, data);
    frame_.clear();
    ++frame_count_;
    if (!good) return send(now, NAK);
    frames.push_back(number);
    const int seen = static_cast<int>(std::count(frames.begin(), frames.end(), number));
    const auto expected = static_cast<std::uint8_t>(blocks.size() + 1);
    std::optional<std::uint8_t> reply_byte = NAK;
    if (number == expected) {
      reply_byte = ACK;
    } else if (number == static_cast<std::uint8_t>(expected - 1)) {
      reply_byte = ACK;  // a repeat: our ACK was lost
    }
    if (answer && reply_byte == ACK) reply_byte = answer(number, seen);
    if (number == expected && reply_byte == ACK) blocks.push_back(data);
    send(now, reply_byte);
  }

  std::string frame_;
  std::size_t frame_count_ = 0;
};

}  // namespace transfertest
