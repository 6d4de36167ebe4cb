#pragma once
// One modem preset on its form: empty values filled, the form drawn, and the
// thirteen editing steps up to its review.
#include "setup/dialogue.h"

namespace setup {

void fill_modem_preset(const SetupAnswers& a, ModemPresetAnswers& p);
// Over a cleared screen, or (`clear` false) over what is there.
void draw_modem_form(Dialogue& d, int preset, const ModemPresetAnswers& p, bool clear = true);
// Returns when the user accepts the preset.
void edit_modem_preset(Dialogue& d, int preset, ModemPresetAnswers& p);

}  // namespace setup
