// The auto-login script of a dialed preset against a scripted remote, in
// virtual time: what goes out, when, what the user sees, and how the script
// stops (Esc, a time limit, a character that is no command, its end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ktmodem/login/login_desk.h"

namespace {

using logintest::kMillisecond;
using logintest::kSecond;
using logintest::LoginDesk;
using logintest::Nanos;

TEST(LoginScript, TheFiveCommandLoginWaitsSendsPromptsAndHandsOverToOnLineMode) {
  LoginDesk t;
  t.call(R"(W("ogin:")S("guest\r")W("assword:",30)K("Password?")S("menu\r"))");
  EXPECT_EQ(t.k.status(), "Press ESC to abort auto-login.");

  // No time limit on the first prompt.
  t.k.advance(200 * kSecond);
  EXPECT_EQ(t.sent(), "");
  EXPECT_EQ(t.k.title(), " LOGIN");
  t.line.expect("guest\r", "Password:", 10 * kSecond);
  t.line.send_at(t.k.machine().now(), "Welcome\r\nlogin:");
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\r");
  EXPECT_EQ(t.k.work_row(0), "Welcome") << "what the remote sends is shown while waiting";
  EXPECT_EQ(t.k.work_row(1), "login:");

  // The password prompt came within the 30 seconds: the user is asked.
  t.k.advance(11 * kSecond);
  EXPECT_EQ(t.k.status(), "Password?");
  EXPECT_EQ(t.k.work_row(1), "login:Password:");
  t.k.type("secrit\b\bet\r");
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\rsecret\rmenu\r");
  EXPECT_EQ(t.k.work_row(1), "login:Password:******") << "the typed line is not shown in the clear";

  EXPECT_TRUE(t.script_over());
  EXPECT_EQ(t.k.status(), "F1 for Help.  F9 to EXIT.");
  t.k.type("x");
  EXPECT_EQ(t.sent(), "guest\rsecret\rmenu\rx") << "the keyboard is the user's again";
}

// A real login prompts the moment the call is up, while the script still
// waits out its first second: the whole prompt is in the port's ring when the
// W starts looking, and each of its bytes is seen.
TEST(LoginScript, APromptThatCameWhileTheScriptsFirstSecondPassedIsSeen) {
  LoginDesk t;
  t.call(R"(W("ogin:")S("guest\r"))", [&] { t.line.send("Welcome to the far end\r\nlogin: "); });
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\r");
  EXPECT_EQ(t.k.work_row(1), "login:");
}

// A host far end cannot say when its bytes will come: they are there only
// once the machine is already waiting in the W. The answer goes out as soon
// as the prompt's last byte is in, not at the next tick or second.
TEST(LoginScript, APromptMadeReadyWhileTheWaitRunsIsAnsweredAtOnce) {
  constexpr Nanos kChar = 10 * kSecond / 1200;
  LoginDesk t;
  t.call(R"(W("ogin:")S("guest\r"))");
  t.k.advance(3 * kSecond + 17 * kMillisecond);
  const Nanos ready = t.k.machine().now();
  t.line.send("login:");
  t.k.advance(200 * kMillisecond);
  ASSERT_EQ(t.sent(), "guest\r");
  Nanos first_sent = 0;
  for (const pc::ScriptedLine::Sent& b : t.line.transmitted())
    if (b.byte == 'g' && b.at >= ready && first_sent == 0) first_sent = b.at;
  // Six characters in, then the first of the answer on the wire.
  EXPECT_GE(first_sent - ready, 7 * kChar);
  EXPECT_LE(first_sent - ready, 7 * kChar + kMillisecond);
}

TEST(LoginScript, AWaitWhoseTimeRunsOutAbortsTheRest) {
  LoginDesk t;
  t.call(R"(W("assword:",30)S("never"))");
  t.line.send("login:");
  t.k.advance(29 * kSecond);
  EXPECT_FALSE(t.script_over());
  t.k.advance(3 * kSecond);
  EXPECT_TRUE(t.script_over());
  EXPECT_EQ(t.sent(), "");
  EXPECT_EQ(t.k.work_row(0), "login:");
}

struct PauseCase {
  const char* script;
  double earliest;  // seconds from the start of on-line mode to the first byte out
  double latest;
};

TEST(LoginScript, APauseOfNoSecondsDoesNotWait) {
  // The script itself starts one second after on-line mode.
  const std::vector<PauseCase> cases = {
      {R"(P(0)S("a"))", 0.95, 1.1},
      {R"(P(3)S("a"))", 3.9, 4.2},
  };
  for (const PauseCase& c : cases) {
    LoginDesk t;
    t.call(c.script);
    t.k.advance(5 * kSecond);
    EXPECT_EQ(t.sent(), "a") << c.script;
    EXPECT_GE(t.first_sent_after(), c.earliest) << c.script;
    EXPECT_LE(t.first_sent_after(), c.latest) << c.script;
  }
}

TEST(LoginScript, EscAtAPromptStillSendsTheSecondTextAndEnds) {
  LoginDesk t;
  t.call(R"(K("Name?","\r\n")S("more"))");
  EXPECT_EQ(t.k.status(), "Name?");
  t.k.type("jo");
  t.k.key("ESC", kSecond);
  EXPECT_EQ(t.sent(), "\r\n") << "nothing of the line goes out";
  EXPECT_TRUE(t.script_over());
}

struct EscCase {
  const char* script;
  const char* sent;
};

TEST(LoginScript, EscAbortsAPauseAndAWait) {
  const std::vector<EscCase> cases = {
      {R"(S("a")P(100)S("b"))", "a"},
      {R"(S("a")W("ogin:")S("b"))", "a"},
  };
  for (const EscCase& c : cases) {
    LoginDesk t;
    t.call(c.script);
    t.k.advance(3 * kSecond);
    t.k.type("xy");  // other keys are read and dropped
    t.k.advance(3 * kSecond);
    EXPECT_FALSE(t.script_over()) << c.script;
    t.k.key("ESC", 2 * kSecond);
    EXPECT_TRUE(t.script_over()) << c.script;
    EXPECT_EQ(t.sent(), c.sent) << c.script;
  }
}

struct Conversation {
  const char* name;
  const char* script;
  const char* remote;  // sent by the remote as soon as the script runs
  const char* typed;   // keys the user types then
  const char* sent;    // all the script transmitted
};

class LoginConversation : public ::testing::TestWithParam<Conversation> {};

TEST_P(LoginConversation, TransmitsWhatTheScriptAndTheUserSay) {
  const Conversation& c = GetParam();
  LoginDesk t;
  t.call(c.script);
  if (*c.remote) t.line.send(c.remote);
  t.k.type(c.typed);
  t.k.advance(8 * kSecond);
  EXPECT_EQ(t.sent(), std::string(c.sent));
  EXPECT_TRUE(t.script_over());
}

// Every K line below ends with Enter; W limits are short so that each case ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginConversation,
    ::testing::Values(
        Conversation{"ABlankBetweenCommandsStopsThere", R"(S("a\r") S("b\r"))", "", "", "a\r"},
        Conversation{"CaretCIsTheControlCharacter", R"(S("^C"))", "", "", "\x03"},
        Conversation{"BackslashQuoteIsAQuote", R"(S("\""))", "", "", "\""},
        Conversation{"EveryEscape", R"(S("\R\r\N\n\T\t\B\b\\\x^a^z^A^[^_^?^1x"))", "", "",
                     "\r\r\n\n\t\t\b\b\\x\x01\x1a\x01\x1b\x1f\x7fx"},
        Conversation{"CaretAtEndsTheTextForSending", R"(S("ab^@cd")S("e"))", "", "", "abe"},
        Conversation{"CommandsInLowerCase", R"(k("?")s("a")p(1)w("b",3)s("c"))", "b", "x\r",
                     "x\rac"},
        Conversation{"ALetterWithoutArgumentsStepsOverOneCharacter", R"(SxS("y"))", "", "", "y"},
        Conversation{"AWaitDoesNotFindAabInAaab", R"(W("aab",3)S("found"))", "aaab", "", ""},
        Conversation{"AWaitFindsAabOnceItComesWhole", R"(W("aab",3)S("found"))", "aaabaab", "",
                     "found"},
        Conversation{"APromptWithCrLfAsSecondText", R"(K("Name?","\r\n"))", "", "joe\r", "joe\r\n"},
        Conversation{"APromptLineHoldsAtMost39Characters", R"(K(""))", "",
                     "0123456789012345678901234567890123456789AB\r",
                     "012345678901234567890123456789012345678\r"},
        Conversation{"ATextLongerThanFortyBytesIsCut",
                     R"(S("0123456789012345678901234567890123456789AB")S("!"))", "", "",
                     "0123456789012345678901234567890123456789!"},
        Conversation{"AScriptEndingInsideATextSendsWhatItHas", R"(S("abc)", "", "", "abc"},
        Conversation{"AScriptEndingAfterABackslash", R"(S("ab\)", "", "", "ab"},
        Conversation{"AScriptEndingAfterACaret", R"(S("ab^)", "", "", "ab"},
        Conversation{"AScriptEndingAfterALetter", R"(S("a")S)", "", "", "a"}),
    [](const ::testing::TestParamInfo<Conversation>& p) { return std::string(p.param.name); });

TEST(LoginScript, AFullSettingsFieldWithoutItsZeroEndsAtTheFieldsEnd) {
  LoginDesk t;
  t.call(R"(S("a"))");
  // Filled to the last byte with a text that never closes, as a patched
  // executable could hold it.
  auto& field = t.k.block().entry_login[1].bytes;
  std::string script = R"(S(")";
  script.resize(field.size(), 'z');
  std::copy(script.begin(), script.end(), field.begin());
  t.k.block().entry_login[2].assign(R"(")S("LEAK"))");
  // Run it again as the next call does: hang up, dial once more.
  t.k.key("F5", kSecond);
  t.k.key("F3");
  for (int i = 0; i < 200 && t.k.title() != "ON-LINE"; ++i) t.k.advance(100 * kMillisecond);
  t.k.advance(2 * kSecond);
  const std::string sent = t.sent();
  EXPECT_EQ(sent.substr(sent.size() - 40), std::string(40, 'z'))
      << "at most one text's forty bytes";
  EXPECT_EQ(sent.find("LEAK"), std::string::npos) << "nothing of the next field is read";
  EXPECT_TRUE(t.script_over());
}

TEST(LoginScript, AResumedCallRunsNoScript) {
  LoginDesk t;
  t.call(R"(S("once"))");
  t.k.advance(kSecond);
  ASSERT_EQ(t.sent(), "once");
  t.k.key("F8");
  t.k.key("ALT-M", 3 * kSecond);
  EXPECT_EQ(t.k.title(), "ON-LINE");
  EXPECT_EQ(t.sent(), "once");
}

// The ANSI terminal under the script: a coloured prompt is found in what
// comes in and drawn in its colours, the password typed is masked, and on
// line afterwards the keys go as an xterm sends them.
TEST(LoginScript, UnderTheAnsiTerminalTheScriptFindsAColouredPrompt) {
  LoginDesk t;
  t.k.block().entry_terminal[1] = modem::kTerminalAnsi;
  t.call(R"(W("ogin:")S("guest\r")W("assword:")K("Password?"))");
  t.line.send_at(t.k.machine().now(), "\x1b[1;36mlogin:\x1b[0m ");
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\r");
  EXPECT_EQ(t.k.work_row(0), "login:");
  EXPECT_EQ(t.k.d.cell(3, 1).attribute, 0x0B) << "bright cyan";
  t.line.send_at(t.k.machine().now(), "\r\nPassword:");
  t.k.advance(kSecond);
  EXPECT_EQ(t.k.status(), "Password?");
  t.k.type("pw\r");
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\rpw\r");
  EXPECT_EQ(t.k.title(), "ON-LINE");
  t.k.key("UP");
  t.k.advance(kSecond);
  EXPECT_EQ(t.sent(), "guest\rpw\r\x1b[A");
}

}  // namespace
