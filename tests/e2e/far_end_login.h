#pragma once
// A far end that logs a user in as a real login does, and KTMODEM's auto-login
// script that answers it: "login:" the moment it starts, "Password:" read
// without echo, then a shell whose prompt is "guest$ ".
#include <string>
#include <string_view>

namespace e2e {

// The login as a shell script; it refuses anyone but guest with `password`.
inline std::string login_program(std::string_view password) {
  return "printf 'Welcome to the far end\\r\\nlogin: '\n"
         "read -r name\n"
         "stty -echo\n"
         "printf 'Password: '\n"
         "read -r password\n"
         "stty echo\n"
         "printf '\\r\\n'\n"
         "if [ \"$name\" = guest ] && [ \"$password\" = " +
         std::string(password) +
         " ]; then PS1='guest$ ' exec /bin/sh -i; fi\n"
         "echo 'Login incorrect'\n";
}

// The script that logs in as guest with `password` and has the shell print
// "in-42", a line that only a shell can have written.
inline std::string login_script(std::string_view password) {
  return R"(W("ogin:")S("guest\r")W("assword:",30)S(")" + std::string(password) +
         R"(\r")W("guest$ ",30)S("echo in-$((6*7))\r"))";
}

}  // namespace e2e
