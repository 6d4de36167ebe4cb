#pragma once
// The check of a typed auto-login script: P(digits), S("text"),
// W("text"[,digits]) and K("text"[,"text"]) in either case, one after the
// other. Spaces between commands are removed from the script as it is checked.
#include <string>

namespace setup {

// False when the script is invalid; `script` then may have lost some spaces.
bool check_login_script(std::string& script);

}  // namespace setup
