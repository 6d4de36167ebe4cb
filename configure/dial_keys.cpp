/*
 * Maps the shared two-word keys onto the fields of DialSettings. Each table row pairs a key's
 * words with a small function that converts the value and stores it in one field, and
 * apply_dial_key passes the table and the split line to apply_key. A new key needs a row and a
 * larger array size.
 */
#include "configure/dial_keys.h"

#include "configure/conversions.h"
#include "configure/key_table.h"

namespace configure {
namespace {

using settings::DialSettings;

// "PBX" stands in two rows, so the second word decides between the prefix and the delay.
constexpr std::array<KeyRow<DialSettings>, 7> kDialKeys{{
    {"TOUCH", "TONE",
     [](DialSettings& d, std::string_view v) { d.dial_command.assign(convert_touch_tone(v)); }},
    {"PBX", ":", [](DialSettings& d, std::string_view v) { convert_text(d.pbx_prefix, v); }},
    {"COMM", "PORT", [](DialSettings& d, std::string_view v) { convert_number(d.comm_port, v); }},
    {"ACCESS", ":", [](DialSettings& d, std::string_view v) { convert_text(d.access_code, v); }},
    {"USER", ":", [](DialSettings& d, std::string_view v) { convert_text(d.user_code, v); }},
    {"PBX", "DELAY", [](DialSettings& d, std::string_view v) { convert_number(d.pbx_delay, v); }},
    {"LD", "DELAY", [](DialSettings& d, std::string_view v) { convert_number(d.ld_delay, v); }},
}};

}  // namespace

bool apply_dial_key(DialSettings& dial, const ConfigLineFields& fields) {
  return apply_key<DialSettings>(kDialKeys, dial, fields);
}

}  // namespace configure
