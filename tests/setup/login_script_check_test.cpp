/*
 * Tries check_login_script on single entries without the dialogue, checking its verdict and, for
 * accepted entries, the text it leaves in the string it was handed. Blanks between commands are
 * removed there, while those inside quotes stay.
 */
#include "setup/login_script_check.h"

#include <gtest/gtest.h>

namespace {

struct ScriptCase {
  std::string typed;
  bool valid;
  std::string stored;  // what is left of the entry when valid
};

TEST(LoginScript, CommandsAndTheirArguments) {
  const std::string full = R"(P(5)S("string")W("string",30)K("string1","string2"))";
  // An empty number passes, as in p() and w("string",), but an empty second string, as in K("a",),
  // does not. A backslash keeps the quote after it from ending the string.
  const ScriptCase cases[] = {
      {full, true, full},
      {R"(  P(5) S("string")  W("string",30) K("string1","string2")   )", true, full},
      {"p()", true, "p()"},
      {R"(w("string",))", true, R"(w("string",))"},
      {R"(k("string"))", true, R"(k("string"))"},
      {R"(s("a,b) c"))", true, R"(s("a,b) c"))"},
      {R"(S("say \"hi\" \\")W("\R"))", true, R"(S("say \"hi\" \\")W("\R"))"},
      {"", true, ""},
      {"     ", true, ""},
      {"P(5", false, ""},
      {"P( 5)", false, ""},
      {"P (5)", false, ""},
      {"P(5a)", false, ""},
      {R"(X("string"))", false, ""},
      {R"(S("string))", false, ""},
      {R"(S("string\"))", false, ""},
      {R"(S("string" ))", false, ""},
      {R"(S(string))", false, ""},
      {R"(W("string",3)", false, ""},
      {R"(W("a";3))", false, ""},
      {R"(K("a",))", false, ""},
      {R"(K("a","b")", false, ""},
      {"P(1)P", false, ""},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string script = c.typed;
    EXPECT_EQ(setup::check_login_script(script), c.valid);
    if (c.valid) {
      EXPECT_EQ(script, c.stored);
    }
  }
}

}  // namespace
