// The transfer dialogue as keys reach it: fields, choices, completion of names
// from the drive folder, names refused for leaving it, and the choices the desk
// keeps from one opening to the next.
#include "host/transfers/transfer_dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/transfers/transfer_desk.h"
#include "pc/line/serial_test_lines.h"

namespace transfers_test {
namespace {

namespace fs = std::filesystem;
using host::transfers::DialogueChoices;
using host::transfers::Direction;
using host::transfers::PortChoice;
using host::transfers::Protocol;
using host::transfers::TransferDialogue;
using Outcome = TransferDialogue::Outcome;

// Presses keys on a transfer dialogue and reads back its lines, its message and the request it
// would start. The fixture gives every test a real drive folder, with a file just outside it and a
// link leading there, so that completion and refusals work on actual paths. A key returns whether
// the dialogue stays open, starts or is cancelled, and the request is read after a start. The last
// test goes through the desk instead, which opens dialogues itself and remembers their choices per
// direction.
host::KeyWord word(std::string_view name) { return host::key_word_from_name(name).value(); }

class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("dialogue-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an aborted run under the same name would spoil the completion and "no such
    // file" tests.
    fs::remove_all(root_);
    drive_ = root_ / "drive";
    fs::create_directories(drive_ / "sub");
    for (const char* name : {"notes.txt", "notes.bin", "sub/inner.txt"})
      std::ofstream(drive_ / name) << "x";
    std::ofstream(root_ / "outside.txt") << "secret";
    // The link's own path lies inside the drive folder, so only following it shows that the file
    // is outside.
    fs::create_symlink(root_ / "outside.txt", drive_ / "link.txt");
  }
  void TearDown() override { fs::remove_all(root_); }

  // By default there is no earlier choice and a single port, COM1, without a carrier.
  TransferDialogue dialogue(Direction d, DialogueChoices last = {},
                            std::vector<PortChoice> ports = {{1, false}}) {
    return TransferDialogue(d, std::move(ports), last, drive_);
  }
  // Returns the outcome of the last key alone. Empty text presses nothing and gives `open`.
  static Outcome type(TransferDialogue& t, std::string_view text) {
    Outcome o = Outcome::open;
    for (char c : text) o = t.key(host::key_word_from_char(static_cast<std::uint8_t>(c)));
    return o;
  }
  // Returns the whole first line that contains the label, or "" if none does, so tests also use it
  // to show that a field is absent.
  static std::string field(const TransferDialogue& t, std::string_view label) {
    for (const std::string& l : t.lines())
      if (l.find(label) != std::string::npos) return l;
    return "";
  }

  fs::path root_, drive_;
};

TEST_F(DialogueTest, ASendStartsAtTheFilesAndStartsWithTheNamesTyped) {
  TransferDialogue t = dialogue(Direction::send);
  // The "> " at the start of a line marks the field that has the keys.
  EXPECT_EQ(field(t, "Files").rfind("> ", 0), 0u) << field(t, "Files");
  type(t, "notes.txt sub/inner.txt");
  ASSERT_EQ(t.key(word("ENTER")), Outcome::start) << t.message();
  EXPECT_EQ(t.request().files, (std::vector<std::string>{"notes.txt", "sub/inner.txt"}));
  EXPECT_EQ(t.request().protocol, Protocol::zmodem);
}

TEST_F(DialogueTest, ArrowsMoveBetweenFieldsAndTurnTheChoices) {
  TransferDialogue t = dialogue(Direction::send);
  t.key(word("UP"));
  EXPECT_NE(field(t, "Protocol").find("< ZMODEM >"), std::string::npos);
  t.key(word("RIGHT"));
  t.key(word("RIGHT"));
  EXPECT_NE(field(t, "Protocol").find("< XMODEM-1K >"), std::string::npos);
  // Two steps left lead back to ZMODEM, the first choice, and the third goes round to the last
  // one, Kermit.
  t.key(word("LEFT"));
  t.key(word("LEFT"));
  t.key(word("LEFT"));
  EXPECT_NE(field(t, "Protocol").find("< Kermit >"), std::string::npos) << "the choices go round";
  t.key(word("DOWN"));
  type(t, "notes.txt");
  ASSERT_EQ(t.key(word("ENTER")), Outcome::start);
  EXPECT_EQ(t.request().protocol, Protocol::kermit);
}

TEST_F(DialogueTest, EscCancelsFromAnyField) {
  TransferDialogue t = dialogue(Direction::receive);
  t.key(word("DOWN"));
  EXPECT_EQ(t.key(word("ESC")), Outcome::cancelled);
}

TEST_F(DialogueTest, TabCompletesFromTheDriveFolder) {
  TransferDialogue t = dialogue(Direction::send);
  type(t, "no");
  t.key(word("TAB"));
  // The underscore is the cursor. "no" fits notes.txt and notes.bin, so the text grows only to
  // "notes.", the part they share.
  EXPECT_NE(field(t, "Files").find("notes._"), std::string::npos) << "as far as the names agree";
  EXPECT_NE(t.message().find("notes.txt"), std::string::npos)
      << "the choices are shown: " << t.message();
  EXPECT_NE(t.message().find("notes.bin"), std::string::npos);
  type(t, "tx");
  // This leaves "notes.t", which fits one file, so TAB completes it and adds a space ready for the
  // next name.
  t.key(word("BACKSPACE"));
  t.key(word("TAB"));
  EXPECT_NE(field(t, "Files").find("notes.txt _"), std::string::npos) << field(t, "Files");
  type(t, "su");
  t.key(word("TAB"));
  // A folder is completed with a slash and no space, so the next TAB goes on inside it and finds
  // its only file.
  EXPECT_NE(field(t, "Files").find("notes.txt sub/_"), std::string::npos) << field(t, "Files");
  t.key(word("TAB"));
  EXPECT_NE(field(t, "Files").find("sub/inner.txt _"), std::string::npos) << field(t, "Files");
  type(t, "../");
  t.key(word("TAB"));
  EXPECT_EQ(t.message(), "no name in the drive folder begins so") << "nothing outside is offered";
}

struct Refused {
  const char* names;
  const char* message;
};

// DialogueTest is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedSend : public DialogueTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedSend, TheReasonShowsAndTheDialogueStaysOpen) {
  TransferDialogue t = dialogue(Direction::send);
  type(t, GetParam().names);
  EXPECT_EQ(t.key(word("ENTER")), Outcome::open);
  EXPECT_EQ(t.message(), GetParam().message);
  // `field` looks for the message itself here, which proves that the user sees it and not just the
  // caller of message().
  EXPECT_NE(field(t, GetParam().message), "") << "the message is among the lines";
}

// "sub/../../outside.txt" begins inside the drive but climbs out of it: one ".." undoes sub, the
// next leaves the folder. In "notes.txt link.txt" one good name does not save the list, and the
// message names the bad one.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedSend,
    ::testing::Values(Refused{"../outside.txt", "../outside.txt is outside the drive folder"},
                      Refused{"sub/../../outside.txt",
                              "sub/../../outside.txt is outside the drive folder"},
                      Refused{"/tmp/x", "/tmp/x is outside the drive folder"},
                      Refused{"notes.txt link.txt", "link.txt is outside the drive folder"},
                      Refused{"missing.txt", "missing.txt: no such file"},
                      Refused{"sub", "sub: not a file"},
                      Refused{"", "name the files to send (TAB completes)"}));

TEST_F(DialogueTest, XmodemSendsOneFileAndReceivesUnderANameInTheDrive) {
  // The last choices fill in the fields, so ENTER can be pressed at once without typing the names.
  TransferDialogue send =
      dialogue(Direction::send, {0, Protocol::xmodem_crc, "notes.txt notes.bin", false});
  EXPECT_EQ(send.key(word("ENTER")), Outcome::open);
  EXPECT_EQ(send.message(), "XMODEM-CRC sends one file");

  TransferDialogue receive = dialogue(Direction::receive, {0, Protocol::xmodem_1k, "", false});
  // XMODEM sends no file name, so this field shows for it; the ZMODEM receive further down has
  // none.
  EXPECT_NE(field(receive, "Save as"), "");
  for (auto [name, message] :
       {std::pair{"../up.bin", "../up.bin is outside the drive folder"},
        std::pair{"/tmp/abs.bin", "/tmp/abs.bin is outside the drive folder"},
        std::pair{"notes.txt", "notes.txt is there already (Existing: replace, to write over it)"},
        std::pair{"", "XMODEM-1K carries no names: give one to save as"}}) {
    TransferDialogue r = dialogue(Direction::receive, {0, Protocol::xmodem_1k, name, false});
    EXPECT_EQ(r.key(word("ENTER")), Outcome::open) << name;
    EXPECT_EQ(r.message(), message);
  }
  // Replacing is a choice of its own.
  TransferDialogue replace =
      dialogue(Direction::receive, {0, Protocol::xmodem_1k, "notes.txt", false});
  // Three steps down lead from the starting field to "Existing", and one turn to the right changes
  // it to replace. Without that, the same name is refused, as in the loop above.
  for (int i = 0; i < 3; ++i) replace.key(word("DOWN"));
  replace.key(word("RIGHT"));
  EXPECT_NE(field(replace, "Existing").find("replace"), std::string::npos);
  ASSERT_EQ(replace.key(word("ENTER")), Outcome::start) << replace.message();
  EXPECT_TRUE(replace.request().overwrite);
  EXPECT_EQ(replace.request().files, std::vector<std::string>{"notes.txt"});
}

TEST_F(DialogueTest, AReceiveOfNamedFilesAsksNoName) {
  TransferDialogue t = dialogue(Direction::receive);
  EXPECT_EQ(field(t, "Save as"), "");
  EXPECT_EQ(t.key(word("ENTER")), Outcome::start);
  // An empty list is a valid request here, because the sender gives the names.
  EXPECT_TRUE(t.request().files.empty());
  EXPECT_FALSE(t.request().overwrite);
}

TEST_F(DialogueTest, ThePortWithACarrierComesFirstUnlessChosenBefore) {
  EXPECT_EQ(dialogue(Direction::receive, {}, {{2, true}, {1, false}}).port(), 2);
  EXPECT_NE(field(dialogue(Direction::receive, {}, {{2, true}, {1, false}}), "Port")
                .find("COM2 (carrier)"),
            std::string::npos);
  EXPECT_EQ(dialogue(Direction::receive, {1, Protocol::zmodem, "", false}, {{1, false}, {2, false}})
                .port(),
            1);
  // The ports are the same as in the check before and only the last choice differs, so the result
  // follows that choice and not the order of the list.
  EXPECT_EQ(dialogue(Direction::receive, {2, Protocol::zmodem, "", false}, {{1, false}, {2, false}})
                .port(),
            2);
  EXPECT_EQ(dialogue(Direction::receive, {1, Protocol::zmodem, "", false}, {{2, true}, {1, false}})
                .port(),
            2)
      << "a call up on the other port wins over the last choice";
}

TEST_F(DialogueTest, TheDeskKeepsTheLastChoicesForEachDirection) {
  pc::ScriptedLine wire1, wire2;
  // The desk is given pointers to these lines, so they are declared first and outlive it.
  host::transfers::TransferLine com1(&wire1), com2(&wire2);
  host::transfers::TransferDesk desk(drive_, {}, {{1, &com1, nullptr}, {2, &com2, nullptr}});
  auto keys = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) desk.key(word(n), 0);
  };
  desk.open(Direction::send, 0);
  // The send dialogue starts at the files; two steps up pass the protocol and reach the port. One
  // turn changes COM1 to COM2, and one more, a field lower, changes ZMODEM to YMODEM.
  keys({"UP", "UP", "RIGHT", "DOWN", "RIGHT", "DOWN"});  // COM2, YMODEM, the files
  for (char c : std::string("notes.txt"))
    desk.key(host::key_word_from_char(static_cast<std::uint8_t>(c)), 0);
  keys({"ESC"});
  // The dialogue was cancelled and not started, yet its choices must still be there at the next
  // opening.
  EXPECT_FALSE(desk.takes_keys());

  desk.open(Direction::send, 0);
  std::vector<std::string> lines = desk.overlay_lines(true, 0);
  // `lines` is captured by reference, so after it is filled again for the receive dialogue the
  // same check looks at the new text.
  auto has = [&](std::string_view text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("COM2")) << lines[2];
  EXPECT_TRUE(has("YMODEM"));
  EXPECT_TRUE(has("notes.txt"));
  keys({"ESC"});

  desk.open(Direction::receive, 0);
  lines = desk.overlay_lines(true, 0);
  EXPECT_TRUE(has("Receive files"));
  // COM2 and YMODEM were chosen for sending; seeing COM1 and ZMODEM here shows that nothing
  // crossed over from the other direction.
  EXPECT_TRUE(has("COM1")) << "a receive keeps its own choices";
  EXPECT_TRUE(has("ZMODEM"));
}

}  // namespace
}  // namespace transfers_test
