#pragma once
// The real-time driver of one machine: runs the DOS side, shows what changed
// on the terminal, turns terminal bytes into key presses, and sleeps in poll()
// while the DOS side has nothing to do, until the next key, signal, device
// event or byte from a serial back-end.
//
// The machine yields to the driver both when guest code idles (a key wait, a
// status poll: it says when it wants to run again) and when a running slice
// is used up (it runs on at once). The screen is drawn when the DOS side has
// yielded, at most once a frame while it keeps changing, and at once when
// keys were typed since the last frame, so that an echo shows without delay.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/desk_overlay.h"
#include "host/signal_watch.h"
#include "host/status_line.h"
#include "host/transfers/transfer_desk.h"
#include "host/user_terminal/key_decoder.h"
#include "host/user_terminal/screen_differ.h"
#include "host/user_terminal/terminal_writer.h"
#include "pc/machine.h"

namespace host {

// The video state of the machine's current mode, viewing its memory in place.
VideoSnapshot video_snapshot(pc::Machine& m);

// Whether a program has drawn: video memory (both adapters' and the mode byte)
// against what it held when the watch began.
class VideoWatch {
 public:
  explicit VideoWatch(const pc::Machine& m);
  bool changed() const;

 private:
  const pc::Machine& m_;
  std::vector<std::uint8_t> start_;
};

// keys_ran_out: input that is no terminal has ended, every key of it has been
// read, and the program waits for another. quit: the user typed CTRL-] q.
enum class DeskEnd { dos_finished, stopped, signal, input_closed, keys_ran_out, quit };

struct DeskResult {
  DeskEnd end = DeskEnd::dos_finished;
  int signal = 0;          // DeskEnd::signal
  std::string diagnostic;  // DeskEnd::stopped
};

struct DeskIo {
  int input_fd = 0;  // terminal bytes; -1 for none
  // Input that is not a terminal (a pipe, a file) types its lines: LF is ENTER.
  bool input_is_terminal = true;
  // The desk's terminal, open from the start; or none, and then
  // open_when_drawn is asked once the program changes video memory.
  std::unique_ptr<TerminalWriter> writer;
  std::function<std::unique_ptr<TerminalWriter>()> open_when_drawn;
  // Called after each round; the headless run flushes standard output here.
  std::function<void()> after_round;
  // Descriptors of the serial back-ends: input on them wakes the loop, and
  // serial_readable hears which were readable.
  std::function<std::vector<int>()> serial_fds;
  std::function<void(int fd)> serial_readable;
  // The COM port with a call up (DCD on), asked when the user quits; 0 for none.
  std::function<int()> call_up;
  // The status line below the PC's screen; none for no status line.
  std::optional<StatusDrawer> status;
  // CTRL-] s and CTRL-] r: file transfers on the COM lines; null for none.
  transfers::TransferDesk* transfers = nullptr;
};

class DeskLoop {
 public:
  DeskLoop(pc::Machine& m, SignalWatch& signals, DeskIo io, KeyDecoderOptions keys = {});
  ~DeskLoop();
  DeskLoop(const DeskLoop&) = delete;
  DeskLoop& operator=(const DeskLoop&) = delete;

  // Runs until the DOS side ends, the machine stops, a terminating signal
  // arrives, the terminal's input ends, or other input has ended and the
  // program waits for a key that cannot come.
  DeskResult run();

  // Gives the terminal back (before printing a diagnostic).
  void close_terminal();
  bool has_terminal() const { return io_.writer != nullptr; }

 private:
  bool run_dos_side();
  bool handle_signals(DeskResult* result);
  void expire_keys();
  // Draws when the screen changed and a frame is due (or keys were typed).
  void draw_if_due();
  bool screen_changed();
  void render();
  void open_terminal_if_drawn();
  void force_full();
  pc::Nanos wake_time(bool busy) const;
  // Sleeps in poll() until wake, a signal or input; decodes what came in.
  void wait_and_read(pc::Nanos wake);
  // Keys wait here until the BIOS ring has room: a paste or a burst of typed
  // keys reaches the program whole, as fast as it reads, rather than
  // overflowing the 15 places of the ring at once.
  void press(const std::vector<KeyWord>& keys);
  // CTRL-] q, ?, s, r and ESC.
  void run_commands();
  // The transfer's lines in the overlay as they are now; their keys.
  void show_transfer();
  bool status_line_shown() const;
  void feed_keyboard();
  std::size_t keyboard_room() const;
  bool keys_ran_out() const;

  pc::Machine& m_;
  SignalWatch& signals_;
  DeskIo io_;
  KeyDecoder decoder_;
  ScreenDiffer differ_;
  // What the last frame was drawn from, so that an unchanged screen costs a
  // comparison rather than a render.
  std::vector<std::uint8_t> drawn_from_;
  std::optional<VideoWatch> video_watch_;
  bool bell_pending_ = false;
  pc::Nanos last_bell_ = -pc::kSecond;
  std::deque<KeyWord> typed_ahead_;
  DeskOverlay overlay_;
  bool quit_ = false;
  bool input_open_ = true;
  // Keys came since the screen was last drawn: the next change shows at once.
  bool keys_since_draw_ = false;
  pc::Nanos last_draw_ = -pc::kSecond;
  bool draw_pending_ = false;  // a changed screen waits for its frame
};

}  // namespace host
