// KTVOICE in a real terminal, on the real dwpc at 80x25: over a data call that
// KTMODEM holds to a shell running vim, ESC while it dials, and its new-number
// entry's BACKSPACE and RETURN.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ktmodem/ktmodem_data.h"
#include "pc/program_image.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Rewrites KTMODEM.EXE on the drive with `change` applied to its data, as
// modemcfg would.
void patch_ktmodem(const TempFolder& drive,
                   const std::function<void(modem::KtModemData&)>& change) {
  const std::string file = drive.read("KTMODEM.EXE");
  auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->data.size(), sizeof(modem::KtModemData));
  auto data = std::make_unique<modem::KtModemData>();
  std::memcpy(data.get(), image->data.data(), sizeof(modem::KtModemData));
  change(*data);
  std::memcpy(image->data.data(), data.get(), sizeof(modem::KtModemData));
  const auto bytes = pc::encode_program_image(*image);
  drive.write("KTMODEM.EXE", std::string(bytes.begin(), bytes.end()));
}

class VoiceDesk : public TmuxDesk {
 protected:
  // Real time passes while dwpc dials; each wait may take a few patience spans.
  bool wait_long_for_text(const std::string& text, int spans = 4) {
    for (int i = 0; i < spans; ++i)
      if (wait_for_text(text)) return true;
    return false;
  }
};

// The new user's case: vim on a remote shell through KTMODEM, ALT-V, ESC. The
// voice pop-up says the line is in use and leaves it alone: vim is still there,
// in the mode it was in, and the call is up.
TEST_F(VoiceDesk, OverACallToVimThePopUpLeavesTheCallAlone) {
  drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\nKTVOICE\r\n");
  drive_.write("phonebook.txt", "555-0142  exec:env TERM=vt100 PS1='sh> ' /bin/sh -i\n");
  drive_.write("note.txt", "vim-still-here\n");
  patch_ktmodem(drive_, [](modem::KtModemData& k) {
    settings::ModemSettingsBlock& block = k.settings.block;
    block.dial.entry_number[1].assign("555-0142");
    block.entry_baud[1] = 0xA0;  // 2400 baud
    block.entry_screen[1] = 1;
    block.entry_terminal[1] = modem::kTerminalVt100;
  });
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"M-m"});
  ASSERT_TRUE(wait_for_text("555-0142")) << screen();
  keys({"F3"});
  ASSERT_TRUE(wait_long_for_text("sh>")) << screen();
  type("vim -u NONE -N -i NONE note.txt");
  ASSERT_TRUE(wait_long_for_text("\"note.txt\"")) << screen();
  ASSERT_TRUE(wait_for_text("vim-still-here")) << screen();
  const std::string with_vim = screen();

  keys({"M-v"});
  ASSERT_TRUE(wait_for_text("PBX LDS")) << screen();
  EXPECT_TRUE(wait_for_text("Line in use by a data call.")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.find("PBX LDS") == std::string::npos; }))
      << screen();
  // Given the time a changed line or mode would take to show.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(screen().find("INSERT"), std::string::npos) << "vim took nothing from KTVOICE\n"
                                                        << screen();

  // vim still takes keys through the call.
  keys({"i"});
  keys({"-l", "hello "});
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("hello vim-still-here")) << screen() << "\n--- with vim:\n" << with_vim;
  type(":q!");
  ASSERT_TRUE(wait_long_for_text("sh>")) << screen();
  type("echo call-$((40+2))");
  ASSERT_TRUE(wait_long_for_text("call-42")) << "the shell is back after vim, the call up\n"
                                             << screen();
  EXPECT_EQ(drive_.read("note.txt"), "vim-still-here\n");
}

// ESC typed while KTVOICE sends the dial command and waits out the modem's
// dialing ends the pop-up at once, not when the waits are over.
TEST_F(VoiceDesk, EscWhileDialingEndsThePopUpAtOnce) {
  drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTVOICE\r\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"-l", "call 555-0142"});
  ASSERT_TRUE(wait_for_text("C>call 555-0142")) << screen();
  const std::string before = screen();
  keys({"M-v"});
  ASSERT_TRUE(wait_for_text("F2 555-0142")) << screen();
  keys({"F2"});
  ASSERT_TRUE(wait_for_text("DIALING")) << screen();
  const auto esc_at = std::chrono::steady_clock::now();
  keys({"Escape"});
  ASSERT_TRUE(wait_for([&](const std::string& s) { return s == before; })) << screen();
  // The dial and its waits take more than five seconds; ESC, the terminal's
  // escape time and a frame far less.
  EXPECT_LT(std::chrono::steady_clock::now() - esc_at, 2s);
}

// BACKSPACE and RETURN in the new-number entry: the field shows what is stored.
TEST_F(VoiceDesk, TheNewNumberShowsWhatIsStored) {
  drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTVOICE\r\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"-l", "call 555-1234"});
  ASSERT_TRUE(wait_for_text("C>call 555-1234")) << screen();
  keys({"M-v"});
  ASSERT_TRUE(wait_for_text("F2 555-1234")) << screen();
  keys({"F6"});
  ASSERT_TRUE(wait_for_text("Number   :  555-1234")) << screen();
  keys({"-l", "993"});
  ASSERT_TRUE(wait_for_text("Number   :  993-1234")) << screen();
  keys({"BSpace"});
  ASSERT_TRUE(wait_for_text("Number   :  995-1234")) << "the 5 typed over is back\n" << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    const std::size_t at = s.find("Number   :  99");
    return at != std::string::npos && s.compare(at + 14, 6, "      ") == 0;
  })) << "only the stored 99 is shown\n"
      << screen();
  keys({"F1"});
  ASSERT_TRUE(wait_for_text("DIAL NEW NUMBER - F6")) << "help about what is being done\n"
                                                     << screen();
}

}  // namespace
}  // namespace e2e
