#pragma once
// Where the dialer finds an entry's settings: texts of the settings block as
// far pointers into the data segment, and the PBX and long-distance choices.
#include <cstddef>
#include <cstdint>

#include "ktmodem/ktmodem_data.h"
#include "pc/far_ptr.h"
#include "pc/machine.h"

namespace modem {

// Offset in the data segment of a ModemSettingsBlock member.
inline constexpr std::uint16_t block_offset(std::size_t member) {
  return static_cast<std::uint16_t>(offsetof(KtModemData, settings) +
                                    offsetof(settings::ModemSettingsArea, block) + member);
}

inline constexpr std::size_t kDialMember = offsetof(settings::ModemSettingsBlock, dial);
inline constexpr std::uint16_t kPbxPrefixOffset =
    block_offset(kDialMember + offsetof(settings::DialSettings, pbx_prefix));
inline constexpr std::uint16_t kAccessCodeOffset =
    block_offset(kDialMember + offsetof(settings::DialSettings, access_code));
inline constexpr std::uint16_t kUserCodeOffset =
    block_offset(kDialMember + offsetof(settings::DialSettings, user_code));
inline constexpr std::uint16_t kDialCommandOffset =
    block_offset(kDialMember + offsetof(settings::DialSettings, dial_command));

inline constexpr std::uint16_t entry_login_offset(int n) {
  return block_offset(offsetof(settings::ModemSettingsBlock, entry_login) +
                      static_cast<std::size_t>(n) * sizeof(settings::LoginText));
}

// The PBX prefix when entry n uses it and it is not empty, else none.
pc::FarPtr entry_pbx(pc::Machine& m, std::uint16_t data_segment, int n);
// The access number when entry n uses the long-distance service and the
// number is not empty, else none.
pc::FarPtr entry_access(pc::Machine& m, std::uint16_t data_segment, int n);

}  // namespace modem
