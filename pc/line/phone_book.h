#pragma once
// Where the Hayes modem's calls go: dialed digits to a far end. The host gives
// the modem one built from its phone-book file; tests give it a table.
//
// A call is asked for twice: `ring` when the dialing is done (how long the
// number rings), `dial` when it is answered (the far end is made then, so a
// program starts and a peer is connected only once the call is picked up).
#include <memory>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/line/far_end.h"

namespace pc {

// Ringing before an answer, unless the phone book says otherwise: long enough
// for the first ring, as a call that is picked up at once takes.
inline constexpr Nanos kDefaultRingTime = 4 * kSecond;

class PhoneBook {
 public:
  virtual ~PhoneBook() = default;

  // The dialed `digits` (dialable characters only, see dialable_digits) reach
  // the exchange: how long they ring before someone answers. A number nobody
  // answers rings until the modem gives up, whatever this says. `dial_string`
  // is what the dial commands of the call held after their D, joined (blanks
  // dropped, ";" between commands), for a far end that passes it on.
  virtual Nanos ring(const std::string& digits, std::string_view dial_string) {
    (void)digits;
    (void)dial_string;
    return kDefaultRingTime;
  }

  // The far end that answers `digits`, or nullptr when nobody answers.
  virtual std::unique_ptr<FarEnd> dial(const std::string& digits) = 0;
};

// The characters of a written or dialed number that reach the exchange: the
// digits, '#' and '*', in order. Punctuation, blanks and dial modifiers drop out,
// so "9,(555) 123-4567" and "AT DT9,5551234567" both come to "95551234567".
std::string dialable_digits(std::string_view number);

}  // namespace pc
